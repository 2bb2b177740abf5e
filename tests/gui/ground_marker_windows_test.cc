// The ground, headquarters and marker windows, opened by the inspection tool on the list scene.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bauer/hausbauer.h"
#include "bauer/wegbauer.h"
#include "gui/grund_info.h"
#include "gui/headquarter_info.h"
#include "gui/label_info.h"
#include "gui/money_frame.h"
#include "gui/object_windows_fixture.h"
#include "obj/gebaeude.h"
#include "obj/label.h"
#include "veltool_command.h"

namespace {

// Plain grass opens a window only while the ground preference is on; a road tile opens one even
// while it is off. The second half keeps one window open while its ground changes under it, by a
// new road and by a turn of the map.
TEST_F(ObjectWindows, GroundWindowOpensForWaysOrByPreferenceAndFollowsTheGround)
{
	// A failed ASSERT inside the lambda returns from the lambda alone, so the rest of the scenario
	// is skipped.
	run_isolated([this] {
		use_game_theme();
		list_scene_t scene;
		// The preference is static state, so it is set here rather than taken as found. The grass
		// case must come before it is switched on below.
		env_t::ground_info = false;
		env_t::single_info = true;
		query(scene, 5, 3);
		EXPECT_EQ(window_of<grund_info_t>(scene.surface(5, 3)), nullptr) << "plain grass, ground information off";
		query(scene, 5, 8);
		auto *road = window_of<grund_info_t>(scene.surface(5, 8));
		ASSERT_NE(road, nullptr) << "a road tile opens its window";
		EXPECT_EQ(road->get_owner(), scene.player) << "the road's builder";
		EXPECT_EQ(road->get_weltpos(false), scene.surface(5, 8)->get_pos());
		EXPECT_EQ(road->get_view().get_size(), scr_size(64, 56));
		// The road's window is closed before the preference changes, so the next part starts with
		// no ground window open.
		destroy_win(road);

		env_t::ground_info = true;
		grund_t *grass = scene.surface(5, 3);
		query(scene, 5, 3);
		auto *win = window_of<grund_info_t>(grass);
		ASSERT_NE(win, nullptr) << "with the preference on, every ground";
		// Grass without a way on it has no owner to show, which is the starting point for the
		// change of owner below.
		EXPECT_EQ(win->get_owner(), nullptr);
		// One frame is drawn while the ground is still unowned, so the later owner has to come
		// from a refresh and not from the window's first drawing.
		display_all_win();

		// A road built while the window is open gives the title its builder's colour at the next frame.
		weg_t *w = weg_t::alloc(road_wt);
		w->set_desc(way_builder_t::get_desc("city_road"));
		grass->neuen_weg_bauen(w, ribi_t::east, scene.player);
		// The owner is read after this frame, because the window takes up the new builder when it
		// is drawn.
		display_all_win();
		EXPECT_EQ(win->get_owner(), scene.player);
		EXPECT_GT(screenshot(win, "ground_window"), 0);

		// A quarter turn of the map reaches the window and keeps its view on the same ground.
		scene.world->rotate90();
		// The expected position is read from the ground after the turn. The tile's coordinates
		// change with the map, so comparing with the old (5, 3) position would be wrong.
		EXPECT_EQ(win->get_view().get_location(), grass->get_pos());
		env_t::ground_info = false;
	});
}

// The window is reached in two ways, by a query on the building and by the button in the finance
// window. Its upgrade button is then followed from enabled, through a second build, to disabled,
// and at last the headquarters is taken away under the open window.
TEST_F(ObjectWindows, HeadquartersWindowOffersTheNextLevelAndClosesWithoutHeadquarters)
{
	run_isolated([this] {
		use_game_theme();
		list_scene_t scene;
		// The same tool object builds both levels, and its address is compared later to show that
		// the upgrade button selected it.
		tool_t *hq_tool = tool_t::general_tool[27];
		bool suspended = false;
		// A null result from the tool's work counts as success here; the position check after it
		// confirms that the company has taken the tile as its headquarters.
		ASSERT_EQ(scene.world->call_work(hq_tool, scene.player, scene.surface(5, 3)->get_pos(), suspended), nullptr);
		ASSERT_EQ(scene.player->get_headquarter_pos(), koord(5, 3));
		query(scene, 5, 3);
		auto *win = dynamic_cast<headquarter_info_t *>(
		    win_get_magic(headquarter_info_t::MAGIC_BASE + scene.player->get_player_nr()));
		ASSERT_NE(win, nullptr) << "the headquarters building opens the company's window";
		// Closed so that the next lookup under the same number can find only a window that the
		// finance button opened.
		destroy_win(win);
		auto *finances = new money_frame_t(scene.player);
		create_win(finances, w_info, 29);
		// The handler is called directly with the button's address, which is how it tells which
		// control was used, so no mouse position is needed.
		finances->action_triggered(&finances->get_hq_button(), value_t(sint64(0)));
		win = dynamic_cast<headquarter_info_t *>(
		    win_get_magic(headquarter_info_t::MAGIC_BASE + scene.player->get_player_nr()));
		ASSERT_NE(win, nullptr) << "the finance window's button opens it too";
		destroy_win(finances);
		// The button's state is checked after a frame has been drawn with the present level.
		display_all_win();
		EXPECT_TRUE(win->upgrade.is_enabled()) << "a higher level is available";
		EXPECT_EQ(win->get_view().get_location(), scene.surface(5, 3)->get_pos());
		EXPECT_GT(screenshot(win, "headquarters_window"), 0);

		// Pressing the button builds nothing by itself: it makes the headquarters tool the
		// company's current tool. The build follows as a separate step on the same tile.
		win->action_triggered(&win->upgrade, value_t(sint64(0)));
		EXPECT_EQ(scene.world->get_tool(scene.player->get_player_nr()), hq_tool) << "the tool for the company";
		// The second build on the same tile raises the level. No further level follows it in this
		// pak set, so the button must be disabled after the next frame.
		ASSERT_EQ(scene.world->call_work(hq_tool, scene.player, scene.surface(5, 3)->get_pos(), suspended), nullptr);
		display_all_win();
		EXPECT_FALSE(win->upgrade.is_enabled()) << "the highest level";

		auto *building = static_cast<gebaeude_t *>(scene.surface(5, 3)->suche_obj(obj_t::gebaeude));
		ASSERT_NE(building, nullptr);
		// Removing the building and resetting the company's record are two separate steps. The
		// window has to close once level 0 and the invalid position are in place.
		hausbauer_t::remove(scene.player, building);
		scene.player->set_headquarter(0, koord::invalid);
		// Two frames are drawn before the lookup, which leaves the window one to notice the loss
		// and one to be gone.
		display_all_win();
		display_all_win();
		EXPECT_EQ(win_get_magic(headquarter_info_t::MAGIC_BASE + scene.player->get_player_nr()), nullptr)
		    << "closed within a frame of the demolition";
	});
}

// The cases share one marker and run in order, each starting from the text that the one before
// left. Another company's edit must change nothing and leave the window open, while the owner's
// edit closes it, even when the text is the same.
TEST_F(ObjectWindows, MarkerWindowSendsTheOwnersEditAsARenameAndCloses)
{
	run_isolated([this] {
		use_game_theme();
		list_scene_t scene;
		grund_t *gr = scene.surface(6, 4);
		auto *marker = new label_t(gr->get_pos(), scene.player, "Lake, north shore");
		gr->obj_add(marker);
		// The cursor marks the tile under it, which the inspection tool asks for a marker.
		gr->set_flag(grund_t::marked);
		query(scene, 6, 4);
		auto *win = window_of<label_info_t>(marker);
		ASSERT_NE(win, nullptr) << "the inspection tool opens the marker's window";
		EXPECT_STREQ(win->get_edited_text(), "Lake, north shore");
		EXPECT_GT(screenshot(win, "marker_window"), 0);

		const struct {
			const char *typed;
			bool owner_active;
			const char *text_after;
			bool closes;
		} cases[] = {
		    {"Stolen", false, "Lake, north shore", false},
		    {"Lake, north shore", true, "Lake, north shore", true},
		    {"Bay, east, with commas", true, "Bay, east, with commas", true},
		};
		for (const auto &[typed, owner_active, text_after, closes] : cases) {
			// Player 0 stands for the marker's owner and player 1 for another company.
			scene.world->switch_active_player(owner_active ? 0 : 1, true);
			// The first case leaves its window open and the second uses it again. The second
			// closes it, so the third has to open a new one.
			if (!window_of<label_info_t>(marker)) {
				marker->show_info();
			}
			win = window_of<label_info_t>(marker);
			ASSERT_NE(win, nullptr);
			// The text goes straight into the field's buffer, and the handler is then called as
			// the field would call it, so no key events are needed.
			strcpy(win->input.get_text(), typed);
			win->action_triggered(&win->input, value_t(sint64(1)));
			// The ground's text and the window are checked after a frame, by which time the rename
			// and the closing must have taken effect.
			display_all_win();
			EXPECT_STREQ(gr->get_text(), text_after) << typed;
			EXPECT_EQ(window_of<label_info_t>(marker) == nullptr, closes) << typed;
		}

		// A text longer than the field is cut to the 255 bytes that fit.
		gr->set_text(std::string(300, 'x').c_str());
		// The last case closed the window, so this opens a new one, whose field is filled from the
		// 300 characters now on the ground.
		marker->show_info();
		win = window_of<label_info_t>(marker);
		ASSERT_NE(win, nullptr);
		EXPECT_EQ(strlen(win->get_edited_text()), 255u);
		// No frame is drawn between the deletion and the lookup, so the window must close as part
		// of the marker's destruction.
		delete marker;
		EXPECT_EQ(window_of<label_info_t>(marker), nullptr) << "closes with its marker";
	});
}

} // namespace
