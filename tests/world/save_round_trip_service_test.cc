// A world in service built with the player's tools on the default pak set: an electrified railway with block
// signals, a steam railway through a tunnel and over a bridge with a waypoint, a shuttle line with every kind of
// signal that its train reserves through, a bus line of two buses over a road bridge, an electric tram, a ferry
// from a shipyard between two docks on the coast, aircraft from a hangar between two airports, a power station and
// a steel mill joined by a power line between their transformers, a train and an aircraft kept in their depots,
// passengers and mail aboard. Saved, loaded and saved, in xml and in zstd, it gives the same bytes, every vehicle
// stands in the list of its ground or its depot, no way is lost and the convoys hold the same track and runways;
// so too after each of four turns. The files go under test/save_round_trip_service/.
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "bauer/goods_manager.h"
#include "bauer/hausbauer.h"
#include "bauer/vehicle_builder.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/schiene.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/schedule.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/velwin.h"
#include "obj/gebaeude.h"
#include "obj/leitung.h"
#include "obj/roadsign.h"
#include "obj/wayobj.h"
#include "player/velplayer.h"
#include "support/command_support.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "utils/velrandom.h"
#include "vehicle/velvehicle_air.h"
#include "velcity.h"
#include "velconvoi.h"
#include "velconvoi_tool.h"
#include "veldepot.h"
#include "velfab.h"
#include "velhalt.h"
#include "velintr.h"
#include "velline.h"
#include "vellinemgmt.h"
#include "veltool.h"
#include "veltool_bridge.h"
#include "veltool_depot.h"
#include "veltool_factory_place.h"
#include "veltool_roadsign.h"
#include "veltool_station.h"
#include "veltool_transformer.h"
#include "veltool_way.h"
#include "velversion.h"
#include "velware.h"
#include "velworld.h"

using namespace testing;

namespace {

const std::string FOLDER = VELU_PROGRAM_DIR "../save_round_trip_service/";
constexpr sint16 MAP_W = 64, MAP_H = 44;
/// The rows of the lines.
constexpr sint16 ELECTRIC = 3, ROAD = 8, STEAM = 14, SIDING = 17, TRAM = 20, CANAL = 24, RUNWAY_A = 28, RUNWAY_B = 34,
                 COAST = 39;
/// Where the shuttle line's pre-signal and choose signal stand.
constexpr sint16 PRE_SIGNAL = 7, CHOOSE_SIGNAL = 13;

std::string at(koord3d k)
{
	return std::to_string(k.x) + "," + std::to_string(k.y) + "," + std::to_string(k.z);
}

void load_pakset()
{
	env_t::iconsize = {32, 32};
	env_t::num_threads = 1;
	env_t::show_money_message = 0;
	ASSERT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
	ASSERT_TRUE(obj_reader_t::finish_loading());
	display_set_base_raster_width(64);
	std::string error;
	ASSERT_TRUE(stadt_t::cityrules_parse(VELU_PROGRAM_DIR "velpak64/config/cityrules.tab", error)) << error;
	tool_t::init_menu();
}

struct service_world_t {
	service_world_t()
	{
		load_pakset();
		settings_t sets = env_t::default_settings;
		sets.size_x = MAP_W;
		sets.size_y = MAP_H;
		sets.city_count = sets.factory_count = sets.tourist_attractions = 0;
		sets.use_timeline = 0;
		sets.bits_per_month = 18;
		sets.starting_money = sint64(1) << 40;
		std::vector<sint8> grid = flat_grid(sets);
		// A ridge across the steam railway for its tunnel.
		for (sint16 y = STEAM - 3; y <= STEAM + 2; y++) {
			for (sint16 x = 41; x <= 43; x++) {
				grid[size_t(x + y * (MAP_W + 1))]++;
			}
		}
		// The sea along the south edge, below a coast of single slopes.
		for (sint16 y = COAST + 1; y <= MAP_H; y++) {
			for (sint16 x = 0; x <= MAP_W; x++) {
				grid[size_t(x + y * (MAP_W + 1))] = sets.groundwater;
			}
		}
		world = std::make_unique<karte_t>();
		world->init(&sets, grid.data());
		world->get_settings().min_factory_spacing = 1;
		world->get_viewport()->metrics_updated();
		intr_disable();
		setvelrand(11, 0);
		me = world->get_player(0);
		build();
	}

	grund_t *ground(sint16 x, sint16 y) const { return world->lookup_kartenboden(koord(x, y)); }

	/// Clicks with a fresh tool of the kind, its parameter set, as the player clicks; the first refusal, or empty.
	/// A first click of two that only sets the start answers with an empty text.
	template <class T>
	std::string use(const char *param, std::initializer_list<koord> clicks, uint8 flags = 0)
	{
		T tool;
		tool.default_param = param;
		tool.init(me);
		size_t n = 0;
		for (const koord k : clicks) {
			const bool last = ++n == clicks.size();
			tool.flags = flags;
			bool suspended = false;
			const grund_t *gr = world->lookup_kartenboden(k);
			const char *error = world->call_work(&tool, me, gr->get_pos(), suspended);
			if (error && (*error || last)) {
				tool.exit(me);
				return std::string(param ? param : "") + " at " + at(gr->get_pos()) + ": '" + error + "'";
			}
		}
		tool.exit(me);
		return "";
	}

	void way(const char *name, sint16 x0, sint16 x1, sint16 y)
	{
		EXPECT_EQ(use<tool_build_way_t>(name, {koord(x0, y), koord(x1, y)}), "");
	}

	void build()
	{
		// The electrified railway: catenary all along, a block signal each way.
		way("wooden_sleeper_track", 1, 40, ELECTRIC);
		EXPECT_EQ(use<tool_build_wayobj_t>("overheadline", {koord(1, ELECTRIC), koord(40, ELECTRIC)}), "");
		EXPECT_EQ(use<tool_build_roadsign_t>("block_signal", {koord(15, ELECTRIC)}), "");
		EXPECT_EQ(use<tool_build_roadsign_t>("block_signal", {koord(25, ELECTRIC)}), "");

		// A canal from north to south, which the road and the steam railway bridge.
		EXPECT_EQ(use<tool_build_way_t>("canal", {koord(26, ROAD - 2), koord(26, STEAM + 1)}), "");

		way("road", 1, 25, ROAD);
		way("road", 27, 50, ROAD);
		EXPECT_EQ(use<tool_build_bridge_t>("road_bridge", {koord(25, ROAD)}), "");

		way("wooden_sleeper_track", 1, 25, STEAM);
		way("wooden_sleeper_track", 27, 39, STEAM);
		way("wooden_sleeper_track", 44, 52, STEAM);
		EXPECT_EQ(use<tool_build_bridge_t>("rail_bridge", {koord(25, STEAM)}), "");
		EXPECT_EQ(use<tool_build_tunnel_t>("rail_tunnel", {koord(40, STEAM)}), "");
		EXPECT_EQ(use<tool_build_roadsign_t>("block_signal", {koord(10, STEAM)}), "");
		way("wooden_sleeper_track", 39, 40, STEAM);
		way("wooden_sleeper_track", 43, 44, STEAM);

		// A shuttle line with one signal of each kind, every one two-way: eastbound a pre-signal before a block
		// signal, a choose signal that reserves through to the east station, a priority signal before a long-block
		// signal; the end of the choose area lies beyond the east station. In short pieces, as for the tram.
		for (sint16 x = 1; x < 30; x += 3) {
			way("wooden_sleeper_track", x, std::min<sint16>(x + 3, 30), SIDING);
		}
		for (const auto &[sign, x] : {std::pair{"pre_signal", PRE_SIGNAL}, {"block_signal", sint16(10)},
		         {"choose_signal", CHOOSE_SIGNAL}, {"priority_signal", sint16(16)}, {"longblock_signal", sint16(19)},
		         {"block_signal", sint16(22)}, {"end_of_choose_sign", sint16(29)}}) {
			EXPECT_EQ(use<tool_build_roadsign_t>(sign, {koord(x, SIDING)}), "");
		}

		// In short pieces: a long drag would follow the siding three rows north, existing track being cheaper to
		// the way builder than new.
		for (sint16 x = 1; x < 30; x += 3) {
			way("tram_track", x, std::min<sint16>(x + 3, 30), TRAM);
		}
		// The tram is electric too.
		EXPECT_EQ(use<tool_build_wayobj_t>("overheadline", {koord(1, TRAM), koord(30, TRAM)}), "");
		way("canal", 2, 60, CANAL);
		// Each airport: a runway, and a taxiway from its middle to the terminal two tiles aside.
		way("runway", 10, 14, RUNWAY_A);
		way("runway", 16, 20, RUNWAY_B);
		EXPECT_EQ(use<tool_build_way_t>("taxiway", {koord(12, RUNWAY_A), koord(12, RUNWAY_A + 2)}), "");
		EXPECT_EQ(use<tool_build_way_t>("taxiway", {koord(18, RUNWAY_B), koord(18, RUNWAY_B + 2)}), "");
		// The hangar at the end of a taxiway off the first airport's.
		EXPECT_EQ(use<tool_build_way_t>("taxiway", {koord(12, RUNWAY_A + 1), koord(14, RUNWAY_A + 1)}), "");

		for (const auto &[building, tiles] : std::initializer_list<std::pair<const char *, std::vector<koord>>>{
		         {"train_station", {koord(5, ELECTRIC), koord(6, ELECTRIC)}},
		         {"train_station", {koord(37, ELECTRIC), koord(38, ELECTRIC)}},
		         {"bus_stop", {koord(4, ROAD)}},
		         {"bus_stop", {koord(48, ROAD)}},
		         {"train_station", {koord(4, STEAM), koord(5, STEAM)}},
		         {"train_station", {koord(50, STEAM), koord(51, STEAM)}},
		         {"tram_stop", {koord(4, TRAM)}},
		         {"tram_stop", {koord(28, TRAM)}},
		         {"dock", {koord(5, COAST)}},
		         {"dock", {koord(55, COAST)}},
		         {"airport_terminal", {koord(12, RUNWAY_A + 2)}},
		         {"airport_terminal", {koord(18, RUNWAY_B + 2)}},
		         {"train_station", {koord(3, SIDING), koord(4, SIDING)}},
		         {"train_station", {koord(26, SIDING), koord(27, SIDING)}},
		     }) {
			for (const koord k : tiles) {
				EXPECT_EQ(use<tool_build_station_t>(building, {k}), "");
			}
			stations.push_back(tiles.front());
			EXPECT_TRUE(ground(tiles.front().x, tiles.front().y)->get_halt().is_bound()) << building;
		}

		for (const auto &[name, k] : {std::pair{"train_depot", koord(1, ELECTRIC)}, {"road_depot", koord(1, ROAD)},
		         {"train_depot", koord(1, STEAM)}, {"tram_depot", koord(1, TRAM)}, {"train_depot", koord(1, SIDING)},
		         {"shipyard", koord(8, COAST + 3)}, {"hangar", koord(14, RUNWAY_A + 1)}}) {
			EXPECT_EQ(use<tool_build_depot_t>(name, {k}), "");
			depots.push_back(ground(k.x, k.y)->get_depot());
			EXPECT_NE(depots.back(), nullptr) << name;
		}

		// The power station feeds the steel mill over a power line between their transformers.
		EXPECT_EQ(use<tool_build_factory_t>("000,Coal Power Plant", {koord(50, 30)}), "");
		EXPECT_EQ(use<tool_build_factory_t>("000,steel_mill", {koord(32, 30)}), "");
		const fabrik_t *plant = fabrik_t::get_fab(koord(50, 30));
		const fabrik_t *mill = fabrik_t::get_fab(koord(32, 30));
		ASSERT_NE(plant, nullptr);
		ASSERT_NE(mill, nullptr);
		const koord supply = plant->get_pos().get_2d() + koord(-1, 0);
		const koord demand = mill->get_pos().get_2d() + koord(-1, 0);
		EXPECT_EQ(use<tool_transformer_t>(nullptr, {supply}), "");
		EXPECT_EQ(use<tool_transformer_t>(nullptr, {demand}), "");
		EXPECT_EQ(use<tool_build_way_t>("powerline", {supply, demand}), "");

		// Convoys: bought in their depots and given their schedules as the windows do.
		electric = buy(depots[0], {"electric_engine", "passenger_car", "mail_car"},
		    {koord(6, ELECTRIC), koord(38, ELECTRIC)});
		buses[0] = buy(depots[1], {"city_bus"}, {koord(4, ROAD), koord(48, ROAD)});
		steam = buy(depots[2], {"steam_engine", "passenger_car", "mail_car"},
		    {koord(5, STEAM), koord(30, STEAM), koord(51, STEAM)});
		kept = buy(depots[2], {"steam_engine", "passenger_car"}, {koord(5, STEAM), koord(51, STEAM)});
		tram = buy(depots[3], {"tram_car"}, {koord(4, TRAM), koord(28, TRAM)});
		// The bus line: the first bus's schedule, and a copy of the bus that joins it.
		send_depot_command(me, depots[1], 'c', buses[0]);
		buses[1] = depots[1]->get_convoy_list().back();
		ASSERT_NE(buses[1], buses[0]);
		const linehandle_t line = me->get_line_management().create_line(velline_t::truckline, me, buses[0]->get_schedule());
		for (const convoihandle_t &bus : buses) {
			convoy_command(bus, "l," + std::to_string(line.get_id()));
		}
		shuttle = buy(depots[4], {"steam_engine", "passenger_car"}, {koord(4, SIDING), koord(27, SIDING)});
		ferry = buy(depots[5], {"passenger_ferry"}, {koord(5, COAST + 1), koord(55, COAST + 1)});
		planes[0] = buy(depots[6], {"propeller_plane"}, {koord(12, RUNWAY_A + 2), koord(18, RUNWAY_B + 2)});
		planes[1] = buy(depots[6], {"propeller_plane"}, {koord(18, RUNWAY_B + 2), koord(12, RUNWAY_A + 2)});
		kept_plane = buy(depots[6], {"propeller_plane"}, {koord(12, RUNWAY_A + 2), koord(18, RUNWAY_B + 2)});
		for (const convoihandle_t &cnv : {electric, buses[0], buses[1], steam, tram, shuttle, ferry, planes[0]}) {
			send_depot_command(me, depot_of(cnv), 'b', cnv);
			EXPECT_EQ(depot_of(cnv), nullptr) << cnv->get_name() << " left its depot ";
		}
	}

	depot_t *depot_of(convoihandle_t cnv) const
	{
		for (depot_t *d : depots) {
			if (d->is_contained(cnv)) {
				return d;
			}
		}
		return nullptr;
	}

	void convoy_command(convoihandle_t cnv, const std::string &argument) const
	{
		const std::string text = argument.substr(0, 1) + "," + std::to_string(cnv.get_id()) + argument.substr(1);
		tool_change_convoi_t tool;
		tool.default_param = text.c_str();
		tool.flags = tool_t::WFL_LOCAL;
		tool.init(me);
	}

	schedule_t *schedule_over(schedule_t *s, const std::vector<koord> &stops) const
	{
		for (const koord k : stops) {
			s->append(world->lookup_kartenboden(k));
		}
		s->finish_editing();
		return s;
	}

	convoihandle_t buy(depot_t *in, std::initializer_list<const char *> vehicles, const std::vector<koord> &stops)
	{
		convoihandle_t cnv;
		for (const char *v : vehicles) {
			send_depot_command(me, in, 'a', cnv, v);
			cnv = in->get_convoy_list().back();
		}
		EXPECT_EQ(cnv->get_vehicle_count(), vehicles.size());
		schedule_t *schedule = cnv->front()->generate_new_schedule();
		send_schedule(me, cnv, *schedule_over(schedule, stops));
		delete schedule;
		return cnv;
	}

	/// Passengers for the other stop of each pair of stations, and mail where the trains carry it, waiting where
	/// there are none. Mail that no vehicle carries would leave with the next routing pass, which loading starts.
	void board() const
	{
		for (size_t i = 0; i + 1 < stations.size(); i += 2) {
			const bool mail = i == 0 || i == 4;
			const halthandle_t a = ground(stations[i].x, stations[i].y)->get_halt();
			const halthandle_t b = ground(stations[i + 1].x, stations[i + 1].y)->get_halt();
			for (const auto &[from, to] : {std::pair{a, b}, {b, a}}) {
				for (const goods_desc_t *goods : {goods_manager_t::passengers, goods_manager_t::mail}) {
					if (from->get_ware_summe(goods) > 0 || (goods == goods_manager_t::mail && !mail)) {
						continue;
					}
					ware_t w(goods);
					w.set_amount(20);
					w.ziel = to;
					w.zwischenziel = to;
					w.zielpos = to->get_basis_pos();
					from->starte_mit_route(w);
				}
			}
		}
	}

	const schiene_t *track(sint16 x, sint16 y) const
	{
		const grund_t *gr = ground(x, y);
		return gr ? dynamic_cast<const schiene_t *>(gr->get_weg(track_wt)) : nullptr;
	}

	/// Notes each signal of the shuttle line that a train standing or running before it has reserved through:
	/// the pre-signal with the block beyond its main signal, the choose signal up to the east station.
	void observe()
	{
		for (const auto &[name, x, beyond] :
		    {std::tuple{"pre_signal", PRE_SIGNAL, sint16(PRE_SIGNAL + 5)}, {"choose_signal", CHOOSE_SIGNAL, sint16(26)}}) {
			const schiene_t *far = track(beyond, SIDING);
			const convoihandle_t cnv = far ? far->get_reserving_convoy() : convoihandle_t();
			if (cnv.is_bound() && cnv->front()->get_pos().y == SIDING && cnv->front()->get_pos().x < x &&
			    cnv->front()->get_direction() == ribi_t::east) {
				reserved_through.insert(name);
			}
		}
	}

	void run(int frames)
	{
		for (int i = 0; i < frames; i++) {
			world->sync_step(64, true, false);
			world->step();
			observe();
		}
	}

	/// Runs on until an aircraft is in the flight state, at most the frames given; false if none came to it.
	bool run_until_aircraft(air_vehicle_t::flight_state_t state, int max_frames)
	{
		for (int i = 0;; i++) {
			for (const convoihandle_t &cnv : world->convoys()) {
				const vehicle_t *front = cnv->front();
				if (front->get_typ() == obj_t::air_vehicle &&
				    static_cast<const air_vehicle_t *>(front)->get_flight_state() == state) {
					return true;
				}
			}
			if (i == max_frames) {
				return false;
			}
			run(1);
		}
	}

	std::unique_ptr<karte_t> world;
	player_t *me = nullptr;
	/// A tile of each station, the two ends of each service one after the other.
	std::vector<koord> stations;
	std::vector<depot_t *> depots;
	convoihandle_t electric, steam, kept, tram, shuttle, ferry, kept_plane;
	convoihandle_t buses[2], planes[2];
	std::set<std::string> reserved_through;
};

/// The saved game in the mode; its bytes.
std::string save(karte_t &world, const std::string &name, loadsave_t::mode_t mode)
{
	const std::string path = FOLDER + name;
	loadsave_t::save_mode = mode;
	EXPECT_TRUE(world.save(path.c_str(), false, SAVEGAME_VERSION, true)) << name;
	return read_file(path);
}

/// Every way on the map, the track that convoys hold, and the vehicles that are not on the list of the ground
/// they stand on.
struct census_t {
	std::vector<std::string> ways, reserved, lost;

	/// What `a` lists and `b` does not.
	static std::vector<std::string> missing(std::vector<std::string> a, std::vector<std::string> b)
	{
		std::sort(a.begin(), a.end());
		std::sort(b.begin(), b.end());
		std::vector<std::string> out;
		std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
		return out;
	}

	explicit census_t(const karte_t &world)
	{
		const koord size = world.get_size();
		for (sint16 y = 0; y < size.y; y++) {
			for (sint16 x = 0; x < size.x; x++) {
				const planquadrat_t *plan = world.access(koord(x, y));
				for (uint8 i = 0; i < plan->get_ground_count(); i++) {
					const grund_t *gr = plan->get_ground_at(i);
					for (uint8 n = 0; n < gr->get_objlist().get_top(); n++) {
						if (const obj_t *w = gr->obj_bei(n); w->get_typ() == obj_t::weg) {
							ways.push_back(std::to_string(w->get_waytype()) + "@" + at(gr->get_pos()));
							const auto *rail = dynamic_cast<const schiene_t *>(w);
							if (rail && rail->get_reserving_convoy().is_bound()) {
								reserved.push_back(at(gr->get_pos()) + " by " + rail->get_reserving_convoy()->get_name());
							}
						}
					}
				}
			}
		}
		for (const convoihandle_t &cnv : world.convoys()) {
			if (cnv->get_state() == convoi_t::INITIAL) {
				const grund_t *gr = world.lookup(cnv->get_pos());
				if (!gr || !gr->get_depot() || !gr->get_depot()->is_contained(cnv)) {
					lost.push_back(std::string(cnv->get_name()) + " not listed by its depot at " + at(cnv->get_pos()));
				}
				continue;
			}
			for (uint8 i = 0; i < cnv->get_vehicle_count(); i++) {
				const vehicle_t *v = cnv->get_vehikel(i);
				const grund_t *gr = world.lookup(v->get_pos());
				if (!gr || !gr->get_objlist().ist_da(v)) {
					lost.push_back(std::string(cnv->get_name()) + " " + std::to_string(i) + " at " + at(v->get_pos()));
				}
			}
		}
	}
};

ISOLATED_TEST(SaveRoundTripService, EveryKindOfObjectAndVehicleComesBackToTheByte)
{
	std::filesystem::create_directories(FOLDER);
	service_world_t f;
	std::set<int> flight_states;
	std::set<std::string> carrying;
	/// Where the passengers aboard the ferry go: the column of their dock.
	std::set<sint16> ferry_to;
	for (int round = 0; round < 6; round++) {
		SCOPED_TRACE(round);
		if (round == 2) {
			// The second aircraft starts from the hangar of a loaded game; the third stays in it.
			const depot_t *hangar = f.ground(14, RUNWAY_A + 1)->get_depot();
			ASSERT_NE(hangar, nullptr);
			ASSERT_EQ(hangar->get_convoy_list().get_count(), 2u);
			send_depot_command(f.me, hangar, 'b', hangar->get_convoy_list().front());
			EXPECT_EQ(hangar->get_convoy_list().get_count(), 1u) << "an aircraft left the hangar";
		}
		f.board();
		f.run(600);
		// Saved with an aircraft in the air once, and once with one on the ground.
		if (round == 1 || round == 4) {
			const auto state = round == 1 ? air_vehicle_t::flying : air_vehicle_t::taxiing;
			EXPECT_TRUE(f.run_until_aircraft(state, 3000)) << "no aircraft came to flight state " << state;
		}
		for (const convoihandle_t &cnv : f.world->convoys()) {
			const vehicle_t *front = cnv->front();
			if (front->get_typ() == obj_t::air_vehicle) {
				flight_states.insert(static_cast<const air_vehicle_t *>(front)->get_flight_state());
			}
			for (uint8 i = 0; i < cnv->get_vehicle_count(); i++) {
				if (!cnv->get_vehikel(i)->get_cargo().empty()) {
					carrying.insert(cnv->get_vehikel(i)->get_desc()->get_name());
				}
				for (const ware_t &w : cnv->get_vehikel(i)->get_cargo()) {
					if (front->get_typ() == obj_t::water_vehicle && w.get_amount() > 0 && w.ziel.is_bound()) {
						ferry_to.insert(w.ziel->get_basis_pos().x);
					}
				}
			}
		}
		const census_t census(*f.world);
		EXPECT_THAT(census.lost, IsEmpty()) << "before saving";
		for (const auto &[mode, suffix] : {std::pair{loadsave_t::xml, ".xml"}, {loadsave_t::zstd, ".sve"}}) {
			const std::string name = "round" + std::to_string(round);
			const std::string first = save(*f.world, name + "_first" + suffix, mode);
			f.world.reset();
			f.world = std::make_unique<karte_t>();
			ASSERT_TRUE(f.world->load((FOLDER + name + "_first" + suffix).c_str()));
			const census_t loaded(*f.world);
			EXPECT_THAT(loaded.lost, IsEmpty()) << "after loading " << suffix;
			EXPECT_THAT(census_t::missing(census.ways, loaded.ways), IsEmpty()) << "lost by loading " << suffix;
			EXPECT_THAT(census_t::missing(loaded.ways, census.ways), IsEmpty()) << "made by loading " << suffix;
			EXPECT_THAT(census_t::missing(census.reserved, loaded.reserved), IsEmpty())
			    << "reservations lost by loading " << suffix;
			EXPECT_THAT(census_t::missing(loaded.reserved, census.reserved), IsEmpty())
			    << "reservations made by loading " << suffix;
			const std::string second = save(*f.world, name + "_second" + suffix, mode);
			EXPECT_EQ(first.size(), second.size()) << suffix;
			EXPECT_TRUE(first == second) << suffix << "\n"
			                             << (mode == loadsave_t::xml ? first_differences(first, second) : "");
		}
		f.me = f.world->get_player(0);
	}
	EXPECT_THAT(carrying,
	    IsSupersetOf({"passenger_car", "mail_car", "city_bus", "tram_car", "passenger_ferry", "propeller_plane"}))
	    << "goods in transit in every kind of vehicle";
	EXPECT_THAT(ferry_to, ElementsAre(5, 55)) << "the ferry carries passengers both ways";
	EXPECT_THAT(f.reserved_through, ElementsAre("choose_signal", "pre_signal")) << "trains reserved through them";
	EXPECT_THAT(flight_states, IsSupersetOf({int(air_vehicle_t::taxiing), int(air_vehicle_t::flying)}))
	    << "aircraft on the ground and in the air";

	// Four turns with the rotate tool: every vehicle stays on the list of its ground and every way stays.
	const census_t before(*f.world);
	for (int turn = 1; turn <= 4; turn++) {
		f.world->set_tool(tool_t::simple_tool[16], f.me);
		ASSERT_EQ(f.world->get_settings().rotation, turn % 4);
		const census_t turned(*f.world);
		EXPECT_THAT(turned.lost, IsEmpty()) << turn;
		EXPECT_EQ(turned.ways.size(), before.ways.size()) << turn;
		f.run(200);
		EXPECT_THAT(census_t(*f.world).lost, IsEmpty()) << turn << " and driving on";
	}
	EXPECT_THAT(census_t::missing(before.ways, census_t(*f.world).ways), IsEmpty()) << "four turns";
	destroy_all_win(true);
}

} // namespace
