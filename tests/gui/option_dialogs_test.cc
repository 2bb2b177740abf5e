// The option dialogs of the sign, road, bridge, tunnel, way-object and way tools: each writes into its tool.
#include <gmock/gmock.h>

#include "gui/gui_test_parts.h"
#include "gui/list_windows_scene.h"
#include "gui/overtaking_mode.h"
#include "gui/signal_spacing.h"
#include "gui/simple_number_input.h"
#include "veltool_bridge.h"
#include "veltool_roadsign.h"
#include "veltool_way.h"

using namespace testing;

// Checks that the option dialogs of the building tools open for the right selection flags and that
// a choice made in them ends up in the tool. A test creates its tool, opens the dialog through the
// tool's init() or builds the frame itself, operates a control, and reads the tool's values back.
// Dialogs opened by init() are looked up with the tool's address as window number, so the tool has
// to stay alive until the last lookup.
TEST_F(ListWindow, SignalSpacingDialogOpensWithCtrlAndKeepsEachPlayersValues)
{
	run_isolated([this] {
		use_game_theme();
		list_scene_t scene;
		auto sign = std::unique_ptr<tool_build_roadsign_t>(
		    dynamic_cast<tool_build_roadsign_t *>(create_tool(tool_t::GENERAL_TOOL | 20)));
		ASSERT_NE(sign, nullptr);
		sign->default_param = "block_signal";
		const ptrdiff_t magic = reinterpret_cast<ptrdiff_t>(sign.get());
		// Without Ctrl, or not on this machine, no dialog.
		for (uint8 flags : {uint8(0), uint8(tool_t::WFL_CTRL), uint8(tool_t::WFL_LOCAL)}) {
			sign->flags = flags;
			sign->init(scene.player);
			EXPECT_EQ(win_get_magic(magic), nullptr) << int(flags);
		}
		sign->flags = tool_t::WFL_CTRL | tool_t::WFL_LOCAL;
		sign->init(scene.player);
		// The cast gives null both for a missing window and for one of another type, so the
		// assertion below covers both before the pointer is used.
		auto *win = dynamic_cast<signal_spacing_frame_t *>(win_get_magic(magic));
		ASSERT_NE(win, nullptr);
		EXPECT_EQ(win->signal_spacing_inp.get_value(), 2);
		EXPECT_TRUE(win->remove_button.pressed);
		EXPECT_TRUE(win->replace_button.pressed);

		// A checkbox alone stores the spacing again.
		win->signal_spacing_inp.set_value(50);
		win->action_triggered(&win->signal_spacing_inp, value_t(sint64(50)));
		win->action_triggered(&win->remove_button, value_t(sint64(0)));
		// The start values are the opposite of what is expected, so a get_values() that wrote
		// nothing would fail all three checks.
		uint8 spacing = 0;
		bool remove = true, replace = false;
		sign->get_values(scene.player, spacing, remove, replace);
		EXPECT_EQ(spacing, 50);
		EXPECT_FALSE(remove);
		EXPECT_TRUE(replace);
		// The other player keeps the defaults.
		sign->get_values(scene.world->get_player(1), spacing, remove, replace);
		// The variables still hold 50 and false from the call before, so 2 and true can only come
		// from this player's own entry.
		EXPECT_EQ(spacing, 2);
		EXPECT_TRUE(remove);
		EXPECT_GE(screenshot(win, "signal_spacing"), 200);

		// Deselecting the tool closes the dialog.
		sign->exit(scene.player);
		EXPECT_EQ(win_get_magic(magic), nullptr);
	});
}

TEST_F(ListWindow, RoadOptionsOfferWhatTheToolKindTakes)
{
	run_isolated([this] {
		use_game_theme();
		list_scene_t scene;
		// The frames get raw pointers to these tools. The tools are therefore declared outside the
		// loop and outlive each window.
		auto way = std::unique_ptr<tool_build_way_t>(new tool_build_way_t());
		auto elevated = std::unique_ptr<tool_build_way_t>(new tool_build_way_t());
		auto bridge = std::unique_ptr<tool_build_bridge_t>(new tool_build_bridge_t());
		auto tunnel = std::unique_ptr<tool_build_tunnel_t>(new tool_build_tunnel_t());
		// Looks only at the direct children of the frame and compares addresses. A control inside
		// a nested table is not found this way.
		auto shown = [](const gui_frame_t *win, const gui_component_t *c) {
			for (const gui_component_t *child : const_cast<gui_frame_t *>(win)->get_components()) {
				if (child == c) {
					return true;
				}
			}
			return false;
		};
		struct case_t {
			const char *what;
			// A factory instead of a finished frame: each window is made in its own round, after
			// the one before was destroyed, so one window number serves all four.
			std::function<overtaking_mode_frame_t *()> make;
			bool avoid, height;
		};
		const case_t cases[] = {
		    {"road", [&] { return new overtaking_mode_frame_t(scene.player, way.get(), true); }, true, false},
		    {"elevated road", [&] { return new overtaking_mode_frame_t(scene.player, elevated.get(), false); }, false,
		        true},
		    {"bridge", [&] { return new overtaking_mode_frame_t(scene.player, bridge.get()); }, false, false},
		    {"tunnel", [&] { return new overtaking_mode_frame_t(scene.player, tunnel.get()); }, false, false},
		};
		for (const auto &[what, make, avoid, height] : cases) {
			overtaking_mode_frame_t *win = make();
			create_win(win, w_info, 4711);
			EXPECT_TRUE(shown(win, &win->citycar_no_entry_button)) << what;
			EXPECT_EQ(shown(win, &win->avoid_cityroad_button), avoid) << what;
			// The height input sits one level deeper, inside a table. It is a member of the frame
			// in each variant, so only its place among the components tells whether it is offered.
			bool has_height = false;
			for (gui_component_t *child : win->get_components()) {
				if (auto *table = dynamic_cast<gui_aligned_container_t *>(child)) {
					for (gui_component_t *c : table->get_components()) {
						has_height |= c == &win->height_offset;
					}
				}
			}
			EXPECT_EQ(has_height, height) << what;
			// This holds in later rounds too, although the round before left the static
			// overtaking_mode at -1: the preset comes from the fresh tool.
			EXPECT_TRUE(win->mode_buttons[2].pressed) << "twoway, the tools' default";
			// Choosing "halt mode" stores -1; both flags are ticked where they are offered.
			click_on(win->mode_buttons[0]);
			// Clicked in each round, even where the box is not offered. The checks after the loop
			// expect bit 0 for the plain road only: 1 + 2 = 3 there, 2 for the others.
			click_on(win->avoid_cityroad_button);
			click_on(win->citycar_no_entry_button);
			// The space key ticks a box as a click does, and the tool hears of it.
			press_space(win->citycar_no_entry_button);
			EXPECT_FALSE(win->citycar_no_entry_button.pressed) << what;
			press_space(win->citycar_no_entry_button);
			EXPECT_TRUE(win->citycar_no_entry_button.pressed) << what;
			EXPECT_EQ(overtaking_mode_frame_t::overtaking_mode, -1);
			for (int i = 0; i < overtaking_mode_frame_t::MODE_COUNT; i++) {
				EXPECT_EQ(win->mode_buttons[i].pressed, i == 0) << what << " " << i;
			}
			// Converted to a string because comparing two character pointers would compare
			// addresses.
			if (std::string(what) == "elevated road") {
				EXPECT_GE(screenshot(win, "overtaking_mode"), 200);
				win->height_offset.set_value(40);
				win->action_triggered(&win->height_offset, value_t(sint64(40)));
				EXPECT_EQ(elevated->height_offset, 32) << "stops at its limit";
			}
			// The tools are checked after their windows are gone, so the choices must have been
			// written at the click.
			destroy_win(win);
		}
		EXPECT_EQ(way->overtaking_mode, -1);
		EXPECT_EQ(way->street_flags, 3);
		EXPECT_EQ(elevated->street_flags, 2) << "no city road option for an elevated road";
		EXPECT_EQ(bridge->overtaking_mode, -1);
		EXPECT_EQ(bridge->street_flags, 2) << "never bit 0 for bridges";
		EXPECT_EQ(tunnel->street_flags, 2);
	});
}

TEST_F(ListWindow, OneNumberDialogsWriteIntoTheirTool)
{
	run_isolated([] {
		list_scene_t scene;
		auto wayobj = std::unique_ptr<tool_build_wayobj_t>(new tool_build_wayobj_t());
		auto way = std::unique_ptr<tool_build_way_t>(new tool_build_way_t());
		// The frames are used without create_win() and declared after their tools, so they are
		// destroyed first.
		wayobj_spacing_frame_t spacing(scene.player, wayobj.get());
		height_offset_frame_t offset(scene.player, way.get());
		EXPECT_EQ(spacing.input.get_value(), 1);
		EXPECT_EQ(offset.input.get_value(), 0);
		spacing.input.set_value(37);
		spacing.action_triggered(&spacing.input, value_t(sint64(37)));
		EXPECT_EQ(wayobj->spacing, 37);
		// 32 is the bound at which the road options stopped a request for 40, so the largest
		// offset has to pass unchanged.
		offset.input.set_value(32);
		offset.action_triggered(&offset.input, value_t(sint64(32)));
		EXPECT_EQ(way->height_offset, 32);
	});
}

TEST_F(ListWindow, CtrlAtTheSelectionOpensTheOptionDialogOfRoadsBridgesTunnelsAndWayObjects)
{
	run_isolated([this] {
		use_game_theme();
		list_scene_t scene;
		enum dialog_t { none, road_options, spacing };
		// Tools 14, 15 and 16 appear with two parameters each: the same tool offers road options
		// for a road and nothing for a canal or rails.
		const struct {
			int number;
			const char *param;
			dialog_t dialog;
		} cases[] = {
		    {14, "road", road_options},
		    {14, "canal", none},
		    {15, "road_bridge", road_options},
		    {15, "rail_bridge", none},
		    {16, "road_tunnel", road_options},
		    {16, "rail_tunnel", none},
		    {18, "overheadline", spacing},
		};
		for (const auto &[number, param, dialog] : cases) {
			SCOPED_TRACE(param);
			std::unique_ptr<tool_t> tool(create_tool(tool_t::GENERAL_TOOL | number));
			ASSERT_NE(tool, nullptr);
			// The parameter must be set before init(), since the kind of way it names decides
			// about the dialog.
			tool->default_param = param;
			const ptrdiff_t magic = reinterpret_cast<ptrdiff_t>(tool.get());
			// Without Ctrl, or asked by a script, no dialog.
			for (uint8 flags :
			    {uint8(tool_t::WFL_LOCAL), uint8(tool_t::WFL_CTRL | tool_t::WFL_LOCAL | tool_t::WFL_SCRIPT)}) {
				tool->flags = flags;
				tool->init(scene.player);
				EXPECT_EQ(win_get_magic(magic), nullptr) << int(flags);
			}
			tool->flags = tool_t::WFL_CTRL | tool_t::WFL_LOCAL;
			tool->init(scene.player);
			gui_frame_t *win = win_get_magic(magic);
			EXPECT_EQ(dynamic_cast<overtaking_mode_frame_t *>(win) != nullptr, dialog == road_options);
			EXPECT_EQ(dynamic_cast<wayobj_spacing_frame_t *>(win) != nullptr, dialog == spacing);
			// Catches a window of any third type, which both casts above would report as absent.
			EXPECT_EQ(win != nullptr, dialog != none);
			// Deselecting the tool closes it.
			tool->flags = 0;
			// The flags are cleared first, so closing cannot depend on Ctrl still being held. For
			// the cases without a dialog this also runs exit() with nothing to close.
			tool->exit(scene.player);
			EXPECT_EQ(win_get_magic(magic), nullptr);
		}
	});
}
