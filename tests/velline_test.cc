/*
 * Runs lines, and the commands that change them, on a small world with one road: names and order,
 * statistics, registration at stops, schedule changes that travel on to convoys, and saving. One
 * fixture adds three stops and sends text commands through tools, or through a network command
 * where ownership counts. The other leaves the stops out and sends single lines or the whole world
 * through a stream and back. Both close the windows before they destroy the world.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dataobj/environment.h"
#include "gui/velwin.h"
#include "network/network_cmd.h"
#include "support/stream_fixture.h"
#include "support/test_support.h"
#include "utils/cbuffer_t.h"
#include "vehicle/convoy_support.h"
#include "velconvoi_tool.h"
#include "velhalt.h"
#include "velline.h"
#include "vellinemgmt.h"
#include "veltool_command.h"

using namespace testing;

namespace {

// Turns the world fixture into an ordinary object that other fixtures can hold as a member and
// destroy when they choose. The using declarations make the inherited members public here, so that
// tests reach them through a pointer.
class line_world_t : public convoy_world_test_t {
public:
	/// The stop buildings of the fixture have no descriptor a saved game could name: records go without them.
	explicit line_world_t(bool with_stops = true)
	{
		road_row(2, 12, 5);
		if (with_stops) {
			// C lies between A and B in the same row, so a test can insert it as a middle stop of
			// a line that already runs from A to B.
			a = stop(3, 5, "A");
			b = stop(10, 5, "B");
			c = stop(6, 5, "C");
		}
	}
	// TestBody is pure virtual in the googletest base class. This empty body lets the class be
	// created with make_unique, outside a TEST_F.
	void TestBody() override {}
	using convoy_world_test_t::bus_at;
	using convoy_world_test_t::player;
	using convoy_world_test_t::run;
	using convoy_world_test_t::surface;
	using convoy_world_test_t::world;

	vellinemgmt_t &lines() { return player->get_line_management(); }

	/// The text form of a truck schedule over the tiles.
	std::string schedule_text(const std::vector<koord> &stops)
	{
		truck_schedule_t s;
		for (const koord k : stops) {
			s.append(surface(k.x, k.y));
		}
		cbuffer_t text;
		s.sprintf_schedule(text);
		return text.get_str();
	}

	/// Selects the tool with the command for the player, as a window does.
	void send(uint16 id, const std::string &param, player_t *who = nullptr)
	{
		// The tool is destroyed when this function returns, and default_param points into the
		// caller's string. The command therefore has to be finished inside set_tool, and the tests
		// read its result right after the call.
		std::unique_ptr<tool_t> tool(create_tool(id));
		// A failed ASSERT in a helper leaves the helper but not the test that called it.
		ASSERT_NE(tool, nullptr);
		tool->default_param = param.c_str();
		world->set_tool(tool.get(), who ? who : player);
	}

	/// The command as every machine of a network game runs it, sent by the player.
	void send_networked(uint16 id, const std::string &param, player_t *who)
	{
		std::unique_ptr<tool_t> tool(create_tool(id));
		tool->default_param = param.c_str();
		// The sender goes into the command itself, because its right to the line is what the
		// network test checks. The sync step and map counter are taken from the world at this
		// moment, so the command belongs to its present state.
		nwc_tool_t cmd(who, tool.get(), koord3d::invalid, world->get_sync_steps(), world->get_map_counter(), true);
		cmd.do_command(world.get());
	}

	std::vector<koord> stops(const schedule_t *s)
	{
		std::vector<koord> out;
		// Heights are dropped here, so two schedules count as equal when their tiles agree on the
		// map plane.
		for (const schedule_entry_t &e : s->get_entries()) {
			out.push_back(e.pos.get_2d());
		}
		return out;
	}

	halthandle_t a, b, c;
};

// Holds the world by pointer, so that the destructor can put global state in order while the world
// still exists.
class LineTest : public ::testing::Test {
protected:
	LineTest() : f(std::make_unique<line_world_t>()) {}
	~LineTest() override
	{
		// Network mode is global and would carry over into the next test. Windows go before the
		// world, since an open schedule window may still refer to a convoy or line in it.
		env_t::networkmode = false;
		destroy_all_win(true);
		f.reset();
	}

	linehandle_t new_line(const std::vector<koord> &stops)
	{
		const linehandle_t line = f->lines().create_line(velline_t::truckline, f->player);
		auto *s = new truck_schedule_t();
		for (const koord k : stops) {
			s->append(f->surface(k.x, k.y));
		}
		// Editing is ended before the line receives the schedule. The convoy test shows that a
		// schedule can otherwise be found marked as still being edited.
		s->finish_editing();
		line->set_schedule(s);
		return line;
	}

	// Commands name lines and convoys by their handle number in decimal, which is what these two
	// return.
	std::string id(linehandle_t line) { return std::to_string(line.get_id()); }
	std::string id(convoi_t *cnv) { return std::to_string(cnv->self_handle().get_id()); }

	std::unique_ptr<line_world_t> f;
};

TEST_F(LineTest, ANewLineHasAHandleItsKindOfScheduleAndANumberedName)
{
	// The types are written as plain numbers on purpose of the check: commands carry these
	// numbers, so a renumbered enum has to fail here.
	const struct {
		int type;
		schedule_t::schedule_type schedule;
		waytype_t way;
	} cases[] = {
	    {1, schedule_t::truck_schedule, road_wt},
	    {2, schedule_t::train_schedule, track_wt},
	    {3, schedule_t::ship_schedule, water_wt},
	    {4, schedule_t::airplane_schedule, air_wt},
	    {5, schedule_t::monorail_schedule, monorail_wt},
	    {6, schedule_t::tram_schedule, tram_wt},
	    {7, schedule_t::maglev_schedule, maglev_wt},
	    {8, schedule_t::narrowgauge_schedule, narrowgauge_wt},
	};
	for (const auto &[type, schedule, way] : cases) {
		const linehandle_t line = f->lines().create_line(type, f->player);
		ASSERT_TRUE(line.is_bound()) << type;
		EXPECT_EQ(line->get_schedule()->get_type(), schedule) << type;
		EXPECT_TRUE(line->get_schedule()->empty());
		EXPECT_EQ(velline_t::linetype_to_waytype(velline_t::linetype(type)), way);
		EXPECT_EQ(velline_t::waytype_to_linetype(way), type);
		// The number in the name is the handle's id: a line with id 5 is called "(5) Line".
		EXPECT_EQ(std::string(line->get_name()), "(" + std::to_string(line.get_id()) + ") Line");
		EXPECT_EQ(line->get_owner(), f->player);
	}
	EXPECT_EQ(f->lines().get_line_list().get_count(), 8u);
	// Ways that no line can use give 9, one past the last type. The command tests expect a line of
	// type 9 to be refused.
	for (const waytype_t none : {overheadlines_wt, invalid_wt, ignore_wt, powerline_wt}) {
		EXPECT_EQ(velline_t::waytype_to_linetype(none), 9) << int(none);
	}
}

TEST_F(LineTest, MoneyStatisticsShowInWholeUnits)
{
	const linehandle_t line = f->lines().create_line(1, f->player);
	// The money rows fit adding 50 and dividing by 100 with the rest dropped: 149 gives 199 / 100
	// = 1, 150 gives 2, and -150 gives -100 / 100 = -1. Goods and distance are no money and come
	// back unchanged.
	const struct {
		int cost;
		sint64 value, shown;
	} cases[] = {
	    {LINE_REVENUE, 149, 1},
	    {LINE_REVENUE, 150, 2},
	    {LINE_REVENUE, -150, -1},
	    {LINE_PROFIT, 250, 3},
	    {LINE_OPERATIONS, -49, 0},
	    {LINE_WAYTOLL, 1000, 10},
	    {LINE_TRANSPORTED_GOODS, 149, 149},
	    {LINE_DISTANCE, -150, -150},
	};
	for (const auto &[cost, value, shown] : cases) {
		// Three rows book into LINE_REVENUE, so the history is emptied first and each starts from
		// zero.
		line->init_financial_history();
		line->book(value, cost);
		EXPECT_EQ(line->get_stat_converted(0, cost), shown) << cost << " " << value;
	}
	EXPECT_EQ(velline_t::convoi_to_line_catgory(CONVOI_REVENUE), LINE_REVENUE);
	EXPECT_EQ(velline_t::convoi_to_line_catgory(CONVOI_WAYTOLL), LINE_WAYTOLL);
}

TEST_F(LineTest, LinesAreOrderedByTheirNumberThenTheirName)
{
	// Plain text order would put "(10)" before "(9)", so the number has to be compared as a
	// number. With equal numbers the rest of the name decides, as for Apples and Pears.
	const struct {
		const char *first, *second;
	} cases[] = {
	    {"(9) Line", "(10) Line"},
	    {"(3) Apples", "(3) Pears"},
	    {"(12) x", "Buses"},
	    {"Alpha", "Beta"},
	};
	for (const auto &[first, second] : cases) {
		const linehandle_t x = f->lines().create_line(1, f->player);
		const linehandle_t y = f->lines().create_line(1, f->player);
		// The line created second gets the name that must come first, so creation order alone
		// cannot satisfy the checks. Both directions are compared, because a sort needs a strict
		// order.
		y->set_name(first);
		x->set_name(second);
		EXPECT_TRUE(vellinemgmt_t::compare_lines(y, x)) << first << " before " << second;
		EXPECT_FALSE(vellinemgmt_t::compare_lines(x, y)) << first << " before " << second;
		f->lines().delete_line(x);
		f->lines().delete_line(y);
	}
	const linehandle_t x = f->lines().create_line(1, f->player);
	const linehandle_t y = f->lines().create_line(1, f->player);
	x->set_name("same");
	y->set_name("same");
	// The expected result is worked out from the two ids, without assuming that the earlier line
	// got the lower one.
	EXPECT_EQ(vellinemgmt_t::compare_lines(x, y), x.get_id() < y.get_id()) << "equal names by handle";
}

TEST_F(LineTest, LinesOfATypeComeWithTheLinesOfAllTypes)
{
	const linehandle_t train = f->lines().create_line(velline_t::trainline, f->player);
	f->lines().create_line(velline_t::truckline, f->player);
	const linehandle_t train2 = f->lines().create_line(velline_t::trainline, f->player);
	vector_tpl<linehandle_t> out;
	f->lines().get_lines(velline_t::trainline, &out);
	EXPECT_THAT(std::vector<linehandle_t>(out.begin(), out.end()), ElementsAre(train, train2));
	// Type 0 asks for the lines of all types. The vector still holds the two train lines from the
	// first call, so a count of 3 and not 5 also shows that get_lines empties it before filling.
	f->lines().get_lines(0, &out);
	EXPECT_EQ(out.get_count(), 3u);
}

TEST_F(LineTest, TheFirstConvoyRegistersTheLineAtItsStationsAndTheLastUnregistersIt)
{
	const linehandle_t line = new_line({koord(3, 5), koord(10, 5)});
	convoi_t *one = f->bus_at(3, 5, {koord(3, 5)});
	convoi_t *two = f->bus_at(4, 5, {koord(3, 5)});
	// The schedule already names both stops, but a line without convoys is not registered at them.
	EXPECT_TRUE(f->a->get_registered_lines().empty());
	one->set_line(line);
	EXPECT_THAT(std::vector<linehandle_t>(f->a->get_registered_lines().begin(), f->a->get_registered_lines().end()),
	    ElementsAre(line));
	EXPECT_EQ(f->b->get_registered_lines().get_count(), 1u);
	two->set_line(line);
	EXPECT_EQ(line->count_convoys(), 2u);
	EXPECT_EQ(line->get_finance_history(0, LINE_CONVOIS), 2);
	EXPECT_EQ(f->stops(two->get_schedule()), f->stops(line->get_schedule())) << "a copy of the line's schedule";
	// The tiles are equal but the objects differ, so a change to one schedule does not by itself
	// alter the other.
	EXPECT_NE(two->get_schedule(), line->get_schedule());
	EXPECT_TRUE(one->has_same_line(two->self_handle()));

	// One convoy remains, so the stop must keep the line. The second convoy leaves by
	// self_destruct instead of unset_line, which has to undo the registration as well.
	one->unset_line();
	EXPECT_EQ(f->a->get_registered_lines().get_count(), 1u);
	two->self_destruct();
	EXPECT_EQ(line->count_convoys(), 0u) << "a convoy in a depot state goes at once";
	EXPECT_TRUE(f->a->get_registered_lines().empty());
	EXPECT_TRUE(f->b->get_registered_lines().empty());
}

TEST_F(LineTest, ALineScheduleChangeReachesEveryConvoyOfTheLine)
{
	const linehandle_t line = new_line({koord(3, 5), koord(10, 5)});
	convoi_t *waiting = f->bus_at(3, 5, {koord(3, 5)});
	convoi_t *driving = f->bus_at(4, 5, {koord(3, 5)});
	f->send(tool_change_convoi_t::ID, "l," + id(waiting) + "," + id(line));
	// The optional number after the line is the entry to start at, counted from 0: here 1, the
	// stop at x 10.
	f->send(tool_change_convoi_t::ID, "l," + id(driving) + "," + id(line) + ",1");
	ASSERT_EQ(line->count_convoys(), 2u);
	EXPECT_EQ(driving->get_schedule()->get_current_stop(), 1);
	driving->start();
	// The condition is never true, so the run is not cut short. It takes the convoy out of its
	// INITIAL state, and that decides below when the new schedule reaches it.
	f->run(driving, 30, [] { return false; });
	ASSERT_NE(driving->get_state(), convoi_t::INITIAL);

	f->send(tool_change_line_t::ID, "g," + id(line) + "," + f->schedule_text({koord(3, 5), koord(6, 5), koord(10, 5)}));
	const std::vector<koord> expected = {koord(3, 5), koord(6, 5), koord(10, 5)};
	EXPECT_EQ(f->stops(line->get_schedule()), expected);
	EXPECT_EQ(f->stops(waiting->get_schedule()), expected) << "a convoy in its depot state takes it at once";
	// A driving convoy first only notes the line whose schedule changed. It takes the schedule
	// over in its own step, which is why the next lines step it by hand.
	EXPECT_EQ(driving->get_line_update_pending(), line);
	// A wait lock above zero holds the convoy back, and the pending line must survive the step
	// made meanwhile. With the lock at 0 the next step copies the schedule and clears the note.
	driving->set_wait_lock(500);
	driving->step();
	EXPECT_EQ(driving->get_line_update_pending(), line) << "not while it waits";
	driving->set_wait_lock(0);
	driving->step();
	EXPECT_EQ(f->stops(driving->get_schedule()), expected) << "a driving one at its next step";
	EXPECT_FALSE(driving->get_line_update_pending().is_bound());
	EXPECT_EQ(f->c->get_registered_lines().get_count(), 1u) << "the new stop knows the line";
}

TEST_F(LineTest, LineCommandsCreateChangeWithdrawAndDelete)
{
	const std::string ab = f->schedule_text({koord(3, 5), koord(10, 5)});
	// The third field is the line type, 1 for trucks, and the schedule text comes last.
	f->send(tool_change_line_t::ID, "c,0,1,0," + ab);
	ASSERT_EQ(f->lines().get_line_list().get_count(), 1u);
	const linehandle_t line = f->lines().get_line_list()[0];
	EXPECT_EQ(f->stops(line->get_schedule()), (std::vector<koord>{koord(3, 5), koord(10, 5)}));
	EXPECT_TRUE(line->get_schedule()->is_editing_finished());
	// The text 0|1| is only the head of a schedule, without entries. It is still accepted and
	// makes a line with no stops.
	f->send(tool_change_line_t::ID, "c,0,1,0,0|1|");
	EXPECT_EQ(f->lines().get_line_list().get_count(), 2u) << "an empty line of a type";

	convoi_t *cnv = f->bus_at(3, 5, {koord(3, 5)});
	f->send(tool_change_convoi_t::ID, "l," + id(cnv) + "," + id(line));
	// An empty convoy in no depot that is withdrawn goes at once: this one is on its way.
	cnv->start();
	f->run(cnv, 30, [] { return false; });
	// Withdrawing goes through the line to its convoys and sets both no_load and withdraw on them.
	// The later command with 0 takes it back.
	f->send(tool_change_line_t::ID, "w," + id(line) + ",1");
	EXPECT_TRUE(cnv->get_no_load());
	EXPECT_TRUE(cnv->get_withdraw());
	f->send(tool_change_line_t::ID, "d," + id(line));
	EXPECT_TRUE(line.is_bound()) << "a line with a convoy stays";
	f->send(tool_change_line_t::ID, "w," + id(line) + ",0");
	EXPECT_FALSE(cnv->get_no_load());
	EXPECT_FALSE(line->get_withdraw());
	// Once the convoy has left, the same delete command that was refused above succeeds. The
	// handle kept by the test then reads as unbound, because it refers to the line without keeping
	// it alive.
	cnv->unset_line();
	f->send(tool_change_line_t::ID, "d," + id(line));
	EXPECT_FALSE(line.is_bound());
	EXPECT_EQ(f->lines().get_line_list().get_count(), 1u);
}

TEST_F(LineTest, MalformedLineCommandsChangeNothing)
{
	const linehandle_t line = new_line({koord(3, 5), koord(10, 5)});
	const std::string l = id(line);
	const std::string ab = f->schedule_text({koord(3, 5), koord(10, 5)});
	// The rows cover commands cut short, unknown letters, numbers out of range, characters left
	// over after a number, and unreadable schedules. "c,0,2,0," joins the train type to a truck
	// schedule, and "t,0,99" names no line type. An id followed by x must be refused and not read
	// as the id alone.
	const std::string cases[] = {
	    "",
	    "c",
	    "c,",
	    "x," + l,
	    "c,0",
	    "c,0,",
	    "c,0,1",
	    "c,0,1,0",
	    "c,0,0,0," + ab,
	    "c,0,9,0," + ab,
	    "c,0,-1,0," + ab,
	    "c,0,1,x," + ab,
	    "c,0,1,0,garbage",
	    "c,0,2,0," + ab,
	    "c,-5,1,0," + ab,
	    "c,70000,1,0," + ab,
	    "g," + l + ",garbage",
	    "g," + l + "x," + ab,
	    "w," + l + ",",
	    "w," + l + ",1x",
	    "t,0,x",
	    "t,0,1,x",
	    "t,0,99",
	};
	for (const std::string &param : cases) {
		// A fresh capture for each row keeps the log line of one command from passing for that of
		// the next.
		log_capture_t log;
		f->send(tool_change_line_t::ID, param);
		EXPECT_EQ(f->lines().get_line_list().get_count(), 1u) << param;
		EXPECT_EQ(f->stops(line->get_schedule()), (std::vector<koord>{koord(3, 5), koord(10, 5)})) << param;
		EXPECT_FALSE(log.text().empty()) << "refused with a log line: " << param;
	}
	// Commands on lines that do not exist do nothing.
	for (const std::string &param : {std::string("d,999"), "g,999," + ab, std::string("w,999,1"), std::string("d,0")}) {
		// These commands are well formed, so no log line is demanded, only that the one existing
		// line stays.
		f->send(tool_change_line_t::ID, param);
		EXPECT_EQ(f->lines().get_line_list().get_count(), 1u) << param;
	}
}

TEST_F(LineTest, InANetworkGameOnlyTheOwnerOrThePublicServiceCommandsALine)
{
	const linehandle_t line = new_line({koord(3, 5), koord(10, 5)});
	convoi_t *cnv = f->bus_at(3, 5, {koord(3, 5)});
	cnv->set_line(line);
	cnv->start();
	f->run(cnv, 30, [] { return false; });
	player_t *other = f->world->get_player(2) ? f->world->get_player(2) : nullptr;
	if (!other) {
		// Slot 2 has no company yet, so its type is set first and then the company is founded.
		// init_new_player returns a null pointer on success.
		f->world->get_settings().player_type[2] = 1;
		ASSERT_EQ(f->world->init_new_player(2, 1), nullptr);
		other = f->world->get_player(2);
	}
	ASSERT_NE(other, nullptr);
	// Switched on only after the setup, which builds the convoy and the line by direct calls. The
	// fixture's destructor switches it off again.
	env_t::networkmode = true;
	const std::string l = id(line);
	const std::string ac = f->schedule_text({koord(3, 5), koord(6, 5)});
	// The three commands would change the schedule, withdraw the convoys and delete the line. The
	// checks after each one show that nothing moved, and that the refusal came from the ownership
	// test.
	for (const std::string &param : {"g," + l + "," + ac, "w," + l + ",1", "d," + l}) {
		log_capture_t log;
		f->send_networked(tool_change_line_t::ID, param, other);
		EXPECT_EQ(f->stops(line->get_schedule()), (std::vector<koord>{koord(3, 5), koord(10, 5)})) << param;
		EXPECT_FALSE(cnv->get_no_load()) << param;
		EXPECT_THAT(log.text(), HasSubstr("belongs to another player")) << param;
	}
	{
		log_capture_t log;
		player_t *own = f->player;
		// bus_at has no owner parameter, so f->player is exchanged for this one call to give the
		// bus to the other company.
		f->player = other;
		convoi_t *theirs = f->bus_at(4, 5, {koord(3, 5)});
		f->player = own;
		// The public service sends this one, and it may command the line, as the next command
		// shows. The refusal must therefore come from the convoy and the line having different
		// owners.
		f->send_networked(tool_change_convoi_t::ID, "l," + id(theirs) + "," + l, f->world->get_public_player());
		EXPECT_FALSE(theirs->get_line().is_bound()) << "a convoy joins only its own company's line";
		EXPECT_THAT(log.text(), HasSubstr("belongs to another player"));
	}
	f->send_networked(tool_change_line_t::ID, "w," + l + ",1", f->world->get_public_player());
	EXPECT_TRUE(cnv->get_no_load()) << "the public service may";
	f->send_networked(tool_change_line_t::ID, "g," + l + "," + ac, f->player);
	EXPECT_EQ(f->stops(line->get_schedule()), (std::vector<koord>{koord(3, 5), koord(6, 5)}));
}

TEST_F(LineTest, TrimmingKeepsAtLeastHalfTheConvoysOfAnIdleLine)
{
	// The convoys removed are 1, 4 and 0, which fits (convoys - 1) / 2 rounded down. For 10
	// convoys, 9 / 2 = 4 go and 6 stay; of 2 convoys none goes.
	const struct {
		int convoys;
		uint32 kept;
	} cases[] = {{3, 2}, {10, 6}, {2, 2}};
	for (const auto &[convoys, kept] : cases) {
		const linehandle_t line = new_line({koord(3, 5), koord(10, 5)});
		for (int i = 0; i < convoys; i++) {
			// The remainder keeps x between 3 and 10, so the ninth and tenth bus start on the
			// tiles of the first two.
			f->bus_at(sint16(3 + i % 8), 5, {koord(3, 5)})->set_line(line);
		}
		// Carrying 10 of a capacity of 1000 is one percent, which makes the line count as idle.
		line->book(1000, LINE_CAPACITY);
		line->book(10, LINE_TRANSPORTED_GOODS);
		f->send(tool_change_line_t::ID, "t,0,1,0");
		EXPECT_EQ(line->count_convoys(), uint32(convoys)) << "percentage 0 does nothing";
		f->send(tool_change_line_t::ID, "t,0,1");
		EXPECT_EQ(line->count_convoys(), kept) << convoys;
		// Each destroyed convoy leaves the line, so index 0 is another one in the next round. The
		// line then has to go too, because the trim command names a type and not a line, and would
		// include it in the next row.
		while (line->count_convoys() > 0) {
			line->get_convoy(0)->self_destruct();
		}
		f->lines().delete_line(line);
	}
}

TEST_F(LineTest, UnifyingMakesOneLineForEachGroupOfEqualSchedules)
{
	// Three buses share one schedule and the fourth has its own. A group of one gets no line, so
	// the command must create exactly one.
	convoi_t *same[3];
	for (int i = 0; i < 3; i++) {
		same[i] = f->bus_at(sint16(3 + i), 5, {koord(3, 5), koord(10, 5)});
	}
	convoi_t *single = f->bus_at(7, 5, {koord(6, 5)});
	// The command works on the sender's own convoys. Sent by the public service, it leaves these
	// buses alone, although that player may command the lines of others.
	f->send(tool_change_line_t::ID, "u,0", f->world->get_public_player());
	EXPECT_TRUE(f->lines().get_line_list().empty()) << "never another company's convoys";
	f->send(tool_change_line_t::ID, "u,0");
	ASSERT_EQ(f->lines().get_line_list().get_count(), 1u);
	const linehandle_t line = f->lines().get_line_list()[0];
	EXPECT_EQ(line->count_convoys(), 3u);
	for (convoi_t *cnv : same) {
		EXPECT_EQ(cnv->get_line(), line);
	}
	EXPECT_FALSE(single->get_line().is_bound());
}

TEST_F(LineTest, ConvoyCommandsJoinLinesStartAtAnEntryAndUncouple)
{
	const linehandle_t line = new_line({koord(3, 5), koord(10, 5)});
	const linehandle_t empty = f->lines().create_line(velline_t::truckline, f->player);
	const linehandle_t train = f->lines().create_line(velline_t::trainline, f->player);
	convoi_t *cnv = f->bus_at(3, 5, {koord(3, 5)});
	// Index 3 on a line with two entries comes out as 1, so it is brought among the entries. A
	// line without entries can be joined too and starts at 0, while a truck cannot join a train
	// line.
	const struct {
		linehandle_t line;
		std::string index;
		bool joins;
		uint8 entry;
	} cases[] = {
	    {line, ",3", true, 1},
	    {line, ",0", true, 0},
	    {empty, "", true, 0},
	    {train, "", false, 0},
	};
	for (const auto &[to, index, joins, entry] : cases) {
		log_capture_t log;
		// Leaves the line of the row before, so that an earlier join cannot pass for this one.
		cnv->unset_line();
		f->send(tool_change_convoi_t::ID, "l," + id(cnv) + "," + id(to) + index);
		EXPECT_EQ(cnv->get_line() == to, joins) << id(to) << index;
		if (joins) {
			EXPECT_EQ(cnv->get_schedule()->get_current_stop(), entry) << id(to) << index;
			EXPECT_TRUE(cnv->get_schedule()->is_editing_finished());
		}
		else {
			EXPECT_THAT(log.text(), HasSubstr("types of convoi and line do not match"));
		}
	}
	// The empty string stands for a command that ends after the convoy's id. The others have no
	// number, a comma too many, or a number too large for an entry.
	for (const std::string bad : {",x", ",1,", "", ",70000"}) {
		log_capture_t log;
		f->send(tool_change_convoi_t::ID, "l," + id(cnv) + (bad.empty() ? "" : "," + id(line) + bad));
		EXPECT_FALSE(log.text().empty()) << bad;
	}
	EXPECT_FALSE(cnv->uncouple_convoi().is_bound()) << "nothing coupled behind";
	// With nothing coupled behind, uncoupling has no effect and must not cost the convoy its life.
	f->send(tool_change_convoi_t::ID, "r," + id(cnv));
	EXPECT_TRUE(cnv->self_handle().is_bound());
	f->send(tool_change_convoi_t::ID, "f," + id(cnv));
	EXPECT_FALSE(cnv->get_schedule()->is_editing_finished()) << "the schedule is being edited";
}

TEST_F(LineTest, ACurrentStopBeyondTheEntriesFromACommandIsSafeEverywhere)
{
	// A text may name a current stop that no entry has; it is kept until set again and reads as no stop.
	const std::string ab = f->schedule_text({koord(3, 5), koord(10, 5)});
	// The schedule text begins with the current stop, up to the first bar. The text from there on
	// is kept, so only that number becomes 9.
	const std::string beyond = "9" + ab.substr(ab.find('|'));
	convoi_t *cnv = f->bus_at(3, 5, {koord(3, 5), koord(10, 5)});
	cnv->start();
	f->run(cnv, 20, [] { return false; });
	f->send(tool_change_convoi_t::ID, "g," + id(cnv) + "," + beyond);
	ASSERT_EQ(cnv->get_schedule()->get_current_stop(), 9);
	// The index stays at 9 with just two entries, so reading the current entry must give
	// dummy_entry and not look past the end of the list.
	EXPECT_EQ(cnv->get_schedule()->get_current_entry(), schedule_t::dummy_entry);
	// Lets the convoy drive on with the index beyond its entries, then opens its schedule for
	// editing in the same state.
	f->run(cnv, 200, [] { return false; });
	f->send(tool_change_convoi_t::ID, "f," + id(cnv));
	destroy_all_win(true);

	f->send(tool_change_line_t::ID, "c,0,1,0," + beyond);
	ASSERT_EQ(f->lines().get_line_list().get_count(), 1u);
	const linehandle_t line = f->lines().get_line_list()[0];
	EXPECT_EQ(line->get_schedule()->get_current_stop(), 9);
	destroy_all_win(true);
	f->send(tool_change_convoi_t::ID, "l," + id(cnv) + "," + id(line));
	ASSERT_EQ(cnv->get_line(), line);
	EXPECT_LT(cnv->get_schedule()->get_current_stop(), 2) << "joining sets the index among the entries";
	// The same text now reaches the convoy through its line, where the index must again end up
	// below 2 once the update has been taken over.
	f->send(tool_change_line_t::ID, "g," + id(line) + "," + beyond);
	f->run(cnv, 200, [] { return false; });
	EXPECT_LT(cnv->get_schedule()->get_current_stop(), 2);
	EXPECT_NE(cnv->get_state(), convoi_t::INITIAL);
}

TEST_F(LineTest, ALineBooksWhatItsConvoysBook)
{
	const linehandle_t line = new_line({koord(3, 5), koord(10, 5)});
	convoi_t *cnv = f->bus_at(3, 5, {koord(3, 5)});
	cnv->set_line(line);
	cnv->book(500, CONVOI_REVENUE);
	cnv->book(-200, CONVOI_OPERATIONS);
	EXPECT_EQ(line->get_finance_history(0, LINE_REVENUE), 500);
	EXPECT_EQ(line->get_finance_history(0, LINE_OPERATIONS), -200);
	// Index 0 is the running month and 1 the month before. Revenue moves on and starts again at 0,
	// while the number of convoys is counted anew and stays 1.
	line->new_month();
	EXPECT_EQ(line->get_finance_history(1, LINE_REVENUE), 500);
	EXPECT_EQ(line->get_finance_history(0, LINE_REVENUE), 0);
	EXPECT_EQ(line->get_finance_history(0, LINE_CONVOIS), 1);
	EXPECT_EQ(line->get_finance_history(0, LINE_MAXSPEED), 0) << "no convoy running";
}

// Joins the save and load helpers of the stream fixture to a world without stops. Tests that load
// a new world must set f->player again, since the old pointer belonged to the destroyed one.
class LineRecord : public stream_test_t {
protected:
	LineRecord() : f(std::make_unique<line_world_t>(false)) {}
	~LineRecord() override
	{
		destroy_all_win(true);
		f.reset();
	}

	/// The lines of the first player as text: id, name, type, stops, convoys, revenue of last month.
	std::string describe()
	{
		std::string out;
		// Asks the current world for the player, so the text is right after a reload even where
		// f->player is not.
		for (const linehandle_t &line : f->world->get_player(0)->get_line_management().get_line_list()) {
			out += std::to_string(line.get_id()) + " " + line->get_name() + " type " +
			    std::to_string(line->get_linetype()) + " stops " + std::to_string(line->get_schedule()->get_count()) +
			    " convoys " + std::to_string(line->count_convoys()) + " revenue " +
			    std::to_string(line->get_finance_history(1, LINE_REVENUE)) + " withdraw " +
			    std::to_string(line->get_withdraw()) + "\n";
			// Loading joins the convoys in the reverse order of the world's list.
			std::vector<std::string> members;
			for (const convoihandle_t &cnv : line->get_convoys()) {
				members.push_back("  " + std::to_string(cnv.get_id()) + " of line " +
				    std::to_string(cnv->get_line().get_id()) + "\n");
			}
			std::sort(members.begin(), members.end());
			for (const std::string &m : members) {
				out += m;
			}
		}
		return out;
	}

	std::unique_ptr<line_world_t> f;
};

TEST_F(LineRecord, LinesComeBackWithTheirConvoysInEveryModeAndSaveToTheSameBytes)
{
	// This reference points into the first world, so it may be used only until the loop below
	// resets that world.
	vellinemgmt_t &lines = f->lines();
	const linehandle_t line = lines.create_line(velline_t::truckline, f->player);
	line->set_name("Shuttle");
	auto *s = new truck_schedule_t();
	s->append(f->surface(3, 5));
	s->append(f->surface(10, 5));
	s->finish_editing();
	line->set_schedule(s);
	lines.create_line(velline_t::shipline, f->player)->book(77, LINE_REVENUE);
	convoi_t *one = f->bus_at(3, 5, {koord(3, 5)});
	convoi_t *two = f->bus_at(4, 5, {koord(3, 5)});
	one->set_line(line);
	two->set_line(line);
	// Out of a depot a convoy runs: a loaded one in its initial state that stands in no depot goes.
	one->start();
	two->start();
	// The convoy passes the revenue on to its line, and the new month moves it to index 1, the
	// month that describe prints.
	one->book(1234, CONVOI_REVENUE);
	lines.new_month();
	const std::string expected = describe();
	ASSERT_THAT(expected, HasSubstr("Shuttle type 1 stops 2 convoys 2 revenue 1234"));
	for (const auto mode : {loadsave_t::binary, loadsave_t::zipped, loadsave_t::xml, loadsave_t::zstd}) {
		SCOPED_TRACE(int(mode));
		const std::string first = save([&](loadsave_t &file) { f->world->save(&file, true); }, mode);
		// The old world goes before the new one is built. A plain assignment would have both alive
		// for a moment, while karte_t::world can name just one.
		f->world.reset();
		f->world = std::make_unique<karte_t>();
		load([&](loadsave_t &file) { EXPECT_TRUE(f->world->load(&file)); });
		f->player = f->world->get_player(0);
		EXPECT_EQ(describe(), expected);
		const std::string again = save([&](loadsave_t &file) { f->world->save(&file, true); }, mode);
		// Walks to the first byte that differs, so that a failure names a place instead of
		// printing two whole saves. The loaded world also serves the next mode, so the modes are
		// checked as a chain.
		size_t at = 0;
		while (at < first.size() && at < again.size() && first[at] == again[at]) {
			at++;
		}
		EXPECT_EQ(at, first.size()) << "the second save differs from byte " << at;
	}
}

TEST_F(LineRecord, GamesOfEveryVersionKeepTheFirstCompanysLines)
{
	const linehandle_t line = f->lines().create_line(velline_t::truckline, f->player);
	line->set_name("Old");
	auto *s = new truck_schedule_t();
	s->append(f->surface(3, 5));
	s->append(f->surface(10, 5));
	s->finish_editing();
	line->set_schedule(s);
	f->lines().create_line(velline_t::shipline, f->player);
	const std::string expected = describe();
	// Each version saves the world that was loaded from the version before. The lines have no
	// convoys or bookings, so the text compares ids, names, types and stops.
	for (const char *version : {"0.99.18", "0.101.0", "0.102.1", "0.110.0", "0.112.8", SAVEGAME_VERSION}) {
		SCOPED_TRACE(version);
		save([&](loadsave_t &file) { f->world->save(&file, true); }, loadsave_t::binary, version);
		f->world.reset();
		f->world = std::make_unique<karte_t>();
		load([&](loadsave_t &file) { EXPECT_TRUE(f->world->load(&file)); });
		f->player = f->world->get_player(0);
		EXPECT_EQ(describe(), expected);
	}
}

TEST_F(LineRecord, OlderSavesHoldFewerStatistics)
{
	// The second number tells how many kinds of statistics a save of that version holds. Those
	// beyond it must read as 0 after loading.
	const struct {
		const char *version;
		int kinds;
	} cases[] = {{"0.102.2", 6}, {"0.102.3", 7}, {"0.111.1", 8}, {"0.112.8", 9}, {SAVEGAME_VERSION, 9}};
	for (const auto &[version, kinds] : cases) {
		SCOPED_TRACE(version);
		velline_t line(f->player, velline_t::truckline);
		for (int k = 0; k < MAX_LINE_COST; k++) {
			// The value names its own slot, so a shifted read shows up. With 7 kinds, slot 6 comes
			// back as 106 and slot 7 as 0, apart from LINE_CONVOIS, which is 0 in all versions.
			line.book(100 + k, k);
		}
		line.set_withdraw(false);
		save([&](loadsave_t &file) { line.rdwr(&file); }, loadsave_t::binary, version);
		const uint16 id = line.get_handle().get_id();
		// The line read below takes the same id, so the number has to be released while this line
		// is still alive.
		line.get_handle().detach();
		load([&](loadsave_t &file) {
			velline_t read(f->player, velline_t::truckline, &file);
			EXPECT_EQ(read.get_handle().get_id(), id);
			for (int k = 0; k < MAX_LINE_COST; k++) {
				if (k == LINE_CONVOIS) {
					EXPECT_EQ(read.get_finance_history(0, k), 0) << "the convoys count again when they join";
				}
				else {
					EXPECT_EQ(read.get_finance_history(0, k), k < kinds ? 100 + k : 0) << k;
				}
			}
		});
		// The line read from the stream ended with the lambda. The id is bound to the outer line
		// again before that one is destroyed at the end of the round.
		static_cast<void>(linehandle_t(&line, id));
	}
}

TEST_F(LineRecord, ALineSavedWithoutIdTakesTheHighestFreeHandle)
{
	save([&](loadsave_t &file) {
		// Writes by hand what vellinemgmt_t reads below, so the order counts: the tag, the number
		// of lines, then the type ahead of the line's own record.
		xml_tag_t tag(&file, "vellinemgmt_t");
		uint32 count = 1;
		sint32 type = 1;
		file.rdwr(count);
		file.rdwr(type);
		auto *loose = new velline_t(f->player, velline_t::truckline);
		// Written as a line without id.
		loose->get_handle().detach();
		loose->set_name("Loose");
		loose->rdwr(&file);
		delete loose;
	});
	vellinemgmt_t read;
	load([&](loadsave_t &file) { read.rdwr(&file, f->player); });
	ASSERT_EQ(read.get_line_list().get_count(), 1u);
	const linehandle_t got = read.get_line_list()[0];
	ASSERT_TRUE(got.is_bound());
	// Before finish_rd, the manager also gives out the line through get_unbound_line. Afterwards
	// the line itself must hold that same handle.
	EXPECT_EQ(got, read.get_unbound_line());
	EXPECT_EQ(got.get_id(), linehandle_t::get_size() - 1) << "the highest free number";
	read.finish_rd();
	EXPECT_EQ(got->get_handle(), got) << "the line keeps it";
	EXPECT_STREQ(got->get_name(), "Loose");
}

} // namespace
