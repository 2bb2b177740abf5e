// The departure board and the connections tab of the station window, on stations with convoys that call there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dataobj/environment.h"
#include "dataobj/route.h"
#include "display/viewport.h"
#include "gui/halt_info.h"
#include "gui/station_window_fixture.h"
#include "player/velplayer.h"
#include "velconvoi.h"
#include "velintr.h"
#include "velline.h"
#include "vellinemgmt.h"
#include "velworld.h"

namespace {

/// The texts of a container's labels in reading order, nested tables included.
void collect_texts(const gui_container_t &c, std::vector<std::string> &out)
{
	// Walks depth first, so a nested table's labels appear at the place of that table. Components
	// that are neither labels nor containers, such as plain buttons, add nothing.
	for (gui_component_t *child : c.get_components()) {
		if (auto *label = dynamic_cast<gui_label_t *>(child)) {
			// A label without text counts as an empty string, because a std::string must not be
			// built from a null pointer.
			out.push_back(label->get_text_pointer() ? label->get_text_pointer() : "");
		}
		else if (auto *inner = dynamic_cast<gui_container_t *>(child)) {
			collect_texts(*inner, out);
		}
	}
}

std::vector<std::string> texts(const gui_container_t &c)
{
	std::vector<std::string> out;
	collect_texts(c, out);
	return out;
}

// Copied into a standard vector so that a whole list can be compared with a braced list in one
// check.
std::vector<gui_departure_board_t::dest_info_t> as_list(const vector_tpl<gui_departure_board_t::dest_info_t> &v)
{
	return std::vector<gui_departure_board_t::dest_info_t>(v.begin(), v.end());
}

// Three stops in a row on the map. The tests look at the board of the middle one, b, with a as the
// usual origin and c as the next destination.
class DepartureBoard : public station_window_test_t {
protected:
	DepartureBoard()
	{
		a = stop({koord(2, 2)});
		b = stop({koord(6, 2)});
		c = stop({koord(10, 2)});
		// The tick of the last refresh is static and shared by all boards, so a value left by
		// another test would affect the smoothing.
		gui_departure_board_t::last_ticks = 0;
	}

	/// A convoy of the schedule A, B, C at a top speed that last stopped at `from`, heading for the stop of index
	/// `next`.
	convoihandle_t caller(convoi_t::states state, uint8 next, halthandle_t from, uint32 route_tiles, sint32 kmh = 60)
	{
		const vehicle_desc_t *kind = vehicle_kind(passengers);
		// The speed is a property of the vehicle type, so it is set there before the vehicle is
		// built and before the convoy works out its speed.
		const_cast<vehicle_desc_t *>(kind)->topspeed = kmh;
		auto *cnv = new convoi_t(owner);
		cnv->add_vehikel(new road_vehicle_t(koord3d::invalid, kind, owner, nullptr));
		cnv->calc_speedbonus_kmh();
		auto *schedule = new truck_schedule_t();
		for (const halthandle_t h : {a, b, c}) {
			// EXPECT and not ASSERT, because ASSERT needs a function that returns void.
			EXPECT_TRUE(schedule->append(world->lookup(h->get_basis_pos3d()), 0, 0, 0));
		}
		cnv->set_schedule(schedule);
		cnv->get_schedule()->set_current_stop(next);
		cnv->set_state(state);
		// An unbound origin leaves the convoy without a last stop.
		cnv->front()->set_last_stop_pos(from.is_bound() ? from->get_basis_pos3d() : koord3d::invalid);
		// One position more than the tiles to go, as the route includes the tile the convoy stands
		// on: 10 tiles need 11 entries. The x coordinate repeats after 16, which keeps long routes
		// within a small range.
		for (uint32 i = 0; i <= route_tiles; i++) {
			cnv->get_route()->append(koord3d(sint16(i % 16), 5, 0));
		}
		// Registering at b lets the board find a convoy that has no line.
		b->register_convoy(cnv->self_handle());
		return cnv->self_handle();
	}

	halthandle_t a, b, c;
};

TEST_F(DepartureBoard, TicksUntilArrivalFollowTheRemainingTilesAndTheAverageSpeed)
{
	// Expected values worked out by hand from the speed's share, the allowance per stage and the start time.
	const struct {
		// The totals are 11194, 17528, 18828, 780 and 0 ticks. Each allowance replaces one tile at
		// full speed, so three of them leave 7 of 10 tiles. Divisions drop the fraction: 7 *
		// 1048576 / 1344 is 5461, and adding 3276, 1638 and 819 makes 11194.
		sint32 kmh;
		uint32 tiles;
		convoi_t::states state;
		uint32 ticks;
	} cases[] = {
	    // 105 km/h for 7 of 10 tiles, and all three allowances.
	    {120, 10, convoi_t::DRIVING, 7 * 1048576 / 1344 + 3276 + 1638 + 819},
	    // 52 km/h for 8 tiles and two allowances; waiting for clearance adds 52 x 25 ticks to start.
	    {60, 10, convoi_t::DRIVING, 8 * 1048576 / 665 + 3276 + 1638},
	    {60, 10, convoi_t::WAITING_FOR_CLEARANCE, 8 * 1048576 / 665 + 3276 + 1638 + 52 * 25},
	    // One tile or none left: no allowance.
	    {120, 1, convoi_t::DRIVING, 1 * 1048576 / 1344},
	    {120, 0, convoi_t::DRIVING, 0},
	};
	for (const auto &[kmh, tiles, state, ticks] : cases) {
		const convoihandle_t cnv = caller(state, 1, a, tiles, kmh);
		ASSERT_EQ(cnv->get_average_kmh(), kmh) << "the convoy's average speed without a journey is its top speed";
		EXPECT_EQ(gui_departure_board_t::calc_ticks_until_arrival(cnv), ticks) << kmh << " " << tiles;
	}
}

TEST_F(DepartureBoard, LoadingConvoysLeaveNowAboveTheConvoysOnTheirWay)
{
	const convoihandle_t on_the_way = caller(convoi_t::DRIVING, 1, a, 10);
	const convoihandle_t loading = caller(convoi_t::LOADING, 1, a, 0);
	// The state alone is not all: the convoy also asks the station for loading, as one standing at
	// the stop does.
	b->request_loading(loading);
	// This one has left b and is heading for c, so neither list may contain it.
	caller(convoi_t::DRIVING, 2, b, 10);

	gui_departure_board_t board;
	board.update_departures(b);
	// The board's times count from the start of the current month, not from the start of the game.
	const uint32 now = world->get_ticks() % world->get_ticks_per_world_month();
	const sint32 t = sint32(now + gui_departure_board_t::calc_ticks_until_arrival(on_the_way));
	using d = gui_departure_board_t::dest_info_t;
	// A loading convoy has time 0 and sorts first. One on its way departs 2000 ticks after it
	// arrives. Departures name the next stop c, arrivals the last stop a.
	EXPECT_EQ(as_list(board.get_departures()), (std::vector<d>{{c, 0, loading}, {c, t + 2000, on_the_way}}));
	EXPECT_EQ(as_list(board.get_arrivals()), (std::vector<d>{{a, 0, loading}, {a, t, on_the_way}}));

	const std::vector<std::string> shown = texts(board);
	// Two titles, and in each list two rows with a time and a station name, make 10 texts.
	// Arrivals therefore begin at index 5, and their first station is at index 7.
	ASSERT_EQ(shown.size(), 2u + 2 * 4);
	EXPECT_EQ(shown[0], "Departures to\n");
	EXPECT_EQ(shown[1], tick_to_string(0, false));
	EXPECT_EQ(shown[2], "S10,2");
	EXPECT_EQ(shown[5], "Arrivals from\n");
	EXPECT_EQ(shown[7], "S2,2");
	if (env_t::show_month != 0) {
		EXPECT_EQ(shown[1], "now");
	}
}

TEST_F(DepartureBoard, RefreshesEverySixthCallAndSmoothsWithinTheMonth)
{
	const convoihandle_t cnv = caller(convoi_t::DRIVING, 1, a, 10);
	gui_departure_board_t board;
	board.update_departures(b);
	ASSERT_EQ(board.get_arrivals().get_count(), 1u);
	// The first call fills the list at once, without an older estimate to smooth against.
	const sint32 first = board.get_arrivals()[0].time;

	// Four more tiles to go: the next estimate is a quarter of the new one and three quarters of the old.
	for (int i = 0; i < 4; i++) {
		cnv->get_route()->append(koord3d(1, 6, 0));
	}
	// The world's ticks stand still in this test, so the longer route alone makes this differ from
	// the first estimate.
	const sint32 fresh = sint32(
	    world->get_ticks() % world->get_ticks_per_world_month() + gui_departure_board_t::calc_ticks_until_arrival(cnv));
	// Calls 2 to 6 keep the old time although the route has already grown.
	for (int i = 0; i < 5; i++) {
		board.update_departures(b);
		EXPECT_EQ(board.get_arrivals()[0].time, first) << "call " << i + 2 << " does not refresh";
	}
	board.update_departures(b);
	// The weighting damps jumps: an old estimate of 17000 and a new one of 21000 would show (21000
	// + 51000) / 4 = 18000.
	EXPECT_EQ(board.get_arrivals()[0].time, (fresh + 3 * first) / 4);

	// A new month began since the last refresh: no smoothing against the last month's estimate.
	gui_departure_board_t::last_ticks = 0xFFFFFFF0u;
	// Makes the very next call refresh instead of waiting for the counter to run down.
	board.next_refresh = -1;
	board.update_departures(b);
	EXPECT_EQ(board.get_arrivals()[0].time, fresh);
}

TEST_F(DepartureBoard, ASlowConvoyFarAwayIsSmoothedWithoutOverflow)
{
	// 2 km/h over 20,000 tiles: 1.7 billion ticks, whose triple does not fit 32 bits.
	const convoihandle_t cnv = caller(convoi_t::DRIVING, 1, a, 20000, 2);
	ASSERT_EQ(cnv->get_average_kmh(), 2);
	const uint32 ticks = gui_departure_board_t::calc_ticks_until_arrival(cnv);
	// The product is about 21 billion, so it is formed in 64 bits. The quotient 1747626666 fits a
	// signed 32-bit time, but three times that, about 5.2 billion, does not.
	ASSERT_EQ(ticks, uint32(20000ll * 1048576 / 12));
	gui_departure_board_t board;
	// The first call fills the list and the seventh refreshes it, which is where the smoothing is
	// calculated.
	for (int i = 0; i < 7; i++) {
		board.update_departures(b);
	}
	const sint32 t = sint32(world->get_ticks() % world->get_ticks_per_world_month() + ticks);
	ASSERT_EQ(board.get_arrivals().get_count(), 1u);
	// With an unchanged estimate the smoothing must return it exactly, as (t + 3t) / 4 = t.
	EXPECT_EQ(board.get_arrivals()[0].time, t);
	EXPECT_EQ(board.get_departures()[0].time, t + 2000);
}

TEST_F(DepartureBoard, TheViaAmountOrderShowsEachNextStationOnce)
{
	for (int i = 0; i < 3; i++) {
		// Same origin and same next stop, differing only in distance.
		caller(convoi_t::DRIVING, 1, a, 10 + i);
	}
	// Mode 2 gathers the three convoys into one row, which gives 6 texts in all; the other modes
	// show three rows and 14 texts.
	for (const auto &[mode, rows] : {std::pair{2, 1u}, std::pair{0, 3u}, std::pair{3, 3u}}) {
		env_t::default_sortmode = uint8(mode);
		gui_departure_board_t board;
		board.update_departures(b);
		// Gathering affects only the rows shown. The list behind them keeps all three convoys in
		// every mode.
		EXPECT_EQ(board.get_departures().get_count(), 3u);
		// A title and three cells per row, for departures and arrivals alike.
		EXPECT_EQ(texts(board).size(), 2 * (1 + 2 * rows)) << mode;
	}
	// The sort mode is a static setting and would carry over into later tests.
	env_t::default_sortmode = 0;
}

TEST_F(DepartureBoard, AConvoyThatDoesNotMoveIsLeftOut)
{
	// At 1 km/h the share of the speed used for the estimate rounds down to nothing, so there is
	// no arrival time. The largest 32-bit value marks this, and the board must skip it rather than
	// add it to the current time.
	const convoihandle_t cnv = caller(convoi_t::DRIVING, 1, a, 10, 1);
	ASSERT_LE(cnv->get_average_kmh(), 1);
	EXPECT_EQ(gui_departure_board_t::calc_ticks_until_arrival(cnv), 0xFFFFFFFFu);
	gui_departure_board_t board;
	board.update_departures(b);
	EXPECT_TRUE(board.get_departures().empty());
	EXPECT_TRUE(board.get_arrivals().empty());
}

TEST_F(DepartureBoard, ConvoysOfALineCallingHereAreListedBesideThoseWithoutOne)
{
	const convoihandle_t lineless = caller(convoi_t::DRIVING, 1, a, 10);
	const linehandle_t line = owner->get_line_management().create_line(velline_t::truckline, owner);
	for (const halthandle_t h : {a, b, c}) {
		// The line gets the same three stops as the convoys, which is what makes it count as
		// calling at b.
		ASSERT_TRUE(line->get_schedule()->append(world->lookup(h->get_basis_pos3d()), 0, 0, 0));
	}
	const convoihandle_t on_line = caller(convoi_t::DRIVING, 1, a, 12);
	// caller() registered this convoy at b directly. Without that entry the board can reach it
	// only through its line.
	b->unregister_convoy(on_line);
	const_cast<convoi_t *>(on_line.get_rep())->set_line(line);
	ASSERT_EQ(on_line->get_line(), line);
	// State and next stop are set again after the line is assigned, so the estimate starts from a
	// driving convoy bound for b whatever the assignment changed.
	const_cast<convoi_t *>(on_line.get_rep())->set_state(convoi_t::DRIVING);
	on_line->get_schedule()->set_current_stop(1);
	// Both conditions are checked first, as otherwise the convoy could be listed for the wrong
	// reason.
	ASSERT_TRUE(b->get_registered_lines().is_contained(line));
	ASSERT_FALSE(b->get_registered_convoys().is_contained(on_line));

	gui_departure_board_t board;
	board.update_departures(b);
	const uint32 now = world->get_ticks() % world->get_ticks_per_world_month();
	const sint32 t_line = sint32(now + gui_departure_board_t::calc_ticks_until_arrival(on_line));
	const sint32 t_own = sint32(now + gui_departure_board_t::calc_ticks_until_arrival(lineless));
	// 10 tiles against 12 at the same speed, which fixes the order of the rows below.
	ASSERT_LT(t_own, t_line);
	using d = gui_departure_board_t::dest_info_t;
	EXPECT_EQ(as_list(board.get_arrivals()), (std::vector<d>{{a, t_own, lineless}, {a, t_line, on_line}}));
	EXPECT_EQ(
	    as_list(board.get_departures()), (std::vector<d>{{c, t_own + 2000, lineless}, {c, t_line + 2000, on_line}}));
	EXPECT_EQ(texts(board).size(), 2u + 2 * 2 * 2) << "two rows under each title";
}

class Connections : public station_window_test_t {};

TEST_F(Connections, AStationWithoutFactoriesAcceptsNothing)
{
	const halthandle_t halt = stop({koord(3, 3)});
	gui_halt_detail_t detail(halt);
	const std::vector<std::string> shown = texts(detail);
	// Each of the five sections shows its heading and one text for "none", and a blank spacer
	// follows all but the last: 4 * 3 + 2 = 14 texts.
	const std::vector<std::string> expected = {"Fabrikanschluss", "keine", "     ", "Angenommene Waren", "keine",
	    "     ", "Lines serving this stop", "keine", "     ", "Lineless convoys serving this stop", "keine", "     ",
	    "Direkt erreichbare Haltestellen", "keine"};
	EXPECT_EQ(shown, expected);
}

TEST_F(Connections, ReachableStationsBySameNameComeInReverseAndNothingIsRebuiltWithoutChange)
{
	const halthandle_t home = stop({koord(2, 2)});
	const halthandle_t first = stop({koord(6, 2)});
	const halthandle_t second = stop({koord(10, 2)});
	const halthandle_t other = stop({koord(14, 2)});
	first->set_name("Twin");
	second->set_name("Twin");
	other->set_name("Alder");
	const convoihandle_t cnv = convoy({{home}, {first}, {second}, {other}}, passengers);
	home->register_convoy(cnv);
	// The connections read below come from the routing, so it has to run after the convoy is
	// registered and before the tab is built.
	ASSERT_TRUE(run_routing());
	const uint8 catg = passengers->get_catg_index();
	std::vector<halthandle_t> held;
	// The order within the connection list is read rather than assumed, since the expected order
	// of the twins depends on it.
	for (const auto &conn : home->get_link(catg).connections) {
		held.push_back(conn.halt);
	}
	ASSERT_EQ(held.size(), 3u);

	gui_halt_detail_t detail(home);
	std::vector<std::string> shown = texts(detail);
	const auto heading = std::find(shown.begin(), shown.end(), "Direkt erreichbare Haltestellen");
	ASSERT_NE(heading, shown.end());
	// Skips the heading and the one text that follows it, so only the stations remain.
	std::vector<std::string> listed(heading + 2, shown.end());
	ASSERT_EQ(listed.size(), 3u);
	// Alder comes first by name although it is the last stop of the schedule. Its weight follows
	// the name, so only the start is compared.
	EXPECT_EQ(listed[0].substr(0, 6), "Alder ");
	// The two twins in the reverse of the order in which the connection list holds them.
	std::vector<halthandle_t> twins;
	for (const halthandle_t h : held) {
		if (h != other) {
			// Inserting at the front reverses the order.
			twins.insert(twins.begin(), h);
		}
	}
	std::vector<koord> targets;
	int convoy_buttons = 0;
	for (gui_component_t *c : detail.get_components()) {
		// Tested before the general button type, so that a convoy button is never counted as a
		// position button.
		if (dynamic_cast<gui_halt_detail_t::gui_convoi_button_t *>(c)) {
			convoy_buttons++;
		}
		else if (auto *b = dynamic_cast<button_t *>(c)) {
			targets.push_back(b->get_targetpos());
		}
	}
	EXPECT_EQ(convoy_buttons, 1) << "the lineless convoy's button";
	ASSERT_EQ(targets.size(), 3u);
	// Index 0 belongs to Alder, so the twins start at 1.
	EXPECT_EQ(targets[1], twins[0]->get_basis_pos());
	EXPECT_EQ(targets[2], twins[1]->get_basis_pos());
	EXPECT_EQ(listed[1], "Twin <" + std::to_string(weight(home, twins[0], catg)) + ">");
	EXPECT_NE(std::find(shown.begin(), shown.end(), std::string(cnv->get_name())), shown.end());

	const uint32 builds = detail.get_rebuild_count();
	for (int i = 0; i < 3; i++) {
		detail.update_connections(home);
	}
	EXPECT_EQ(detail.get_rebuild_count(), builds) << "nothing changed";
	// A second convoy between stations already listed is enough to count as a change, and it must
	// cause exactly one rebuild.
	home->register_convoy(convoy({{home}, {other}}, passengers));
	detail.update_connections(home);
	EXPECT_EQ(detail.get_rebuild_count(), builds + 1) << "one more convoy serves the station";
}

} // namespace

namespace {

TEST_F(Connections, APositionButtonInTheTabMovesTheViewToTheReachableStation)
{
	const halthandle_t home = stop({koord(2, 2)});
	const halthandle_t there = stop({koord(13, 12)});
	home->register_convoy(convoy({{home}, {there}}, passengers));
	ASSERT_TRUE(run_routing());
	home->open_info_window();
	// The window is found by its number, the base value plus the station's id.
	auto *window = dynamic_cast<halt_info_t *>(win_get_magic(ptrdiff_t(halt_info_t::MAGIC_BASE + home.get_id())));
	ASSERT_NE(window, nullptr);
	window->get_tabs().set_active_tab_index(2);
	// The window is drawn once before a button's place in it is used for a click.
	display_all_win();
	button_t *to_there = nullptr;
	for (gui_component_t *c : window->get_details().get_components()) {
		// Chosen by its target and not by its place among the components, so other buttons in the
		// tab do not matter.
		if (auto *b = dynamic_cast<button_t *>(c); b && b->get_targetpos() == there->get_basis_pos()) {
			to_there = b;
		}
	}
	ASSERT_NE(to_there, nullptr);

	viewport_t *view = world->get_viewport();
	// The view is moved to the station once to learn which position it then reports. It is moved
	// away again and checked to differ, as otherwise a click without effect would pass.
	view->change_world_position(there->get_basis_pos3d());
	const koord expected = view->get_world_position();
	view->change_world_position(koord(0, 0));
	ASSERT_NE(view->get_world_position(), expected);
	click(centre_of(window, to_there));
	EXPECT_EQ(view->get_world_position(), expected);
}

} // namespace
