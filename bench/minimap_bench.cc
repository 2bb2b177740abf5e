// The minimap of a 1024 x 1024 world of hills: recolouring the whole cache, against repainting 1,000 changed tiles.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "boden/grund.h"
#include "dataobj/environment.h"
#include "gui/minimap.h"
#include "velworld.h"

namespace {

// Builds one hilly world and times two ways of bringing its minimap up to date: calc_map() for the
// whole map and calc_map_pixel() for single tiles. Both benchmarks use the same world and minimap,
// and their item rates count tiles.
constexpr sint16 MAP_SIZE = 1024;

class hills_t {
public:
	hills_t()
	{
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = MAP_SIZE;
		std::vector<sint8> grid(size_t(MAP_SIZE + 1) * size_t(MAP_SIZE + 1));
		for (sint32 y = 0; y <= MAP_SIZE; y++) {
			for (sint32 x = 0; x <= MAP_SIZE; x++) {
				// Heights step through 0 to 5 above the groundwater level: x = 130, y = 100 gives
				// 2 + 2 = 4.
				grid[size_t(y) * (MAP_SIZE + 1) + size_t(x)] = sint8(sets.groundwater + ((x / 64 + y / 48) % 6));
			}
		}
		world = std::make_unique<karte_t>();
		world->init(&sets, grid.data());
		map = minimap_t::get_instance();
		map->init();
		map->set_display_mode(minimap_t::MAP_TOWN);
		map->calc_map_size();
		map->set_wanted(scr_coord(0, 0), map->get_size());
		map->calc_map();
	}

	std::unique_ptr<karte_t> world;
	minimap_t *map;
};

hills_t &hills()
{
	// Built on the first call, outside the timed loops, and kept until the program ends.
	static hills_t h;
	return h;
}

void BM_minimap_whole_map(benchmark::State &state)
{
	hills_t &h = hills();
	for (auto _ : state) {
		h.map->calc_map();
		benchmark::DoNotOptimize(h.map->get_pixel_cache().data());
	}
	state.SetItemsProcessed(state.iterations() * sint64(MAP_SIZE) * MAP_SIZE);
}
BENCHMARK(BM_minimap_whole_map)->Unit(benchmark::kMillisecond);

void BM_minimap_1000_changed_tiles(benchmark::State &state)
{
	hills_t &h = hills();
	std::vector<koord> tiles;
	for (int i = 0; i < 1000; i++) {
		// Both factors are odd and the size is a power of two, so the 1,000 tiles all differ; i =
		// 3 gives (167, 815).
		tiles.emplace_back(sint16((i * 397) % MAP_SIZE), sint16((i * 613) % MAP_SIZE));
	}
	for (auto _ : state) {
		for (koord k : tiles) {
			h.map->calc_map_pixel(k);
		}
		benchmark::DoNotOptimize(h.map->get_pixel_cache().data());
	}
	state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_minimap_1000_changed_tiles)->Unit(benchmark::kMicrosecond);

} // namespace
