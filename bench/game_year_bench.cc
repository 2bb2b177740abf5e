// One game year of a busy world with the default pak set: a map of 512 x 512 tiles with 32 towns joined by
// roads, 100 factories and 500 buses driving between the towns' stops. It reports the time of a game month and
// its share of the real time a month lasts at normal speed (1 tick a millisecond), which must stay well below 1.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bauer/hausbauer.h"
#include "bauer/vehicle_builder.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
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

void load_pakset()
{
	static const bool loaded = [] {
		std::filesystem::current_path(VELU_PROGRAM_DIR);
		display_set_base_raster_width(64);
		env_t::iconsize = {32, 32};
		std::string error;
		if (!obj_reader_t::load("velpak64/", "") || !obj_reader_t::finish_loading() ||
		    !stadt_t::cityrules_parse("velpak64/config/cityrules.tab", error)) {
			abort();
		}
		return true;
	}();
	(void)loaded;
}

/// The road tiles joined to the start, in a fixed order.
std::vector<koord> road_network(const karte_t *world, koord start)
{
	std::set<std::pair<sint16, sint16>> seen;
	std::vector<koord> open{start}, tiles;
	while (!open.empty()) {
		const koord k = open.back();
		open.pop_back();
		const grund_t *gr = world->lookup_surface(k);
		const weg_t *road = gr ? gr->get_weg(road_wt) : nullptr;
		if (!road || !seen.insert({k.y, k.x}).second) {
			continue;
		}
		tiles.push_back(k);
		for (int i = 0; i < 4; i++) {
			if (road->get_ribi_unmasked() & ribi_t::nsew[i]) {
				open.push_back(k + koord::nsew[i]);
			}
		}
	}
	return tiles;
}

/// The world with a bus stop before every town hall of the first town's road network and the buses on it.
struct busy_world_t {
	busy_world_t()
	{
		load_pakset();
		env_t::show_money_message = 0;
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = MAP_SIZE;
		sets.city_count = CITIES;
		sets.factory_count = FACTORIES;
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
		const std::vector<koord> network = road_network(world.get(), world->get_cities()[0]->get_townhall_road());
		const std::set<std::pair<sint16, sint16>> on_network = [&] {
			std::set<std::pair<sint16, sint16>> s;
			for (const koord k : network) {
				s.insert({k.x, k.y});
			}
			return s;
		}();
		for (const stadt_t *city : world->get_cities()) {
			const koord k = city->get_townhall_road();
			grund_t *gr = world->lookup_surface(k);
			if (!on_network.count({k.x, k.y}) || !gr || gr->is_halt()) {
				continue;
			}
			gr->obj_add(new gebaeude_t(gr->get_pos(), player, stop_tile));
			const halthandle_t halt = haltestelle_t::create(k, player);
			halt->add_grund(gr);
			halt->recalc_station_type();
			stops.push_back(gr);
		}
		if (stops.size() < 2) {
			abort();
		}
		// Each bus starts on a tile of its own somewhere on the network and serves two towns.
		const uint32 m = uint32(stops.size());
		for (uint32 i = 0; i < CONVOYS; i++) {
			grund_t *from = stops[i % m], *to = stops[(i + 1 + i / m % (m - 1)) % m];
			if (to == from) {
				to = stops[(i + 1) % m];
			}
			const koord start = network[size_t(i) * network.size() / CONVOYS];
			auto *cnv = new convoi_t(player);
			cnv->add_vehikel(vehicle_builder_t::build(world->lookup_surface(start)->get_pos(), player, nullptr, bus));
			auto *s = new truck_schedule_t();
			s->append(from, 0, 0);
			s->append(to, 0, 0);
			s->finish_editing();
			cnv->set_schedule(s);
			cnv->start();
		}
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
	state.counters["convoys"] = double(w.world->convoys().get_count());
	state.counters["driving_at_month_end"] = double(driving) / std::max<uint32>(months, 1);
	state.counters["factories"] = double(w.world->get_fab_list().get_count());
	state.counters["passengers_per_month"] = double(passengers) / std::max<uint32>(months, 1);
}
BENCHMARK(game_year)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
