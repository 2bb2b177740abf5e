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

static constexpr uint32 special_pal[SPECIAL_COLOR_COUNT] = {
	0x244B67, 0x395E7C, 0x4C7191, 0x6084A7, 0x7497BD, 0x88ABD3, 0x9CBEE9, 0xB0D2FF,
	0x585858, 0x6B6B6B, 0x7D7D7D, 0x909090, 0xA2A2A2, 0xB5B5B5, 0xC8C8C8, 0xDBDBDB,
	0x113785, 0x1B4796, 0x2556A7, 0x3066B9, 0x3A75CA, 0x4585DC, 0x4F95ED, 0x5AA5FF,
	0x7B5803, 0x8E6F04, 0xA18605, 0xB49D07, 0xC6B408, 0xD9CB0A, 0xECE20B, 0xFFF90D,
	0x56200E, 0x6E2810, 0x863012, 0x9E3914, 0xB64116, 0xCE4A18, 0xE6521A, 0xFF5B1C,
	0x223B0A, 0x2C500E, 0x356512, 0x3F7A16, 0x4D8F1D, 0x5CA425, 0x6AB92C, 0x79CF34,
	0x00564E, 0x006C62, 0x008276, 0x00988A, 0x00AE9E, 0x00C4B2, 0x00DAC6, 0x00F1DB,
	0x4A077A, 0x5F158B, 0x74259C, 0x8A35AD, 0xA045BF, 0xB555D0, 0xCB65E1, 0xE175F3,
	0x3B2900, 0x533700, 0x6B4500, 0x835400, 0x9B6200, 0xB37100, 0xCB8000, 0xE38F00,
	0x57002B, 0x6F0B45, 0x871C5C, 0x9F2D73, 0xB73E8A, 0xE64AAE, 0xF579C2, 0xFF9CD1,
	0x14300A, 0x2C4A1C, 0x44632D, 0x5D7C3E, 0x76954F, 0x8FAE60, 0xA8C771, 0xC1E182,
	0x36131D, 0x522C2C, 0x6E453A, 0x8B5F48, 0xA87956, 0xC59365, 0xE2AD73, 0xFFC782,
	0x080B64, 0x0E1674, 0x14218B, 0x1A2CA2, 0x294AB9, 0x3968D0, 0x4C84E7, 0x60A0FF,
	0x2B1E2E, 0x443255, 0x5D466E, 0x765B82, 0x8F6FAA, 0xA884BE, 0xC199D2, 0xDBAEE6,
	0x3F120C, 0x5A261E, 0x753A2A, 0x914E37, 0xAC6243, 0xC87650, 0xE38A5C, 0xFF9F69,
	0x0B441E, 0x215E38, 0x367851, 0x4C936A, 0x62AE83, 0x78C99C, 0x8EE4B5, 0xA4FFCF,
	0x400000, 0x600000, 0x800000, 0xC00000, 0xFF0000, 0xFF4040, 0xFF6060, 0xFF8080,
	0x008000, 0x00C400, 0x00E100, 0x00F000, 0x00FF00, 0x40FF40, 0x5EFF5E, 0x80FF80,
	0x000080, 0x0000C0, 0x0000E0, 0x0000FF, 0x0040FF, 0x005EFF, 0x006AFF, 0x0080FF,
	0x804000, 0xC16100, 0xD76B00, 0xFF8000, 0xFF8000, 0xFF952B, 0xFFAA55, 0xFFC184,
	0x083400, 0x104000, 0x205004, 0x306004, 0x40700C, 0x548414, 0x68941C, 0x80A82C,
	0xA4A400, 0xC1C100, 0xD7D700, 0xFFFF00, 0xFFFF20, 0xFFFF40, 0xFFFF80, 0xFFFFAC,
	0x200400, 0x401408, 0x541C10, 0x6C2C1C, 0x803828, 0x944838, 0xA85C4C, 0xB86C58,
	0x400000, 0x600800, 0x701000, 0x782008, 0x8A4010, 0x9C4820, 0xAE6030, 0xC08040,
	0x202000, 0x404000, 0x606000, 0x808000, 0x909000, 0xACAC00, 0xC0C000, 0xE0E000,
	0x406008, 0x506C20, 0x607830, 0x709038, 0x80AC40, 0x96D244, 0xACEE50, 0xC0FF60,
	0x202020, 0x303030, 0x404040, 0x505050, 0x606060, 0xACACAC, 0xECECEC, 0xFFFFFF,
	0x292936, 0x3C2D46, 0x4B3E6C, 0x5F4D88, 0x716996, 0x8778B0, 0xA591DA, 0xC6BFE8,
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
		const uint32 rgb = special_pal[index];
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

	/// Writes the run word and the pixels of a run and returns their end.
	PIXVAL *recode_run(const PIXVAL *codes, int count, PIXVAL *target) const
	{
		PIXVAL *colors = target + 1;
		for (int i = 0; i < count; i++) {
			if (codes[i] >= ALPHA_CODE_BASE) {
				*target = count | SPECIAL_RUN;
				recode_translucent(codes, count, colors, colors + count);
				return colors + 2 * count;
			}
			colors[i] = opaque_color(codes[i]);
		}
		*target = count;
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
			colors[i] = number < PLAYER_CODE_COUNT ? shades[number] : palette.transparent_map[number];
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

uint32 get_color_rgb(uint8 index)
{
	if (index < SPECIAL_COLOR_COUNT) {
		return special_pal[index];
	}
	return index < COL_BLACK ? display_day_lights[index - SPECIAL_COLOR_COUNT] : 0;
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

size_t recode_lines(const PIXVAL *source, int lines, int player, bool daynight, std::vector<PIXVAL> &target)
{
	target.resize(std::max<size_t>(target.size(), 2 * (skip_image_lines(source, lines) - source)));
	const recoder_t recoder(daynight ? day_night : all_day, player);
	PIXVAL *out = target.data();
	for (int y = 0; y < lines; y++) {
		do {
			const int count = source[1] & RUN_LENGTH_MASK;
			*out++ = source[0];
			out = recoder.recode_run(source + 2, count, out);
			source += 2 + count;
		} while (*source != 0);
		*out++ = *source++;
	}
	return out - target.data();
}
