// Road convoys driving on a grid of roads: the time of a frame step per convoy from 1,000 to 30,000 of them, the
// ratio of 10,000 to 1,000, and the memory of a convoy of one vehicle.

#include <benchmark/benchmark.h>

#include "code_world.h"
#include "heap_support.h"

#include <chrono>
#include <memory>
#include <vector>

#include "bauer/vehicle_builder.h"
#include "boden/grund.h"
#include "boden/wege/strasse.h"
#include "dataobj/schedule.h"
#include "descriptor/vehicle_desc.h"
#include "descriptor/way_desc.h"
#include "velconvoi.h"
#include "velworld.h"

namespace {

/// Room for 52,000 segments; the convoys fill it row by row from the north, so their density is the same for every
/// count.
constexpr sint16 MAP_W = 1024, MAP_H = 1024;
/// Each convoy drives to and fro on a road segment of its own, so that none waits for another.
constexpr sint16 SEGMENT = 9, GAP = 1;
constexpr uint32 TICKS_PER_FRAME = 64;

/// A world of the given size with a road kind and a bus kind registered.
struct convoy_world_t : code_world_t {
	convoy_world_t() : code_world_t(MAP_W, MAP_H)
	{
		road = add_way(road_wt, 50, "road");
		strasse_t::default_strasse = road;
		bus = add_bus(80);
	}

	void build_segment(sint16 x0, sint16 y)
	{
		for (sint16 x = x0; x < x0 + SEGMENT; x++) {
			lay_way(koord(x, y), road, (x > x0 ? ribi_t::west : 0) | (x + 1 < x0 + SEGMENT ? ribi_t::east : 0));
		}
	}

	static koord segment_start(uint32 i)
	{
		const uint32 per_row = MAP_W / (SEGMENT + GAP);
		return koord(sint16(i % per_row * (SEGMENT + GAP)), sint16(i / per_row * 2));
	}

	void build_roads(uint32 n)
	{
		for (uint32 i = 0; i < n; i++) {
			build_segment(segment_start(i).x, segment_start(i).y);
		}
	}

	/// n convoys of one bus, each started on its own segment with its ends as waypoints.
	void start_convoys(uint32 n)
	{
		for (uint32 i = 0; i < n; i++) {
			const sint16 x0 = segment_start(i).x, y = segment_start(i).y;
			auto *cnv = new convoi_t(world->get_player(0));
			cnv->add_vehikel(
			    new road_vehicle_t(world->lookup_surface(koord(x0, y))->get_pos(), bus, world->get_player(0), nullptr));
			auto *s = new truck_schedule_t();
			s->append(world->lookup_surface(koord(x0, y)));
			s->append(world->lookup_surface(koord(sint16(x0 + SEGMENT - 1), y)));
			s->finish_editing();
			cnv->set_schedule(s);
			cnv->start();
		}
		// Route, accelerate and drive a round trip before measuring, so that a run of any length (the first run of a
		// benchmark is one frame) finds every convoy driving. A round trip takes about 570 frames.
		for (int frame = 0; frame < 2000 && !all_driving(); frame++) {
			frame_step();
		}
	}

	/// True when every convoy has driven the tiles of a round trip or more.
	bool all_driving() const
	{
		const auto &list = world->convoys();
		for (uint32 i = 0; i < list.get_count(); i++) {
			if (list[i]->get_total_distance_traveled() < 2 * SEGMENT) {
				return false;
			}
		}
		return list.get_count() > 0;
	}

	/// One frame: every convoy's sync step and its world step.
	void frame_step()
	{
		world->get_sync_list().sync_step(TICKS_PER_FRAME);
		const auto &list = world->convoys();
		for (uint32 i = list.get_count(); i-- > 0;) {
			list[i]->step();
		}
	}

	way_desc_t *road;
	const vehicle_desc_t *bus;
};

/// The heap of a convoy of one vehicle with its schedule and route, standing on the map.
void memory_per_convoy(benchmark::State &state)
{
	double bytes = 0;
	for (auto _ : state) {
		bytes = in_fresh_process([] {
			convoy_world_t w;
			w.build_roads(10000);
			const size_t before = heap_in_use();
			w.start_convoys(10000);
			return w.all_driving() ? double(heap_in_use() - before) / 10000 : -1.0;
		});
	}
	if (bytes < 0) {
		state.SkipWithError("the convoys were not made and driving");
	}
	state.counters["bytes_per_convoy"] = bytes;
	state.counters["convoi_bytes"] = double(sizeof(convoi_t));
	state.counters["road_vehicle_bytes"] = double(sizeof(road_vehicle_t));
}
BENCHMARK(memory_per_convoy)->Iterations(1)->Unit(benchmark::kMillisecond);

void frame_step(benchmark::State &state)
{
	convoy_world_t w;
	const uint32 n = uint32(state.range(0));
	w.build_roads(n);
	w.start_convoys(n);
	for (auto _ : state) {
		w.frame_step();
	}
	if (!w.all_driving()) {
		state.SkipWithError("a convoy did not drive");
	}
	// Items are convoy frame steps.
	state.SetItemsProcessed(int64_t(state.iterations()) * n);
	state.counters["ns_per_convoy"] =
	    benchmark::Counter(double(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// The cost per convoy against the count: it jumps where the convoys outgrow the second-level cache (between 1,000
// and 3,000) and should stay level beyond.
BENCHMARK(frame_step)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(3000)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(30000)
    ->Unit(benchmark::kMillisecond);

/// Both sizes in the same run, and the ratio of their frame times (linear growth gives 10).
void frame_step_ratio(benchmark::State &state)
{
	double per_convoy[2] = {}, ratio = 0;
	for (auto _ : state) {
		double frame_ns[2] = {};
		const uint32 sizes[2] = {1000, 10000};
		for (int k = 0; k < 2; k++) {
			convoy_world_t w;
			w.build_roads(sizes[k]);
			w.start_convoys(sizes[k]);
			const int frames = 200;
			const auto start = std::chrono::steady_clock::now();
			for (int frame = 0; frame < frames; frame++) {
				w.frame_step();
			}
			const auto ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
			if (!w.all_driving()) {
				state.SkipWithError("a convoy did not drive");
				return;
			}
			frame_ns[k] = ns / frames;
			per_convoy[k] = frame_ns[k] / sizes[k];
		}
		ratio = frame_ns[1] / frame_ns[0];
	}
	state.counters["ns_per_convoy_1000"] = per_convoy[0];
	state.counters["ns_per_convoy_10000"] = per_convoy[1];
	state.counters["ratio_10000_to_1000"] = ratio;
}
BENCHMARK(frame_step_ratio)->Iterations(1)->Unit(benchmark::kMillisecond);


} // namespace
