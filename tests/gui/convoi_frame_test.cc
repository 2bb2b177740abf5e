// The convoy list, its filter window and the convoy and line list entries on a world with a depot and buses.
#include <gmock/gmock.h>

#include <cstdlib>
#include <cstring>

#include "bauer/goods_manager.h"
#include "bauer/vehicle_builder.h"
#include "descriptor/goods_desc.h"
#include "gui/gui_test_parts.h"
#include "gui/convoi_filter_frame.h"
#include "gui/convoi_frame.h"
#include "gui/convoi_info_t.h"
#include "gui/convoy_item.h"
#include "gui/line_item.h"
#include "gui/list_windows_scene.h"

using namespace testing;

namespace {

/// The visible rows' convoy names, top to bottom.
std::vector<std::string> shown(convoi_frame_t *win)
{
	std::vector<std::string> out;
	gui_scrolled_convoy_list_t &list = win->get_list();
	for (int i = 0; i < list.get_count(); i++) {
		auto *row = dynamic_cast<gui_convoiinfo_t *>(list.get_element(i));
		if (row && row->is_visible()) {
			out.emplace_back(row->get_convoy()->get_name());
		}
	}
	return out;
}

convoi_frame_t *open_list(player_t *player)
{
	tool_t::dialog_tool[15]->init(player);
	return dynamic_cast<convoi_frame_t *>(win_get_magic(45 + player->get_player_nr()));
}

} // namespace

TEST_F(ListWindow, ConvoyListSortsByNameWithoutPrefixIncomeTypeAndNumber)
{
	run_isolated([this] {
		use_game_theme();
		list_scene_t scene;
		convoi_frame_t::sortby = 0;
		convoi_frame_t::sortreverse = false;
		const convoihandle_t b = scene.add_convoy("Bravo");
		const convoihandle_t a = scene.add_convoy("Charlie", {"goods_truck"});
		// A number prefix of its own handle is skipped for sorting: "(n) Alpha" sorts as Alpha.
		const convoihandle_t c = scene.add_convoy("tmp");
		c->set_name("Alpha", true);
		ASSERT_GT(c->get_name_offset(), 0);
		// Another player's convoy is not listed.
		auto *other = new convoi_t(scene.world->get_player(1));
		other->set_name("Zulu", false);

		convoi_frame_t *win = open_list(scene.player);
		ASSERT_NE(win, nullptr);
		EXPECT_THAT(shown(win), ElementsAre(c->get_name(), "Bravo", "Charlie"));

		win->action_triggered(&win->sorteddir, value_t(sint64(0)));
		EXPECT_THAT(shown(win), ElementsAre("Charlie", "Bravo", c->get_name()));
		EXPECT_STREQ(win->sorteddir.get_text(), "cl_btn_sort_desc");
		win->action_triggered(&win->sorteddir, value_t(sint64(0)));

		// By number: the handle order, which is the order of creation here.
		win->action_triggered(&win->sortedby, value_t(sint64(0)));
		win->action_triggered(&win->sortedby, value_t(sint64(0)));
		win->action_triggered(&win->sortedby, value_t(sint64(0)));
		ASSERT_EQ(convoi_frame_t::sortby, 3);
		EXPECT_STREQ(win->sortedby.get_text(), "cl_btn_sort_id");
		EXPECT_THAT(shown(win), ElementsAre("Bravo", "Charlie", c->get_name()));

		// By type: the same object type, so the freight category decides (passengers before goods).
		win->action_triggered(&win->sortedby, value_t(sint64(0)));
		win->action_triggered(&win->sortedby, value_t(sint64(0)));
		win->action_triggered(&win->sortedby, value_t(sint64(0)));
		ASSERT_EQ(convoi_frame_t::sortby, 2);
		const auto list = shown(win);
		ASSERT_EQ(list.size(), 3u);
		EXPECT_EQ(list.back(), "Charlie");

		// A convoy built later shows up at the next drawing.
		scene.add_convoy("Delta");
		draw_all();
		EXPECT_EQ(shown(win).size(), 4u);
		EXPECT_GE(screenshot(win, "convoi_frame"), 500);
		const scr_coord list_at =
		    win_get_pos(win) + scr_coord(0, gui_theme_t::gui_titlebar_height) + win->get_list().get_pos();
		EXPECT_TRUE(shows_color(scr_rect(list_at, win->get_list().get_size()), gui_theme_t::gui_color_text_highlight))
		    << "the names of convoys in the depot";
		(void)a;
		(void)b;
	});
}

TEST_F(ListWindow, ConvoyFilterActsOnlyWhileOnAndHandsItsSettingsOver)
{
	run_isolated([] {
		list_scene_t scene;
		convoi_frame_t::sortby = 0;
		convoi_frame_t::sortreverse = false;
		convoi_filter_frame_t::filter_flags = 0;
		convoi_filter_frame_t::name_filter_text[0] = 0;
		const convoihandle_t bus = scene.add_convoy("Bus 1");
		const convoihandle_t truck = scene.add_convoy("Truck 2", {"goods_truck"});
		const convoihandle_t empty = scene.add_convoy("Empty 3", {});
		truck->set_state(convoi_t::DRIVING);
		convoi_frame_t *win = open_list(scene.player);
		ASSERT_NE(win, nullptr);
		// Switching the filter on without settings lets everything pass.
		win->action_triggered(&win->filter_on, value_t(sint64(0)));
		EXPECT_STREQ(win->filter_on.get_text(), "cl_btn_filter_enable");
		EXPECT_EQ(shown(win).size(), 3u);

		win->action_triggered(&win->filter_details, value_t(sint64(0)));
		auto *filter = dynamic_cast<convoi_filter_frame_t *>(win_get_magic(61));
		ASSERT_NE(filter, nullptr);
		auto tick = [&](const char *text) {
			for (button_t &b : filter->filter_buttons) {
				if (std::strcmp(b.get_text(), text) == 0) {
					click_on(b);
					return;
				}
			}
			ADD_FAILURE() << text;
		};
		using cff = convoi_filter_frame_t;
		const struct {
			std::vector<const char *> ticks;
			uint32 flags;
			std::vector<std::string> names;
		} cases[] = {
		    // The type filter with no type ticked drops every convoy with vehicles, and the empty one.
		    {{"clf_chk_type_filter"}, cff::typ_filter, {}},
		    {{"clf_chk_cars"}, cff::typ_filter | cff::lkws_filter, {"Bus 1", "Truck 2"}},
		    {{"clf_chk_type_filter", "clf_chk_cars"}, 0, {"Bus 1", "Empty 3", "Truck 2"}},
		    // The special filter with nothing ticked drops everything; in depot keeps the convoys in the depot.
		    {{"clf_chk_spezial_filter"}, cff::special_filter, {}},
		    {{"clf_chk_indepot"}, cff::special_filter | cff::indepot_filter, {"Bus 1", "Empty 3"}},
		    {{"clf_chk_noline"}, cff::special_filter | cff::indepot_filter | cff::noline_filter,
		        {"Bus 1", "Empty 3", "Truck 2"}},
		    {{"clf_chk_spezial_filter", "clf_chk_indepot", "clf_chk_noline"}, 0, {"Bus 1", "Empty 3", "Truck 2"}},
		};
		for (const auto &[ticks, flags, names] : cases) {
			for (const char *t : ticks) {
				tick(t);
			}
			EXPECT_EQ(cff::filter_flags, flags);
			EXPECT_THAT(shown(win), ElementsAreArray(names)) << ticks.front();
		}

		// The goods filter: the box of the goods category of the truck's freight.
		tick("clf_chk_waren");
		const goods_desc_t *freight = truck->front()->get_desc()->get_freight_type();
		const goods_desc_t *wanted = freight->catg ? goods_manager_t::get_info_catg(freight->catg) : freight;
		bool found = false;
		for (auto &item : filter->all_ware) {
			if (item->ware == wanted) {
				item->pressed = true;
				found = true;
			}
		}
		ASSERT_TRUE(found);
		filter->sort_list();
		EXPECT_THAT(shown(win), ElementsAre("Truck 2"));
		filter->action_triggered(&filter->ware_keine, value_t(sint64(0)));
		EXPECT_THAT(shown(win), IsEmpty());
		filter->action_triggered(&filter->ware_alle, value_t(sint64(0)));
		EXPECT_THAT(shown(win), ElementsAre("Bus 1", "Truck 2"));
		// The space key ticks a goods box as a click does.
		for (auto &item : filter->all_ware) {
			if (item->ware == wanted) {
				press_space(*item);
				EXPECT_FALSE(item->pressed);
				EXPECT_THAT(shown(win), ElementsAre("Bus 1"));
				press_space(*item);
				EXPECT_TRUE(item->pressed);
			}
		}
		EXPECT_THAT(shown(win), ElementsAre("Bus 1", "Truck 2"));
		tick("clf_chk_waren");
		// And a filter box.
		for (button_t &b : filter->filter_buttons) {
			if (std::strcmp(b.get_text(), "clf_chk_waren") == 0) {
				press_space(b);
				EXPECT_TRUE(b.pressed);
				EXPECT_EQ(cff::filter_flags, uint32(cff::ware_filter));
				press_space(b);
				EXPECT_FALSE(b.pressed);
			}
		}
		EXPECT_EQ(cff::filter_flags, 0u);

		// The name filter includes the number prefix and is case-sensitive.
		tick("clf_chk_name_filter");
		strcpy(cff::name_filter_text, "Bus");
		filter->action_triggered(&filter->name_filter_input, value_t(sint64(0)));
		EXPECT_THAT(shown(win), ElementsAre("Bus 1"));
		strcpy(cff::name_filter_text, "bus");
		filter->action_triggered(&filter->name_filter_input, value_t(sint64(0)));
		EXPECT_THAT(shown(win), IsEmpty());
		tick("clf_chk_name_filter");

		// Off again: everything.
		win->action_triggered(&win->filter_on, value_t(sint64(0)));
		EXPECT_EQ(shown(win).size(), 3u);

		// The settings button closes the filter window; closing the list closes it as well.
		win->action_triggered(&win->filter_details, value_t(sint64(0)));
		EXPECT_EQ(win_get_magic(61), nullptr);
		win->action_triggered(&win->filter_details, value_t(sint64(0)));
		ASSERT_NE(win_get_magic(61), nullptr);
		destroy_win(win);
		EXPECT_EQ(win_get_magic(61), nullptr);
		(void)bus;
		(void)empty;
	});
}

TEST_F(ListWindow, TrainsLedByAnEngineWithoutFreightSortByTypeAndFilterByTheirWagons)
{
	run_isolated([] {
		list_scene_t scene;
		convoi_frame_t::sortby = 2;
		convoi_frame_t::sortreverse = false;
		convoi_filter_frame_t::filter_flags = 0;
		scene.add_convoy("Coal train", {"steam_engine", "coal_wagon"});
		scene.add_convoy("Goods train", {"steam_engine", "goods_wagon"});
		scene.add_convoy("Light engine", {"electric_engine"});
		ASSERT_EQ(vehicle_builder_t::get_info("steam_engine")->get_freight_type(), nullptr);
		convoi_frame_t *win = open_list(scene.player);
		ASSERT_NE(win, nullptr);
		EXPECT_EQ(shown(win).size(), 3u);

		// Only the goods wagon carries what the filter asks for.
		win->action_triggered(&win->filter_on, value_t(sint64(0)));
		const goods_desc_t *freight = vehicle_builder_t::get_info("goods_wagon")->get_freight_type();
		slist_tpl<const goods_desc_t *> wares;
		wares.append(freight->catg ? goods_manager_t::get_info_catg(freight->catg) : freight);
		char no_name[] = "";
		win->sort_list(no_name, convoi_filter_frame_t::ware_filter, &wares);
		EXPECT_THAT(shown(win), ElementsAre("Goods train"));
		win->action_triggered(&win->filter_on, value_t(sint64(0)));
	});
}

TEST_F(ListWindow, ConvoyRowOpensTheConvoyWindowAndTheEntryRenames)
{
	run_isolated([] {
		list_scene_t scene;
		const convoihandle_t cnv = scene.add_convoy("Bus 1");
		// A convoy in its depot opens the depot window; one on the road its own.
		gui_convoiinfo_t row(cnv);
		cnv->set_state(convoi_t::DRIVING);
		event_t release{};
		release.event_class = EVC_RELEASE;
		release.event_code = BUTTON_LEFT;
		EXPECT_TRUE(row.infowin_event(&release));
		EXPECT_NE(dynamic_cast<convoi_info_t *>(win_get_magic(211 + cnv.get_id())), nullptr);
		destroy_all_win(true);
		cnv->set_state(convoi_t::INITIAL);
		EXPECT_TRUE(row.infowin_event(&release));
		EXPECT_NE(win_get_magic(reinterpret_cast<ptrdiff_t>(scene.depot)), nullptr);

		convoy_scrollitem_t item(cnv);
		EXPECT_TRUE(item.is_editable());
		EXPECT_EQ(item.get_color(), gui_theme_t::gui_color_text_highlight) << "in the depot";
		// Only a first month of waiting shows in orange; a longer wait shows the accounts.
		const struct {
			convoi_t::states state;
			sint64 running_costs;
			PIXVAL colour;
		} by_state[] = {
		    {convoi_t::NO_ROUTE, 0, color_idx_to_rgb(155)},
		    {convoi_t::WAITING_FOR_CLEARANCE_ONE_MONTH, 0, color_idx_to_rgb(155)},
		    {convoi_t::CAN_START_ONE_MONTH, -500, color_idx_to_rgb(155)},
		    {convoi_t::CAN_START_TWO_MONTHS, 0, gui_theme_t::gui_color_text_unused},
		    {convoi_t::WAITING_FOR_CLEARANCE_TWO_MONTHS, 0, gui_theme_t::gui_color_text_unused},
		    {convoi_t::CAN_START_TWO_MONTHS, -500, gui_theme_t::gui_color_text_minus},
		    {convoi_t::DRIVING, -500, gui_theme_t::gui_color_text_minus},
		};
		for (const auto &[state, running_costs, colour] : by_state) {
			cnv->book(running_costs - cnv->get_financial_history(0, CONVOI_OPERATIONS), CONVOI_OPERATIONS);
			cnv->book(running_costs - cnv->get_financial_history(0, CONVOI_PROFIT), CONVOI_PROFIT);
			cnv->set_state(state);
			EXPECT_EQ(item.get_color(), colour) << state << " with costs " << running_costs;
		}
		cnv->set_state(convoi_t::INITIAL);
		for (const char *unchanged : {"", "Bus 1"}) {
			item.set_text(unchanged);
			EXPECT_STREQ(cnv->get_name(), "Bus 1");
		}
		item.set_text("Express");
		EXPECT_STREQ(item.get_text(), "Express");
		EXPECT_TRUE(item.is_valid());
		destroy_all_win(true);
		scene.depot->disassemble_convoi(cnv, true);
		EXPECT_FALSE(item.is_valid());
	});
}

TEST_F(ListWindow, ConvoyRowTellsTheDepotCentresTheMapAndBarsTheLoading)
{
	run_isolated([this] {
		use_game_theme();
		list_scene_t scene;
		const convoihandle_t cnv = scene.add_convoy("Bus 1");
		gui_convoiinfo_t row(cnv);
		row.set_pos(scr_coord(10, 10));
		row.set_size(row.get_min_size());
		const scr_coord_val lh = large_font_total_height;
		// The third text line, left of the pictures.
		const scr_rect line_row(10, 10 + 2 + 2 * lh, gui_theme_t::gui_button_size.w * 2, lh);
		// The theme's text is black: a background of another colour shows it.
		constexpr PIXVAL BACKGROUND = 0x4208;
		const auto text_pixels = [&](PIXVAL colour) {
			fill_screen(BACKGROUND);
			row.draw(scr_coord(0, 0));
			int n = 0, coloured = 0;
			for (scr_coord_val y = line_row.y; y < line_row.get_bottom(); y++) {
				for (scr_coord_val x = line_row.x; x < line_row.get_right(); x++) {
					n += pixel(x, y) != BACKGROUND;
					coloured += pixel(x, y) == colour;
				}
			}
			return std::pair{n, coloured};
		};
		const linehandle_t line = scene.add_line("Coast");
		const struct {
			const char *name;
			convoi_t::states state;
			bool with_line;
			bool text;
		} cases[] = {
		    {"in the depot", convoi_t::INITIAL, false, true},
		    {"in the depot with a line", convoi_t::INITIAL, true, true},
		    {"driving without a line", convoi_t::DRIVING, false, false},
		    {"driving with a line", convoi_t::DRIVING, true, true},
		};
		int depot_text = 0;
		for (const auto &[name, state, with_line, text] : cases) {
			SCOPED_TRACE(name);
			cnv->set_state(state);
			if (with_line) {
				cnv->set_line(line);
			}
			else {
				cnv->unset_line();
			}
			ASSERT_EQ(cnv->get_line().is_bound(), with_line);
			// A line that has not run yet has a state colour other than the text's: the row shows which it uses.
			line->recalc_status();
			ASSERT_NE(line->get_state_color(), gui_theme_t::gui_color_text);
			const auto [n, in_text_colour] = text_pixels(gui_theme_t::gui_color_text);
			EXPECT_EQ(n > 0, text) << n;
			EXPECT_EQ(in_text_colour > 0, text) << in_text_colour;
			EXPECT_EQ(text_pixels(line->get_state_color()).second, 0) << "nothing in the line's state colour";
			if (state == convoi_t::INITIAL) {
				// The same words whether or not the convoy has a line.
				if (depot_text) {
					EXPECT_EQ(n, depot_text);
				}
				depot_text = n;
			}
		}
		cnv->unset_line();

		// The loading bar below the pictures fills with the loading level: an empty bus leaves it empty; a convoy
		// that lost its last vehicle counts as full.
		const PIXVAL level_colour = color_idx_to_rgb(140);
		const auto bar_pixels = [&](gui_convoiinfo_t &r) {
			fill_screen(0);
			r.draw(scr_coord(0, 0));
			const scr_size pictures = gui_convoi_images_t(r.get_convoy()).get_min_size();
			int n = 0;
			for (scr_coord_val y = 10 + pictures.h; y < 10 + r.get_size().h; y++) {
				for (scr_coord_val x = 10; x < 10 + r.get_size().w; x++) {
					n += pixel(x, y) == level_colour;
				}
			}
			return n;
		};
		ASSERT_EQ(cnv->get_loading_level(), 0);
		EXPECT_EQ(bar_pixels(row), 0);
		const convoihandle_t emptied = scene.add_convoy("Emptied");
		delete emptied->remove_vehikel_bei(0);
		ASSERT_EQ(emptied->get_loading_level(), 100);
		gui_convoiinfo_t emptied_row(emptied);
		emptied_row.set_pos(scr_coord(10, 10));
		emptied_row.set_size(emptied_row.get_min_size());
		EXPECT_GE(bar_pixels(emptied_row), 8) << "a full bar";

		// A right click centres the map on the convoy; for a deleted convoy it does nothing and is not consumed.
		viewport_t *view = scene.world->get_viewport();
		view->change_world_position(koord(15, 15));
		const scr_coord centre(display_get_width() / 2, display_get_height() / 2);
		const auto off_centre = [&] {
			const scr_coord at = view->get_screen_coord(cnv->get_pos());
			return std::max(std::abs(at.x - centre.x), std::abs(at.y - centre.y));
		};
		const sint16 tile = tile_raster_width;
		ASSERT_GT(off_centre(), tile);
		event_t right{};
		right.event_class = EVC_RELEASE;
		right.event_code = BUTTON_RIGHT;
		EXPECT_TRUE(row.infowin_event(&right));
		EXPECT_LE(off_centre(), tile);
		EXPECT_EQ(win_get_magic(211 + cnv.get_id()), nullptr) << "no window opens";
		const koord there = view->get_world_position();
		scene.depot->disassemble_convoi(emptied, true);
		view->change_world_position(koord(15, 15));
		EXPECT_FALSE(emptied_row.infowin_event(&right));
		EXPECT_NE(view->get_world_position(), there);
		// The list shows the row of the convoy in its depot.
		cnv->set_state(convoi_t::INITIAL);
		convoi_frame_t *win = open_list(scene.player);
		ASSERT_NE(win, nullptr);
		screenshot(win, "convoy_list_row");
	});
}

TEST_F(ListWindow, WithVerboseDebuggingTheConvoyWindowDumpsTheConvoyToTheLog)
{
	run_isolated([] {
		list_scene_t scene;
		const convoihandle_t cnv = scene.add_convoy("Bus 1");
		gui_convoiinfo_t row(cnv);
		event_t release{};
		release.event_class = EVC_RELEASE;
		release.event_code = BUTTON_LEFT;
		const struct {
			convoi_t::states state;
			uint8 level;
			bool dumped;
		} cases[] = {
		    {convoi_t::DRIVING, log_t::LEVEL_DEBUG, true},
		    // In its depot the convoy opens the depot's window instead.
		    {convoi_t::INITIAL, log_t::LEVEL_DEBUG, false},
		    {convoi_t::DRIVING, log_t::LEVEL_MESSAGE, false},
		};
		for (const auto &[state, level, dumped] : cases) {
			SCOPED_TRACE(int(state) * 10 + level);
			cnv->set_state(state);
			const log_capture_t log(level);
			EXPECT_TRUE(row.infowin_event(&release));
			const std::string text = log.text();
			EXPECT_EQ(text.find("convoi::dump()") != std::string::npos, dumped) << text;
			if (dumped) {
				EXPECT_THAT(text, HasSubstr("name = 'Bus 1'"));
				EXPECT_THAT(text, HasSubstr("statename = DRIVING"));
			}
			destroy_all_win(true);
		}
	});
}

TEST_F(ListWindow, ConvoyWindowChartSpreadsTwelveMonthsOverItsWidth)
{
	run_isolated([this] {
		use_game_theme();
		list_scene_t scene;
		const convoihandle_t cnv = scene.add_convoy("Bus 1");
		cnv->set_state(convoi_t::DRIVING);
		auto *win = new convoi_info_t(cnv);
		create_win(win, w_info, magic_convoi_info + cnv.get_id());
		gui_chart_t &chart = win->get_chart();
		const scr_rect area = {100, 100, 360, 150};
		chart.set_pos(scr_coord(0, 0));
		chart.set_size(scr_size(area.w, area.h));
		fill_screen(0);
		chart.draw(scr_coord(area.x, area.y));
		// One grid line a month, each a column of the chart's line colours across its middle.
		int month_lines = 0;
		for (scr_coord_val x = area.x; x < area.x + area.w; x++) {
			const PIXVAL p = pixel(x, scr_coord_val(area.y + area.h / 3));
			month_lines += p == gui_theme_t::gui_color_chart_lines_odd || p == gui_theme_t::gui_color_chart_lines_even;
		}
		EXPECT_EQ(month_lines, 12);
		destroy_all_win(true);
	});
}

TEST_F(ListWindow, LineEntriesSortByLeadingNumberThenBytes)
{
	run_isolated([] {
		list_scene_t scene;
		const struct {
			std::vector<const char *> names;
			std::vector<std::string> sorted;
		} cases[] = {
		    {{"10 Harbour", "9 Mine", "(3) Coast", "Airport"}, {"Airport", "(3) Coast", "9 Mine", "10 Harbour"}},
		    {{"2b", "2a", "2", "02"}, {"02", "2", "2a", "2b"}},
		    {{"(x) Late", "B", "a"}, {"(x) Late", "B", "a"}},
		    {{"99999999999999999999999 big", "1 small"}, {"1 small", "99999999999999999999999 big"}},
		};
		for (const auto &[names, sorted] : cases) {
			gui_scrolled_list_t list(gui_scrolled_list_t::listskin, line_scrollitem_t::compare);
			std::vector<linehandle_t> lines;
			for (const char *n : names) {
				lines.push_back(scene.add_line(n));
				list.new_component<line_scrollitem_t>(lines.back());
			}
			list.sort(0);
			std::vector<std::string> got;
			for (int i = 0; i < list.get_count(); i++) {
				got.emplace_back(list.get_element(i)->get_text());
			}
			EXPECT_EQ(got, sorted);
			list.clear_elements();
			for (const linehandle_t &l : lines) {
				scene.player->get_line_management().delete_line(l);
			}
		}
		// Editing renames through the tool; the present name and an empty text send nothing.
		const linehandle_t line = scene.add_line("Coast");
		line_scrollitem_t item(line);
		item.set_text("");
		item.set_text("Coast");
		EXPECT_STREQ(line->get_name(), "Coast");
		item.set_text("Coast Express");
		EXPECT_STREQ(line->get_name(), "Coast Express");
		EXPECT_EQ(item.get_color(), line->get_state_color());
		scene.player->get_line_management().delete_line(line);
		EXPECT_FALSE(item.is_valid());
	});
}

TEST_F(ListWindow, ConvoyRowsShowTheirVehiclesOverlappingByAThird)
{
	run_isolated([this] {
		use_game_theme();
		list_scene_t scene;
		const convoihandle_t cnv = scene.add_convoy("Three", {"city_bus", "city_bus", "city_bus"});
		scr_coord_val x, y, w, h;
		display_get_base_image_offset(cnv->get_vehikel(0)->get_loaded_image(), &x, &y, &w, &h);
		ASSERT_GT(w, 2);
		gui_convoi_images_t images(cnv);
		EXPECT_EQ(images.get_min_size(), scr_size(3 * (2 * w / 3), h));

		// Drawn alone, the pictures fill the box that they measure; the last one reaches a third of its width
		// beyond it, as the overlap is measured for every vehicle.
		const scr_rect box(100, 100, images.get_min_size().w, images.get_min_size().h);
		images.set_pos(scr_coord(box.x, box.y));
		images.set_size(scr_size(box.w, box.h));
		fill_screen(0);
		images.draw(scr_coord(0, 0));
		int inside = 0, outside = 0;
		for (scr_coord_val py = 50; py < 250; py++) {
			for (scr_coord_val px = 50; px < 400; px++) {
				const bool in = px >= box.x && px < box.x + box.w + (w - 2 * w / 3) && py >= box.y && py < box.y + box.h;
				(in ? inside : outside) += pixel(px, py) != 0;
			}
		}
		EXPECT_GT(inside, w * h / 2);
		EXPECT_EQ(outside, 0);

		// The list's row makes room for them right of its texts.
		convoi_frame_t *win = open_list(scene.player);
		ASSERT_NE(win, nullptr);
		gui_convoiinfo_t *row = nullptr;
		for (int i = 0; i < win->get_list().get_count(); i++) {
			row = dynamic_cast<gui_convoiinfo_t *>(win->get_list().get_element(i));
		}
		ASSERT_NE(row, nullptr);
		EXPECT_GE(row->get_min_size().w, gui_theme_t::gui_button_size.w * 2 + images.get_min_size().w);
		EXPECT_GE(row->get_min_size().h, images.get_min_size().h);
		screenshot(win, "convoy_list_vehicles");
		fill_screen(0);
		row->draw(scr_coord(0, 0));
		int pictured = 0;
		for (scr_coord_val py = row->get_pos().y; py < row->get_pos().y + row->get_size().h; py++) {
			for (scr_coord_val px = row->get_pos().x + gui_theme_t::gui_button_size.w * 2;
			     px < row->get_pos().x + row->get_min_size().w; px++) {
				pictured += pixel(px, py) != 0;
			}
		}
		EXPECT_GT(pictured, w * h / 2) << "the vehicles right of the texts";
		destroy_all_win(true);
	});
}
