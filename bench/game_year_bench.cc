// One game year of a busy world with the default pak set: a map of 512 x 512 tiles with 32 towns joined by
// roads, 100 factories and 500 buses driving between the towns' stops. It reports the time of a game month and
// its share of the real time a month lasts at normal speed (1 tick a millisecond), which must stay well below 1.

#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bauer/hausbauer.h"
#include "bauer/vehicle_builder.h"
#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/route.h"
#include "dataobj/schedule.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velgraph16.h"
#include "obj/gebaeude.h"
#include "player/velplayer.h"
#include "utils/velrandom.h"
#include "vehicle/velvehicle.h"
#include "velcity.h"
#include "velconvoi.h"
#include "velhalt.h"
#include "velintr.h"
#include "velworld.h"

namespace {

constexpr sint16 MAP_SIZE = 512;
constexpr sint32 CITIES = 32, FACTORIES = 100;
constexpr uint32 CONVOYS = 500;
/// Normal speed: a frame of 40 ms of game time, and a world step every 200 ms.
constexpr uint32 FRAME_TICKS = 40, FRAMES_PER_STEP = 5;

/// The world with a bus stop before every town hall and the buses between them.
struct busy_world_t {
	explicit busy_world_t(sint32 cities = CITIES, sint32 factories = FACTORIES, uint32 convoys = CONVOYS)
	{
		load_default_pakset();
		env_t::show_money_message = 0;
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = MAP_SIZE;
		sets.city_count = cities;
		sets.factory_count = factories;
		setvelrand(1234, 0);
		world = std::make_unique<karte_t>();
		world->init(&sets, nullptr);
		intr_disable();
		player_t *player = world->get_player(0);
		// Enough money that no company goes bankrupt during the year.
		player->get_finance()->book_account(sint64(1) << 40);
		const building_tile_desc_t *stop_tile = hausbauer_t::find_tile("bus_stop", 0);
		const vehicle_desc_t *bus = vehicle_builder_t::get_info("city_bus");
		if (!stop_tile || !bus || world->get_cities().empty()) {
			abort();
		}
		for (const stadt_t *city : world->get_cities()) {
			grund_t *gr = world->lookup_surface(city->get_townhall_road());
			if (!gr || !gr->hat_weg(road_wt) || gr->is_halt()) {
				continue;
			}
			gr->obj_add(new gebaeude_t(gr->get_pos(), player, stop_tile));
			const halthandle_t halt = haltestelle_t::create(gr->get_pos().get_2d(), player);
			halt->add_grund(gr);
			halt->recalc_station_type();
			stops.push_back(gr);
		}
		// Each bus serves two towns that a road joins and starts somewhere on the way between them.
		const std::unique_ptr<vehicle_t> checker(vehicle_builder_t::build(koord3d::invalid, nullptr, nullptr, bus));
		checker->set_flag(obj_t::not_on_map);
		const uint32 m = uint32(stops.size());
		std::vector<std::pair<uint32, route_t>> lines;
		for (uint32 a = 0; a < m; a++) {
			for (uint32 b = a + 1; b < m; b++) {
				route_t route;
				if (route.calc_route(world.get(), stops[a]->get_pos(), stops[b]->get_pos(), checker.get(), 0, 0) !=
				        route_t::route_none &&
				    route.back() == stops[b]->get_pos() && route.get_count() > 8) {
					lines.emplace_back(a * m + b, std::move(route));
				}
			}
		}
		if (lines.empty() && convoys > 0) {
			abort();
		}
		for (uint32 i = 0; i < convoys; i++) {
			const auto &[pair, route] = lines[i % lines.size()];
			const koord3d start = route.at(uint32((uint64(i) * 7919) % route.get_count()));
			auto *cnv = new convoi_t(player);
			cnv->add_vehikel(vehicle_builder_t::build(start, player, nullptr, bus));
			auto *s = new truck_schedule_t();
			s->append(stops[pair / m], 0, 0);
			s->append(stops[pair % m], 0, 0);
			s->finish_editing();
			cnv->set_schedule(s);
			cnv->start();
		}
		served_pairs = uint32(lines.size());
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

	uint32 driving() const
	{
		uint32 n = 0;
		for (const convoihandle_t &cnv : world->convoys()) {
			n += cnv->get_state() == convoi_t::DRIVING;
		}
		return n;
	}

	std::unique_ptr<karte_t> world;
	std::vector<grund_t *> stops;
	uint32 served_pairs = 0;
};

void game_year(benchmark::State &state)
{
	busy_world_t w;
	const uint32 month_ticks = w.world->get_ticks_per_world_month();
	const uint32 steps_per_month = month_ticks / (FRAME_TICKS * FRAMES_PER_STEP);
	// The buses route and leave before the year starts.
	for (int i = 0; i < 50; i++) {
		w.step();
	}
	double worst_month = 0, total = 0;
	uint32 driving = 0, months = 0;
	sint64 passengers = 0;
	for (auto _ : state) {
		for (int month = 0; month < 12; month++) {
			const auto start = std::chrono::steady_clock::now();
			for (uint32 s = 0; s < steps_per_month; s++) {
				w.step();
			}
			const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
			worst_month = std::max(worst_month, seconds);
			total += seconds;
			months++;
			driving += w.driving();
			passengers += w.world->get_finance_history_month(1, karte_t::WORLD_PAS_GENERATED);
		}
	}
	const double month = total / std::max<uint32>(months, 1);
	state.counters["ms_per_month"] = month * 1000;
	state.counters["worst_month_ms"] = worst_month * 1000;
	state.counters["share_of_real_month"] = month * 1000 / month_ticks;
	state.counters["stops"] = double(w.stops.size());
	state.counters["served_town_pairs"] = double(w.served_pairs);
	state.counters["convoys"] = double(w.world->convoys().get_count());
	state.counters["driving_at_month_end"] = double(driving) / std::max<uint32>(months, 1);
	state.counters["factories"] = double(w.world->get_fab_list().get_count());
	state.counters["passengers_per_month"] = double(passengers) / std::max<uint32>(months, 1);
}
BENCHMARK(game_year)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

/// A game month with a quarter of the towns and factories and with all of them, without buses: the growth of their
/// cost (linear growth gives 4).
void town_and_factory_scaling(benchmark::State &state)
{
	double month_s[2] = {}, places[2][2] = {};
	for (auto _ : state) {
		const sint32 cities[2] = {CITIES / 4, CITIES}, factories[2] = {FACTORIES / 4, FACTORIES};
		for (int k = 0; k < 2; k++) {
			busy_world_t w(cities[k], factories[k], 0);
			const uint32 steps = w.world->get_ticks_per_world_month() / (FRAME_TICKS * FRAMES_PER_STEP);
			for (int i = 0; i < 50; i++) {
				w.step();
			}
			const auto start = std::chrono::steady_clock::now();
			for (uint32 s = 0; s < steps; s++) {
				w.step();
			}
			month_s[k] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
			places[k][0] = double(w.world->get_cities().get_count());
			places[k][1] = double(w.world->get_fab_list().get_count());
		}
	}
	state.counters["ms_per_month_quarter"] = month_s[0] * 1000;
	state.counters["ms_per_month_full"] = month_s[1] * 1000;
	state.counters["ratio"] = month_s[0] > 0 ? month_s[1] / month_s[0] : 0;
	state.counters["towns_quarter"] = places[0][0];
	state.counters["towns_full"] = places[1][0];
	state.counters["factories_quarter"] = places[0][1];
	state.counters["factories_full"] = places[1][1];
}
BENCHMARK(town_and_factory_scaling)->Iterations(1)->Unit(benchmark::kSecond);
