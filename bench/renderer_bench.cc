// Image drawing, zooming and the flush. "pixels" counts the visible pixels of the images drawn.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <random>

#include "dataobj/environment.h"
#include "descriptor/image.h"
#include "display/image_format.h"
#include "display/velgraph16_internal.h"
#include "velsys.h"

namespace {

constexpr int WIDTH = 1920;
constexpr int HEIGHT = 1080;
constexpr int TILE = 64;
/// So many images of each kind that the processor cannot learn their runs by heart.
constexpr int VARIANTS = 256;

struct sprite_t {
	image_id id;
	int pixels;
};
using sprites_t = std::vector<sprite_t>;
using line_t = std::vector<column_range_t>;

std::minstd_rand random_number;

line_t diamond(int y, int)
{
	const int half = 2 * std::min(y + 1, TILE / 2 - y);
	return {{TILE / 2 - half, TILE / 2 + half}};
}

/// A building or a tree: an uneven outline, and a hole in some lines.
line_t ragged(int y, int variant)
{
	const int half = std::min(4 + y, 10 + variant % 16);
	const int left = TILE / 2 - half - random_number() % 4;
	const int right = TILE / 2 + half + random_number() % 4;
	if (random_number() % 4 != 0) {
		return {{left, right}};
	}
	const int hole = left + 1 + random_number() % (right - left - 3);
	return {{left, hole}, {hole + 2, right}};
}

/// Images of a shape, filled with random codes from `first_code` on.
sprites_t make_sprites(line_t (*shape)(int y, int variant), int height, int first_code, int code_count)
{
	static std::deque<image_t> images;
	sprites_t sprites;
	for (int variant = 0; variant < VARIANTS; variant++) {
		std::vector<PIXVAL> words;
		int pixels = 0;
		for (int y = 0; y < height; y++) {
			int x = 0;
			for (const column_range_t run : shape(y, variant)) {
				words.push_back(run.min - x);
				words.push_back((run.max - run.min) | (first_code >= ALPHA_CODE_BASE ? SPECIAL_RUN : 0));
				for (x = run.min; x < run.max; x++, pixels++) {
					words.push_back(first_code + random_number() % code_count);
				}
			}
			words.push_back(0);
		}
		image_t &image = images.emplace_back();
		image.y = TILE - height;
		image.w = TILE;
		image.h = height;
		image.zoomable = 1;
		image.alloc(words.size());
		std::copy(words.begin(), words.end(), image.data);
		register_image(&image);
		sprites.push_back({image.imageid, pixels});
	}
	return sprites;
}

/// Headless, unless SDL_VIDEODRIVER names a driver.
void open_display()
{
	setenv("SDL_VIDEODRIVER", "dummy", 0);
	const auto font = std::filesystem::temp_directory_path() / ("velu_bench" + std::to_string(std::random_device()()));
	std::ofstream(font) << "0041:609090F0909000\n";
	env_t::fontname = font.string();
	const int flags[2] = {0, 0};
	dr_os_init(flags);
	velgraph_init(WIDTH, HEIGHT, false);
	std::filesystem::remove(font);
	display_set_base_raster_width(TILE);
}

struct scene_t {
	scene_t() { open_display(); }

	sprites_t grounds = make_sprites(diamond, TILE / 2, 0, 0x8000);
	sprites_t objects = make_sprites(ragged, 48, 0, 0x8000);
	sprites_t vehicles = make_sprites(ragged, 24, PLAYER_CODE_BASE - 32, 48);
	sprites_t smoke = make_sprites(ragged, 48, alpha_code(FIRST_ALPHA_COLOR, 1), ALPHA_COLOR_COUNT *ALPHA_LEVELS);
};

const scene_t &scene()
{
	static const scene_t instance;
	return instance;
}

void report_pixels(benchmark::State &state, double per_iteration)
{
	state.counters["pixels"] = benchmark::Counter(per_iteration, benchmark::Counter::kIsIterationInvariantRate);
}

/// Draws every variant once, side by side.
template <class Draw>
void images(benchmark::State &state, sprites_t scene_t::*kind, Draw draw)
{
	const sprites_t &sprites = scene().*kind;
	double pixels = 0;
	for (auto _ : state) {
		pixels = 0;
		for (int i = 0; i < VARIANTS; i++) {
			draw(sprites[i].id, i % 24 * (TILE + 1), i / 24 * TILE);
			pixels += sprites[i].pixels;
		}
	}
	report_pixels(state, pixels);
	clear_all_poly_clip();
	display_set_clip_wh(0, 0, WIDTH, HEIGHT);
	display_day_night_shift(0);
}

void plain(image_id n, int x, int y)
{
	display_color_img(n, x, y, 5, true, true, 0);
}

/// The pixels that are cut off count as drawn.
void rectangle_clipped(image_id n, int x, int y)
{
	display_set_clip_wh(x + 12, y, TILE - 24, TILE);
	plain(n, x, y);
}

void polygon_clipped(image_id n, int x, int y)
{
	clear_all_poly_clip();
	add_poly_clip(x, y + 48, x + 32, y + 64, 15);
	add_poly_clip(x + 32, y + 64, x + 64, y + 48, 15);
	plain(n, x, y);
}

void day_colors_at_night(image_id n, int x, int y)
{
	display_day_night_shift(2);
	display_color_img(n, x, y, 5, false, true, 0);
}

void blended(image_id n, int x, int y)
{
	display_rezoomed_img_blend(n, x, y, 0, TRANSPARENT25_FLAG, true, true, 0);
}

void masked(image_id n, int x, int y)
{
	display_rezoomed_img_alpha(n, n ^ 1, ALPHA_RED | ALPHA_BLUE, x, y, 0, 0, true, true, 0);
}

BENCHMARK_CAPTURE(images, opaque_ground, &scene_t::grounds, plain);
BENCHMARK_CAPTURE(images, opaque_ragged, &scene_t::objects, plain);
BENCHMARK_CAPTURE(images, player_colors, &scene_t::vehicles, plain);
BENCHMARK_CAPTURE(images, day_colors_at_night, &scene_t::vehicles, day_colors_at_night);
BENCHMARK_CAPTURE(images, alpha_codes, &scene_t::smoke, plain);
BENCHMARK_CAPTURE(images, alpha_mask, &scene_t::grounds, masked);
BENCHMARK_CAPTURE(images, blended, &scene_t::objects, blended);
BENCHMARK_CAPTURE(images, rectangle_clipped, &scene_t::objects, rectangle_clipped);
BENCHMARK_CAPTURE(images, polygon_clipped, &scene_t::objects, polygon_clipped);

/// The first drawing after a change of zoom, which resamples and recodes the image.
void rezoom(benchmark::State &state)
{
	images(state, &scene_t::objects, [&](image_id n, int x, int y) {
		display_fit_img_to_width(n, TILE);
		display_fit_img_to_width(n, state.range());
		plain(n, x, y);
	});
	set_zoom_factor(ZOOM_NEUTRAL);
}
BENCHMARK(rezoom)->ArgName("tile_width")->Arg(128)->Arg(96)->Arg(40)->Arg(32);

/// The fastest of some plain copies of the frame, in seconds.
double frame_copy_seconds()
{
	std::vector<PIXVAL> copy(WIDTH * HEIGHT);
	double best = 1e9;
	for (int i = 0; i < 50; i++) {
		const auto start = std::chrono::steady_clock::now();
		memcpy(copy.data(), textur, copy.size() * sizeof(PIXVAL));
		benchmark::DoNotOptimize(copy.data());
		benchmark::ClobberMemory();
		best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
	}
	return best;
}

/// The grounds of all tiles, then an object and a vehicle on each. "frame_copies" is the time of a frame in plain
/// copies of the frame measured in the same run: the copy before and after, the faster of them.
void full_screen_three_deep(benchmark::State &state)
{
	const scene_t &map = scene();
	double pixels = 0;
	const auto draw_tiles = [&](std::initializer_list<const sprites_t *> layers) {
		for (int row = -4, tile = 0; row * TILE / 4 < HEIGHT; row++) {
			for (int x = -(row & 1) * TILE / 2; x < WIDTH; x += TILE, tile++) {
				for (const sprites_t *layer : layers) {
					const sprite_t &sprite = (*layer)[tile * 37 % VARIANTS];
					plain(sprite.id, x, row * TILE / 4);
					pixels += sprite.pixels;
				}
			}
		}
	};
	const double copy_before = frame_copy_seconds();
	const auto start = std::chrono::steady_clock::now();
	for (auto _ : state) {
		pixels = 0;
		draw_tiles({&map.grounds});
		draw_tiles({&map.objects, &map.vehicles});
	}
	const double frame = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
	    double(std::max<benchmark::IterationCount>(state.iterations(), 1));
	report_pixels(state, pixels);
	state.counters["frame_copies"] = frame / std::min(copy_before, frame_copy_seconds());
}
BENCHMARK(full_screen_three_deep)->Unit(benchmark::kMillisecond);

void mark_scattered_sprites()
{
	for (int i = 0; i < 200; i++) {
		const int x = i * 397 % WIDTH, y = i * 211 % HEIGHT;
		mark_rect_dirty_wc(x, y, x + 40, y + 24);
	}
}

/// display_flush_buffer() ends in the window's texture; dr_flush() also has the video driver show it. The dummy
/// driver of SDL has the software renderer, which keeps the window's picture, so only what changed is copied.
void flush(benchmark::State &state, void (*mark)(), void (*hand_on)())
{
	scene();
	for (auto _ : state) {
		mark();
		hand_on();
	}
}
BENCHMARK_CAPTURE(flush, whole_screen, mark_screen_dirty, display_flush_buffer)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(flush, scattered, mark_scattered_sprites, display_flush_buffer)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(flush, whole_screen_shown, mark_screen_dirty, dr_flush)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(flush, scattered_shown, mark_scattered_sprites, dr_flush)->Unit(benchmark::kMillisecond);

/// The limit for everything that touches the whole frame.
void plain_frame_copy(benchmark::State &state)
{
	scene();
	std::vector<PIXVAL> copy(WIDTH * HEIGHT);
	for (auto _ : state) {
		memcpy(copy.data(), textur, copy.size() * sizeof(PIXVAL));
		benchmark::DoNotOptimize(copy.data());
		benchmark::ClobberMemory();
	}
	report_pixels(state, copy.size());
}
BENCHMARK(plain_frame_copy)->Unit(benchmark::kMillisecond);

} // namespace
