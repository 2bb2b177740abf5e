// The windows of the company, the map and the accounts in the game's own theme, each left as a screenshot under
// windows/ in the build folder, with checks of what they show.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "display/font.h"
#include "display/velcolor.h"
#include "gui/farbengui.h"
#include "gui/map_frame.h"
#include "gui/minimap.h"
#include "gui/money_frame.h"
#include "gui/player_frame_t.h"
#include "gui/window_shot_fixture.h"
#include "player/velplayer.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "support/test_fonts.h"
#include "support/test_support.h"
#include "velworld.h"

namespace {

class windows_screenshot_t : public window_shot_test_t {};

} // namespace

TEST_F(windows_screenshot_t, windows_in_the_theme)
{
	run_isolated([] {
		env_t::fontsize = 11;
		ASSERT_NE(display_load_font(TRUETYPE_FONT), 0);
		ASSERT_TRUE(gui_theme_t::themes_init(VELU_PROGRAM_DIR "themes/themes.tab", false));
		settings_t sets = env_t::default_settings;
		sets.size_x = 96;
		sets.size_y = 64;
		std::vector<sint8> grid(size_t(sets.size_x + 1) * size_t(sets.size_y + 1));
		for (sint32 y = 0; y <= sets.size_y; y++) {
			for (sint32 x = 0; x <= sets.size_x; x++) {
				grid[size_t(y) * size_t(sets.size_x + 1) + size_t(x)] =
				    sint8(sets.groundwater - 2 + (x / 12 + y / 10) % 7);
			}
		}
		auto world = std::make_unique<karte_t>();
		world->init(&sets, grid.data());
		win_set_world(world.get());
		fill_screen(color_idx_to_rgb(160));

		env_t::default_mapmode = minimap_t::MAP_TOWN;
		map_frame_t::legend_visible = map_frame_t::scale_visible = true;
		auto *map = new map_frame_t();
		create_win(20, 20, map, w_info, 6);
		map->set_windowsize(scr_size(600, 520));
		win_display_flush(0);
		// The highest hills have the top height colour of the map's range; water shows the shallow colour.
		const PIXVAL shore = minimap_t::calc_height_color(world->get_groundwater(), world->get_groundwater());
		EXPECT_GT(shoot("map", map, shore), 50) << "the minimap shows the water";
		EXPECT_GT(shoot("map", map, minimap_t::calc_severity_color(9, 9)), 10) << "the scale's top colour";
		destroy_all_win(true);
		fill_screen(color_idx_to_rgb(160));

		player_t *player = world->get_player(0);
		player->get_finance()->book(ATV_REVENUE_TRANSPORT, 250000, road_wt);
		player->get_finance()->book(ATV_RUNNING_COST, -120000, road_wt);
		auto *money = new money_frame_t(player);
		create_win(20, 20, money, w_info, money->get_rdwr_id());
		money->action_triggered(money->get_cost_button(1), value_t(sint64(0)));
		money->get_cost_button(1)->pressed = true;
		EXPECT_GT(shoot("finance", money, gui_theme_t::gui_color_text_minus), 10) << "the running costs in red";
		destroy_all_win(true);
		fill_screen(color_idx_to_rgb(160));

		auto *players = new ki_kontroll_t();
		create_win(20, 20, players, w_info, 9);
		EXPECT_GT(shoot("players", players, gui_theme_t::gui_color_text_plus), 10) << "the balances";
		destroy_all_win(true);
		fill_screen(color_idx_to_rgb(160));

		auto *colours = new farbengui_t(player);
		create_win(20, 20, colours, w_info, 7);
		shoot("colours", colours, 0);
		// Every ramp is a box of its own shade over the theme's button: many distinct colours.
		std::set<PIXVAL> shades;
		const scr_coord p = win_get_pos(colours);
		for (scr_coord_val y = p.y; y < p.y + colours->get_windowsize().h; y++) {
			for (scr_coord_val x = p.x; x < p.x + colours->get_windowsize().w; x++) {
				shades.insert(pixel(x, y));
			}
		}
		EXPECT_GT(shades.size(), 28u);
		destroy_all_win(true);
		fill_screen(color_idx_to_rgb(160));

		win_set_world(nullptr);
		world.reset();
	});
}
