/*
 * Builds small networks of stations and convoys, runs the routing pass over them and checks
 * connections, transfers and the routes that goods receive. A convoy's schedule becomes weighted
 * connections, connections form components and transfers, and searches then pick the next hop for
 * a packet. The pass must run again after schedules change, since searches work on its results.
 * Its progress lives in static state shared by all stations, so some tests step it by hand or
 * check that nothing of it reaches into the next game.
 */
#include <gmock/gmock.h>

#include "dataobj/loadsave.h"
#include "player/velplayer.h"
#include "support/station_fixture.h"
#include "support/test_support.h"
#include "velline.h"
#include "vellinemgmt.h"
#include "velversion.h"

using namespace testing;

namespace {

using entry = schedule_entry_t;

/// Stations that serve only their own square, so that any two can stand side by side.
class HaltRouteTest : public station_world_test_t {
protected:
	HaltRouteTest() { world->get_settings().station_coverage = 0; }

	halthandle_t at(sint16 x, sint16 y) { return stop({{x, y}}); }

	/// search_route() from one station.
	int search(halthandle_t from, ware_t &w, bool avoid_overcrowded = false, ware_t *back = nullptr)
	{
		// Passes the address of the local handle as a list of one starting station. With back
		// given, the search fills in the return route as well.
		return haltestelle_t::search_route(&from, 1, avoid_overcrowded, w, back);
	}
};

TEST_F(HaltRouteTest, AConnectionWeighsTheWaitAndEveryStopOnTheWay)
{
	const halthandle_t s = at(1, 1), x = at(3, 1), y = at(5, 1);
	convoy({{s}, {x}, {y}}, coal);
	ASSERT_TRUE(run_routing());
	const uint8 c = coal->get_catg_index();
	// The next stop weighs 9 and each further stop adds 1, so y is at 10 from s. The schedule runs
	// in a circle: from y the next stop is s, again at 9. A weight of -1 means there is no
	// connection.
	EXPECT_EQ(weight(s, x, c), 9);
	EXPECT_EQ(weight(s, y, c), 10);
	EXPECT_EQ(weight(x, y, c), 9);
	EXPECT_EQ(weight(y, s, c), 9);
	EXPECT_EQ(weight(s, x, passengers->get_catg_index()), -1) << "the convoy carries no passengers";
	EXPECT_EQ(weight(s, s, c), -1);
}

TEST_F(HaltRouteTest, LoadingAndUnloadingFlagsCutConnections)
{
	const uint8 c = coal->get_catg_index();
	const struct {
		uint8 flag_s, flag_x;
		int s_to_x, s_to_y, x_to_y;
	} cases[] = {
	    {0, 0, 9, 10, 9},
	    {entry::NO_LOAD, 0, -1, -1, 9},
	    {0, entry::NO_UNLOAD, -1, 10, 9},
	    {0, entry::NO_LOAD, 9, 10, -1},
	};
	sint16 row = 1;
	for (const auto &[flag_s, flag_x, s_to_x, s_to_y, x_to_y] : cases) {
		const halthandle_t s = at(1, row), x = at(3, row), y = at(5, row);
		convoy({{s, flag_s}, {x, flag_x}, {y}}, coal);
		ASSERT_TRUE(run_routing());
		EXPECT_EQ(weight(s, x, c), s_to_x) << row;
		EXPECT_EQ(weight(s, y, c), s_to_y) << row;
		EXPECT_EQ(weight(x, y, c), x_to_y) << row;
		// Each case has stations of its own in rows 1, 3, 5 and 7, because the convoys of earlier
		// cases keep running and would add connections.
		row += 2;
	}
	const halthandle_t s = at(1, 12), x = at(3, 12);
	convoy({{s}, {x}}, coal, schedule_t::TEMPORARY);
	ASSERT_TRUE(run_routing());
	EXPECT_TRUE(s->get_link(c).connections.empty()) << "a temporary schedule connects nothing";
}

TEST_F(HaltRouteTest, AStationOfTwoDifferentLinesIsATransfer)
{
	const uint8 c = coal->get_catg_index();
	// Two lines cross at b, so goods can change there.
	const halthandle_t a = at(1, 1), b = at(3, 1), cc = at(5, 1), d = at(1, 3), e = at(5, 3);
	convoy({{a}, {b}, {cc}}, coal);
	convoy({{d}, {b}, {e}}, coal);
	// Here two convoys share all three stations. Nothing new can be reached by changing, so none
	// of them becomes a transfer.
	const halthandle_t p = at(1, 6), q = at(3, 6), r = at(5, 6);
	convoy({{p}, {q}, {r}}, coal);
	convoy({{p}, {q}, {r}}, coal);
	ASSERT_TRUE(run_routing());
	EXPECT_TRUE(b->get_link(c).is_transfer);
	EXPECT_FALSE(q->get_link(c).is_transfer) << "the same stations twice";
	EXPECT_FALSE(a->get_link(c).is_transfer);
	// 1 means reachable within the same component, though e takes a change at b; 0 means another
	// component or no station at all.
	EXPECT_EQ(a->is_connected(e, c), 1);
	EXPECT_EQ(a->is_connected(r, c), 0) << "another part of the network";
	EXPECT_EQ(a->is_connected(halthandle_t(), c), 0);
	EXPECT_NE(a->get_link(c).catg_connected_component, q->get_link(c).catg_connected_component);
	// The flag is also kept with every connection leading to the station, and must agree with the
	// station's own.
	for (const haltestelle_t::connection_t &conn : a->get_link(c).connections) {
		EXPECT_EQ(conn.is_transfer(), conn.halt == b) << conn.halt->get_name();
	}
}

/// A and D joined over the transfers B (weights 9 and 9) and C (9 and 11).
class TwoRoutesTest : public HaltRouteTest {
protected:
	TwoRoutesTest()
	{
		a = at(1, 1), b = at(3, 1), c = at(1, 3), x1 = at(5, 3), x2 = at(7, 3), d = at(9, 1);
		convoy({{a}, {b}}, coal);
		convoy({{b}, {d}}, coal);
		convoy({{a}, {c}}, coal);
		convoy({{c}, {x1}, {x2}, {d}}, coal);
		// EXPECT and not ASSERT: the asserting macros return from the function, which a
		// constructor does not permit.
		EXPECT_TRUE(run_routing());
	}
	halthandle_t a, b, c, x1, x2, d;
};

TEST_F(TwoRoutesTest, ThePacketTakesTheLighterTransfer)
{
	// Both ways need one change, so the weights decide: over b 9 + 9 = 18, over c 9 + 11 = 20, as
	// x1 and x2 lie between c and d.
	ware_t w = bound_for(coal, 10, koord(9, 1)), back(coal);
	EXPECT_EQ(search(a, w, false, &back), haltestelle_t::search_result_found);
	EXPECT_EQ(w.ziel, d);
	EXPECT_EQ(w.zwischenziel, b);
	EXPECT_EQ(back.ziel, a) << "the way back ends at the start";

	// The resumable search must agree with the whole one on target and next hop.
	ware_t resumed = bound_for(coal, 10, koord(9, 1));
	a->search_route_resumable(resumed);
	EXPECT_EQ(resumed.ziel, d);
	EXPECT_EQ(resumed.zwischenziel, b);
}

TEST_F(TwoRoutesTest, SearchesFindNothingWhereNoStationTakesTheGoods)
{
	// Stands on the target square but takes passengers only, so for coal it must count as no
	// station.
	const halthandle_t pax_only = stop({{12, 12}}, stop_kind(road_wt, building_desc_t::ENABLES_PAX, 10));
	(void)pax_only;
	const struct {
		koord target;
		int result;
	} cases[] = {
	    {koord(14, 14), haltestelle_t::search_result_none},
	    {koord(12, 12), haltestelle_t::search_result_none},
	    {koord(1, 1), haltestelle_t::search_result_walk},
	};
	for (const auto &[target, result] : cases) {
		ware_t w = bound_for(coal, 5, target);
		// Filled with a wrong route beforehand, to show that a search without success clears both
		// handles instead of leaving the old ones. Walking sets the target to the start and leaves
		// the next hop empty.
		w.ziel = w.zwischenziel = b;
		EXPECT_EQ(search(a, w), result) << target.get_str();
		EXPECT_EQ(w.ziel, result == haltestelle_t::search_result_walk ? a : halthandle_t()) << target.get_str();
		EXPECT_FALSE(w.zwischenziel.is_bound());
	}
}

TEST_F(TwoRoutesTest, WithoutTransfersOnlyDirectConnectionsCount)
{
	// With no transfer allowed d is out of reach, since it needs a change at b or c, while b
	// itself is still found as target and next hop at once.
	world->get_settings().max_transfers = 0;
	ware_t w = bound_for(coal, 5, koord(9, 1));
	EXPECT_EQ(search(a, w), haltestelle_t::search_result_none);
	ware_t near = bound_for(coal, 5, koord(3, 1));
	EXPECT_EQ(search(a, near), haltestelle_t::search_result_found);
	EXPECT_EQ(near.ziel, b);
	EXPECT_EQ(near.zwischenziel, b);
}

TEST_F(TwoRoutesTest, AnOvercrowdedTransferIsAvoidedWhenAsked)
{
	world->get_settings().max_transfers = 9;
	// Only the route over B is left, and B is full of coal.
	const vector_tpl<convoihandle_t> calling = c->get_registered_convoys();
	for (const convoihandle_t &cnv : calling) {
		// An empty schedule connects nothing, so both convoys calling at c drop out and with them
		// the second way to d.
		auto *empty = new truck_schedule_t();
		const_cast<convoi_t *>(cnv.get_rep())->set_schedule(empty);
	}
	ASSERT_TRUE(run_routing());
	b->add_ware_to_halt(packet(coal, 500, d, d, koord(9, 1)));
	// The full state is worked out here and not by the adding, so without this call the search
	// could still see b as it was before the coal came.
	b->recalc_status();
	ASSERT_TRUE(b->is_overcrowded(coal->goods_index));
	ware_t w = bound_for(coal, 5, koord(9, 1));
	// Asked to avoid full stations, the search reports that crowding was the reason, which differs
	// from finding no route. Not asked, it goes over b as usual.
	EXPECT_EQ(search(a, w, true), haltestelle_t::search_result_overcrowded);
	ware_t anyway = bound_for(coal, 5, koord(9, 1));
	EXPECT_EQ(search(a, anyway, false), haltestelle_t::search_result_found);
	EXPECT_EQ(anyway.zwischenziel, b);
}

TEST_F(TwoRoutesTest, ManySearchesWrapTheMarkersAndFindTheSameRoutes)
{
	// Every third search is a whole one, the others resume, so both kinds disturb each other's
	// state 600 times. Odd rounds go to d over b, even ones to x2 over c, and each must find its
	// own route.
	for (int i = 0; i < 600; i++) {
		ware_t w = bound_for(coal, 1, i % 2 ? koord(9, 1) : koord(7, 3));
		if (i % 3 == 0) {
			ASSERT_EQ(search(a, w), haltestelle_t::search_result_found) << i;
		}
		else {
			a->search_route_resumable(w);
		}
		ASSERT_EQ(w.ziel, i % 2 ? d : x2) << i;
		ASSERT_EQ(w.zwischenziel, i % 2 ? b : c) << i;
	}
}

TEST_F(HaltRouteTest, ThePassRoutesOneFullStationPerStep)
{
	const halthandle_t a = at(1, 1), b = at(3, 1);
	convoy({{a}, {b}}, coal);
	// Phase one ends with the components decided.
	while (haltestelle_t::status_step != 2) {
		haltestelle_t::step_all();
	}
	// One packet each, a thousand times: the work of a step goes by packets, and this station
	// alone uses up what one step may do.
	for (int i = 0; i < 1000; i++) {
		a->add_ware_to_halt(packet(coal, 1, {}, {}, koord(3, 1)));
	}
	b->add_ware_to_halt(packet(coal, 7, {}, {}, koord(1, 1)));
	// Bound for the square of the station where it waits, so routing has to take it off the list
	// instead of sending it on.
	b->add_ware_to_halt(packet(coal, 3, {}, {}, koord(3, 1)));

	haltestelle_t::step_all();
	const vector_tpl<ware_t> *at_a = a->get_goods(coal->get_catg_index());
	ASSERT_NE(at_a, nullptr);
	EXPECT_EQ(at_a->get_count(), 1000u);
	for (const ware_t &w : *at_a) {
		ASSERT_EQ(w.zwischenziel, b);
	}
	const vector_tpl<ware_t> *at_b = b->get_goods(coal->get_catg_index());
	// Still without a target, and the step counter stays at 2: the pass goes on from b in the next
	// step and does not start over.
	EXPECT_FALSE((*at_b)[0].ziel.is_bound()) << "the budget is spent: the next station waits";
	EXPECT_EQ(haltestelle_t::status_step, 2);

	haltestelle_t::step_all();
	at_b = b->get_goods(coal->get_catg_index());
	ASSERT_EQ(at_b->get_count(), 1u) << "goods at their target leave the list";
	// Of the two packets at b only the 7 for a are left, now with a target; the 3 for b itself
	// have arrived. The counter at 0 marks the end of the pass.
	EXPECT_EQ((*at_b)[0].ziel, a);
	EXPECT_EQ(haltestelle_t::status_step, 0);

	world->set_schedule_counter();
	haltestelle_t::step_all();
	// A network this small gets through its connections in one step and is back at the routing
	// phase, with the weights built anew.
	EXPECT_EQ(haltestelle_t::status_step, 2) << "a changed schedule starts from connections again";
	EXPECT_EQ(weight(a, b, coal->get_catg_index()), 9);
}

TEST_F(HaltRouteTest, GoodsWithoutARouteLeaveWhenRerouted)
{
	const halthandle_t a = at(1, 1), b = at(3, 1), lonely = at(9, 9);
	convoy({{a}, {b}}, coal);
	ASSERT_TRUE(run_routing());
	a->add_ware_to_halt(packet(coal, 4, {}, {}, koord(9, 9)));
	a->add_ware_to_halt(packet(coal, 6, {}, {}, koord(3, 1)));
	// Goods are looked at again only when a new pass runs, which the changed counter brings about.
	// The 4 for (9,9) then go, because no convoy calls there; the 6 for b stay.
	world->set_schedule_counter();
	ASSERT_TRUE(run_routing());
	const vector_tpl<ware_t> *left = a->get_goods(coal->get_catg_index());
	ASSERT_EQ(left->get_count(), 1u);
	EXPECT_EQ((*left)[0].get_amount(), 6u);
	(void)lonely;
}

} // namespace

TEST_F(HaltRouteTest, GoodsWithATargetButNoTransferAreRoutedWhereNoVehicleLoadsThemAnyMore)
{
	const halthandle_t a = at(1, 1), b = at(3, 1);
	const struct {
		const char *what;
		bool served;
		// Number of packets left after the second pass. The unserved case must come first, because
		// the convoy added for the other one stays for good.
		uint32 left;
	} cases[] = {
	    {"no vehicle loads here: routed now, and without a route they leave", false, 0},
	    {"a vehicle loads here and routes them then", true, 1},
	};
	for (const auto &[what, served, left] : cases) {
		SCOPED_TRACE(what);
		if (served) {
			convoy({{a}, {b}}, coal);
		}
		world->set_schedule_counter();
		ASSERT_TRUE(run_routing());
		// Target b is set, the next hop is not: the state this test is about.
		a->add_ware_to_halt(packet(coal, 4, b, {}, koord(3, 1)));
		// A whole search leaves no state of an earlier world's station of the same number to resume.
		ware_t probe = packet(coal, 1, {}, {}, koord(1, 1));
		search(b, probe);
		world->set_schedule_counter();
		ASSERT_TRUE(run_routing());
		const vector_tpl<ware_t> *waiting = a->get_goods(coal->get_catg_index());
		// The station may have no list at all, which counts as nothing waiting.
		EXPECT_EQ(waiting ? waiting->get_count() : 0u, left);
	}
}

TEST_F(HaltRouteTest, ALineConnectsItsStationsWithoutItsConvoysRegisteredThere)
{
	const uint8 c = coal->get_catg_index();
	const halthandle_t s = at(1, 1), x = at(3, 1), y = at(5, 1);
	const convoihandle_t cnv = convoy({{s}, {x}, {y}}, coal);
	const linehandle_t line =
	    owner->get_line_management().create_line(velline_t::truckline, owner, cnv->get_schedule());
	// From here on the stations know the line and no longer the convoy, so the connections below
	// can come only from the line's schedule.
	cnv->set_line(line);
	// As when the convoy leaves its depot.
	line->recalc_catg_index();
	ASSERT_TRUE(s->get_registered_convoys().empty()) << "a convoy on a line is known to the stations by its line";
	ASSERT_EQ(s->get_registered_lines().get_count(), 1u);
	ASSERT_TRUE(run_routing());
	EXPECT_EQ(weight(s, x, c), 9);
	EXPECT_EQ(weight(s, y, c), 10);
	EXPECT_EQ(weight(y, s, c), 9);
	EXPECT_EQ(s->is_connected(y, c), 1);

	// A convoy without a line over the same stations: nothing counts twice.
	const convoihandle_t own = convoy({{s}, {x}, {y}}, coal);
	ASSERT_TRUE(run_routing());
	// Two connections, to x and y, though both the line and the lone convoy offer them. As both
	// serve the same stations, x is no transfer either.
	EXPECT_EQ(s->get_link(c).connections.get_count(), 2u);
	EXPECT_EQ(weight(s, y, c), 10);
	EXPECT_FALSE(x->get_link(c).is_transfer);
	EXPECT_TRUE(own.is_bound());
}

TEST_F(HaltRouteTest, GoodsHandedToAStationOfTheNextGameAreRoutedInThatGame)
{
	temp_dir_t dir;
	// Written while the world has no stations yet, so that loading it later gives a game without
	// any.
	const std::string path = dir.path("empty.sve");
	{
		loadsave_t file;
		ASSERT_TRUE(file.wr_open(path.c_str(), loadsave_t::binary, 1, "pak/", SAVEGAME_VERSION));
		world->save(&file, true);
		ASSERT_STREQ(file.close(), nullptr);
	}
	const uint8 c = coal->get_catg_index();
	for (const char *next : {"a new game", "a loaded game"}) {
		SCOPED_TRACE(next);
		const halthandle_t a = at(1, 1), b = at(3, 1);
		convoy({{a}, {b}}, coal);
		ASSERT_TRUE(run_routing());
		// Unloaded at a with the route they came by; a finds them their next hop.
		a->liefere_an(packet(coal, 4, b, b, koord(3, 1)));
		ASSERT_NE(a->get_goods(c), nullptr);
		ASSERT_EQ(a->get_goods(c)->get_count(), 1u) << "routed to b";
		// Kept to prove that the next game hands out the same numbers. Only then could a result
		// remembered by number be mistaken for one of the new stations.
		const uint16 a_id = a.get_id(), b_id = b.get_id();

		if (next == std::string("a new game")) {
			make_world(16, 16);
		}
		else {
			loadsave_t file;
			ASSERT_TRUE(file.rd_open(path.c_str()));
			ASSERT_TRUE(world->load(&file));
		}
		// The player and the settings belong to the world that has just been replaced, so both are
		// set up again before stations are built.
		owner = world->get_player(0);
		world->get_settings().station_coverage = 0;
		// The same squares and numbers, and no convoy between them.
		const halthandle_t a2 = at(1, 1), b2 = at(3, 1);
		ASSERT_EQ(a2.get_id(), a_id);
		ASSERT_EQ(b2.get_id(), b_id);
		ASSERT_TRUE(run_routing());
		// Again sent with b as target and next hop, but without a convoy there is no route now.
		// Goods that stay would show that the old game's result was used.
		a2->liefere_an(packet(coal, 4, b2, b2, koord(3, 1)));
		const vector_tpl<ware_t> *waiting = a2->get_goods(c);
		EXPECT_EQ(waiting ? waiting->get_count() : 0u, 0u) << "nothing goes from a2 to b2";
		// The second case needs an untouched world too, so stations and world are replaced once
		// more.
		haltestelle_t::destroy_all();
		make_world(16, 16);
		owner = world->get_player(0);
		world->get_settings().station_coverage = 0;
	}
}
