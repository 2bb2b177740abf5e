// Buses in traffic jams on town street grids: the processor time per bus and game day with 500 and with 5,000
// buses, each town as busy as the others, so that a flat cost per bus means no work grows with the count.

#include <benchmark/benchmark.h>

#include "code_world.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

#include "bauer/vehicle_builder.h"
#include "boden/grund.h"
#include "boden/wege/strasse.h"
#include "dataobj/schedule.h"
#include "descriptor/vehicle_desc.h"
#include "descriptor/way_desc.h"
#include "utils/velrandom.h"
#include "velconvoi.h"
#include "velworld.h"

namespace {

/// Towns of TOWN x TOWN tiles with a street every BLOCK tiles, apart from each other; 10 x 10 of them fit the map.
constexpr sint16 TOWN = 16, BLOCK = 4, TOWNS_PER_ROW = 10;
constexpr sint16 MAP_SIZE = TOWN * TOWNS_PER_ROW;
constexpr uint32 BUSES_PER_TOWN = 50;
/// Normal speed: a frame of 40 ms of game time, and a world step every 200 ms.
constexpr uint32 FRAME_TICKS = 40, FRAMES_PER_STEP = 5;

double cpu_seconds()
{
	timespec t{};
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
	return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct jam_world_t : code_world_t {
	explicit jam_world_t(uint32 buses) : code_world_t(MAP_SIZE, MAP_SIZE)
	{
		setvelrand(4711, 0);
		road = add_way(road_wt, 50, "road");
		strasse_t::default_strasse = road;
		bus = add_bus(60);
		const uint32 towns = (buses + BUSES_PER_TOWN - 1) / BUSES_PER_TOWN;
		for (uint32 t = 0; t < towns; t++) {
			build_town(town_origin(t));
		}
		for (uint32 i = 0; i < buses; i++) {
			start_bus(town_origin(i / BUSES_PER_TOWN), i % BUSES_PER_TOWN);
		}
	}

	static koord town_origin(uint32 t)
	{
		return koord(sint16(t % TOWNS_PER_ROW * TOWN), sint16(t / TOWNS_PER_ROW * TOWN));
	}

	/// Streets on the rows and columns 0, BLOCK, ... of the town, short of its last tiles so that towns stay apart.
	void build_town(koord o)
	{
		constexpr sint16 last = TOWN - BLOCK;
		for (sint16 y = 0; y <= last; y++) {
			for (sint16 x = 0; x <= last; x++) {
				const bool row = y % BLOCK == 0, column = x % BLOCK == 0;
				if (!row && !column) {
					continue;
				}
				ribi_t::ribi r = ribi_t::none;
				if (row) {
					r |= (x > 0 ? ribi_t::west : 0) | (x < last ? ribi_t::east : 0);
				}
				if (column) {
					r |= (y > 0 ? ribi_t::north : 0) | (y < last ? ribi_t::south : 0);
				}
				lay_way(o + koord(x, y), road, r);
			}
		}
	}

	/// Bus k of a town starts on a street tile of its own between junctions and shuttles between two opposite
	/// corners of the town, so that the buses crowd its junctions and the ends of their trips.
	void start_bus(koord o, uint32 k)
	{
		constexpr sint16 last = TOWN - BLOCK;
		std::vector<koord> slots;
		for (sint16 y = 0; y <= last; y++) {
			for (sint16 x = 0; x <= last; x++) {
				if ((x % BLOCK == 0) != (y % BLOCK == 0)) {
					slots.push_back(o + koord(x, y));
				}
			}
		}
		const koord start = slots[k * 7 % slots.size()];
		static const koord ends[4] = {koord(0, 0), koord(last, 0), koord(last, last), koord(0, last)};
		const koord a = o + ends[k % 4];
		const koord b = o + ends[(k + 2) % 4];
		player_t *player = world->get_player(0);
		auto *cnv = new convoi_t(player);
		cnv->add_vehikel(new road_vehicle_t(world->lookup_surface(start)->get_pos(), bus, player, nullptr));
		auto *s = new truck_schedule_t();
		s->append(world->lookup_surface(a));
		s->append(world->lookup_surface(b));
		s->finish_editing();
		cnv->set_schedule(s);
		cnv->start();
	}

	/// One world step of normal speed: its frames, then the step.
	void step()
	{
		for (uint32 f = 0; f < FRAMES_PER_STEP; f++) {
			world->sync_step(FRAME_TICKS, true, false);
		}
		set_random_mode(STEP_RANDOM);
		world->step();
		clear_random_mode(STEP_RANDOM);
	}

	uint32 steps_per_day() const { return world->get_ticks_per_world_month() / 31 / (FRAME_TICKS * FRAMES_PER_STEP); }

	/// Convoys that stand waiting for the road ahead to clear.
	uint32 waiting() const
	{
		uint32 n = 0;
		const auto &list = world->convoys();
		for (uint32 i = 0; i < list.get_count(); i++) {
			const sint32 s = list[i]->get_state();
			n += s == convoi_t::WAITING_FOR_CLEARANCE || s == convoi_t::WAITING_FOR_CLEARANCE_ONE_MONTH ||
			    s == convoi_t::WAITING_FOR_CLEARANCE_TWO_MONTHS;
		}
		return n;
	}

	/// The tiles all buses have entered.
	uint64 distance() const
	{
		uint64 d = 0;
		const auto &list = world->convoys();
		for (uint32 i = 0; i < list.get_count(); i++) {
			d += list[i]->get_total_distance_traveled();
		}
		return d;
	}

	/// Some buses wait for the road ahead, and the buses have driven on since the distance was taken.
	bool in_jams_and_moving(uint64 distance_before) const
	{
		return waiting() > 0 && distance() >= distance_before + world->convoys().get_count();
	}

	way_desc_t *road;
	const vehicle_desc_t *bus;
};

/// Two game days to let the jams form, then the measured days.
void day_per_bus(benchmark::State &state)
{
	const uint32 n = uint32(state.range(0));
	jam_world_t w(n);
	const uint32 per_day = w.steps_per_day();
	for (uint32 s = 0; s < 2 * per_day; s++) {
		w.step();
	}
	double cpu = 0, days = 0, waiting = 0;
	const uint64 distance_before = w.distance();
	for (auto _ : state) {
		const double start = cpu_seconds();
		for (uint32 s = 0; s < per_day; s++) {
			w.step();
		}
		cpu += cpu_seconds() - start;
		days++;
		waiting += w.waiting();
	}
	if (w.world->convoys().get_count() != n) {
		state.SkipWithError("a bus was lost");
	}
	else if (!w.in_jams_and_moving(distance_before)) {
		state.SkipWithError("the buses stood still or none waited for the road ahead");
	}
	state.counters["us_per_bus_day"] = cpu / days / n * 1e6;
	state.counters["waiting_share"] = waiting / days / n;
	state.counters["tiles_per_bus_day"] = double(w.distance() - distance_before) / days / n;
}
BENCHMARK(day_per_bus)->Arg(500)->Arg(5000)->Iterations(3)->Unit(benchmark::kMillisecond);

/// Both counts in the same run, measured in turn in five rounds so that a change of the machine's load meets both
/// (there is one world at a time); each count's least time of the rounds stands for it, as interference only ever
/// adds time, and their ratio per bus is reported (a flat cost gives 1).
void day_per_bus_ratio(benchmark::State &state)
{
	constexpr uint32 sizes[2] = {500, 5000};
	constexpr uint32 days = 2, rounds = 5;
	double per_bus[2] = {};
	for (auto _ : state) {
		double least[2] = {1e30, 1e30};
		for (uint32 round = 0; round < rounds; round++) {
			for (int k = 0; k < 2; k++) {
				jam_world_t w(sizes[k]);
				const uint32 per_day = w.steps_per_day();
				for (uint32 s = 0; s < 2 * per_day; s++) {
					w.step();
				}
				const uint64 distance_before = w.distance();
				const double start = cpu_seconds();
				for (uint32 s = 0; s < days * per_day; s++) {
					w.step();
				}
				least[k] = std::min(least[k], cpu_seconds() - start);
				if (!w.in_jams_and_moving(distance_before)) {
					state.SkipWithError("the buses stood still or none waited for the road ahead");
					return;
				}
			}
		}
		for (int k = 0; k < 2; k++) {
			per_bus[k] = least[k] / days / sizes[k] * 1e6;
		}
	}
	state.counters["us_per_bus_day_500"] = per_bus[0];
	state.counters["us_per_bus_day_5000"] = per_bus[1];
	state.counters["ratio_5000_to_500"] = per_bus[1] / per_bus[0];
}
BENCHMARK(day_per_bus_ratio)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
