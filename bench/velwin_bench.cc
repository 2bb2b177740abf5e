// Drawing a screen of 20 overlapping windows: all of it after a change, and the frames in which nothing changed,
// beside a plain fill of the screen as the reference.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "dataobj/environment.h"
#include "display/velgraph16.h"
#include "gui/components/gui_aligned_container.h"
#include "gui/gui_frame.h"
#include "gui/gui_theme.h"
#include "gui/velwin.h"
#include "velsys.h"

namespace {

// Opens windows of coloured cells once, on the first use of screen(), and keeps them for three
// benchmarks. The first marks every window dirty before each frame; the second draws once before
// timing, so that its loop sees only frames without a change; the third leaves the windows out and
// paints one rectangle. A frame is a draw followed by a flush of the buffer.
constexpr int WIDTH = 1920;
constexpr int HEIGHT = 1080;
constexpr int WINDOWS = 20;

/// A window with a table of coloured cells.
class cells_t : public gui_component_t {
public:
	explicit cells_t(PIXVAL color) : color(color) {}
	scr_size get_min_size() const override { return scr_size(40, 20); }
	scr_size get_max_size() const override { return scr_size(40, 20); }
	void draw(scr_coord offset) override
	{
		const scr_coord p = offset + get_pos();
		display_fillbox_wh_clip_rgb(p.x, p.y, size.w, size.h, color, false);
	}

private:
	PIXVAL color;
};

class bench_frame_t : public gui_frame_t {
public:
	explicit bench_frame_t(int n) : gui_frame_t("Window")
	{
		set_table_layout(6, 0);
		for (int i = 0; i < 36; i++) {
			// 36 cells in 6 columns make 6 rows. Colours shift by 7 from window to window: window
			// 0 uses 0 to 35, window 19 uses 133 to 168.
			new_component<cells_t>(color_idx_to_rgb(uint16((n * 7 + i) % 224)));
		}
		reset_min_windowsize();
	}
};

/// Headless, unless SDL_VIDEODRIVER names a driver.
struct screen_t {
	screen_t()
	{
		setenv("SDL_VIDEODRIVER", "dummy", 0);
		const auto font =
		    std::filesystem::temp_directory_path() / ("velu_bench" + std::to_string(std::random_device()()));
		// The temporary stream closes at the end of this statement, so the file is complete before
		// velgraph_init() runs.
		std::ofstream(font) << "0041:609090F0909000\n";
		env_t::fontname = font.string();
		const int flags[2] = {0, 0};
		dr_os_init(flags);
		velgraph_init(WIDTH, HEIGHT, false);
		std::filesystem::remove(font);
		gui_theme_t::init_gui_defaults();
		for (int i = 0; i < WINDOWS; i++) {
			// The cells alone take 240 x 120, more than the shift of 70 x 40, so neighbours
			// overlap; the last window starts at (1370, 800), still on the screen.
			create_win(40 + 70 * i, 40 + 40 * i, new bench_frame_t(i), w_info, magic_none);
		}
	}
};

screen_t &screen()
{
	static screen_t s;
	return s;
}

void all_windows_after_a_change(benchmark::State &state)
{
	screen();
	for (auto _ : state) {
		for (int i = 0; i < WINDOWS; i++) {
			const_cast<gui_frame_t *>(win_get_record(i).gui)->set_dirty();
		}
		display_all_win();
		display_flush_buffer();
	}
	state.SetItemsProcessed(state.iterations() * WINDOWS);
}

void unchanged_windows(benchmark::State &state)
{
	screen();
	// Uses up changes left from opening the windows or from an earlier benchmark, which would
	// otherwise fall into the first timed frame.
	display_all_win();
	display_flush_buffer();
	for (auto _ : state) {
		display_all_win();
		display_flush_buffer();
	}
	state.SetItemsProcessed(state.iterations() * WINDOWS);
}

void plain_screen_fill(benchmark::State &state)
{
	screen();
	for (auto _ : state) {
		display_fillbox_wh_rgb(0, 0, WIDTH, HEIGHT, color_idx_to_rgb(100), true);
		display_flush_buffer();
	}
}

} // namespace

BENCHMARK(all_windows_after_a_change);
BENCHMARK(unchanged_windows);
BENCHMARK(plain_screen_fill);
