// The world: its memory per tile of bare land, forest, town and a generated world, and the time of its two steps
// on a map of 1024 x 1024 tiles.

#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "heap_support.h"

#include <memory>
#include <vector>

#include "bauer/hausbauer.h"
#include "boden/grund.h"
#include "obj/baum.h"
#include "obj/gebaeude.h"
#include "dataobj/environment.h"
#include "velintr.h"
#include "velworld.h"

namespace {

constexpr sint16 MAP_SIZE = 1024;

std::unique_ptr<karte_t> make_world(sint16 size)
{
	auto world = std::make_unique<karte_t>();
	settings_t sets = env_t::default_settings;
	sets.size_x = sets.size_y = size;
	world->init(&sets, nullptr);
	intr_disable();
	return world;
}

/// Bytes per tile that a level world without towns, factories or trees costs, with what furnish adds to each
/// tile: the growth from 256 to 512 tiles a side over the tiles added, so that what a world costs whatever its
/// size (the composed ground images) does not count. check tells whether a tile got what it should.
template <class F, class G>
double tile_bytes(F furnish, G check)
{
	const auto world_bytes = [&](sint16 size) {
		return in_fresh_process([&] {
			load_default_pakset();
			const size_t before = heap_in_use();
			settings_t sets = env_t::default_settings;
			sets.size_x = sets.size_y = size;
			sets.city_count = 0;
			sets.factory_count = 0;
			sets.tourist_attractions = 0;
			sets.no_trees = true;
			const std::vector<sint8> heights(size_t(size + 1) * size_t(size + 1), sint8(sets.groundwater + 1));
			auto world = std::make_unique<karte_t>();
			world->init(&sets, heights.data());
			intr_disable();
			for (sint16 y = 0; y < size; y++) {
				for (sint16 x = 0; x < size; x++) {
					furnish(koord(x, y));
				}
			}
			const double bytes = double(heap_in_use() - before);
			for (sint16 y = 0; y < size; y++) {
				for (sint16 x = 0; x < size; x++) {
					if (!check(world->lookup_kartenboden(koord(x, y)))) {
						return -1.0;
					}
				}
			}
			return bytes;
		});
	};
	const double small = world_bytes(256), large = world_bytes(512);
	return small < 0 || large < 0 ? -1 : (large - small) / (512.0 * 512 - 256.0 * 256);
}

template <class F, class G>
void report_tile_bytes(benchmark::State &state, F furnish, G check)
{
	double per_tile = 0;
	for (auto _ : state) {
		per_tile = tile_bytes(furnish, check);
	}
	if (per_tile < 0) {
		state.SkipWithError("a tile is not furnished as measured");
	}
	state.counters["bytes_per_tile"] = per_tile;
}

/// A tile of plain land: its square, its ground and its share of the height grid.
void memory_bare_tile(benchmark::State &state)
{
	report_tile_bytes(
	    state, [](koord) {}, [](const grund_t *gr) { return gr->get_typ() == grund_t::boden && !gr->obj_count(); });
	state.counters["square_bytes"] = sizeof(planquadrat_t);
	state.counters["ground_bytes"] = double(sizeof(grund_t));
}

/// A tile of forest, with as many trees as a square may hold.
void memory_forested_tile(benchmark::State &state)
{
	const uint8 trees = env_t::default_settings.max_no_of_trees_on_square;
	report_tile_bytes(
	    state, [trees](koord k) { baum_t::plant_tree_on_coordinate(k, trees, trees); },
	    [trees](const grund_t *gr) { return gr->obj_count() == trees; });
	state.counters["trees_per_tile"] = trees;
}

/// A tile of town: a one-tile house of the lowest residential level on it.
void memory_built_up_tile(benchmark::State &state)
{
	load_default_pakset();
	const building_desc_t *house =
	    hausbauer_t::get_residential(1, 0, MAX_CLIMATES, 0, koord(1, 1), koord(1, 1));
	if (!house) {
		state.SkipWithError("the pak set has no one-tile house");
		return;
	}
	report_tile_bytes(
	    state, [house](koord k) { hausbauer_t::build(nullptr, karte_t::world->lookup_kartenboden(k)->get_pos(), 0, house); },
	    [](const grund_t *gr) { return gr->suche_obj(obj_t::gebaeude) != nullptr; });
}

/// The average tile of a generated world of the default settings, with towns, roads, factories and forests, and
/// what the world costs whatever its size.
void memory_generated_tile(benchmark::State &state)
{
	constexpr sint16 size = 1024;
	double per_tile = 0;
	for (auto _ : state) {
		per_tile = in_fresh_process([] {
			load_default_pakset();
			const size_t before = heap_in_use();
			settings_t sets = env_t::default_settings;
			sets.size_x = sets.size_y = size;
			sets.city_count = 64;
			sets.factory_count = 100;
			auto world = std::make_unique<karte_t>();
			world->init(&sets, nullptr);
			intr_disable();
			const double bytes = double(heap_in_use() - before) / (double(size) * size);
			return world->get_cities().get_count() < 32 || world->get_fab_list().get_count() < 40 ? -1.0 : bytes;
		});
	}
	if (per_tile < 0) {
		state.SkipWithError("the world was not made with its towns and factories");
	}
	state.counters["bytes_per_tile"] = per_tile;
}

/// The reference for the steps: one read of every surface ground.
void walk_all_squares(benchmark::State &state)
{
	auto world = make_world(MAP_SIZE);
	for (auto _ : state) {
		uint32 sum = 0;
		for (sint16 y = 0; y < MAP_SIZE; y++) {
			for (sint16 x = 0; x < MAP_SIZE; x++) {
				sum += world->access_nocheck(koord(x, y))->get_kartenboden()->get_hoehe();
			}
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * MAP_SIZE * MAP_SIZE);
}

/// A world step; with the argument set, every step also re-checks its share of the squares for a new snow line.
void world_step(benchmark::State &state)
{
	auto world = make_world(MAP_SIZE);
	const bool recheck = state.range(0);
	sint16 snowline_shift = 0;
	for (auto _ : state) {
		if (recheck) {
			state.PauseTiming();
			world->get_settings().winter_snowline = sint16(7 + (++snowline_shift % 2));
			world->sync_step(1, true, false);
			world->step();
			state.ResumeTiming();
		}
		world->sync_step(1, true, false);
		world->step();
	}
}

/// A frame's step with a list of movers that each count their steps.
void sync_step(benchmark::State &state)
{
	struct mover_t : sync_steppable {
		uint32 moved = 0;
		sync_result sync_step(uint32 delta_t) override
		{
			moved += delta_t;
			return SYNC_OK;
		}
	};
	auto world = make_world(MAP_SIZE);
	std::vector<mover_t> movers(state.range(0));
	for (mover_t &mover : movers) {
		world->sync_add(&mover);
	}
	for (auto _ : state) {
		world->sync_step(20, true, false);
	}
	world->get_sync_list().clear();
	state.SetItemsProcessed(state.iterations() * movers.size());
}

BENCHMARK(memory_bare_tile)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(memory_forested_tile)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(memory_built_up_tile)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(memory_generated_tile)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(walk_all_squares)->Unit(benchmark::kMillisecond);
BENCHMARK(world_step)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(sync_step)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
