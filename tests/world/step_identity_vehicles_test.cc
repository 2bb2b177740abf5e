// Convoys of every kind, saved while they are in each of their states (in the depot, just out of it, at a red
// signal, on a passing loop, without a route, behind each other at a stop, overtaking, coupled, loading for a minimum
// load, on a bridge, in a tunnel, on the way to the depot, sold on the way, on the water, taxiing, taking off, in the
// air, holding over a busy airport, landing): the loaded game steps exactly as the game that was saved. Each scene is a
// small world built with the player's tools on the default pak set.
#include <gmock/gmock.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bauer/goods_manager.h"
#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/schedule.h"
#include "descriptor/vehicle_desc.h"
#include "gui/velwin.h"
#include "player/velplayer.h"
#include "support/command_support.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "utils/velrandom.h"
#include "vehicle/velvehicle_air.h"
#include "velconvoi.h"
#include "velconvoi_tool.h"
#include "veldepot.h"
#include "velhalt.h"
#include "velintr.h"
#include "velline.h"
#include "vellinemgmt.h"
#include "veltool.h"
#include "veltool_bridge.h"
#include "veltool_depot.h"
#include "veltool_roadsign.h"
#include "veltool_station.h"
#include "veltool_way.h"
#include "velware.h"
#include "velworld.h"
#include "world/step_identity.h"

using namespace testing;
using namespace step_identity;

namespace {

const std::string FOLDER = VELU_PROGRAM_DIR "../step_identity_vehicles/";
constexpr sint16 SIZE = 64;
/// The ridge that the tunnel goes through, and the first row of the sea along the south edge.
constexpr sint16 RIDGE_X = 41, RIDGE_Y = 30, SEA = 57;

/// A flat 64 square map with a ridge and the sea, and the player's tools to build on it.
struct scene_world_t {
	scene_world_t()
	{
		settings_t sets = empty_map_settings(SIZE);
		std::vector<sint8> grid = flat_grid(sets);
		for (sint16 y = RIDGE_Y; y <= RIDGE_Y + 5; y++) {
			for (sint16 x = RIDGE_X; x <= RIDGE_X + 2; x++) {
				grid[size_t(x + y * (SIZE + 1))]++;
			}
		}
		for (sint16 y = SEA; y <= SIZE; y++) {
			for (sint16 x = 0; x <= SIZE; x++) {
				grid[size_t(x + y * (SIZE + 1))] = sets.groundwater;
			}
		}
		world = world_on(sets, grid);
		me = world->get_player(0);
	}
	~scene_world_t()
	{
		destroy_all_win(true);
		win_set_world(nullptr);
	}

	template <class T>
	void use(const char *param, std::initializer_list<koord> clicks)
	{
		EXPECT_EQ(click_tool<T>(*world, me, param, clicks), "");
	}

	void way(const char *name, sint16 x0, sint16 y0, sint16 x1, sint16 y1)
	{
		use<tool_build_way_t>(name, {koord(x0, y0), koord(x1, y1)});
	}

	/// Track in short pieces: a long drag would follow track nearby, which the way builder finds cheaper.
	void track(const char *name, sint16 x0, sint16 x1, sint16 y)
	{
		for (sint16 x = x0; x < x1; x += 4) {
			way(name, x, y, std::min<sint16>(x + 4, x1), y);
		}
	}

	void station(const char *building, std::initializer_list<koord> tiles)
	{
		for (const koord k : tiles) {
			use<tool_build_station_t>(building, {k});
		}
	}

	depot_t *depot(const char *name, koord k)
	{
		use<tool_build_depot_t>(name, {k});
		depot_t *d = world->lookup_kartenboden(k)->get_depot();
		EXPECT_NE(d, nullptr) << name;
		return d;
	}

	struct stop_t {
		koord at;
		uint8 minimum_loading = 0;
		uint8 flags = 0;
	};

	/// A convoy bought in the depot with the schedule that the window gives it.
	convoihandle_t buy(depot_t *in, std::initializer_list<const char *> vehicles, std::initializer_list<stop_t> stops)
	{
		convoihandle_t cnv;
		for (const char *v : vehicles) {
			send_depot_command(me, in, 'a', cnv, v);
			cnv = in->get_convoy_list().back();
		}
		schedule_t *schedule = cnv->front()->generate_new_schedule();
		for (const stop_t &s : stops) {
			EXPECT_TRUE(schedule->append(world->lookup_kartenboden(s.at), s.minimum_loading, 0, s.flags));
		}
		schedule->finish_editing();
		send_schedule(me, cnv, *schedule);
		delete schedule;
		return cnv;
	}

	/// The convoy command "letter,convoy[,argument]" as the convoy's windows send it.
	void command(convoihandle_t cnv, char letter, const std::string &argument = "")
	{
		send_convoy_command(me, cnv, letter, argument);
	}

	void join(convoihandle_t cnv, linehandle_t line) { command(cnv, 'l', std::to_string(line.get_id())); }

	/// The first convoy of the way type that is out of its depot.
	convoihandle_t out_of_depot(waytype_t wt) const
	{
		for (const convoihandle_t &cnv : world->convoys()) {
			if (cnv->get_state() != convoi_t::INITIAL && cnv->front()->get_desc()->get_waytype() == wt) {
				return cnv;
			}
		}
		ADD_FAILURE() << "no convoy out of its depot";
		return convoihandle_t();
	}

	void start(convoihandle_t cnv)
	{
		for (const convoihandle_t &c : world->convoys()) {
			if (c == cnv) {
				const grund_t *gr = world->lookup(cnv->get_pos());
				ASSERT_TRUE(gr && gr->get_depot()) << cnv->get_name();
				send_depot_command(me, gr->get_depot(), 'b', cnv);
				return;
			}
		}
	}

	/// Passengers waiting at the station of the tile for the station of the other.
	void passengers(koord from, koord to, uint32 amount)
	{
		const halthandle_t a = world->lookup_kartenboden(from)->get_halt();
		const halthandle_t b = world->lookup_kartenboden(to)->get_halt();
		ASSERT_TRUE(a.is_bound() && b.is_bound());
		ware_t w(goods_manager_t::passengers);
		w.set_amount(amount);
		w.ziel = b;
		w.zwischenziel = b;
		w.zielpos = b->get_basis_pos();
		a->starte_mit_route(w);
	}

	std::unique_ptr<karte_t> world;
	player_t *me = nullptr;
};

using test_t = std::function<bool(const karte_t &)>;

bool any_convoy(const karte_t &world, const std::function<bool(const convoi_t &)> &test)
{
	for (const convoihandle_t &cnv : world.convoys()) {
		if (test(*cnv.get_rep())) {
			return true;
		}
	}
	return false;
}

/// A convoy of the way type in the state.
test_t in_state(waytype_t wt, convoi_t::states state)
{
	return [=](const karte_t &world) {
		return any_convoy(world,
		    [&](const convoi_t &c) { return c.front()->get_desc()->get_waytype() == wt && c.get_state() == state; });
	};
}

/// A vehicle of a convoy of the way type stands on ground of the kind.
test_t on_ground(waytype_t wt, grund_t::typ kind)
{
	return [=](const karte_t &world) {
		return any_convoy(world, [&](const convoi_t &c) {
			if (c.get_state() == convoi_t::INITIAL || c.front()->get_waytype() != wt) {
				return false;
			}
			for (uint8 i = 0; i < c.get_vehicle_count(); i++) {
				const grund_t *gr = world.lookup(c.get_vehikel(i)->get_pos());
				if (gr && gr->get_typ() == kind) {
					return true;
				}
			}
			return false;
		});
	};
}

/// A convoy of the way type driving out of its depot: its last vehicle still in, or its front on the next tile.
test_t leaving_depot(waytype_t wt)
{
	return [=](const karte_t &world) {
		return any_convoy(world, [&](const convoi_t &c) {
			const grund_t *back = world.lookup(c.back()->get_pos());
			const koord out = c.front()->get_pos().get_2d() - c.get_home_depot().get_2d();
			const bool driving = c.get_state() == convoi_t::DRIVING || c.get_state() == convoi_t::LEAVING_DEPOT;
			return c.front()->get_desc()->get_waytype() == wt && driving &&
			    ((back && back->get_depot()) || std::abs(out.x) + std::abs(out.y) == 1);
		});
	};
}

/// A convoy of the way type started in its depot that has not left it yet.
test_t waiting_in_depot(waytype_t wt)
{
	return [=](const karte_t &world) {
		return any_convoy(world, [&](const convoi_t &c) {
			const grund_t *gr = world.lookup(c.front()->get_pos());
			return c.front()->get_desc()->get_waytype() == wt && c.get_state() != convoi_t::INITIAL && gr &&
			    gr->get_depot();
		});
	};
}

test_t flight(air_vehicle_t::flight_state_t state)
{
	return [=](const karte_t &world) {
		return any_convoy(world, [&](const convoi_t &c) {
			const vehicle_t *v = c.front();
			return v->get_typ() == obj_t::air_vehicle && c.get_state() == convoi_t::DRIVING &&
			    static_cast<const air_vehicle_t *>(v)->get_flight_state() == state;
		});
	};
}

/// Each convoy's state and the place of its first and last vehicle, for the failure messages.
std::string convoys_of(const karte_t &world)
{
	std::string text;
	for (const convoihandle_t &cnv : world.convoys()) {
		text += std::string(cnv->get_name()) + ": " + convoi_t::state_names[cnv->get_state()] + " at " +
		    cnv->front()->get_pos().get_str();
		text += std::string(" to ") + cnv->back()->get_pos().get_str() + ", speed " +
		    std::to_string(cnv->get_akt_speed()) + ", bound for ";
		text += std::string(cnv->get_schedule() ? cnv->get_schedule()->get_current_entry().pos.get_str() : "-") + "\n";
	}
	return text;
}

/// A convoy of the way type on its way to a depot.
test_t heading_to_depot(waytype_t wt)
{
	return [=](const karte_t &world) {
		return any_convoy(world, [&](const convoi_t &c) {
			const grund_t *end = c.get_route()->empty() ? nullptr : world.lookup(c.get_route()->back());
			return c.front()->get_desc()->get_waytype() == wt && c.get_state() == convoi_t::DRIVING && end &&
			    end->get_depot();
		});
	};
}

/// A train waiting at red on the passing loop, in either of its tracks.
bool waiting_on_loop(const karte_t &world)
{
	return any_convoy(world, [&](const convoi_t &c) {
		const koord3d at = c.front()->get_pos();
		return c.get_state() == convoi_t::WAITING_FOR_CLEARANCE && (at.y == 12 || at.y == 14) && at.x >= 24 &&
		    at.x <= 34;
	});
}

/// A moment of the scene to save at: what stands where, and the test that says it is there.
struct moment_t {
	const char *what;
	test_t reached;
	/// What the player does first, if anything.
	std::function<void(scene_world_t &)> before = {};
};

/// Starts the first convoy of the way type kept in a depot that has more than one vehicle.
void start_kept(scene_world_t &s, waytype_t wt)
{
	for (const convoihandle_t &cnv : s.world->convoys()) {
		if (cnv->get_state() == convoi_t::INITIAL && cnv->get_vehicle_count() > 1 &&
		    cnv->front()->get_desc()->get_waytype() == wt) {
			s.start(cnv);
			return;
		}
	}
	ADD_FAILURE() << "no convoy kept in a depot";
}

struct scene_t {
	const char *name;
	std::function<void(scene_world_t &)> build;
	std::vector<moment_t> moments;
};

// Trains: one kept in its depot, two that start later, two after each other on a line with a two-way block signal
// and a long-block signal (the first waits at the far end for a full load, the second at red behind it), and two
// from opposite ends of a single line that pass each other on a loop; one on a siding that finds no route.
void build_trains(scene_world_t &s)
{
	s.track("wooden_sleeper_track", 1, 54, 6);
	s.use<tool_build_roadsign_t>("block_signal", {koord(20, 6)});
	s.use<tool_build_roadsign_t>("longblock_signal", {koord(35, 6)});
	s.station("train_station", {koord(5, 6), koord(6, 6)});
	s.station("train_station", {koord(50, 6), koord(51, 6)});
	depot_t *west = s.depot("train_depot", koord(1, 6));
	const convoihandle_t first = s.buy(west, {"steam_engine", "passenger_car"}, {{koord(6, 6)}, {koord(51, 6), 100}});
	const convoihandle_t second = s.buy(west, {"steam_engine", "passenger_car"}, {{koord(6, 6)}, {koord(51, 6)}});
	s.buy(west, {"steam_engine"}, {{koord(6, 6)}, {koord(51, 6)}});
	for (int i = 0; i < 2; i++) {
		s.buy(west, {"steam_engine", "passenger_car", "passenger_car", "mail_car"}, {{koord(6, 6)}, {koord(51, 6)}});
	}
	s.passengers(koord(6, 6), koord(51, 6), 30);
	s.start(first);
	for (int i = 0; i < 40; i++) {
		play_steps(*s.world, 1, frames_of(*s.world));
	}
	s.start(second);

	// The single line with its loop between x 24 and 34: eastbound trains take the straight track, westbound ones
	// the loop, each waiting at the one-way signal before the next single track. A signal turns east at the second
	// click, west at the third.
	s.track("wooden_sleeper_track", 1, 56, 12);
	s.way("wooden_sleeper_track", 24, 12, 24, 14);
	s.track("wooden_sleeper_track", 24, 34, 14);
	s.way("wooden_sleeper_track", 34, 14, 34, 12);
	for (const auto &[k, clicks] :
	    {std::pair{koord(23, 12), 3}, {koord(33, 12), 3}, {koord(33, 14), 2}, {koord(25, 14), 2}}) {
		for (int i = 0; i < clicks; i++) {
			s.use<tool_build_roadsign_t>("block_signal", {k});
		}
	}
	// A siding of its own, from which no track leads to the second stop of its train.
	s.track("wooden_sleeper_track", 1, 10, 9);
	s.station("train_station", {koord(5, 9), koord(6, 9)});
	s.start(
	    s.buy(s.depot("train_depot", koord(1, 9)), {"steam_engine", "passenger_car"}, {{koord(6, 9)}, {koord(51, 6)}}));

	s.station("train_station", {koord(4, 12), koord(5, 12)});
	s.station("train_station", {koord(52, 12), koord(53, 12)});
	depot_t *loop = s.depot("train_depot", koord(1, 12));
	for (const auto &stops : {std::vector{koord(5, 12), koord(53, 12)}, std::vector{koord(53, 12), koord(5, 12)}}) {
		s.start(s.buy(loop, {"steam_engine", "passenger_car"}, {{stops[0]}, {stops[1]}}));
	}
}

// A train through a tunnel and over a rail bridge, a bus over a road bridge, both across a canal; later the bus is
// sent back to its depot and the train is sold on its way.
void build_bridges_and_tunnels(scene_world_t &s)
{
	const sint16 rail = RIDGE_Y + 3, road = RIDGE_Y + 8;
	s.way("canal", 26, RIDGE_Y, 26, road + 2);
	s.track("wooden_sleeper_track", 1, 25, rail);
	s.track("wooden_sleeper_track", 27, 39, rail);
	s.track("wooden_sleeper_track", 44, 56, rail);
	s.use<tool_build_bridge_t>("rail_bridge", {koord(25, rail)});
	s.use<tool_build_tunnel_t>("rail_tunnel", {koord(40, rail)});
	s.way("wooden_sleeper_track", 39, rail, 40, rail);
	s.way("wooden_sleeper_track", 43, rail, 44, rail);
	s.station("train_station", {koord(4, rail), koord(5, rail)});
	s.station("train_station", {koord(52, rail), koord(53, rail)});
	depot_t *trains = s.depot("train_depot", koord(1, rail));
	s.start(s.buy(trains, {"steam_engine", "passenger_car", "mail_car"}, {{koord(5, rail)}, {koord(53, rail)}}));

	s.way("road", 1, road, 25, road);
	s.way("road", 27, road, 50, road);
	s.use<tool_build_bridge_t>("road_bridge", {koord(25, road)});
	s.station("bus_stop", {koord(4, road)});
	s.station("bus_stop", {koord(48, road)});
	depot_t *buses = s.depot("road_depot", koord(1, road));
	s.start(s.buy(buses, {"city_bus"}, {{koord(4, road)}, {koord(48, road)}}));
}

// Three buses of a line at stops of one tile, the first loading for a full load, the others queueing behind it;
// a tram on its line, waiting at its second stop for a full load.
void build_road_queue(scene_world_t &s)
{
	constexpr sint16 road = 44, tram = 48;
	s.way("road", 1, road, 40, road);
	s.station("bus_stop", {koord(10, road)});
	s.station("bus_stop", {koord(36, road)});
	depot_t *buses = s.depot("road_depot", koord(1, road));
	std::vector<convoihandle_t> line_buses{s.buy(buses, {"city_bus"}, {{koord(10, road), 100}, {koord(36, road)}})};
	const linehandle_t line =
	    s.me->get_line_management().create_line(velline_t::truckline, s.me, line_buses[0]->get_schedule());
	for (int i = 0; i < 2; i++) {
		send_depot_command(s.me, buses, 'c', line_buses[0]);
		line_buses.push_back(buses->get_convoy_list().back());
	}
	s.passengers(koord(10, road), koord(36, road), 12);
	for (const convoihandle_t &bus : line_buses) {
		s.join(bus, line);
		s.start(bus);
		for (int i = 0; i < 10; i++) {
			play_steps(*s.world, 1, frames_of(*s.world));
		}
	}

	s.track("tram_track", 1, 30, tram);
	s.use<tool_build_wayobj_t>("overheadline", {koord(1, tram), koord(30, tram)});
	s.station("tram_stop", {koord(4, tram)});
	s.station("tram_stop", {koord(28, tram)});
	depot_t *trams = s.depot("tram_depot", koord(1, tram));
	s.start(s.buy(trams, {"tram_car"}, {{koord(4, tram)}, {koord(28, tram), 100}}));
}

// A goods truck behind a slower bus on a long road, which it overtakes; its stops are plain road tiles.
void build_overtaking(scene_world_t &s)
{
	constexpr sint16 road = 52;
	s.way("road", 1, road, 60, road);
	s.station("bus_stop", {koord(4, road)});
	s.station("bus_stop", {koord(58, road)});
	depot_t *garage = s.depot("road_depot", koord(1, road));
	s.start(s.buy(garage, {"city_bus"}, {{koord(4, road)}, {koord(58, road)}}));
	for (int i = 0; i < 8; i++) {
		play_steps(*s.world, 1, frames_of(*s.world));
	}
	s.start(s.buy(garage, {"goods_truck"}, {{koord(59, road)}, {koord(3, road)}}));
}

/// A road convoy passing another.
bool overtaking(const karte_t &world)
{
	return any_convoy(world, [](const convoi_t &c) { return c.is_overtaking(); });
}

// Two trams that couple at a stop, the first waiting there for the second.
void build_coupling(scene_world_t &s)
{
	constexpr sint16 tram = 54;
	s.track("tram_track", 1, 40, tram);
	s.use<tool_build_wayobj_t>("overheadline", {koord(1, tram), koord(40, tram)});
	s.station("tram_stop", {koord(19, tram), koord(20, tram)});
	s.station("tram_stop", {koord(36, tram), koord(37, tram)});
	depot_t *trams = s.depot("tram_depot", koord(1, tram));
	for (const uint8 mode : {schedule_entry_t::WAIT_FOR_COUPLING, schedule_entry_t::TRY_COUPLING}) {
		s.start(s.buy(trams, {"tram_car"}, {{koord(20, tram), 0, mode}, {koord(37, tram)}}));
		for (int i = 0; i < 20; i++) {
			play_steps(*s.world, 1, frames_of(*s.world));
		}
	}
}

/// A tram coupled behind another at the stop.
bool coupled(const karte_t &world)
{
	return any_convoy(world, [](const convoi_t &c) { return c.get_state() == convoi_t::COUPLED_LOADING; });
}

// A ferry between two docks on the coast, from its shipyard, that waits at the second for a full load.
void build_ferry(scene_world_t &s)
{
	const sint16 coast = SEA - 1;
	s.station("dock", {koord(5, coast)});
	s.station("dock", {koord(55, coast)});
	depot_t *yard = s.depot("shipyard", koord(8, coast + 3));
	s.passengers(koord(5, coast), koord(55, coast), 40);
	s.start(s.buy(yard, {"passenger_ferry"}, {{koord(5, coast + 1)}, {koord(55, coast + 1), 100}}));
}

// Three aircraft between two airports of one runway each, so that one has to hold while another uses a runway.
void build_airports(scene_world_t &s)
{
	constexpr sint16 a = 18, b = 24;
	s.way("runway", 10, a, 14, a);
	s.way("runway", 40, b, 44, b);
	s.way("taxiway", 12, a, 12, a + 2);
	s.way("taxiway", 42, b, 42, b + 2);
	s.way("taxiway", 12, a + 1, 14, a + 1);
	s.station("airport_terminal", {koord(12, a + 2)});
	s.station("airport_terminal", {koord(42, b + 2)});
	depot_t *hangar = s.depot("hangar", koord(14, a + 1));
	for (int i = 0; i < 3; i++) {
		const koord from = i == 1 ? koord(42, b + 2) : koord(12, a + 2),
		            to = i == 1 ? koord(12, a + 2) : koord(42, b + 2);
		s.start(s.buy(hangar, {"propeller_plane"}, {{from}, {to}}));
		for (int n = 0; n < 30; n++) {
			play_steps(*s.world, 1, frames_of(*s.world));
		}
	}
}

const std::vector<scene_t> &scenes()
{
	static const std::vector<scene_t> all = {
	    {"trains", build_trains,
	        {{"a train loading for a full load", in_state(track_wt, convoi_t::LOADING)},
	            {"a train started in its depot", waiting_in_depot(track_wt),
	                [](scene_world_t &s) { start_kept(s, track_wt); }},
	            {"a train leaving its depot", leaving_depot(track_wt),
	                [](scene_world_t &s) { start_kept(s, track_wt); }},
	            {"a train kept in its depot", in_state(track_wt, convoi_t::INITIAL)},
	            {"a train at a red signal", in_state(track_wt, convoi_t::WAITING_FOR_CLEARANCE)},
	            {"a train waiting on the loop", waiting_on_loop},
	            {"a train that found no route", in_state(track_wt, convoi_t::NO_ROUTE)}}},
	    {"bridges_and_tunnels", build_bridges_and_tunnels,
	        {{"a train on a bridge", on_ground(track_wt, grund_t::brueckenboden)},
	            {"a train in a tunnel", on_ground(track_wt, grund_t::tunnelboden)},
	            {"a bus on a bridge", on_ground(road_wt, grund_t::brueckenboden)},
	            {"a bus sent to its depot", heading_to_depot(road_wt),
	                [](scene_world_t &s) { s.command(s.out_of_depot(road_wt), 'd'); }},
	            {"a bus back in its depot", in_state(road_wt, convoi_t::INITIAL)},
	            {"a train sold on its way", in_state(track_wt, convoi_t::SELF_DESTRUCT),
	                [](scene_world_t &s) { s.command(s.out_of_depot(track_wt), 'x'); }}}},
	    {"road_queue", build_road_queue,
	        {{"a tram leaving its depot", leaving_depot(tram_wt)},
	            {"a bus loading for a full load", in_state(road_wt, convoi_t::LOADING)},
	            {"a bus waiting for a free stop", in_state(road_wt, convoi_t::WAITING_FOR_CLEARANCE)},
	            {"a tram loading for a full load", in_state(tram_wt, convoi_t::LOADING)}}},
	    {"overtaking", build_overtaking, {{"a truck overtaking a bus", overtaking}}},
	    {"coupling", build_coupling,
	        {{"a tram waiting for the one to couple to it", in_state(tram_wt, convoi_t::LOADING)},
	            {"two trams coupled at the stop", coupled}}},
	    {"ferry", build_ferry,
	        {{"a ship leaving its yard", leaving_depot(water_wt)},
	            {"a ship at sea", in_state(water_wt, convoi_t::DRIVING)},
	            {"a ship loading for a full load", in_state(water_wt, convoi_t::LOADING)}}},
	    {"airports", build_airports,
	        {{"an aircraft taxiing", flight(air_vehicle_t::taxiing)},
	            {"an aircraft taking off", flight(air_vehicle_t::departing)},
	            {"an aircraft in the air", flight(air_vehicle_t::flying)},
	            {"an aircraft holding", flight(air_vehicle_t::circling)},
	            {"an aircraft landing", flight(air_vehicle_t::landing)}}},
	};
	return all;
}

class StepIdentityVehicles : public TestWithParam<scene_t> {};

// Each scene steps to each of its moments; there it is saved, loaded and stepped on from the same random state
// alike, and the round goes on from the loaded game.
TEST_P(StepIdentityVehicles, ALoadedGameStepsAsTheSavedOne)
{
	const scene_t &scene = GetParam();
	run_isolated([&] {
		scene_world_t s;
		scene.build(s);
		uint32 seed = 1;
		for (const moment_t &m : scene.moments) {
			SCOPED_TRACE(m.what);
			if (m.before) {
				m.before(s);
			}
			bool reached = m.reached(*s.world);
			for (int step = 0; step < 4000 && !reached; step++) {
				play_steps(*s.world, 1, frames_of(*s.world));
				reached = m.reached(*s.world);
			}
			ASSERT_TRUE(reached) << "never came to: " << m.what << "\n" << convoys_of(*s.world);
			ASSERT_TRUE(
			    expect_steps_as_saved(s.world, FOLDER, std::string(scene.name) + std::to_string(seed), 300, seed));
			s.me = s.world->get_player(0);
			seed++;
		}
	});
}

INSTANTIATE_TEST_SUITE_P(Scenes, StepIdentityVehicles, ValuesIn(scenes()),
    [](const TestParamInfo<scene_t> &info) { return std::string(info.param.name); });

// A train that came back into its depot faces the way it came in; started again and saved before its route is
// found, the loaded copy still heads as the running game on its way out.
TEST(StepIdentityRestart, ATrainStartedAgainFromItsDepotAndSavedBeforeItsRouteIsFoundDrivesOutAlike)
{
	run_isolated([] {
		scene_world_t s;
		s.track("wooden_sleeper_track", 1, 54, 6);
		s.station("train_station", {koord(5, 6), koord(6, 6)});
		s.station("train_station", {koord(50, 6), koord(51, 6)});
		const convoihandle_t cnv =
		    s.buy(s.depot("train_depot", koord(1, 6)), {"steam_engine", "passenger_car"}, {{koord(51, 6)}, {koord(6, 6)}});
		s.start(cnv);
		const auto play_until = [&](const std::function<bool()> &done) {
			for (int step = 0; step < 2000 && !done(); step++) {
				play_steps(*s.world, 1, frames_of(*s.world));
			}
			return done();
		};
		ASSERT_TRUE(play_until([&] { return cnv->get_state() == convoi_t::DRIVING && cnv->front()->get_pos().x > 8; }))
		    << convoys_of(*s.world);
		s.command(cnv, 'd');
		ASSERT_TRUE(play_until([&] { return cnv->get_state() == convoi_t::INITIAL; })) << convoys_of(*s.world);
		ASSERT_NE(cnv->front()->get_direction(), ribi_t::none) << "the train keeps the heading it came in with";
		s.start(cnv);
		ASSERT_EQ(cnv->get_state(), convoi_t::ROUTING_1);
		ASSERT_TRUE(expect_steps_as_saved(s.world, FOLDER, "restart", 40, 1));
		const convoihandle_t loaded = s.world->convoys().front();
		EXPECT_EQ(loaded->get_state(), convoi_t::DRIVING) << "still on its way to the far station when saved again";
	});
}

} // namespace
