// The way tool and the city-road tool worked through the world's tool calls: routes, previews, costs, refusals.
#include <gmock/gmock.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bauer/wegbauer_support.h"
#include "gui/messagebox.h"
#include "gui/velwin.h"
#include "network/memory_rw.h"
#include "network/network_cmd.h"
#include "obj/zeiger.h"
#include "support/network_command_support.h"
#include "utils/velstring.h"
#include "veltool_general.h"
#include "veltool_way.h"

using namespace testing;

namespace {

// Drives the way tools as a player would, by clicks, drags and selections, and checks the ways on
// the map, the player's money, the preview markers and the returned text. Most tests select a tool
// through way_tool(), then pass positions to click() or two_clicks(), which go through the world's
// call_work(). The first click stores a start in the tool and the second builds from it, so the
// order of calls matters and is_first_click() tells which one is due. Remembered ways and the
// preference for straight routes are static, hence the destructor resets them for the next test.
class WayTool : public builder_test_t {
protected:
	WayTool()
	{
		make_world(12, 8);
		tool_build_way_t::defaults[track_wt] = nullptr;
		tool_build_way_t::defaults[tram_wt] = nullptr;
	}
	~WayTool() override
	{
		env_t::straight_way_without_control = false;
		for (const way_desc_t *&entry : tool_build_way_t::defaults) {
			entry = nullptr;
		}
	}

	/// A way tool for the descriptor, selected by the player on this machine.
	std::unique_ptr<tool_build_way_t> way_tool(const char *param, uint8 flags = tool_t::WFL_LOCAL)
	{
		// The flags count during init: a local selection is remembered as the default for its way
		// type, one with the script flag is not. They are cleared afterwards so that the selection
		// does not colour later calls. The tool stores the pointer it is given, so param must
		// outlive it.
		auto tool = std::make_unique<tool_build_way_t>();
		tool->default_param = param;
		tool->flags = flags;
		EXPECT_TRUE(tool->init(company));
		tool->flags = 0;
		return tool;
	}

	const char *click(tool_t &tool, koord3d pos, uint8 flags = 0, player_t *by = nullptr)
	{
		tool.flags = flags;
		bool suspended = false;
		// Without an explicit player the company acts. A null result means the work was done; an
		// empty string carries no message, and other text is the reason for a refusal.
		const char *result = world->call_work(&tool, by ? by : company, pos, suspended);
		EXPECT_FALSE(suspended);
		return result;
	}

	/// Two clicks; the first must only set the start.
	const char *two_clicks(tool_t &tool, koord3d a, koord3d b, uint8 flags = 0, player_t *by = nullptr)
	{
		const char *first = click(tool, a, flags, by);
		EXPECT_TRUE(!first || !*first) << first;
		return click(tool, b, flags, by);
	}

	int ways_on_row(sint16 y, waytype_t wt) const
	{
		int n = 0;
		for (sint16 x = 0; x < 12; x++) {
			n += surface(x, y)->hat_weg(wt);
		}
		return n;
	}
};

TEST_F(WayTool, TwoClicksBuildTheRouteAndBookItsPrice)
{
	road->price = 1000;
	track->price = 2500;
	const struct {
		const way_desc_t *desc;
		koord from, to;
		// Both ends count and there are no diagonal steps: (3, 3) to (6, 6) is 3 + 3 + 1 = 7
		// tiles, which at 1000 each books 7000.
		int tiles; ///< built, each at the descriptor's price
	} cases[] = {
	    {road, {1, 2}, {8, 2}, 8},
	    {road, {8, 2}, {1, 2}, 8},
	    {track, {2, 5}, {2, 1}, 5},
	    {road, {3, 3}, {6, 6}, 7},
	};
	for (const auto &[desc, from, to, tiles] : cases) {
		SCOPED_TRACE(testing::Message() << desc->get_name() << " " << from.x << "," << from.y);
		// Each case gets a new world, because tiles left by an earlier route would be counted
		// again.
		make_world(12, 8);
		auto tool = way_tool(desc->get_name());
		const sint64 before = money(company);
		EXPECT_EQ(two_clicks(*tool, at(from.x, from.y), at(to.x, to.y)), nullptr);
		int built = 0;
		for (sint16 y = 0; y < 8; y++) {
			for (sint16 x = 0; x < 12; x++) {
				const weg_t *w = surface(x, y)->get_weg(desc->get_waytype());
				built += w != nullptr;
				if (w) {
					EXPECT_EQ(w->get_owner(), company);
				}
			}
		}
		EXPECT_EQ(built, tiles);
		EXPECT_TRUE(surface(from.x, from.y)->hat_weg(desc->get_waytype()));
		EXPECT_TRUE(surface(to.x, to.y)->hat_weg(desc->get_waytype()));
		EXPECT_EQ(money(company), before - tiles * desc->get_price());
		EXPECT_TRUE(tool->is_first_click()) << "the tool starts over for the next way";
	}
}

TEST_F(WayTool, UndoTakesBackTheLastRouteOnlyAndSaysWhenItCannot)
{
	road->price = 1000;
	auto tool = way_tool(road->get_name());
	// The two routes differ in row and length, 4 and 8 tiles, so the counts below show which one
	// was taken back.
	ASSERT_EQ(two_clicks(*tool, at(1, 2), at(4, 2)), nullptr);
	ASSERT_EQ(two_clicks(*tool, at(1, 5), at(8, 5)), nullptr);
	ASSERT_EQ(ways_on_row(5, road_wt), 8);
	std::unique_ptr<tool_t> undo(create_tool(tool_t::SIMPLE_TOOL | 4));
	ASSERT_NE(undo, nullptr);
	destroy_all_win(true);
	// Selecting the tool is what performs the undo; no click follows, and the tool does not stay
	// selected.
	world->set_tool(undo.get(), company);
	EXPECT_EQ(ways_on_row(5, road_wt), 0) << "the last route";
	EXPECT_EQ(ways_on_row(2, road_wt), 4) << "the one before stays";
	EXPECT_EQ(win_get_open_count(), 0);
	EXPECT_NE(world->get_tool(company->get_player_nr()), undo.get()) << "the tool acts once";

	// Nothing left to undo: the player who asked is told, a script is not.
	undo->flags = 0;
	world->set_tool(undo.get(), company);
	EXPECT_EQ(ways_on_row(2, road_wt), 4);
	ASSERT_EQ(win_get_open_count(), 1);
	EXPECT_NE(dynamic_cast<news_img *>(win_get_top()), nullptr);
	destroy_all_win(true);
	// The script flag must be set before the selection, since the message is decided while the
	// tool is being selected.
	undo->flags = tool_t::WFL_SCRIPT;
	world->set_tool(undo.get(), company);
	EXPECT_EQ(win_get_open_count(), 0);
}

TEST_F(WayTool, RefusedBuildsChangeNothingAndBookNothing)
{
	weg_t *rival_track = lay(5, 2, track, ribi_t::eastwest, rival);
	// The expected text comes from the rival's way itself, so the test does not depend on its
	// wording.
	const char *rival_text = rival_track->is_deletable(company);
	ASSERT_NE(rival_text, nullptr);
	const struct {
		const way_desc_t *desc;
		koord from, to;
		const char *error; ///< of the refused click
	} cases[] = {
	    // The other company's track cannot be built over, and says why.
	    {track, {5, 2}, {5, 5}, rival_text},
	    // Outside the map there is no ground.
	    {road, {1, 1}, {20, 1}, ""},
	    // Start and end on one tile make no route of two tiles.
	    {road, {3, 5}, {3, 5}, ""},
	};
	for (const auto &[desc, from, to, error] : cases) {
		SCOPED_TRACE(testing::Message() << desc->get_name() << " to " << to.x << "," << to.y);
		auto tool = way_tool(desc->get_name());
		const sint64 before = money(company);
		// at() needs a ground to take the height from; a tile beyond the map has none, so that
		// position is put together with height 0.
		const koord3d end = world->is_within_limits(to) ? at(to.x, to.y) : koord3d(to.x, to.y, 0);
		const char *first = click(*tool, at(from.x, from.y));
		const char *second = first ? first : click(*tool, end);
		EXPECT_STREQ(second, error);
		EXPECT_EQ(money(company), before);
		EXPECT_EQ(ways_on_row(from.y, road_wt), 0);
		// Row 2 holds the one rival track tile laid above, which must still be there; the other
		// rows start empty.
		EXPECT_EQ(ways_on_row(from.y, track_wt), from.y == 2 ? 1 : 0);
	}
}

TEST_F(WayTool, ControlBuildsStraightAndReplacesWhatLiesOnTheLine)
{
	road->price = 1000;
	fast_road->price = 1500;
	// A fast road in the middle: kept without Ctrl, replaced by the slow road with it.
	for (const auto &[flags, expected] : {std::pair(uint8(0), fast_road), std::pair(uint8(tool_t::WFL_CTRL), road)}) {
		make_world(12, 8);
		lay(5, 2, fast_road, ribi_t::eastwest, company);
		auto tool = way_tool("road");
		EXPECT_EQ(two_clicks(*tool, at(2, 2), at(8, 2), flags), nullptr);
		// The line from x = 2 to x = 8 has seven road tiles either way, so only the descriptor in
		// the middle shows whether it was replaced.
		EXPECT_EQ(ways_on_row(2, road_wt), 7);
		EXPECT_EQ(surface(5, 2)->get_weg(road_wt)->get_desc(), expected) << int(flags);
	}
}

TEST_F(WayTool, StraightRoutesComeWithCtrlOrThePreferenceButNotInANetworkGame)
{
	// The straightest line from (2, 2) to (7, 5), worked out by hand: the longer distance first at every step.
	const std::vector<koord> staircase = {{2, 2}, {3, 2}, {4, 2}, {5, 2}, {5, 3}, {6, 3}, {6, 4}, {7, 4}, {7, 5}};
	auto tool = way_tool("road");
	const struct {
		bool preference, network;
		uint8 flags;
		bool straight;
	} cases[] = {
	    {false, false, tool_t::WFL_CTRL, true},
	    {true, false, 0, true},
	    {false, false, 0, false},
	    {true, true, 0, false},
	    {true, false, tool_t::WFL_SCRIPT, false},
	    {true, true, tool_t::WFL_CTRL, true},
	};
	for (const auto &[preference, network, flags, straight] : cases) {
		SCOPED_TRACE(testing::Message() << preference << network << int(flags));
		env_t::straight_way_without_control = preference;
		env_t::networkmode = network;
		tool->flags = flags;
		way_builder_t builder(company);
		tool->calc_route(builder, at(2, 2), at(7, 5));
		// The network flag is global, so it is set for the route search alone and dropped before
		// anything else runs.
		env_t::networkmode = false;
		tool->flags = 0;
		std::vector<koord> route;
		for (const koord3d &k : builder.get_route()) {
			route.push_back(k.get_2d());
		}
		// The builder may list the route from either end, so both directions count as the same
		// line.
		std::vector<koord> reversed(route.rbegin(), route.rend());
		EXPECT_EQ(route.size(), staircase.size()) << "both take the shortest way";
		EXPECT_EQ(route == staircase || reversed == staircase, straight);
	}
}

TEST_F(WayTool, ThePreviewMarksTheRouteWithItsEstimate)
{
	road->price = 1000;
	auto tool = way_tool("road");
	const sint64 before = money(company);
	tool->flags = tool_t::WFL_LOCAL;
	// A drag: the button goes down on the start, the cursor moves with it held.
	EXPECT_STREQ(tool->move(company, 1, at(2, 3)), "");
	EXPECT_FALSE(tool->is_first_click());
	EXPECT_STREQ(tool->move(company, 1, at(7, 3)), "");
	// From x = 2 to x = 7 is six tiles, with one marker for each.
	ASSERT_EQ(tool->get_markers().get_count(), 6u);
	for (const zeiger_t *marker : tool->get_markers()) {
		EXPECT_EQ(marker->get_pos().y, 3);
		// A marker must be known twice: in the tool's list, which is used to remove it, and on the
		// ground, where it is seen.
		EXPECT_TRUE(surface(marker->get_pos().x, 3)->get_objlist().ist_da(marker));
	}
	// The estimate: the builder's cost shown as the negative amount it will book.
	char expected[256];
	// Amounts are kept in hundredths, so six tiles at 1000 are 6000, shown as -60 in money format.
	snprintf(expected, sizeof(expected), "length: 6, Building costs estimates: %s",
	    money_to_string(-6 * 1000 / 100.0).c_str());
	EXPECT_STREQ(tool_t::toolstr, expected);
	EXPECT_EQ(money(company), before) << "a preview books nothing";
	EXPECT_EQ(ways_on_row(3, road_wt), 0);
	// Back onto the start tile the tool starts over; a one-tile route shows nothing.
	EXPECT_STREQ(tool->move(company, 1, at(2, 3)), "");
	EXPECT_EQ(tool->get_markers().get_count(), 0u);
	// Releasing ends the drag as a click at the end.
	EXPECT_STREQ(tool->move(company, 1, at(5, 3)), "");
	EXPECT_EQ(tool->get_markers().get_count(), 4u);
	tool->flags = tool_t::WFL_LOCAL;
	EXPECT_EQ(tool->work(company, at(5, 3)), nullptr);
	EXPECT_EQ(tool->get_markers().get_count(), 0u) << "the preview goes with the work";
	EXPECT_EQ(ways_on_row(3, road_wt), 4);
	// The whole row is searched, since the longer preview reached x = 7 and the built way ends at
	// x = 5.
	for (sint16 x = 0; x < 12; x++) {
		EXPECT_EQ(surface(x, 3)->suche_obj(obj_t::zeiger), nullptr) << x;
	}
}

TEST_F(WayTool, AnElevatedPreviewStandsOnTemporaryGroundsThatGoAgain)
{
	way_desc_t *monorail = kind("monorail", monorail_wt, 120, type_elevated);
	monorail->price = 1200;
	make_world(12, 8);
	// The deck stands at the height of the ground plus the clearance from the settings; lookup()
	// needs that exact height to find it.
	const sint8 up = sint8(at(2, 3).z + world->get_settings().way_height_clearance);
	auto tool = way_tool("monorail");
	tool->flags = tool_t::WFL_LOCAL;
	// Nothing has been drawn yet, so there is nothing to remove; the same question is answered
	// with yes once the drag has created its decks.
	EXPECT_FALSE(tool->remove_preview_necessary());
	EXPECT_STREQ(tool->move(company, 1, at(2, 3)), "");
	EXPECT_STREQ(tool->move(company, 1, at(6, 3)), "");
	EXPECT_TRUE(tool->remove_preview_necessary()) << "a command must not find the temporary grounds";
	for (sint16 x = 2; x <= 6; x++) {
		const grund_t *deck = world->lookup(koord3d(x, 3, up));
		ASSERT_NE(deck, nullptr) << x;
		EXPECT_EQ(deck->get_typ(), grund_t::monorailboden);
		EXPECT_NE(deck->suche_obj(obj_t::zeiger), nullptr) << x;
	}
	tool->cleanup(true);
	for (sint16 x = 2; x <= 6; x++) {
		EXPECT_EQ(world->lookup(koord3d(x, 3, up)), nullptr) << x;
		// One ground per tile means that just the natural one is left.
		EXPECT_EQ(world->access(koord(x, 3))->get_boden_count(), 1);
	}
	// Built, the grounds stay with the way on them.
	const sint64 before = money(company);
	// The tool is initialised again so that the next click counts as a first one.
	tool->init(company);
	tool->flags = 0;
	click(*tool, at(2, 3));
	EXPECT_EQ(click(*tool, at(6, 3)), nullptr);
	for (sint16 x = 2; x <= 6; x++) {
		const grund_t *deck = world->lookup(koord3d(x, 3, up));
		ASSERT_NE(deck, nullptr) << x;
		EXPECT_TRUE(deck->hat_weg(monorail_wt));
		EXPECT_EQ(deck->suche_obj(obj_t::zeiger), nullptr);
	}
	// From x = 2 to x = 6 is five tiles at 1200, so 6000 is booked; the preview before it cost
	// nothing.
	EXPECT_EQ(money(company), before - 5 * monorail->get_price());
}

TEST_F(WayTool, AReceivedNoticeLeavesAPendingDragAndOnlyAReceivedWorkTakesItAway)
{
	kind("monorail", monorail_wt, 120, type_elevated);
	make_world(12, 8);
	const sint8 up = sint8(at(2, 3).z + world->get_settings().way_height_clearance);
	auto tool = std::make_unique<tool_build_way_t>();
	tool->default_param = "monorail";
	world->local_set_tool(tool.get(), company);
	// The preview has to belong to the tool the world holds as selected, or the commands below
	// would be tested against an unrelated tool.
	ASSERT_EQ(world->get_tool(world->get_active_player_nr()), tool.get());
	tool->flags = tool_t::WFL_LOCAL;
	EXPECT_STREQ(tool->move(company, 1, at(2, 3)), "");
	EXPECT_STREQ(tool->move(company, 1, at(6, 3)), "");
	tool->flags = 0;
	// x = 4 is in the middle of the dragged line from 2 to 6, so a ground at deck height there
	// stands for the whole preview.
	const auto preview_shown = [&] { return world->lookup(koord3d(4, 3, up)) != nullptr; };
	ASSERT_TRUE(preview_shown());

	// Sends a tool through the packet code and executes the copy that comes out. The command is
	// made without a player, so the player number is filled in by hand. A failed ASSERT leaves
	// this lambda only, not the test around it.
	const auto receive = [&](tool_t &sent, koord3d pos, bool init) {
		nwc_tool_t cmd(nullptr, &sent, pos, 0, 0, init);
		cmd.plnr = 0;
		std::unique_ptr<network_command_t> back = as_received(cmd);
		ASSERT_NE(back, nullptr);
		ASSERT_EQ(back->get_id(), network_command_t::NWC_TOOL);
		static_cast<nwc_tool_t *>(back.get())->do_command(world.get());
	};
	tool_add_message_t notice;
	notice.default_param = "0,Now 3 clients connected.";
	// With init set, the command selects a tool and does not work on the map, so the temporary
	// grounds can stay and the drag is still pending.
	receive(notice, koord3d::invalid, true);
	EXPECT_TRUE(preview_shown()) << "an initialisation keeps the drag's preview";
	EXPECT_FALSE(tool->is_first_click());

	tool_raise_t raise;
	// The position is well away from the line on row 3, so the preview goes because work arrived,
	// not because its tiles were touched.
	receive(raise, koord3d(10, 6, 0), false);
	EXPECT_FALSE(preview_shown()) << "a work finds no temporary grounds";
	for (sint16 x = 2; x <= 6; x++) {
		EXPECT_EQ(world->access(koord(x, 3))->get_boden_count(), 1) << x;
	}
}

TEST_F(WayTool, ElevatedWaysOverTheSeaNeedTheCornerAboveTheWater)
{
	way_desc_t *monorail = kind("monorail", monorail_wt, 120, type_elevated);
	// Deep water east of x = 8, the ground water two steps below the land.
	make_world(12, 8, [](sint16 x, sint16) -> sint8 { return x >= 8 ? -4 : 0; });
	ASSERT_TRUE(surface(10, 3)->is_water());
	const struct {
		const char *param;
		koord where;
		bool start; ///< the click is taken as the start, else refused with the reason
		const char *reason;
	} cases[] = {
	    {"monorail", {10, 3}, false, tool_build_way_t::NO_ELEVATED_OVER_SEA},
	    {"monorail", {5, 3}, true, ""},
	    {"road", {10, 3}, false, tool_build_way_t::NOT_ON_WATER},
	    {"canal", {10, 3}, true, ""},
	};
	for (const auto &[param, where, start, reason] : cases) {
		SCOPED_TRACE(testing::Message() << param << " " << where.x);
		auto tool = way_tool(param);
		EXPECT_STREQ(click(*tool, at(where.x, where.y)), reason);
		// An accepted start also returns an empty text, so the tool's state is what tells the two
		// outcomes apart.
		EXPECT_EQ(tool->is_first_click(), !start);
	}
	(void)monorail;
}

TEST_F(WayTool, NumericParametersBuildTheRememberedOrTheDefaultWay)
{
	const way_desc_t *fast_track = kind("fast track", track_wt, 250);
	// This is what "2" falls back to when no track has been remembered.
	schiene_t::default_schiene = track;
	const struct {
		const char *remembered; ///< selected on this machine first, or null
		const char *param;
		const way_desc_t *expected;
	} cases[] = {
	    {nullptr, "2", track},
	    {"fast track", "2", fast_track},
	    {"tram", "7", tram},
	    {nullptr, "7", tram},
	    {nullptr, "1", road},
	    {nullptr, "17", nullptr},
	    {nullptr, "-1", nullptr},
	    {nullptr, "no such way", nullptr},
	};
	for (const auto &[remembered, param, expected] : cases) {
		SCOPED_TRACE(testing::Message() << (remembered ? remembered : "-") << " " << param);
		// Cleared for each case, or a way remembered by an earlier one would answer for the
		// number.
		for (const way_desc_t *&entry : tool_build_way_t::defaults) {
			entry = nullptr;
		}
		if (remembered) {
			// The returned tool is dropped at once; what counts is the entry its selection leaves
			// in the static defaults.
			way_tool(remembered);
		}
		tool_build_way_t tool;
		tool.default_param = param;
		EXPECT_EQ(tool.get_desc(0, false), expected);
		// What travels in a command is the descriptor's name, so that every machine builds the same.
		EXPECT_STREQ(tool.get_default_param(company), expected ? expected->get_name() : param);
	}
	// A script's selection remembers nothing.
	for (const way_desc_t *&entry : tool_build_way_t::defaults) {
		entry = nullptr;
	}
	// Both flags are set to show that the script flag prevails over a local selection.
	way_tool("fast track", tool_t::WFL_LOCAL | tool_t::WFL_SCRIPT);
	EXPECT_EQ(tool_build_way_t::defaults[track_wt], nullptr);
}

TEST_F(WayTool, ModeLettersAndFlagColours)
{
	for (const auto &[mode, letter] : {std::pair(-1, "H"), std::pair(0, "O"), std::pair(1, "T"), std::pair(2, "L"),
	         std::pair(3, "P"), std::pair(4, "I"), std::pair(5, "X"), std::pair(-2, "X")}) {
		// Neither byte is zero beforehand, so the comparison holds only if the function writes the
		// letter and the terminator after it.
		char text[2] = {'?', '?'};
		tool_build_way_t::set_mode_str(text, mode);
		EXPECT_STREQ(text, letter) << mode;
	}
	// Values 1 to 3 have colours of their own, while 4 gets the same one as 0.
	for (const auto &[flags, colour] :
	    {std::pair(0, 171), std::pair(1, 140), std::pair(2, 63), std::pair(3, 155), std::pair(4, 171)}) {
		EXPECT_EQ(tool_build_way_t::get_flag_color(uint8(flags)), colour) << flags;
	}
}

TEST_F(WayTool, TheOptionsTravelInTheCustomDataAndHostileValuesAreRefused)
{
	const struct {
		sint8 mode;
		uint8 street, height;
		sint32 read_mode;
		uint8 read_street, read_height;
	} cases[] = {
	    {3, 2, 5, 3, 2, 5},
	    {-1, 1, 32, -1, 1, 32},
	    // What no option window offers: the defaults instead.
	    {9, 0xFF, 200, 1, 3, 0},
	    {-100, 4, 33, 1, 0, 0},
	};
	for (const auto &[mode, street, height, read_mode, read_street, read_height] : cases) {
		uint8 buffer[16] = {};
		// The two-click part, typed by hand: first click, start x, y, z.
		const uint8 head[6] = {0, 3, 0, 4, 0, 0};
		std::memcpy(buffer, head, sizeof(head));
		// The mode is signed but travels as one byte: -1 is sent as 0xFF and must be read as -1
		// again.
		buffer[6] = uint8(mode);
		buffer[7] = street;
		buffer[8] = height;
		tool_build_way_t tool;
		memory_rw_t in(buffer, sizeof(buffer), false);
		tool.rdwr_custom_data(&in);
		// Six bytes for the two clicks and three for the options; a reader that took more or fewer
		// would shift whatever follows.
		EXPECT_EQ(in.get_position(), 9u);
		EXPECT_EQ(tool.get_start(), koord3d(3, 4, 0));
		EXPECT_EQ(tool.overtaking_mode, read_mode) << int(mode);
		EXPECT_EQ(tool.street_flags, read_street);
		EXPECT_EQ(tool.height_offset, read_height);
	}
}

TEST_F(WayTool, TheCityRoadToolBuildsTheCitiesRoadWithSidewalksForThePublicService)
{
	road->price = 1000;
	auto city = std::unique_ptr<tool_t>(create_tool(0x1024));
	ASSERT_NE(dynamic_cast<tool_build_cityroad *>(city.get()), nullptr);
	EXPECT_EQ(city->get_waytype(), road_wt);
	// The road is chosen by the tool, so the test asks for it and does not assume one.
	const way_desc_t *expected = static_cast<tool_build_cityroad *>(city.get())->get_desc(0, false);
	ASSERT_NE(expected, nullptr);
	player_t *public_service = world->get_public_player();
	// The way builder gives sidewalks to the roads of the public service only, which then belong to the city.
	const sint64 price = 5 * expected->get_price();
	// The rows lie apart so that the second player's road does not meet the first one's. The casts
	// make both tuples the same type, as the braced list requires.
	for (const auto &[by, row, sidewalk, cost] :
	    {std::tuple(company, sint16(4), false, price), std::tuple(public_service, sint16(6), true, sint64(0))}) {
		city->flags = tool_t::WFL_LOCAL;
		ASSERT_TRUE(city->init(by));
		const sint64 before = money(by);
		EXPECT_EQ(two_clicks(*city, at(1, row), at(5, row), 0, by), nullptr);
		for (sint16 x = 1; x <= 5; x++) {
			const weg_t *str = surface(x, row)->get_weg(road_wt);
			ASSERT_NE(str, nullptr) << x;
			EXPECT_EQ(str->get_desc(), expected);
			EXPECT_EQ(str->hat_gehweg(), sidewalk) << x;
			// A road with sidewalks has no owner, and the public service's balance stays as it
			// was; the company owns its five tiles and pays for them.
			EXPECT_EQ(str->get_owner(), sidewalk ? nullptr : by);
		}
		EXPECT_EQ(money(by), before - cost);
	}
}

TEST_F(WayTool, TheRegistrysBuilderToolsAreWayTools)
{
	auto *builder = dynamic_cast<tool_build_way_t *>(way_builder_t::get_builder(road));
	ASSERT_NE(builder, nullptr);
	EXPECT_STREQ(builder->default_param, "road");
	// Both lookups must return the same object, because options set on one are expected to be
	// found through the other.
	EXPECT_EQ(tool_build_way_t::get_build_way_tool_from_toolbar(road), builder);
	EXPECT_EQ(builder->get_waytype(), road_wt);
	EXPECT_EQ(dynamic_cast<tool_build_way_t *>(way_builder_t::get_builder(tram))->get_waytype(), tram_wt);
	EXPECT_THAT(builder->get_tooltip(company), StartsWith("road, "));
	EXPECT_THAT(builder->get_tooltip(company), EndsWith(", 100km/h"));
	// The copies of the menu file take the options of the builder tool.
	builder->overtaking_mode = 3;
	tool_build_way_t copy;
	copy.default_param = "road";
	copy.take_settings_from_builder = true;
	copy.flags = tool_t::WFL_LOCAL;
	ASSERT_TRUE(copy.init(company));
	uint8 buffer[16] = {};
	memory_rw_t out(buffer, sizeof(buffer), true);
	copy.rdwr_custom_data(&out);
	// The mode follows the six bytes of the two-click data, so it is found at index 6.
	EXPECT_EQ(sint8(buffer[6]), 3);
}

} // namespace
