// Drawing a 1920 x 1080 view of a hilly world of 1024 x 1024 tiles, with the default pak set, on 1 and on 8 threads.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "dataobj/environment.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velgraph16.h"
#include "display/velview.h"
#include "display/viewport.h"
#include "velintr.h"
#include "velsys.h"
#include "velworld.h"

namespace {

constexpr sint16 MAP_SIZE = 1024;
constexpr int WIDTH = 1920, HEIGHT = 1080;

struct scene_t {
	std::unique_ptr<karte_t> world;
	std::unique_ptr<main_view_t> view;
};

/// Opened once: the display, the pak set and the world stay for all runs.
scene_t &scene()
{
	static scene_t scene = [] {
		scene_t made;
		setenv("SDL_VIDEODRIVER", "dummy", 0);
		// The font and the pak set are found from the program folder.
		std::filesystem::current_path(VELU_PROGRAM_DIR);
		const int flags[2] = {0, 0};
		dr_os_init(flags);
		velgraph_init(WIDTH, HEIGHT, false);
		if (!obj_reader_t::load("velpak64/", "") || !obj_reader_t::finish_loading()) {
			abort();
		}
		made.world = std::make_unique<karte_t>();
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = MAP_SIZE;
		std::vector<sint8> heights((MAP_SIZE + 1) * (MAP_SIZE + 1));
		for (int y = 0; y <= MAP_SIZE; y++) {
			for (int x = 0; x <= MAP_SIZE; x++) {
				heights[x + y * (MAP_SIZE + 1)] = sint8(-2 + ((x / 8) * 7 + (y / 8) * 3) % 5 / 2 + (x * 2 + y) % 5 / 2);
			}
		}
		made.world->init(&sets, heights.data());
		intr_disable();
		made.world->get_viewport()->metrics_updated();
		made.world->get_viewport()->change_world_position(koord3d(MAP_SIZE / 2, MAP_SIZE / 2, 0));
		made.view = std::make_unique<main_view_t>(made.world.get());
		return made;
	}();
	return scene;
}

void draw_view(benchmark::State &state)
{
	scene_t &s = scene();
	env_t::num_threads = uint8(state.range(0));
	for (auto _ : state) {
		s.view->display(true);
	}
	state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(draw_view)->ArgName("threads")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
