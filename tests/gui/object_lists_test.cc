// The attraction and marker lists opened by their dialog tools: rows, orders, the marker filter, the colour of
// an attraction's service and the clicks of a row.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bauer/hausbauer.h"
#include "display/viewport.h"
#include "gui/curiositylist_frame_t.h"
#include "gui/label_info.h"
#include "gui/labellist_frame_t.h"
#include "gui/obj_info.h"
#include "gui/object_windows_fixture.h"
#include "obj/gebaeude.h"
#include "obj/label.h"
#include "obj/roadsign.h"
#include "veltool_command.h"

namespace {

// The numbers under which win_get_magic finds the two lists once their dialog tools have opened
// them.
constexpr ptrdiff_t ATTRACTION_LIST = 190, MARKER_LIST = 202;

// Returns the rows in their present order. An element of another class would come back as null.
// Sorting changes the order, so the tests fetch the rows again after each change.
template <class ROW, class FRAME>
std::vector<ROW *> rows_of(FRAME *list)
{
	std::vector<ROW *> rows;
	for (int i = 0; i < list->row_list.get_count(); i++) {
		rows.push_back(dynamic_cast<ROW *>(list->row_list.get_element(i)));
	}
	return rows;
}

/// The screen position of a row's position button, the first component of the row.
scr_coord pos_button_of(gui_frame_t *win, gui_aligned_container_t *row)
{
	scr_rect r;
	// Fills r with the button's rectangle on the screen, and the click point is its centre.
	EXPECT_TRUE(locate_component(win, row->get_components()[0], win_get_pos(win), r));
	return scr_coord(r.x + r.w / 2, r.y + r.h / 2);
}

TEST(CuriosityListRow, ShortNameDropsLeadingBlanksJoinsSpacesAndEndsAfterTheTenthSpace)
{
	const std::string long_name(300, 'w');
	// Every blank read counts towards the ten, even one that is not shown. In the fourth case the
	// double blank after "a" uses up two, so the tenth comes after "i" and not after "j". A line
	// break ends the name, and a name without blanks is cut at 255 characters.
	const struct {
		std::string name, shown;
	} cases[] = {
	    {"  Grand   Tower", "Grand Tower"},
	    {"\t Old Mill", "Old Mill"},
	    {"a b c d e f g h i j k", "a b c d e f g h i j "},
	    {"a  b c d e f g h i j k", "a b c d e f g h i "},
	    {"Castle\nRuin", "Castle"},
	    {"", ""},
	    {long_name, long_name.substr(0, 255)},
	};
	for (const auto &[name, shown] : cases) {
		EXPECT_EQ(curiositylist_stats_t::short_name(name.c_str()), shown) << name;
	}
}

// Sort key, direction and filter are static members of the row classes and outlast a window. They
// are reset before and after each test so that every list opens in the same order.
class ObjectLists : public ObjectWindows {
protected:
	ObjectLists() { reset_statics(); }
	~ObjectLists() override { reset_statics(); }
	static void reset_statics()
	{
		curiositylist_stats_t::sortby = 0;
		curiositylist_stats_t::sortreverse = false;
		labellist_stats_t::sortby = 0;
		labellist_stats_t::sortreverse = false;
		labellist_stats_t::filter = false;
	}
	// Opens a list the way the game does, through the dialog tool with number n. The tool can be
	// deleted straight away because the window does not depend on it.
	static void open_dialog(const list_scene_t &scene, int n)
	{
		tool_t *tool = create_tool(tool_t::DIALOGE_TOOL | n);
		scene.world->set_tool(tool, scene.player);
		delete tool;
	}
};

TEST_F(ObjectLists, AttractionListShowsEachAttractionOnceSortedAndColouredByItsService)
{
	run_isolated([this] {
		use_game_theme();
		list_scene_t scene;
		gebaeude_t *wheel =
		    hausbauer_t::build(nullptr, scene.surface(9, 10)->get_pos(), 0, hausbauer_t::get_desc("ferris_wheel"));
		gebaeude_t *ruin =
		    hausbauer_t::build(nullptr, scene.surface(4, 2)->get_pos(), 0, hausbauer_t::get_desc("castle_ruin"));
		ASSERT_TRUE(wheel && ruin);
		// The wheel takes one tile and the ruin 2 * 2 = 4, so the world holds 5 entries for 2
		// attractions. The list must reduce these to one row each, standing for the first tile.
		ASSERT_EQ(scene.world->get_attractions().get_count(), 5u) << "one entry for each tile";
		open_dialog(scene, 19);
		auto *list = dynamic_cast<curiositylist_frame_t *>(win_get_magic(ATTRACTION_LIST));
		ASSERT_NE(list, nullptr);
		display_all_win();
		auto rows = rows_of<curiositylist_stats_t>(list);
		ASSERT_EQ(rows.size(), 2u) << "a 2x2 attraction is listed once";
		for (curiositylist_stats_t *row : rows) {
			EXPECT_EQ(row->get_attraction()->get_first_tile(), row->get_attraction());
		}

		// By passenger level, lowest first: the wheel's 12 before the ruin's 10 × 4 tiles.
		list->action_triggered(&list->sort_key_button, value_t(sint64(0)));
		EXPECT_EQ(curiositylist_stats_t::sortby, 1);
		rows = rows_of<curiositylist_stats_t>(list);
		EXPECT_EQ(rows[0]->get_attraction(), wheel);
		// Reversing the order puts the ruin's 40 before the wheel's 12.
		list->action_triggered(&list->sort_order_button, value_t(sint64(0)));
		EXPECT_EQ(rows_of<curiositylist_stats_t>(list)[0]->get_attraction(), ruin);

		// Service: nothing near, then a stop for passengers and mail, then the same stop crowded.
		EXPECT_EQ(curiositylist_stats_t::service_color(wheel), 171);
		halthandle_t stop = scene.stops[0];
		ASSERT_NE(hausbauer_t::build_station_extension_depot(
		              scene.player, scene.surface(8, 8)->get_pos(), 0, hausbauer_t::get_desc("bus_stop"), &stop),
		    nullptr);
		// The station type is worked out again so that the stop takes in the services of the
		// building just added.
		stop->recalc_station_type();
		ASSERT_TRUE(stop->get_pax_enabled() && stop->get_mail_enabled());
		// The unhappy passengers add up from case to case: 0, then 40, then 41. The colour
		// therefore stays at 53 up to 40 and changes with the next passenger.
		const struct {
			int unhappy;
			uint8 color;
		} cases[] = {{0, 53}, {40, 53}, {1, 131}};
		for (const auto &[unhappy, color] : cases) {
			stop->add_pax_unhappy(unhappy);
			EXPECT_EQ(curiositylist_stats_t::service_color(wheel), color)
			    << stop->get_finance_history(0, haltestelle_t::HALT_STAT_UNHAPPY);
		}
		display_all_win();
		EXPECT_GT(screenshot(list, "attraction_list"), 0);
		EXPECT_TRUE(shows_color(scr_rect(win_get_pos(list), list->get_windowsize()), color_idx_to_rgb(131)));

		// The position button moves the main view; a click on the row opens the attraction's window.
		rows = rows_of<curiositylist_stats_t>(list);
		// The order is still reversed from above, so the wheel's row is found by its attraction
		// and not by a fixed index.
		curiositylist_stats_t *wheel_row = rows[0]->get_attraction() == wheel ? rows[0] : rows[1];
		click(pos_button_of(list, wheel_row));
		const viewport_t *vp = scene.world->get_viewport();
		EXPECT_EQ(vp->get_world_position(), vp->get_map2d_coord(wheel->get_pos()));
		// The event is handed straight to the row, in the row's own coordinates, at a point 4
		// pixels in from its right edge.
		event_t release = click_event(EVC_RELEASE, {wheel_row->get_size().w - 4, 4});
		EXPECT_TRUE(wheel_row->infowin_event(&release));
		EXPECT_NE(window_of<obj_infowin_t>(wheel), nullptr);

		// A removed attraction leaves the list at its next frame.
		hausbauer_t::remove(nullptr, ruin);
		display_all_win();
		ASSERT_EQ(list->row_list.get_count(), 1);
	});
}

TEST_F(ObjectLists, MarkerListSortsByTextPositionAndOwnerAndFiltersTheActivePlayer)
{
	run_isolated([this] {
		use_game_theme();
		list_scene_t scene;
		player_t *pub = scene.world->get_public_player();
		// Puts a marker on the tile at (x, y). The marker is returned so that a test can delete it
		// later.
		const auto mark = [&](sint16 x, sint16 y, player_t *owner, const char *text) {
			grund_t *gr = scene.surface(x, y);
			auto *marker = new label_t(gr->get_pos(), owner, text);
			gr->obj_add(marker);
			return marker;
		};
		// Places and texts are chosen so that the orders differ: by text Bridge comes before
		// Quarry, but by position (3,2) comes before (3,9).
		mark(3, 9, scene.player, "Bridge");
		mark(3, 2, scene.player, "Quarry");
		mark(10, 3, pub, "Airport");
		label_t *blank = mark(12, 12, scene.player, nullptr);
		open_dialog(scene, 25);
		auto *list = dynamic_cast<labellist_frame_t *>(win_get_magic(MARKER_LIST));
		ASSERT_NE(list, nullptr);
		// Draws a frame before reading the rows, because the list takes up changed markers when it
		// is drawn.
		const auto texts = [&] {
			display_all_win();
			std::vector<std::string> shown;
			for (labellist_stats_t *row : rows_of<labellist_stats_t>(list)) {
				shown.push_back(row->label.get_text_pointer());
			}
			return shown;
		};
		using list_t = std::vector<std::string>;
		EXPECT_EQ(texts(), (list_t{"(10,3) Airport", "(3,9) Bridge", "(3,2) Quarry"}))
		    << "a marker without text is left out";

		// The clicks add to those of earlier cases, so the sort mode runs 1, 1, 2, 2. Mode 1 goes
		// by position and mode 2 by owner, with the player's markers before the public player's
		// Airport. The filter in the last case then removes Airport.
		const struct {
			int clicks_key;
			bool reverse;
			bool filter;
			list_t expected;
		} cases[] = {
		    {1, false, false, {"(3,2) Quarry", "(3,9) Bridge", "(10,3) Airport"}},
		    {0, true, false, {"(10,3) Airport", "(3,9) Bridge", "(3,2) Quarry"}},
		    {1, false, false, {"(3,9) Bridge", "(3,2) Quarry", "(10,3) Airport"}},
		    {0, false, true, {"(3,9) Bridge", "(3,2) Quarry"}},
		};
		// These follow the state of the list, since each button only toggles: it is used just when
		// the wanted state differs from the present one.
		bool reverse = false, filter = false;
		for (const auto &[clicks_key, want_reverse, want_filter, expected] : cases) {
			for (int i = 0; i < clicks_key; i++) {
				list->action_triggered(&list->sort_key_button, value_t(sint64(0)));
			}
			if (reverse != want_reverse) {
				list->action_triggered(&list->sort_order_button, value_t(sint64(0)));
				reverse = want_reverse;
			}
			if (filter != want_filter) {
				// A real click on the screen, so the button's own pressed state changes too and
				// can be checked after the loop.
				click(centre_of(list, &list->filter_button));
				filter = want_filter;
			}
			EXPECT_EQ(texts(), expected) << "mode " << labellist_stats_t::sortby;
		}
		EXPECT_EQ(labellist_stats_t::sortby, 2) << "owner order with the filter on goes by text";
		EXPECT_TRUE(list->filter_button.pressed);
		EXPECT_GT(screenshot(list, "marker_list"), 0);
		EXPECT_TRUE(shows_color(
		    scr_rect(win_get_pos(list), list->get_windowsize()), color_idx_to_rgb(scene.player->get_player_color1())));

		// A rename shows at the next frame; the row's click opens the marker's window.
		tool_t *rename = create_tool(tool_rename_t::ID);
		// The parameter is "m", the marker's position, a comma and the new text. The tool keeps
		// only a pointer into this string, so the string must live until the tool has run.
		const std::string param = std::string("m") + scene.surface(3, 2)->get_pos().get_str() + ",Gravel pit";
		rename->default_param = param.c_str();
		scene.world->set_tool(rename, scene.player);
		delete rename;
		EXPECT_EQ(texts(), (list_t{"(3,9) Bridge", "(3,2) Gravel pit"}));
		// Owner order goes by text within one owner, so Gravel pit follows Bridge and is row 1.
		auto *row = rows_of<labellist_stats_t>(list)[1];
		click(pos_button_of(list, row));
		const viewport_t *vp = scene.world->get_viewport();
		EXPECT_EQ(vp->get_world_position(), vp->get_map2d_coord(scene.surface(3, 2)->get_pos()));
		event_t release = click_event(EVC_RELEASE, {row->get_size().w - 4, 4});
		EXPECT_TRUE(row->infowin_event(&release));
		EXPECT_NE(window_of<label_info_t>(scene.surface(3, 2)->suche_obj(obj_t::label)), nullptr);

		// The blank marker never had a row, so of these two deletions only the one at (3, 9)
		// changes the list.
		delete blank;
		delete scene.surface(3, 9)->suche_obj(obj_t::label);
		EXPECT_EQ(texts(), (list_t{"(3,2) Gravel pit"})) << "a removed marker leaves the list";
	});
}

} // namespace

namespace {

TEST_F(ObjectLists, AClickOnTheMapViewOfEachWindowMovesTheMainViewThere)
{
	run_isolated([this] {
		list_scene_t scene;
		grund_t *marked = scene.surface(6, 4);
		auto *marker = new label_t(marked->get_pos(), scene.player, "Here");
		marked->obj_add(marker);
		grund_t *signed_road = scene.surface(10, 8);
		auto *sign =
		    new roadsign_t(scene.player, signed_road->get_pos(), ribi_t::east, roadsign_t::find_desc("traffic_light"));
		signed_road->obj_add(sign);
		// Switched on for the ground window case below and off again at the end of the test.
		env_t::ground_info = true;
		// The openers capture by reference and run later in the loop, so the scene, the sign and
		// the marker must outlive it.
		const struct {
			const char *what;
			std::function<void()> open;
			koord3d at;
		} cases[] = {
		    {"station window", [&] { scene.stops[1]->open_info_window(); }, scene.surface(12, 8)->get_pos()},
		    {"traffic light window", [&] { sign->show_info(); }, signed_road->get_pos()},
		    {"ground window", [&] { scene.surface(2, 12)->open_info_window(); }, scene.surface(2, 12)->get_pos()},
		    {"marker window", [&] { marker->show_info(); }, marked->get_pos()},
		};
		viewport_t *vp = scene.world->get_viewport();
		for (const auto &[what, open, at] : cases) {
			open();
			gui_frame_t *win = win_get_top();
			ASSERT_NE(win, nullptr) << what;
			display_all_win();
			world_view_t *view = nullptr;
			scr_rect r;
			// The view list is not tied to one window, so the view wanted is the one that can be
			// located inside win. Its rectangle in r then gives the point to click.
			for (world_view_t *v : world_view_t::get_view_list()) {
				if (locate_component(win, v, win_get_pos(win), r)) {
					view = v;
				}
			}
			ASSERT_NE(view, nullptr) << what;
			EXPECT_EQ(view->get_location(), at) << what;
			// Moves the main view away first. Otherwise it could still be at the right place from
			// before, and the check would pass without the click.
			vp->change_world_position(koord3d(0, 0, 0));
			click(scr_coord(r.x + r.w / 2, r.y + r.h / 2));
			EXPECT_EQ(vp->get_world_position(), vp->get_map2d_coord(at)) << what;
			// Closes the window so that the next case finds its own window on top.
			destroy_win(win);
		}
		env_t::ground_info = false;
	});
}

} // namespace
