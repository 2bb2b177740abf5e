// The numbering of the tools, the two-click framework, the last-used toolbar and the switches.
#include <gmock/gmock.h>

#include <memory>
#include <vector>

#include "support/flat_world.h"
#include "boden/grund.h"
#include "dataobj/environment.h"
#include "network/memory_rw.h"
#include "player/velplayer.h"
#include "support/test_support.h"
#include "veltool.h"
#include "veltool_numbers.h"
#include "world/world_support.h"

using namespace testing;

namespace {

TEST(ToolNumbers, EachNumberMakesItsToolAndNoOther)
{
	// The rows include the last number of each range and the one after it: 0x1029 is made and
	// 0x102A is not, likewise 0x2026 and 0x2027, 0x4021 and 0x4022. Two numbers give a tool with
	// another id: 0x1022 makes 0x200F and 0x3005 makes 0x1005.
	const struct {
		int id;
		int made; ///< -1 for none
	} cases[] = {
	    {0x1000, 0x1000},
	    {0x1002, 0x1002},
	    {0x1029, 0x1029},
	    {0x1022, 0x200F},
	    {0x102A, -1},
	    {0x3005, 0x1005},
	    {0x2000, 0x2000},
	    {0x2026, 0x2026},
	    {0x201B, -1},
	    {0x2027, -1},
	    {0x4000, 0x4000},
	    {0x4021, 0x4021},
	    {0x4022, -1},
	    {0x8000, -1},
	    {0x0005, -1},
	};
	for (const auto &[id, made] : cases) {
		const std::unique_ptr<tool_t> tool(create_tool(id));
		EXPECT_EQ(tool ? int(tool->get_id()) : -1, made) << std::hex << id;
		// is_tool_id must agree with create_tool, so that a number can be checked without making
		// the tool.
		EXPECT_EQ(is_tool_id(id), made != -1) << std::hex << id;
	}
	// Capturing starts after the loop, so the text comes from this single request. 0x201B is 8192
	// + 27, which is why the messages show both 27 and 8219.
	log_capture_t log;
	EXPECT_EQ(create_tool(0x201B), nullptr);
	EXPECT_THAT(log.text(),
	    AllOf(HasSubstr("deprecated tool [27] requested"), HasSubstr("cannot satisfy request for tool with id 8219!")));
}

TEST(ToolNumbers, OneClickAndGridToolsAreMadeSo)
{
	const std::unique_ptr<tool_t> raise(create_tool(0x1002)), lower(create_tool(0x1003)), slope(create_tool(0x1004));
	for (const tool_t *tool : {raise.get(), lower.get()}) {
		// is_one_click belongs to two_click_tool_t, and static_cast does not check the type at run
		// time. The line relies on both numbers making two-click tools.
		EXPECT_TRUE(static_cast<const two_click_tool_t *>(tool)->is_one_click());
		EXPECT_TRUE(tool->is_grid_tool());
		EXPECT_EQ(tool->cursor_placement, 0);
	}
	EXPECT_FALSE(slope->is_grid_tool());
	EXPECT_EQ(slope->cursor_placement, 4);
}

TEST(ToolNumbers, TheStandardToolsFillTheRegistries)
{
	tool_t::init_menu();
	// The counts match the number ranges: 42 is 0x2A, so general tools run from 0x1000 to 0x1029.
	// Slots without a tool of their own still count.
	EXPECT_EQ(tool_t::general_tool.get_count(), 42u);
	EXPECT_EQ(tool_t::simple_tool.get_count(), 39u);
	EXPECT_EQ(tool_t::dialog_tool.get_count(), 34u);
	// The slot of the deprecated number stays in place as null, so the later tools keep an index
	// equal to their number. Code that walks the registry must expect the null.
	EXPECT_EQ(tool_t::simple_tool[27], nullptr);
	EXPECT_EQ(tool_t::general_tool[34]->get_id(), 0x200F);
	ASSERT_NE(tool_t::dummy, nullptr);
	EXPECT_EQ(tool_t::dummy->get_id(), 0xFFFF);
	EXPECT_FALSE(tool_t::dummy->init(nullptr));
	// The registries are static and outlast the test, so they are emptied again before the next
	// one runs.
	tool_t::exit_menu();
	EXPECT_TRUE(tool_t::general_tool.empty());
	EXPECT_EQ(tool_t::dummy, nullptr);
}

TEST(ToolNumbers, ANewWorldGivesEveryCompanyTheQueryTool)
{
	// The tools must exist before the world does, because a new world takes its initial tool from
	// the registry.
	tool_t::init_menu();
	{
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 8;
		karte_t world;
		world.init(&sets, flat_grid(sets).data());
		// Compares pointers: all 16 slots share the one registered query tool and get no copies.
		// The inner block ends the world before exit_menu empties the registry it points into.
		for (uint8 slot = 0; slot < 16; slot++) {
			EXPECT_EQ(world.get_tool(slot), tool_t::general_tool[0]) << int(slot);
		}
	}
	tool_t::exit_menu();
}

/// A two-click tool that answers every position alike and records its works.
class probe_tool_t : public two_click_tool_t {
public:
	explicit probe_tool_t(uint8 answer, bool one) : two_click_tool_t(GENERAL_TOOL | 39), answer(answer)
	{
		// one_click is a member of the base class, so it can only be assigned in the body, not in
		// the initializer list.
		one_click = one;
	}

	// Start and end of each call of do_work. The end is koord3d::invalid when the tool worked on a
	// single position.
	std::vector<std::pair<koord3d, koord3d>> works;
	// Counts the calls for a preview, not the tiles in it.
	int marked = 0;

protected:
	void mark_tiles(player_t *, const koord3d &, const koord3d &) override { marked++; }
	const char *do_work(player_t *, const koord3d &from, const koord3d &to) override
	{
		works.emplace_back(from, to);
		return nullptr;
	}
	// The answer is a set of bits: 1 allows work on this position alone, 2 allows it as the start
	// of two, 3 allows both and 0 refuses it.
	uint8 is_valid_pos(player_t *, const koord3d &, const char *&, const koord3d &) override { return answer; }

	uint8 answer;
};

class TwoClick : public world_test_t {
protected:
	TwoClick() : world_test_t(12, 12) {}

	// Acts as a click by player 0 on this machine. The flags are cleared afterwards, so that a
	// Ctrl given for one click does not affect the next.
	const char *click(tool_t &tool, koord3d pos, uint8 flags = 0)
	{
		tool.flags = uint8(flags | tool_t::WFL_LOCAL);
		const char *result = tool.work(world->get_player(0), pos);
		tool.flags = 0;
		return result;
	}

	koord3d at(sint16 x, sint16 y) const { return surface(x, y)->get_pos(); }
};

TEST_F(TwoClick, TheAnswerOfThePositionDecidesBetweenOneAndTwoPositions)
{
	const koord3d invalid = koord3d::invalid;
	// With answer 3 the plain click works at once and Ctrl asks for a start instead. A one-click
	// tool works at once even with answer 2, and there Ctrl decides only whether the work may stay
	// local.
	const struct {
		uint8 answer;
		bool one_click;
		uint8 flags;
		bool works_at_once; ///< else the click sets the start
		bool local;         ///< may run on this machine alone in a network game
	} cases[] = {
	    {1, false, 0, true, false},
	    {2, false, 0, false, true},
	    {3, false, 0, true, false},
	    {3, false, tool_t::WFL_CTRL, false, true},
	    {2, true, 0, true, false},
	    {2, true, tool_t::WFL_CTRL, true, true},
	    {0, false, 0, false, true},
	};
	for (const auto &[answer, one, flags, works_at_once, local] : cases) {
		SCOPED_TRACE(testing::Message() << int(answer) << " " << one << " " << int(flags));
		probe_tool_t tool(answer, one);
		tool.init(world->get_player(0));
		// The network question depends on Ctrl, so the flags must be set before it is asked. click
		// sets them again for itself.
		tool.flags = flags;
		// Asked before the click, since a click may set the start and change the state the answer
		// depends on.
		EXPECT_EQ(tool.is_work_here_network_save(world->get_player(0), at(3, 3)), local);
		click(tool, at(3, 3), flags);
		if (works_at_once) {
			ASSERT_EQ(tool.works.size(), 1u);
			EXPECT_EQ(tool.works[0].second, invalid);
			EXPECT_TRUE(tool.is_first_click());
		}
		else {
			EXPECT_TRUE(tool.works.empty());
			// Only a refused position leaves the tool waiting for its first click; otherwise the
			// start is now set.
			EXPECT_EQ(tool.is_first_click(), answer == 0);
		}
	}
}

TEST_F(TwoClick, TheSecondClickWorksBetweenStartAndEndAndStartsOver)
{
	probe_tool_t tool(2, false);
	tool.init(world->get_player(0));
	// An empty text means the start was accepted and the tool waits for more. The finished work
	// returns null.
	EXPECT_STREQ(click(tool, at(3, 3)), "");
	EXPECT_EQ(world->get_tool_start(), at(3, 3)) << "shown in the status bar";
	EXPECT_NE(surface(3, 3)->suche_obj(obj_t::zeiger), nullptr) << "the start marker";
	EXPECT_EQ(click(tool, at(6, 4)), nullptr);
	ASSERT_EQ(tool.works.size(), 1u);
	EXPECT_EQ(tool.works[0], std::make_pair(at(3, 3), at(6, 4)));
	// After the work the tool, the marker on the map and the start kept by the world must all be
	// reset together, or the next click would be taken for an end.
	EXPECT_TRUE(tool.is_first_click());
	EXPECT_EQ(surface(3, 3)->suche_obj(obj_t::zeiger), nullptr);
	EXPECT_EQ(world->get_tool_start(), koord3d::invalid);
}

TEST_F(TwoClick, MovingBackOntoTheStartSetsItAnewAndThePreviewFollows)
{
	probe_tool_t tool(2, false);
	player_t *player = world->get_player(0);
	tool.init(player);
	tool.flags = tool_t::WFL_LOCAL;
	// Dragging with the button down sets the start just as a click would.
	EXPECT_STREQ(tool.move(player, 1, at(3, 3)), "");
	EXPECT_EQ(tool.get_start(), at(3, 3));
	tool.move(player, 1, at(5, 5));
	EXPECT_EQ(tool.marked, 1);
	// The cursor is back on the start, so there is no area to preview. The start is set again and
	// the count of previews stays at 1.
	tool.move(player, 1, at(3, 3));
	EXPECT_EQ(tool.get_start(), at(3, 3));
	EXPECT_FALSE(tool.is_first_click());
	EXPECT_EQ(tool.marked, 1);
	EXPECT_STREQ(tool.move(player, 0, at(4, 4)), "") << "without a button nothing happens";
	tool.flags = 0;
	// Selecting the tool anew drops the start that is still set before the tool goes out of scope.
	tool.init(player);
}

TEST_F(TwoClick, TheAreaPreviewMarksEveryTileAndLeavesNothingBehind)
{
	const std::unique_ptr<tool_t> made(create_tool(0x1027));
	auto *climate = static_cast<two_click_tool_t *>(made.get());
	player_t *player = world->get_player(0);
	// Counts tiles that hold a marker, not markers, so two on one tile count once. That is why the
	// start marker does not raise the 12 to 13.
	const auto markers_on_map = [&] {
		int count = 0;
		for (sint16 y = 0; y < 12; y++) {
			for (sint16 x = 0; x < 12; x++) {
				count += surface(x, y)->suche_obj(obj_t::zeiger) != nullptr;
			}
		}
		return count;
	};
	climate->init(player);
	climate->flags = tool_t::WFL_LOCAL;
	climate->move(player, 1, at(2, 3));
	// From (2, 3) to (4, 6) both corners belong to the area: x runs over 2 to 4 and y over 3 to 6.
	climate->move(player, 1, at(4, 6));
	EXPECT_EQ(climate->get_markers().get_count(), 12u) << "3 x 4 tiles";
	EXPECT_EQ(markers_on_map(), 12) << "the start marker shares its tile with a preview marker";
	// The area is now (2, 3) to (3, 3). Ten of the old markers have to go, so a preview that only
	// added markers would fail here.
	climate->move(player, 1, at(3, 3));
	EXPECT_EQ(climate->get_markers().get_count(), 2u) << "the preview follows the cursor";
	// Selecting the tool again removes the preview and the start marker, which would otherwise
	// stay on the map.
	climate->init(player);
	climate->flags = 0;
	EXPECT_EQ(climate->get_markers().get_count(), 0u);
	EXPECT_EQ(markers_on_map(), 0);
}

TEST_F(TwoClick, ItsCustomDataIsTheFirstClickFlagAndTheStart)
{
	probe_tool_t tool(2, false);
	tool.init(world->get_player(0));
	click(tool, koord3d(10, 20, 3));
	uint8 bytes[16] = {};
	memory_rw_t out(bytes, sizeof(bytes), true);
	tool.rdwr_custom_data(&out);
	// One byte for the flag, two each for x and y, and one for the height. The low byte comes
	// first, so x = 10 is 0x0A 0x00. The flag is 0 because the first click has been made.
	EXPECT_EQ(out.get_position(), 6u);
	EXPECT_THAT(std::vector<uint8>(bytes, bytes + 6), ElementsAre(0x00, 0x0A, 0x00, 0x14, 0x00, 0x03));

	probe_tool_t other(2, false);
	// The flag byte is changed to 7 to check that loading accepts more than 1 as true. The start
	// is still read, although the flag says that no first click has been made.
	bytes[0] = 7;
	memory_rw_t in(bytes, 6, false);
	other.rdwr_custom_data(&in);
	EXPECT_TRUE(other.is_first_click()) << "any non-zero byte";
	EXPECT_EQ(other.get_start(), koord3d(10, 20, 3));
	tool.init(world->get_player(0));
}

/// A tool with an icon, as the toolbars show it.
class shown_tool_t : public tool_t {
public:
	// The icon matters because the last-used toolbar leaves out tools whose icon is IMG_EMPTY.
	explicit shown_tool_t(uint16 id) : tool_t(id) { icon = 1; }
};

TEST_F(TwoClick, TheLastUsedToolbarKeepsTheTenNewestToolsOfEachPlayer)
{
	toolbar_last_used_t bar(0x83FE, "Last used tools", "last_used.txt");
	std::vector<std::unique_ptr<shown_tool_t>> tools;
	for (uint16 i = 0; i < 12; i++) {
		tools.push_back(std::make_unique<shown_tool_t>(uint16(0x1000 + i)));
	}
	// Player 1 is not the active player, so that no window is built.
	player_t *player = world->get_player(1);
	// The low byte of the id equals the index in tools, so the expected lists can be read as
	// indices, newest first.
	const auto ids = [&] {
		std::vector<int> list;
		for (const tool_t *tool : bar.get_list(1)) {
			list.push_back(tool->get_id() & 0xFF);
		}
		return list;
	};
	for (uint16 i = 0; i < 3; i++) {
		bar.append(tools[i].get(), player);
	}
	// The list was 2, 1, 0. Tool 0 is taken from the end and put in front, without a second entry
	// for it.
	bar.append(tools[0].get(), player);
	EXPECT_THAT(ids(), ElementsAre(0, 2, 1)) << "the same tool again moves to the front";
	// Eight more tools would make eleven entries. Tool 1 is the least recently used and drops out;
	// tool 0 stays because it was used again.
	for (uint16 i = 3; i < 11; i++) {
		bar.append(tools[i].get(), player);
	}
	EXPECT_THAT(ids(), ElementsAre(10, 9, 8, 7, 6, 5, 4, 3, 0, 2)) << "the eleventh drops the oldest";
	shown_tool_t schedule(0x100C), rename(0x201F), hidden(0x1011);
	hidden.icon = IMG_EMPTY;
	for (tool_t *tool :
	    {static_cast<tool_t *>(&schedule), static_cast<tool_t *>(&rename), static_cast<tool_t *>(&hidden)}) {
		bar.append(tool, player);
	}
	bar.append(tools[11].get(), nullptr);
	EXPECT_EQ(ids().front(), 10) << "command tools, hidden tools and no player leave the list alone";
	// Each player has a list of its own, so the tools used by player 1 do not show up for player
	// 0.
	EXPECT_TRUE(bar.get_list(0).empty());
	bar.clear();
	EXPECT_TRUE(bar.get_list(1).empty());
}

TEST_F(TwoClick, SwitchToolsActWhenSelectedAndStayUnselected)
{
	player_t *player = world->get_player(0);
	const std::unique_ptr<tool_t> names(create_tool(0x200B)), houses(create_tool(0x200E)), traffic(create_tool(0x2017)),
	    grid(create_tool(0x200C));
	std::vector<int> shown;
	// The display options are static and keep the value an earlier test left, so the cycle is
	// started from a known one.
	env_t::show_names = 0;
	for (int i = 0; i < 10; i++) {
		// init returns false because the work is done on selection and the tool is not to stay
		// selected.
		EXPECT_FALSE(names->init(player));
		shown.push_back(env_t::show_names);
	}
	// The cycle has nine values and does not simply count upwards. The tenth selection shows that
	// it starts over at 1.
	EXPECT_THAT(shown, ElementsAre(1, 5, 9, 13, 2, 3, 7, 11, 0, 1));
	std::vector<int> hidden;
	env_t::hide_buildings = 0;
	for (int i = 0; i < 3; i++) {
		houses->init(player);
		hidden.push_back(env_t::hide_buildings);
	}
	EXPECT_THAT(hidden, ElementsAre(1, 2, 0));
	// The level is limited to 0 to 16, so "20" becomes 16, "-3" becomes 0 and "7" is taken as it
	// is.
	for (const auto &[param, level] : {std::pair{"20", 16}, {"-3", 0}, {"7", 7}}) {
		traffic->default_param = param;
		traffic->init(player);
		EXPECT_EQ(world->get_settings().citycar_level, level) << param;
	}
	EXPECT_FALSE(traffic->is_init_network_save()) << "a game setting travels to every machine";
	EXPECT_TRUE(grid->is_init_network_save());
	grid->init(player);
	// Unlike the switches above, the grid stays selected while it is on, and it is exit that turns
	// it off.
	EXPECT_TRUE(grund_t::show_grid && grid->is_selected());
	grid->exit(player);
	EXPECT_FALSE(grund_t::show_grid);

	const std::unique_ptr<tool_t> pause(create_tool(0x2000));
	// Pausing must also end fast forward, so that is switched on first. A second selection of the
	// same tool lets the game run again.
	world->set_fast_forward(true);
	pause->init(player);
	EXPECT_TRUE(world->is_paused());
	EXPECT_FALSE(world->is_fast_forward());
	pause->init(player);
	EXPECT_FALSE(world->is_paused());
}

TEST_F(TwoClick, SelectingATwoClickToolKeepsItAndTheLastSelectionEndsIt)
{
	player_t *player = world->get_player(0);
	const std::unique_ptr<tool_t> raise(create_tool(0x1002)), query(create_tool(0x1000)), help(create_tool(0x4004));
	world->set_tool(raise.get(), player);
	EXPECT_EQ(world->get_tool(0), raise.get());
	EXPECT_TRUE(raise->is_selected());
	log_capture_t log;
	// The dialog tool is handed over like any other, but the player's slot must keep the raise
	// tool, so that opening a window does not interrupt the work at hand.
	world->set_tool(help.get(), player);
	EXPECT_EQ(world->get_tool(0), raise.get()) << "a dialog tool is never the selected tool";
	world->set_tool(query.get(), player);
	EXPECT_EQ(world->get_tool(0), query.get());
	// Choosing another general tool is what ends the previous one: the slot changes and the old
	// tool is no longer marked as selected.
	EXPECT_FALSE(raise->is_selected());
}

} // namespace
