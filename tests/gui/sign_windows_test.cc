// The windows of single map objects and signs: which window each sign opens, the controls that go out as the
// sign tools' commands, and the windows closing with their objects.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <typeinfo>
#include <vector>

#include "display/viewport.h"
#include "gui/obj_info.h"
#include "gui/object_windows_fixture.h"
#include "gui/onewaysign_info.h"
#include "gui/privatesign_info.h"
#include "gui/signal_info.h"
#include "gui/trafficlight_info.h"
#include "obj/roadsign.h"
#include "obj/signal.h"
#include "support/test_support.h"
#include "support/way_fixture.h"
#include "veltool_command.h"

namespace {

/// Road at y = 8 from x = 3 to 13 of the list scene; the signs stand on it.
template <class SIGN = roadsign_t>
SIGN *place(list_scene_t &scene, sint16 x, const roadsign_desc_t *desc, player_t *owner)
{
	// The ground comes from the scene at (x, 8), so x has to lie between 3 and 13 for the sign to
	// stand on the road.
	grund_t *gr = scene.surface(x, 8);
	// SIGN decides the C++ class of the object and desc its kind, so a test can also pair a
	// signal's descriptor with a plain roadsign_t. The sign faces east, along the road.
	auto *sign = new SIGN(owner, gr->get_pos(), ribi_t::east, desc);
	gr->obj_add(sign);
	return sign;
}

// Runs one table of cases over the same tile: each sign is placed, asked for its window twice and
// deleted, which frees the tile for the next case.
TEST_F(ObjectWindows, EachSignOpensTheWindowOfItsKindThatClosesWithTheSign)
{
	run_isolated([this] {
		list_scene_t scene;
		desc_factory_t descs;
		const roadsign_desc_t *light = roadsign_t::find_desc("traffic_light");
		const roadsign_desc_t *one_way = roadsign_t::find_desc("one_way_sign");
		const roadsign_desc_t *block = roadsign_t::find_desc("block_signal");
		ASSERT_TRUE(light && one_way && block);
		// These two kinds are built by the factory with their flags, while the other three are
		// looked up by name.
		const roadsign_desc_t *private_way = descs.sign("private", road_wt, roadsign_desc_t::PRIVATE_WAY, 2);
		const roadsign_desc_t *choose =
		    descs.sign("choose", track_wt, roadsign_desc_t::SIGNAL | roadsign_desc_t::CHOOSE_SIGN, 2);
		using check_t = bool (*)(gui_frame_t *);
		// Windows with a class of their own are recognised by dynamic_cast. The plain window needs
		// typeid, because a dynamic_cast to obj_infowin_t would also accept every class derived
		// from it and so hide a wrong choice.
		const struct {
			const char *what;
			const roadsign_desc_t *desc;
			bool as_signal;
			check_t is_expected;
			bool logs;
		} cases[] = {
		    {"traffic light", light, false, [](gui_frame_t *w) { return !!dynamic_cast<trafficlight_info_t *>(w); },
		        false},
		    {"private way", private_way, false, [](gui_frame_t *w) { return !!dynamic_cast<privatesign_info_t *>(w); },
		        false},
		    {"one-way sign without junction", one_way, false,
		        [](gui_frame_t *w) { return typeid(*w) == typeid(obj_infowin_t); }, false},
		    {"choose signal", choose, true, [](gui_frame_t *w) { return !!dynamic_cast<signal_info_t *>(w); }, false},
		    {"choose kind on a plain sign", choose, false,
		        [](gui_frame_t *w) { return typeid(*w) == typeid(obj_infowin_t); }, true},
		    {"plain signal", block, true, [](gui_frame_t *w) { return typeid(*w) == typeid(obj_infowin_t); }, false},
		};
		for (const auto &[what, desc, as_signal, is_expected, logs] : cases) {
			// The choose descriptor comes up twice, once on a signal_t and once on a roadsign_t.
			// Only the second pairing contradicts itself, so it falls back to the plain window and
			// logs a message.
			roadsign_t *sign =
			    as_signal ? place<signal_t>(scene, 6, desc, scene.player) : place(scene, 6, desc, scene.player);
			// A new capture for each case keeps the message of one sign from counting for the
			// next.
			log_capture_t log;
			sign->show_info();
			// The window is registered under the address of its object, so the sign's pointer
			// serves as the key for finding it.
			gui_frame_t *win = win_get_magic(reinterpret_cast<ptrdiff_t>(sign));
			ASSERT_NE(win, nullptr) << what;
			EXPECT_TRUE(is_expected(win)) << what;
			// Compares in both directions: the message has to appear where logs is true and has to
			// be absent everywhere else.
			EXPECT_EQ(log.text().find("should be a signal but is not!") != std::string::npos, logs) << what;
			EXPECT_EQ(win->get_owner(), scene.player) << what;
			display_all_win();
			sign->show_info();
			EXPECT_EQ(win_get_magic(reinterpret_cast<ptrdiff_t>(sign)), win) << what << ": a second look raises it";
			// The road has no junction next to the sign, which is also why this sign gets the
			// plain window and not the one with lane buttons.
			if (desc == one_way) {
				EXPECT_EQ(sign->get_lane_choice(), 4) << "a sign without junction";
			}
			// From here on sign is only a number used as a key, and win must not be followed
			// either, since the window goes with its sign.
			delete sign;
			EXPECT_EQ(win_get_magic(reinterpret_cast<ptrdiff_t>(sign)), nullptr) << what << ": closes with its sign";
			display_all_win();
		}
	});
}

// Opens the window through the inspection tool, where the first test called show_info directly,
// then checks its layout, its link to the map view and its end.
TEST_F(ObjectWindows, ObjectWindowFollowsItsObjectAndShowsWhetherTheViewIsCentredOnIt)
{
	run_isolated([this] {
		use_game_theme();
		list_scene_t scene;
		roadsign_t *sign = place(scene, 6, roadsign_t::find_desc("one_way_sign"), scene.player);
		query(scene, 6, 8);
		auto *win = window_of<obj_infowin_t>(sign);
		ASSERT_NE(win, nullptr) << "the inspection tool opens the object's window";
		EXPECT_EQ(win->get_view().get_size(), scr_size(64, 56)) << "the view of a 64 pixel tile";
		// The text area is as wide as a row of four buttons with the three gaps between them.
		EXPECT_EQ(win->get_text_area().get_size().w, 3 * gui_theme_t::gui_hspace + 4 * gui_theme_t::gui_button_size.w);
		EXPECT_EQ(win->get_weltpos(false), sign->get_pos());

		viewport_t *vp = scene.world->get_viewport();
		vp->change_world_position(sign->get_pos());
		EXPECT_TRUE(win->is_weltpos());
		// The tile stays the same and only the pixel offset moves, by 3. The window therefore has
		// to compare the offset as well as the tile position.
		vp->change_world_position(vp->get_world_position(), 3, 0);
		EXPECT_FALSE(win->is_weltpos()) << "a view a few pixels off the tile centre";

		// The text is read again on every frame: a text that does not change keeps the size.
		display_all_win();
		// Taken after one drawn frame, so that the size compared is one the window has already
		// settled on.
		const scr_size before = win->get_windowsize();
		display_all_win();
		EXPECT_EQ(win->get_windowsize(), before);
		EXPECT_GT(screenshot(win, "object_window"), 0);
		delete sign;
		// Counting all open windows also shows that the inspection tool left no second one behind.
		EXPECT_EQ(win_get_open_count(), 0);
	});
}

// Follows each input from the window through the tool's parameter string to the light, and back
// from the light to the ticks and numbers shown.
TEST_F(ObjectWindows, TrafficLightWindowSendsPhasesAndDirectionsAsTheToolsCommands)
{
	run_isolated([this] {
		use_game_theme();
		list_scene_t scene;
		roadsign_t *light = place(scene, 6, roadsign_t::find_desc("traffic_light"), scene.player);
		// The three values are the north-south phase, the east-west phase and the offset between
		// them.
		light->set_ticks(100, 100, 0);
		// 0x21 sets bits 0 and 5, one in each group of four: bits 0 to 3 are the first column of
		// ticks, bits 4 to 7 the second.
		light->set_phase_dirs(0x21);
		query(scene, 6, 8);
		auto *win = window_of<trafficlight_info_t>(light);
		ASSERT_NE(win, nullptr);
		// The input cannot go below 1, so it shows 1 while the light keeps its 0. Merely opening
		// the window must not write the shown value back.
		EXPECT_EQ(win->phase[2].get_value(), 1) << "an offset of 0 shows the input's least value";
		EXPECT_EQ(light->get_ticks_offset(), 0);
		display_all_win();

		// The input is set first and the event sent after it, so the window and the event carry
		// the same value, as after a player's entry.
		win->phase[0].set_value(200);
		win->action_triggered(&win->phase[0], value_t(sint64(200)));
		// After the position come the number of the value to change, here 1 for the north-south
		// phase, and its new value.
		EXPECT_EQ(last_param(tool_change_traffic_light_t::ID), std::string(light->get_pos().get_str()) + ",1,200");
		EXPECT_EQ(light->get_ticks_ns(), 200);
		// Setting one phase recomputes the other: 256 - 200 = 56, although it was 100 before.
		EXPECT_EQ(light->get_ticks_ow(), 56) << "the two phases share 256";
		EXPECT_EQ(win->phase[0].get_value(), 200);
		EXPECT_EQ(win->phase[1].get_value(), 56) << "the tool refreshed the window";

		// The "sued" row, second column: bit 6.
		click(centre_of(win, &win->open_dir[6]));
		// The whole mask goes out and not just the bit that changed: 0x21 with bit 6 added is
		// 0x61, or 97 in decimal.
		EXPECT_EQ(last_param(tool_change_traffic_light_t::ID), std::string(light->get_pos().get_str()) + ",3,97");
		EXPECT_EQ(light->get_phase_dirs(), 0x61);
		for (int k = 0; k < 8; k++) {
			EXPECT_EQ(win->open_dir[k].pressed, ((0x61 >> k) & 1) != 0) << k;
		}

		// A quarter turn moves each tick one row down, west wrapping to north.
		light->set_phase_dirs(0x81);
		// Brings the window to 0x81 before the turn. No such call follows rotate90, so the turn
		// itself has to refresh the ticks.
		win->update_data();
		scene.world->rotate90();
		// Each group of four bits turns on its own: 0x1 becomes 0x2 in the lower one, and 0x8
		// wraps to 0x1 in the upper one, so 0x81 becomes 0x12.
		EXPECT_EQ(light->get_phase_dirs(), 0x12);
		EXPECT_TRUE(win->open_dir[1].pressed && win->open_dir[4].pressed);
		EXPECT_FALSE(win->open_dir[0].pressed || win->open_dir[7].pressed);
		EXPECT_GT(screenshot(win, "trafficlight_window"), 0);
	});
}

// Tries a change on signs of the public player while another company is active, then repeats the
// signal's change as the owner, to show that only the ownership stood in the way.
TEST_F(ObjectWindows, OthersLightsAndSignalsRefuseTheChangeAndTheTicksStay)
{
	run_isolated([this] {
		list_scene_t scene;
		desc_factory_t descs;
		player_t *pub = scene.world->get_public_player();
		roadsign_t *light = place(scene, 6, roadsign_t::find_desc("traffic_light"), pub);
		light->set_phase_dirs(0x21);
		auto *sig = place<signal_t>(
		    scene, 9, descs.sign("choose", track_wt, roadsign_desc_t::SIGNAL | roadsign_desc_t::CHOOSE_SIGN, 2), pub);
		// The refusals below mean something only while the active player is not the owner of the
		// two signs.
		ASSERT_EQ(scene.world->get_active_player(), scene.player);
		light->show_info();
		sig->show_info();
		auto *lights = window_of<trafficlight_info_t>(light);
		auto *signal = window_of<signal_info_t>(sig);
		ASSERT_TRUE(lights && signal);
		display_all_win();

		// An accepted change would have given 0x61, so both the mask and tick 6 would show it.
		lights->action_triggered(&lights->open_dir[6], value_t(sint64(0)));
		EXPECT_EQ(light->get_phase_dirs(), 0x21) << "the public service's light";
		EXPECT_FALSE(lights->open_dir[6].pressed) << "the ticks go back to the sign's values at once";
		signal->action_triggered(&signal->parent_only, value_t(sint64(0)));
		EXPECT_FALSE(sig->get_parent_convoy_only()) << "another company's signal";

		// The window opened under the other company stays open. Permission is judged when the
		// button is used, not when the window is made.
		scene.world->switch_active_player(pub->get_player_nr(), true);
		signal->action_triggered(&signal->parent_only, value_t(sint64(0)));
		EXPECT_EQ(last_param(tool_change_roadsign_t::ID), std::string(sig->get_pos().get_str()) + ",1,s");
		EXPECT_TRUE(sig->get_parent_convoy_only());
		EXPECT_TRUE(signal->parent_only.pressed) << "the tool refreshed the window";
	});
}

TEST_F(ObjectWindows, PrivateSignWindowListsEverySlotAndOnlyItsOwnerChangesIt)
{
	run_isolated([this] {
		use_game_theme();
		list_scene_t scene;
		desc_factory_t descs;
		roadsign_t *sign =
		    place(scene, 6, descs.sign("private", road_wt, roadsign_desc_t::PRIVATE_WAY, 2), scene.player);
		// Bits 0, 1 and 9 are set. Slot 9 has no company, so this also shows that a tick can stand
		// on a disabled button.
		sign->set_private_mask(0x0203);
		sign->show_info();
		auto *win = window_of<privatesign_info_t>(sign);
		ASSERT_NE(win, nullptr);
		int disabled = 0;
		for (int i = 0; i < privatesign_info_t::SLOTS; i++) {
			disabled += !win->players[i].is_enabled();
			EXPECT_EQ(win->players[i].pressed, ((0x0203 >> i) & 1) != 0) << i;
		}
		// With the two enabled slots this makes 15 slots in all.
		EXPECT_EQ(disabled, 13) << "companies only in slots 0 and 1";
		EXPECT_GT(screenshot(win, "privatesign_window"), 0);

		const std::string at = sign->get_pos().get_str();
		// The cases build on each other: 0x0203 loses bit 9 and becomes 0x0003, the refused click
		// leaves it so, and the last one clears bit 1 and gives 0x0001. The parameters fit a mask
		// sent by halves: ",0,0" is the upper byte with nothing left, ",1,1" the lower byte with
		// bit 0 left.
		const struct {
			int slot;
			bool owner_active;
			std::string param;
			uint16 mask;
		} cases[] = {
		    {9, true, at + ",0,0", 0x0003},
		    {1, false, at + ",0,0", 0x0003},
		    {1, true, at + ",1,1", 0x0001},
		};
		for (const auto &[slot, owner_active, param, mask] : cases) {
			scene.world->switch_active_player(owner_active ? 0 : 1, true);
			// Clears the parameter of the turn before, otherwise a refused click would seem to
			// have sent it again.
			tool_t::simple_tool[tool_change_traffic_light_t::ID & 0xFFF]->default_param = nullptr;
			win->action_triggered(&win->players[slot], value_t(sint64(0)));
			// For the refused click the param of the table is not used; an empty string stands for
			// no command sent.
			EXPECT_EQ(last_param(tool_change_traffic_light_t::ID), owner_active ? param : "") << slot;
			EXPECT_EQ(sign->get_private_mask(), mask) << slot;
			EXPECT_EQ(win->players[slot].pressed, ((mask >> slot) & 1) != 0) << slot;
		}
	});
}

// Checks the command for a lane button apart from its effect, since a sign without junction
// ignores the change.
TEST_F(ObjectWindows, OneWaySignWindowTogglesOneLaneBit)
{
	run_isolated([this] {
		list_scene_t scene;
		roadsign_t *sign = place(scene, 6, roadsign_t::find_desc("one_way_sign"), scene.player);
		const std::string at = sign->get_pos().get_str();
		// The window is built by hand because show_info would open the plain one for a sign
		// without junction.
		auto *win = new onewaysign_info_t(sign);
		create_win(win, w_info, reinterpret_cast<ptrdiff_t>(sign));
		// Each button flips its own bit of the lane choice: 1 with bit 1 gives 3, 3 without bit 0
		// gives 2, and 0 with bit 0 gives 1.
		for (const auto &[lanes, button, sent] :
		    {std::tuple{1, 1, "3"}, std::tuple{3, 0, "2"}, std::tuple{0, 0, "1"}}) {
			// Each turn sets its own starting value, as the command sent in the turn before has
			// not changed the sign.
			sign->set_lane_choice(uint8(lanes));
			win->update_data();
			EXPECT_EQ(win->direction[0].pressed, (lanes & 1) != 0);
			EXPECT_EQ(win->direction[1].pressed, (lanes & 2) != 0);
			win->action_triggered(&win->direction[button], value_t(sint64(0)));
			EXPECT_EQ(last_param(tool_change_roadsign_t::ID), at + "," + sent + ",r") << lanes;
			EXPECT_EQ(sign->get_lane_choice(), lanes) << "no junction: the tool changes nothing";
		}
	});
}

} // namespace
