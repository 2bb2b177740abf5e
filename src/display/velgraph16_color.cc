// The colour tables: colour indices, player colours, lights and the darkness of the night.
#include <algorithm>
#include <array>
#include <cmath>

#include "display/velgraph16_images.h"

// clang-format off
const uint8 hours2night[48] = {
	4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
	3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,
	0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
	0, 0, 0, 1, 2, 3, 4, 4, 4, 4, 4, 4,
};
// clang-format on

namespace {

constexpr int FULL_NIGHT = 4;
/// What one step of darkness leaves of red and green, and of blue.
constexpr double RED_GREEN_FADE = 0.75;
constexpr double BLUE_FADE = 0.83;

/// The screen colours at one darkness.
struct palette_t {
	/// By pixel code. The entries of the player codes stay 0.
	std::array<PIXVAL, ALPHA_CODE_BASE> rgbmap;
	/// By colour index.
	std::array<PIXVAL, 256> specialcolormap;
	/// By the colour number of an alpha code, for every 16-bit code. The player shades are not used.
	std::array<PIXVAL, FIRST_ALPHA_COLOR + ALPHA_COLOR_COUNT + 1> transparent_map;
};

palette_t all_day;
palette_t day_night;
/// The colour indices of the darkest shades of every player's two colours.
uint8 player_offsets[PLAYER_SLOTS][2];

int channel(uint32 rgb, int shift)
{
	return rgb >> shift & 0xFF;
}

PIXVAL screen_color(double red, double green, double blue)
{
	const pixel_format_t format = screen_format();
	const auto scale = [](double value, int max) { return int(std::clamp(value, 0.0, 255.0)) * (max + 1) >> 8; };
	return format.pack(scale(red, 31), scale(green, format.green_max), scale(blue, 31));
}

PIXVAL light_color(int light, int shift)
{
	const int night = std::min(shift, FULL_NIGHT);
	const auto mix = [&](int bits) {
		return (channel(display_day_lights[light], bits) * (FULL_NIGHT - night) +
		           channel(display_night_lights[light], bits) * night) /
		    FULL_NIGHT;
	};
	return screen_color(mix(16), mix(8), mix(0));
}

void calc_lights(palette_t &palette, int shift)
{
	for (int light = 0; light < LIGHT_COUNT; light++) {
		palette.rgbmap[LIGHT_CODE_BASE + light] = light_color(light, shift);
		palette.transparent_map[PLAYER_CODE_COUNT + light] = light_color(light, shift);
	}
}

void calc_base_pal_from_night_shift(palette_t &palette, int shift)
{
	const double red_green = std::pow(RED_GREEN_FADE, shift);
	const double blue = std::pow(BLUE_FADE, shift);
	const auto darken = [&](int r, int g, int b) { return screen_color(r * red_green, g * red_green, b * blue); };

	for (int code = 0; code < PLAYER_CODE_BASE; code++) {
		palette.rgbmap[code] = darken(RGB555.red(code) * 8, RGB555.green(code) * 8, RGB555.blue(code) * 8);
	}
	for (int i = 0; i < ALPHA_COLOR_COUNT; i++) {
		palette.transparent_map[FIRST_ALPHA_COLOR + i] = darken((i >> 7) * 32, (i >> 3 & 15) * 16, (i & 7) * 32);
	}
	for (int index = 0; index < SPECIAL_COLOR_COUNT; index++) {
		const uint32 rgb = get_color_rgb(index);
		palette.specialcolormap[index] = darken(channel(rgb, 16), channel(rgb, 8), channel(rgb, 0));
	}
	for (int light = 0; light < LIGHT_COUNT; light++) {
		palette.specialcolormap[SPECIAL_COLOR_COUNT + light] = light_color(light, 0);
	}
	calc_lights(palette, shift);
}

void colors_changed()
{
	// A pak set configures its own lights only after the display has opened.
	calc_lights(all_day, 0);
	calc_lights(day_night, night_shift);
	invalidate_recoded_images();
	mark_screen_dirty();
}

/// Translates pixel codes for one player.
class recoder_t {
public:
	recoder_t(const palette_t &palette, int player) : palette(palette)
	{
		for (int i = 0; i < PLAYER_CODE_COUNT; i++) {
			shades[i] = palette.specialcolormap[uint8(player_offsets[player][i / SHADE_COUNT] + i % SHADE_COUNT)];
		}
	}

	/// Writes the pixels of a run and returns their end, and its three run words to `run`.
	PIXVAL *recode_run(const PIXVAL *codes, int count, int column, int line, PIXVAL *run, PIXVAL *colors) const
	{
		run[1] = PIXVAL(column);
		run[2] = PIXVAL(line);
		for (int i = 0; i < count; i++) {
			if (codes[i] >= ALPHA_CODE_BASE) {
				run[0] = count | SPECIAL_RUN;
				recode_translucent(codes, count, colors, colors + count);
				return colors + 2 * count;
			}
			colors[i] = opaque_color(codes[i]);
		}
		run[0] = count;
		return colors + count;
	}

private:
	PIXVAL opaque_color(PIXVAL code) const
	{
		// No branch: player colours and others alternate unpredictably. rgbmap has zeros for the player codes.
		const PIXVAL is_shade = -PIXVAL(unsigned(code - PLAYER_CODE_BASE) < PLAYER_CODE_COUNT);
		return palette.rgbmap[code] | (shades[code % PLAYER_CODE_COUNT] & is_shade);
	}

	void recode_translucent(const PIXVAL *codes, int count, PIXVAL *colors, PIXVAL *opacities) const
	{
		for (int i = 0; i < count; i++) {
			if (codes[i] < ALPHA_CODE_BASE) {
				colors[i] = opaque_color(codes[i]);
				opacities[i] = OPAQUE;
				continue;
			}
			const unsigned alpha = codes[i] - ALPHA_CODE_BASE;
			const unsigned number = alpha / ALPHA_LEVELS;
			// Translucent colours darken at night even in day colours.
			colors[i] = number < PLAYER_CODE_COUNT ? shades[number] : day_night.transparent_map[number];
			opacities[i] = alpha % ALPHA_LEVELS + 1;
		}
	}

	const palette_t &palette;
	PIXVAL shades[PLAYER_CODE_COUNT];
};

} // namespace

void init_colors()
{
	for (int player = 0; player < PLAYER_SLOTS; player++) {
		player_offsets[player][0] = player * SHADE_COUNT;
		player_offsets[player][1] = (player + 3) * SHADE_COUNT;
	}
	night_shift = 0;
	calc_base_pal_from_night_shift(all_day, 0);
	day_night = all_day;
	colors_changed();
}

PIXVAL color_idx_to_rgb(uint16 index)
{
	return all_day.specialcolormap[index & 0xFF];
}

uint8 color_rgb_to_idx(PIXVAL color)
{
	const auto &colors = all_day.specialcolormap;
	const auto found = std::find(colors.begin(), colors.end(), color);
	return found == colors.end() ? 0 : found - colors.begin();
}

void display_day_night_shift(int shift)
{
	if (shift != night_shift) {
		night_shift = shift;
		calc_base_pal_from_night_shift(day_night, shift);
		colors_changed();
	}
}

void display_set_player_color_scheme(int player, uint8 first, uint8 second)
{
	if (player < 0 || player >= PLAYER_SLOTS) {
		return;
	}
	uint8 *offsets = player_offsets[player];
	if (offsets[0] != first || offsets[1] != second) {
		offsets[0] = first;
		offsets[1] = second;
		colors_changed();
	}
}

size_t recode_lines(
    const PIXVAL *source, int lines, int player, bool daynight, bool in_paint_order, std::vector<PIXVAL> &target)
{
	struct source_run_t {
		int key;
		int line, column, count;
		const PIXVAL *codes;
	};
	thread_local std::vector<source_run_t> runs;
	runs.clear();
	const PIXVAL *end = source;
	for (int y = 0; y < lines; y++) {
		end = for_each_run(end, [&](int column, const PIXVAL *codes, int count) {
			runs.push_back({0, y, column, count, codes});
		});
	}
	if (in_paint_order) {
		for (source_run_t &run : runs) {
			const auto is_alpha = [](PIXVAL code) { return code >= ALPHA_CODE_BASE; };
			const bool special = std::any_of(run.codes, run.codes + run.count, is_alpha);
			run.key = paint_order_key(run.count | (special ? SPECIAL_RUN : 0));
		}
		std::stable_sort(runs.begin(), runs.end(), [](const auto &a, const auto &b) { return a.key < b.key; });
	}
	const size_t pixel_start = RECODED_HEADER_WORDS + RECODED_RUN_WORDS * runs.size() + 1;
	target.resize(std::max<size_t>(target.size(), pixel_start + 2 * (end - source)));
	const recoder_t recoder(daynight ? day_night : all_day, player);
	PIXVAL *run = target.data() + RECODED_HEADER_WORDS;
	PIXVAL *pixels = target.data() + pixel_start;
	PIXVAL special = 0;
	for (const source_run_t &from : runs) {
		pixels = recoder.recode_run(from.codes, from.count, from.column, from.line, run, pixels);
		special |= run[0] & SPECIAL_RUN;
		run += RECODED_RUN_WORDS;
	}
	*run = 0;
	target[0] = PIXVAL(pixel_start);
	target[1] = PIXVAL(pixel_start >> 16);
	target[2] = special != 0;
	return pixels - target.data();
}
