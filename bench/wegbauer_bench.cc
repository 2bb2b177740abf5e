// The way builder's route search for a road across a hilly map of 1024 x 1024 tiles with lakes, bridges and
// tunnels allowed: its time for about 500 and about 2,000 tiles, and the nodes it expands per second.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "bauer/brueckenbauer.h"
#include "bauer/tunnelbauer.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "dataobj/environment.h"
#include "descriptor/reader/obj_reader.h"
#include "velintr.h"
#include "velworld.h"

namespace {

constexpr sint16 MAP_SIZE = 1024;

/// A triangle wave of the period, 0 to period high, changing by 1 per grid point.
sint32 wave(sint32 v, sint32 period)
{
	return std::abs(v % (2 * period) - period);
}

/// Hills up to seven steps high, lakes where they fall below the ground water, and rivers across the map.
std::unique_ptr<karte_t> make_hilly_world()
{
	static bool loaded = false;
	if (!loaded) {
		if (!obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", "") || !obj_reader_t::finish_loading()) {
			return nullptr;
		}
		loaded = true;
	}
	settings_t sets = env_t::default_settings;
	sets.size_x = sets.size_y = MAP_SIZE;
	sets.groundwater = -2;
	std::vector<sint8> grid(size_t(MAP_SIZE + 1) * (MAP_SIZE + 1));
	for (sint32 y = 0; y <= MAP_SIZE; y++) {
		for (sint32 x = 0; x <= MAP_SIZE; x++) {
			// The sum changes by at most 3 from one grid point to the next, so the heights by at most 1.
			const sint32 hills = (wave(x, 37) + wave(y, 29) + wave(x + 2 * y, 61)) / 12 - 3;
			// Rivers three tiles wide from north to south every 200 columns, in valleys that fall to them.
			const sint32 from_river = std::max(0, std::abs((x + 100) % 200 - 101) - 1);
			const sint32 h = std::min(hills, from_river - 2);
			grid[size_t(x + y * (MAP_SIZE + 1))] = sint8(std::max(h, -2));
		}
	}
	auto world = std::make_unique<karte_t>();
	world->init(&sets, grid.data());
	intr_disable();
	return world;
}

karte_t *shared_world()
{
	static std::unique_ptr<karte_t> world = make_hilly_world();
	return world.get();
}

/// The flat land tile nearest to k along its row.
koord flat_land_near(const karte_t *world, koord k)
{
	for (sint16 d = 0; d < MAP_SIZE; d++) {
		for (const sint16 x : {sint16(k.x + d), sint16(k.x - d)}) {
			const grund_t *gr = world->lookup_surface(koord(x, k.y));
			if (gr && !gr->is_water() && gr->get_grund_hang() == slope_t::flat) {
				return koord(x, k.y);
			}
		}
	}
	return k;
}

/// Searches a road route between two land tiles `length` tiles apart (x and y together) on the map's diagonal.
void road_route(benchmark::State &state)
{
	karte_t *world = shared_world();
	if (!world) {
		state.SkipWithError("the default pak set did not load");
		return;
	}
	const sint16 half = sint16(state.range(0) / 4);
	const koord from = flat_land_near(world, koord(sint16(MAP_SIZE / 2 - half), sint16(MAP_SIZE / 2 - half)));
	const koord to = flat_land_near(world, koord(sint16(MAP_SIZE / 2 + half), sint16(MAP_SIZE / 2 + half)));
	const way_desc_t *road = way_builder_t::weg_search(road_wt, 100, 0, type_flat);
	const bridge_desc_t *bridge = bridge_builder_t::find_bridge(road_wt, 100, 0);
	const tunnel_desc_t *tunnel = tunnel_builder_t::get_tunnel_desc(road_wt, 100, 0);
	player_t *company = world->get_player(0);
	uint64 nodes = 0;
	uint32 route_length = 0, gaps = 0;
	for (auto _ : state) {
		way_builder_t builder(company);
		builder.init_builder(way_builder_t::strasse, road, tunnel, bridge);
		builder.maximum = 100000;
		builder.calc_route(world->lookup_surface(from)->get_pos(), world->lookup_surface(to)->get_pos());
		nodes += way_builder_t::get_last_node_count();
		route_length = builder.get_count();
		gaps = 0;
		const koord3d_vector_t &route = builder.get_route();
		for (uint32 i = 0; i + 1 < route.get_count(); i++) {
			gaps += std::abs(route[i].x - route[i + 1].x) + std::abs(route[i].y - route[i + 1].y) > 1;
		}
		benchmark::DoNotOptimize(route_length);
	}
	state.counters["route_tiles"] = route_length;
	state.counters["bridges_and_tunnels"] = gaps;
	state.counters["nodes_per_search"] = double(nodes) / double(state.iterations());
	state.counters["nodes_per_second"] = benchmark::Counter(double(nodes), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(road_route)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
