// The vehicle type list over the default pak set's vehicles at chosen dates.
#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>

#include "bauer/goods_manager.h"
#include "descriptor/goods_desc.h"
#include "gui/gui_test_parts.h"
#include "gui/list_windows_scene.h"
#include "gui/vehiclelist_frame.h"

using namespace testing;

namespace {

std::vector<const vehicle_desc_t *> rows(vehiclelist_frame_t *win)
{
	std::vector<const vehicle_desc_t *> out;
	for (int i = 0; i < win->scrolly.get_count(); i++) {
		out.push_back(dynamic_cast<vehiclelist_stats_t *>(win->scrolly.get_element(i))->get_desc());
	}
	return out;
}

/// Every vehicle of the pak set, from the registry's lists of the way types that the window knows.
std::vector<const vehicle_desc_t *> all_vehicles()
{
	std::vector<const vehicle_desc_t *> out;
	for (waytype_t wt : {maglev_wt, monorail_wt, track_wt, narrowgauge_wt, tram_wt, road_wt, water_wt, air_wt}) {
		for (const vehicle_desc_t *v : vehicle_builder_t::get_info(wt)) {
			out.push_back(v);
		}
	}
	return out;
}

vehiclelist_frame_t *open_list()
{
	tool_t::dialog_tool[33]->init(nullptr);
	return dynamic_cast<vehiclelist_frame_t *>(win_get_magic(262646));
}

} // namespace

TEST_F(ListWindow, VehicleListShowsTheCatalogueByDateGoodsAndTab)
{
	run_isolated([this] {
		use_game_theme();
		list_scene_t scene;
		vehiclelist_stats_t::sort_mode = 9;
		vehiclelist_stats_t::reverse = false;
		const std::vector<const vehicle_desc_t *> all = all_vehicles();
		ASSERT_GE(all.size(), 5u);
		// A month at which some vehicle is already retired and some is still to come, if the pak set has one.
		uint16 latest_intro = 0, earliest_retire = 0xFFFF;
		for (const vehicle_desc_t *v : all) {
			latest_intro = std::max(latest_intro, v->intro_date);
			earliest_retire = std::min(earliest_retire, v->retire_date);
		}
		const sint32 month = std::max<sint32>(1, std::min<sint32>(latest_intro - 1, earliest_retire));
		scene.world->set_current_month(month);
		auto count_if = [&](auto pred) { return size_t(std::count_if(all.begin(), all.end(), pred)); };

		vehiclelist_frame_t *win = open_list();
		ASSERT_NE(win, nullptr);
		// Defaults: not retired at the month (a retirement in this very month counts as retired), future included.
		EXPECT_EQ(rows(win).size(), count_if([&](const vehicle_desc_t *v) { return v->retire_date > month; }));
		auto intro_sorted = [](const std::vector<const vehicle_desc_t *> &r, bool down) {
			for (size_t i = 1; i < r.size(); i++) {
				if (down ? r[i - 1]->intro_date < r[i]->intro_date : r[i - 1]->intro_date > r[i]->intro_date) {
					return false;
				}
			}
			return true;
		};
		EXPECT_TRUE(intro_sorted(rows(win), false));
		win->action_triggered(&win->sorteddir, value_t(sint64(0)));
		EXPECT_TRUE(intro_sorted(rows(win), true)) << "reversed at once, without a rebuild";
		win->action_triggered(&win->sorteddir, value_t(sint64(0)));

		click_on(win->bt_obsolete);
		EXPECT_EQ(rows(win).size(), all.size());
		click_on(win->bt_future);
		EXPECT_EQ(rows(win).size(), count_if([&](const vehicle_desc_t *v) { return v->intro_date <= month; }));
		click_on(win->bt_future);
		// The space key ticks a box as a click does.
		press_space(win->bt_obsolete);
		EXPECT_FALSE(win->bt_obsolete.pressed);
		EXPECT_EQ(rows(win).size(), count_if([&](const vehicle_desc_t *v) { return v->retire_date > month; }));
		press_space(win->bt_obsolete);
		EXPECT_TRUE(win->bt_obsolete.pressed);
		EXPECT_EQ(rows(win).size(), all.size());

		// Name colours follow the date.
		for (int i = 0; i < win->scrolly.get_count(); i++) {
			auto *row = dynamic_cast<vehiclelist_stats_t *>(win->scrolly.get_element(i));
			const vehicle_desc_t *v = row->get_desc();
			const PIXVAL expected = v->intro_date > month ? gui_theme_t::gui_color_text_highlight :
			    v->retire_date <= month                    ? color_idx_to_rgb(147) :
			                                                 gui_theme_t::gui_color_text;
			EXPECT_EQ(row->name_color(), expected) << v->get_name();
		}

		// The passengers entry keeps only passenger vehicles.
		const uint32 passengers = uint32(std::find(win->idx_to_ware.begin(), win->idx_to_ware.end(),
		                                     goods_manager_t::passengers) -
		    win->idx_to_ware.begin());
		ASSERT_LT(passengers, win->idx_to_ware.get_count());
		win->ware_filter.set_selection(int(passengers));
		win->action_triggered(&win->ware_filter, value_t(sint64(passengers)));
		EXPECT_EQ(rows(win).size(), count_if([](const vehicle_desc_t *v) {
			return v->get_freight_type() == goods_manager_t::passengers;
		}));
		win->ware_filter.set_selection(0);
		win->action_triggered(&win->ware_filter, value_t(sint64(0)));

		// A tab shows its way type alone.
		int truck = -1;
		for (uint32 i = 0; i < win->tabs_to_wt.get_count(); i++) {
			if (win->tabs_to_wt[i] == road_wt) {
				truck = int(i);
			}
		}
		ASSERT_GT(truck, 0);
		win->tabs.set_active_tab_index(truck);
		win->action_triggered(&win->tabs, value_t(sint64(truck)));
		for (const vehicle_desc_t *v : rows(win)) {
			EXPECT_EQ(v->get_waytype(), road_wt) << v->get_name();
		}
		EXPECT_EQ(rows(win).size(), count_if([](const vehicle_desc_t *v) { return v->get_waytype() == road_wt; }));

		// The bus's texts.
		for (int i = 0; i < win->scrolly.get_count(); i++) {
			auto *row = dynamic_cast<vehiclelist_stats_t *>(win->scrolly.get_element(i));
			// Each picture, drawn by its offsets, ends before the texts begin and within its row.
			scr_coord_val ox = 0, oy = 0, w = 0, h = 0;
			display_get_base_image_offset(
			    row->get_desc()->get_image_id(0, row->get_desc()->get_freight_type()), &ox, &oy, &w, &h);
			EXPECT_LE(ox + w, vehiclelist_stats_t::img_width) << row->get_desc()->get_name();
			EXPECT_LE(oy + h, row->get_size().h) << row->get_desc()->get_name();
			if (std::strcmp(row->get_desc()->get_name(), "city_bus") == 0) {
				EXPECT_THAT(row->get_part1(), HasSubstr("km/h\n"));
				EXPECT_THAT(row->get_part2(), HasSubstr(" - "));
				if (row->get_desc()->retire_date == 2999 * 12) {
					EXPECT_THAT(row->get_part2(), HasSubstr(" - *\n"));
				}
			}
		}
		EXPECT_GE(screenshot(win, "vehiclelist_frame"), 1000);
		const scr_coord list_at = win_get_pos(win) + scr_coord(0, gui_theme_t::gui_titlebar_height);
		EXPECT_TRUE(shows_color(scr_rect(list_at, win->get_windowsize()), gui_theme_t::gui_color_text)) << "the texts";
		tool_t::dialog_tool[33]->exit(nullptr);
		EXPECT_EQ(win_get_magic(262646), nullptr);
	});
}
