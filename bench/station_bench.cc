// The station network of 1,000 stations: rerouting 10,000 waiting packets, against complete searches for the same
// packets, and the memory of a station tile.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "heap_support.h"

#include "bauer/goods_manager.h"
#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/schedule.h"
#include "descriptor/building_desc.h"
#include "descriptor/goods_desc.h"
#include "descriptor/vehicle_desc.h"
#include "obj/gebaeude.h"
#include "utils/velrandom.h"
#include "vehicle/velvehicle.h"
#include "velconvoi.h"
#include "velhalt.h"
#include "velintr.h"
#include "velworld.h"

namespace {

// Lays out a grid of stations, links them by convoys along its rows and columns, fills them with
// coal packets and times routing on that network. The descriptors in kinds() must exist before a
// world does, which make_world() sees to. network_t then runs the steps in the order they depend
// on: buildings, stations, lines with their routing, packets. Both routing benchmarks build such a
// network outside the timed loop and draw its packets from a fixed seed, so their times per packet
// can be compared. The memory benchmark stops after the stations.
constexpr sint16 GRID = 32, SPACING = 6, MAP_SIZE = GRID * SPACING;
constexpr int STATIONS = 1000, PACKETS = 10000;

/// Goods, a stop building and a vehicle kind, which outlive the world.
struct kinds_t {
	// Owns the texts and goods; coal and the children lists hold plain pointers to them.
	std::vector<std::unique_ptr<obj_desc_t>> store;
	goods_desc_t *coal = nullptr;
	building_desc_t stop;
	building_tile_desc_t tile;
	vehicle_desc_t wagon;

	kinds_t()
	{
		for (const char *name : {"Passagiere", "Post", "None", "Coal"}) {
			auto text = std::make_unique<text_desc_t>();
			text->text = name;
			auto goods = std::make_unique<goods_desc_t>();
			goods->children = {text.get()};
			goods->catg = name == std::string("Coal") ? 1 : 0;
			goods_manager_t::register_desc(goods.get());
			if (goods->catg) {
				coal = goods.get();
			}
			store.push_back(std::move(text));
			store.push_back(std::move(goods));
		}
		goods_manager_t::successfully_loaded();
		stop.type = building_desc_t::station;
		stop.extra_data = road_wt;
		stop.enables = building_desc_t::ENABLES_FREIGHT;
		stop.capacity = 60000;
		stop.size = koord(1, 1);
		stop.layouts = 1;
		// The tile and the building point at each other inside this object, so a kinds_t must stay
		// where it was built; kinds() hands out a reference to a single static one.
		tile.building = &stop;
		stop.children = {nullptr, nullptr, &tile};
		wagon.children = {nullptr, nullptr, coal};
		wagon.capacity = 40;
		wagon.wtype = road_wt;
	}
};

kinds_t &kinds()
{
	static kinds_t k;
	return k;
}

std::unique_ptr<karte_t> make_world()
{
	kinds();
	auto world = std::make_unique<karte_t>();
	settings_t sets = env_t::default_settings;
	sets.size_x = sets.size_y = MAP_SIZE;
	sets.station_coverage = 2;
	world->init(&sets, nullptr);
	intr_disable();
	return world;
}

koord place(int i)
{
	// Station 999 is in column 999 % 32 = 7 and row 999 / 32 = 31, so at (7 * 6 + 2, 31 * 6 + 2) =
	// (44, 188), within the 192 tiles of a side.
	return koord(sint16(i % GRID * SPACING + 2), sint16(i / GRID * SPACING + 2));
}

// Kept apart from add_stations() so that the memory benchmark can read the heap in between and
// leave the buildings out.
void add_buildings(karte_t *world)
{
	for (int i = 0; i < STATIONS; i++) {
		grund_t *gr = world->lookup_surface(place(i));
		gr->obj_add(new gebaeude_t(gr->get_pos(), nullptr, &kinds().tile));
	}
}

std::vector<halthandle_t> add_stations(karte_t *world)
{
	std::vector<halthandle_t> halts;
	for (int i = 0; i < STATIONS; i++) {
		const halthandle_t h = haltestelle_t::create(place(i), world->get_player(0));
		h->add_grund(world->lookup_surface(place(i)), false);
		halts.push_back(h);
	}
	return halts;
}

/// A line along every row and every column of the grid; each crossing is a transfer.
void add_lines(karte_t *world, const std::vector<halthandle_t> &halts)
{
	const auto line = [&](const std::vector<int> &stops) {
		auto *cnv = new convoi_t(world->get_player(0));
		cnv->add_vehikel(new road_vehicle_t(koord3d::invalid, &kinds().wagon, world->get_player(0), nullptr));
		// The text form needs no roads under the stops.
		std::string text = "0|1|";
		for (const int i : stops) {
			text += std::string(halts[i]->get_basis_pos3d().get_str()) + ",0,0,0,1,0,0|";
		}
		auto *schedule = new truck_schedule_t();
		schedule->sscanf_schedule(text.c_str());
		cnv->set_schedule(schedule);
	};
	// 1,000 stations make 32 rows, the last with only 8 stations (992 to 999); with the 32 columns
	// that gives 64 lines.
	for (int row = 0; row * GRID < STATIONS; row++) {
		std::vector<int> stops;
		for (int i = row * GRID; i < std::min(STATIONS, (row + 1) * GRID); i++) {
			stops.push_back(i);
		}
		line(stops);
	}
	for (int column = 0; column < GRID; column++) {
		std::vector<int> stops;
		for (int i = column; i < STATIONS; i += GRID) {
			stops.push_back(i);
		}
		line(stops);
	}
	haltestelle_t::reset_routing();
	// The status is tested after the step, so at least one step runs after the reset.
	do {
		haltestelle_t::step_all();
	} while (haltestelle_t::status_step != 0);
}

/// Ten packets for random stations at every station.
void add_packets(const std::vector<halthandle_t> &halts)
{
	setvelrand(42, 0);
	for (int n = 0; n < PACKETS; n++) {
		ware_t w(kinds().coal);
		w.set_amount(10);
		w.zielpos = place(int(velrand(STATIONS)));
		halts[n % STATIONS]->add_ware_to_halt(w);
	}
}

struct network_t {
	std::unique_ptr<karte_t> world = make_world();
	std::vector<halthandle_t> halts;
	network_t()
	{
		add_buildings(world.get());
		halts = add_stations(world.get());
		add_lines(world.get(), halts);
		add_packets(halts);
	}
};

/// Every waiting packet searches its next leg again, as the routing pass does.
void reroute_waiting_packets(benchmark::State &state)
{
	network_t net;
	for (auto _ : state) {
		for (const halthandle_t &h : net.halts) {
			// Filled up again for each station, so that none depends on what the one before it
			// used.
			sint16 budget = INT16_MAX;
			h->reroute_goods(budget);
		}
	}
	uint32 left = 0;
	for (const halthandle_t &h : net.halts) {
		const vector_tpl<ware_t> *list = h->get_goods(kinds().coal->get_catg_index());
		// Counts what is really waiting instead of relying on PACKETS; a station without a list
		// adds 0.
		left += list ? list->get_count() : 0;
	}
	state.counters["packets"] = left;
	// The inverted rate is the time divided by packets times iterations: 10,000 packets, 5
	// iterations and 1 s give 1 / 50,000 s, or 20 microseconds.
	state.counters["ns_per_packet"] = benchmark::Counter(
	    double(left) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/// The reference: a complete search from its station for each of the same packets.
void complete_search_per_packet(benchmark::State &state)
{
	network_t net;
	std::vector<std::pair<halthandle_t, ware_t>> packets;
	for (const halthandle_t &h : net.halts) {
		if (const vector_tpl<ware_t> *list = h->get_goods(kinds().coal->get_catg_index())) {
			for (const ware_t &w : *list) {
				// Copies the packet, so that the searches work on their own set and leave the
				// stations' lists alone.
				packets.emplace_back(h, w);
			}
		}
	}
	for (auto _ : state) {
		for (auto &[h, w] : packets) {
			benchmark::DoNotOptimize(haltestelle_t::search_route(&h, 1, false, w, nullptr));
		}
	}
	state.counters["packets"] = double(packets.size());
	state.counters["ns_per_packet"] = benchmark::Counter(
	    double(packets.size()) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/// The bytes a station of one tile takes, with its tile, its catchment entries and its goods lists.
void bytes_per_station_tile(benchmark::State &state)
{
	double per_tile = 0;
	for (auto _ : state) {
		auto world = make_world();
		add_buildings(world.get());
		const size_t before = heap_in_use();
		const std::vector<halthandle_t> halts = add_stations(world.get());
		const size_t after = heap_in_use();
		per_tile = double(after - before) / STATIONS;
		// The stations must go while their world still exists; it is destroyed at the end of this
		// iteration.
		haltestelle_t::destroy_all();
	}
	state.counters["bytes_per_tile"] = per_tile;
	state.counters["station_bytes"] = double(sizeof(haltestelle_t));
}

BENCHMARK(reroute_waiting_packets)->Unit(benchmark::kMillisecond);
BENCHMARK(complete_search_per_packet)->Unit(benchmark::kMillisecond);
// Building the world is inside the timed loop here, so the result to read is the counter, not the
// time.
BENCHMARK(bytes_per_station_tile)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
