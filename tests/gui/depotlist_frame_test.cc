// The depot list on a world with road, rail and tram depots of two players.
#include <gmock/gmock.h>

#include "gui/depot_frame.h"
#include "gui/depotlist_frame.h"
#include "gui/list_windows_scene.h"

using namespace testing;

namespace {

// Checks the depot list window against the world it shows: its sort modes and direction, the text
// of its rows, its refill when depots are built or removed, and the click that opens a depot. The
// tests open the window of one player through the dialog tool and read its rows back, for the
// order as position strings. The sort settings are static, so the first test fixes them before it
// opens the window.
std::vector<std::string> positions(depotlist_frame_t *win)
{
	std::vector<std::string> out;
	gui_scrolled_list_t &list = win->get_list();
	for (int i = 0; i < list.get_count(); i++) {
		if (auto *row = dynamic_cast<depotlist_stats_t *>(list.get_element(i))) {
			out.emplace_back(row->get_depot()->get_pos().get_2d().get_fullstr());
		}
	}
	return out;
}

// The window is found again by its magic, 262630 plus the player number, so player 1 has 262631.
// The cast gives null when no such window is open, so check the result before using it.
depotlist_frame_t *open_list(player_t *player)
{
	tool_t::dialog_tool[32]->init(player);
	return dynamic_cast<depotlist_frame_t *>(win_get_magic(262630 + player->get_player_nr()));
}

} // namespace

TEST_F(ListWindow, DepotListSortsByWayTypeThenPositionAndFollowsBuilding)
{
	run_isolated([this] {
		use_game_theme();
		list_scene_t scene;
		depotlist_stats_t::sort_mode = 1;
		depotlist_stats_t::reverse = false;
		// The road depot of the scene lies at (3,8).
		scene.add_depot<strassendepot_t>("road_depot", 0, 9, scene.player);
		// (9,0) and (0,9) both have the sum 9, so only the comparison by x can separate them;
		// (3,5) with 8 and (3,8) with 11 lie on either side.
		scene.add_depot<strassendepot_t>("road_depot", 9, 0, scene.player);
		scene.add_depot<strassendepot_t>("road_depot", 3, 5, scene.player);
		scene.add_depot<bahndepot_t>("train_depot", 1, 1, scene.player);
		scene.add_depot<tramdepot_t>("tram_depot", 14, 14, scene.player);
		scene.add_convoy("Bus 1");
		scene.add_convoy("Bus 2");
		// One stored vehicle is enough to move (3,8) behind the other five depots, even (14,14),
		// when the list sorts by vehicles.
		scene.depot->buy_vehicle(vehicle_builder_t::get_info("city_bus"));

		depotlist_frame_t *win = open_list(scene.player);
		ASSERT_NE(win, nullptr);
		// Road 1, track 2, tram 7; within a way type by |x| + |y|, then x.
		EXPECT_THAT(positions(win), ElementsAre("(3,5)", "(0,9)", "(9,0)", "(3,8)", "(1,1)", "(14,14)"));
		win->action_triggered(&win->sorteddir, value_t(sint64(0)));
		EXPECT_STREQ(win->sorteddir.get_text(), "hl_btn_sort_desc");
		EXPECT_THAT(positions(win), ElementsAre("(14,14)", "(1,1)", "(3,8)", "(9,0)", "(0,9)", "(3,5)"));
		win->action_triggered(&win->sorteddir, value_t(sint64(0)));

		// Each click steps the mode on from where the last one left it, 1 to 2 to 0 and back to 1,
		// so the cases must stay in this order. The direction has been turned back to ascending
		// above.
		const struct {
			uint8 mode;
			const char *text;
			std::vector<std::string> order;
		} cases[] = {
		    {2, "vehicles stored", {"(1,1)", "(3,5)", "(0,9)", "(9,0)", "(14,14)", "(3,8)"}},
		    {0, "koord", {"(1,1)", "(3,5)", "(0,9)", "(9,0)", "(3,8)", "(14,14)"}},
		    {1, "waytype", {"(3,5)", "(0,9)", "(9,0)", "(3,8)", "(1,1)", "(14,14)"}},
		};
		for (const auto &[mode, text, order] : cases) {
			win->action_triggered(&win->sortedby, value_t(sint64(0)));
			EXPECT_EQ(depotlist_stats_t::sort_mode, mode);
			EXPECT_STREQ(win->sortedby.get_text(), text);
			EXPECT_THAT(positions(win), ElementsAreArray(order)) << text;
		}

		// The row of the road depot counts its convoys and stored vehicles.
		draw_all();
		for (int i = 0; i < win->get_list().get_count(); i++) {
			auto *row = dynamic_cast<depotlist_stats_t *>(win->get_list().get_element(i));
			if (row->get_depot() == scene.depot) {
				EXPECT_STREQ(row->get_label_text(), "Strassendepot (3,8) 2 convois 1 Einzelfahrzeug im Depot");
			}
			else if (row->get_depot()->get_pos().get_2d() == koord(1, 1)) {
				EXPECT_STREQ(row->get_label_text(), "Bahndepot (1,1) Keine Einzelfahrzeuge im Depot");
			}
		}
		EXPECT_GE(screenshot(win, "depotlist_frame"), 500);

		// Another player's depot refills the list without a row; a removed depot drops out.
		scene.add_depot<strassendepot_t>("road_depot", 5, 5, scene.world->get_player(1));
		draw_all();
		EXPECT_EQ(positions(win).size(), 6u);
		obj_t *gone = scene.surface(1, 1)->suche_obj(obj_t::bahndepot);
		ASSERT_NE(gone, nullptr);
		scene.surface(1, 1)->obj_remove(gone);
		delete gone;
		draw_all();
		EXPECT_THAT(positions(win), Not(Contains("(1,1)")));

		// A click on a row opens the depot's window.
		auto *row = dynamic_cast<depotlist_stats_t *>(win->get_list().get_element(0));
		// The release goes straight to the row, at (-100,-100), so the test does not depend on
		// where the row lies on the screen.
		event_t release{};
		release.event_class = EVC_RELEASE;
		release.event_code = BUTTON_LEFT;
		release.mouse_x = release.mouse_y = -100;
		EXPECT_TRUE(row->infowin_event(&release));
		// A depot's window is registered under the address of the depot object.
		EXPECT_NE(dynamic_cast<depot_frame_t *>(win_get_magic(reinterpret_cast<ptrdiff_t>(row->get_depot()))), nullptr);
	});
}

TEST_F(ListWindow, DepotListOfAPlayerWithoutDepotsIsEmpty)
{
	run_isolated([] {
		list_scene_t scene;
		depotlist_frame_t *win = open_list(scene.world->get_player(1));
		ASSERT_NE(win, nullptr);
		EXPECT_EQ(win->get_list().get_count(), 0);
		// The dialog tool raises the open window instead of building another.
		open_list(scene.world->get_player(1));
		EXPECT_EQ(win_get_magic(262631), win);
		tool_t::dialog_tool[32]->exit(scene.world->get_player(1));
		EXPECT_EQ(win_get_magic(262631), nullptr);
	});
}
