// The default pak set's rail toolbar offers the overhead line, whose tool electrifies a track; the way and overhead
// line buttons that a menu file adds with a descriptor work with the options of that descriptor's own button. The
// screenshots go under test/world_view/overhead_line_*.
#include <gmock/gmock.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/strasse.h"
#include "dataobj/environment.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "obj/wayobj.h"
#include "player/finance.h"
#include "player/velplayer.h"
#include "support/display_fixture.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "support/toolbar_support.h"
#include "velmenu.h"
#include "veltool_way.h"
#include "velworld.h"

using namespace testing;

namespace {

constexpr scr_coord_val WIDTH = 640, HEIGHT = 480;

// Loads the pak set and a small world inside a test, so that tools are found in their toolbars and
// used by clicks. load_game() has to run before the other helpers, and tear_down() at the end of
// the test body.
class OverheadLineTool : public display_test_t {
protected:
	OverheadLineTool() : display_test_t({WIDTH, HEIGHT}) {}

	/// The default pak set with its menu and a toolbar more, whose entries the lines name.
	void load_game(const std::vector<std::string> &more_entries)
	{
		env_t::iconsize = {32, 32};
		env_t::num_threads = 1;
		env_t::show_money_message = 0;
		// The tools exist before the pak set loads, as at the game's start.
		tool_t::init_menu();
		ASSERT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
		ASSERT_TRUE(obj_reader_t::finish_loading());
		display_set_base_raster_width(64);
		// The pak set's menu is extended in memory and written to the temporary folder.
		// read_menu() takes the longer copy, and the pak set's own file stays as it was.
		std::string menu = read_file(VELU_PROGRAM_DIR "velpak64/config/menuconf.tab");
		// The leading newline keeps this entry off a last line that has no line end. TESTTOOLS
		// becomes the tooltip by which test_toolbar() finds the bar.
		menu += "\ntoolbar[0][22]=toolbar[9],0,,TESTTOOLS\n";
		for (size_t e = 0; e < more_entries.size(); e++) {
			// The position in the vector becomes the slot: entry 0 of the second test gives
			// toolbar[9][0]=general_tool[14],,,road.
			menu += "toolbar[9][" + std::to_string(e) + "]=" + more_entries[e] + "\n";
		}
		folder.write("pak/config/menuconf.tab", menu);
		tool_t::read_menu(folder.path("pak/"));

		settings_t sets = env_t::default_settings;
		// electrified() scans x from 0 to 15, so it depends on this size.
		sets.size_x = sets.size_y = 16;
		sets.use_timeline = 0;
		sets.city_count = sets.factory_count = sets.tourist_attractions = 0;
		world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
		world->get_viewport()->metrics_updated();
		world->get_viewport()->change_world_position(koord3d(8, 8, 0));
		// The player belongs to the world, so this pointer is stale once tear_down() has reset the
		// world.
		player = world->get_player(0);
	}

	void tear_down()
	{
		// use() leaves its last tool selected in the world, so the world goes before the tools.
		world.reset();
		tool_t::exit_menu();
	}

	/// Selects the tool for the player and clicks the tiles, as the player's clicks reach it; the refusal or "".
	std::string use(tool_t *tool, std::initializer_list<koord> clicks)
	{
		world->set_tool(tool, player);
		for (const koord k : clicks) {
			bool suspended = false;
			// The first click of two answers with the empty text.
			const char *error = world->call_work(tool, player, world->lookup_surface(k)->get_pos(), suspended);
			// Null and the empty text both mean that the click was taken. The first real message
			// ends the loop, so later tiles are not clicked.
			if (error && *error) {
				return error;
			}
		}
		return "";
	}

	/// The tools of the test toolbar.
	static std::vector<tool_t *> test_toolbar()
	{
		std::vector<tool_t *> tools;
		for (toolbar_t *bar : tool_t::toolbar_tool) {
			if (bar->get_tooltip(nullptr) == std::string("TESTTOOLS")) {
				for (tool_t *tool : bar->get_tools()) {
					tools.push_back(tool);
				}
			}
		}
		return tools;
	}

	// The tiles of row y that carry a way object for tracks, from west to east, so a test may
	// compare them in order.
	std::vector<koord> electrified(sint16 y) const
	{
		std::vector<koord> tiles;
		for (sint16 x = 0; x < 16; x++) {
			if (world->lookup_surface(koord(x, y))->get_wayobj(track_wt)) {
				tiles.emplace_back(x, y);
			}
		}
		return tiles;
	}

	temp_dir_t folder;
	std::unique_ptr<karte_t> world;
	player_t *player = nullptr;
};

TEST_F(OverheadLineTool, TheRailToolbarOffersTheOverheadLineAndItsToolElectrifiesTheTrack)
{
	run_isolated([this] {
		load_game({});
		const way_obj_desc_t *line = wayobj_t::find_desc("overheadline");
		ASSERT_NE(line, nullptr);
		std::vector<tool_t *> offered;
		for (tool_t *tool : tools_of_toolbars("wayobjs(2)", player)) {
			// The remover can also pass for a builder, so it has to be sorted out by a cast of its
			// own.
			if (dynamic_cast<tool_build_wayobj_t *>(tool) && !dynamic_cast<tool_remove_wayobj_t *>(tool)) {
				offered.push_back(tool);
			}
		}
		ASSERT_EQ(offered.size(), 1u) << "one button for the one overhead line of the pak set";
		tool_t *tool = offered[0];
		ASSERT_NE(dynamic_cast<tool_build_wayobj_t *>(tool), nullptr);
		EXPECT_STREQ(tool->get_default_param(player), "overheadline");
		EXPECT_EQ(tool->icon, line->get_cursor().get_image_id(0)) << "the icon, not the cursor";
		EXPECT_THAT(tool->get_tooltip(player), StartsWith("overheadline, "));

		const way_desc_t *track = way_builder_t::get_desc("wooden_sleeper_track");
		ASSERT_NE(track, nullptr);
		// The track from x = 3 to 12 reaches past both ends of the later line, 4 to 10, so a line
		// that ran on too far would be counted.
		ASSERT_EQ(use(way_builder_t::get_builder(track), {{3, 8}, {12, 8}}), "");
		const pixels_t before = world_frame(world.get(), WIDTH, HEIGHT);
		world_view_screenshot("overhead_line_before", WIDTH, HEIGHT);

		// Read after the track was paid for, so that the difference below holds the line's cost
		// alone.
		const sint64 money = player->get_finance()->get_account_balance();
		EXPECT_EQ(use(tool, {{4, 8}, {10, 8}}), "");
		// Both clicked ends are included: 10 - 4 + 1 = 7 tiles, and the price is charged 7 times.
		EXPECT_EQ(electrified(8).size(), 7u);
		EXPECT_EQ(money - player->get_finance()->get_account_balance(), 7 * sint64(line->get_price()));
		EXPECT_TRUE(world->lookup_surface(koord(7, 8))->get_weg(track_wt)->is_electrified());

		const pixels_t after = world_frame(world.get(), WIDTH, HEIGHT);
		world_view_screenshot("overhead_line_built", WIDTH, HEIGHT);
		const auto centre = [&](koord k) {
			const scr_coord p = world->get_viewport()->get_screen_coord(world->lookup_surface(k)->get_pos());
			return scr_coord(p.x + tile_raster_width / 2, p.y + tile_raster_width / 2);
		};
		EXPECT_GT(differing_around(before, after, centre(koord(7, 8)), WIDTH, HEIGHT), 20) << "the masts and wire";
		// This place, five rows from the line, must match to the pixel; otherwise the difference
		// above could come from a changed view.
		EXPECT_EQ(differing_around(before, after, centre(koord(7, 3)), WIDTH, HEIGHT), 0) << "land away from it";
		tear_down();
	});
}

TEST_F(OverheadLineTool, MenuButtonsOfADescriptorTakeTheOptionsOfItsOwnButton)
{
	run_isolated([this] {
		load_game({"general_tool[14],,,road", "general_tool[18],,,overheadline"});
		const std::vector<tool_t *> added = test_toolbar();
		ASSERT_EQ(added.size(), 2u);
		auto *road_copy = dynamic_cast<tool_build_way_t *>(added[0]);
		auto *line_copy = dynamic_cast<tool_build_wayobj_t *>(added[1]);
		ASSERT_NE(road_copy, nullptr);
		ASSERT_NE(line_copy, nullptr);
		const way_desc_t *road = way_builder_t::get_desc("road");
		const way_obj_desc_t *line = wayobj_t::find_desc("overheadline");
		auto *road_button = dynamic_cast<tool_build_way_t *>(way_builder_t::get_builder(road));
		auto *line_button = dynamic_cast<tool_build_wayobj_t *>(line->builder);
		ASSERT_NE(road_button, nullptr);
		ASSERT_NE(line_button, nullptr);
		// Were both the same object, the comparisons of icons and options would prove nothing.
		EXPECT_NE(road_copy, road_button);
		EXPECT_EQ(road_copy->icon, road_button->icon) << "the copy shows the descriptor's icon";
		EXPECT_EQ(line_copy->icon, line_button->icon);
		EXPECT_TRUE(road_copy->take_settings_from_builder);
		EXPECT_TRUE(line_copy->take_spacing_from_builder);
		EXPECT_EQ(tool_build_wayobj_t::get_build_wayobj_tool_from_toolbar(line), line_button);

		// The options the player set in the windows of the descriptors' own buttons.
		road_button->overtaking_mode = strasse_t::overtaking_prohibited;
		line_button->spacing = 3;
		// The options were set on the descriptors' own buttons, but the road and the line are
		// built with the copies, so the result shows that a copy asks the other button. The track
		// has to come before the line, which needs it on row 10.
		const struct {
			tool_t *tool;
			koord from, to;
		} uses[] = {
		    {road_copy, {2, 5}, {9, 5}},
		    {way_builder_t::get_builder(way_builder_t::get_desc("wooden_sleeper_track")), {2, 10}, {12, 10}},
		    {line_copy, {3, 10}, {9, 10}},
		};
		for (const auto &[tool, from, to] : uses) {
			EXPECT_EQ(use(tool, {from, to}), "") << tool->get_default_param(player);
		}
		const auto *built = dynamic_cast<const strasse_t *>(world->lookup_surface(koord(5, 5))->get_weg(road_wt));
		ASSERT_NE(built, nullptr);
		EXPECT_EQ(built->get_overtaking_mode(), strasse_t::overtaking_prohibited);
		// With spacing 3 from x = 3 the line's objects stand at 3, 3 + 3 = 6 and 6 + 3 = 9.
		EXPECT_THAT(electrified(10), ElementsAre(koord(3, 10), koord(6, 10), koord(9, 10))) << "every third tile";
		tear_down();
	});
}

} // namespace
