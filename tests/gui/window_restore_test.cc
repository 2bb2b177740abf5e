// The windows that come back when the window layer reloads them, as after a change of font or theme, and when a
// game saved with them open is loaded: each at its place, with what its record keeps, the ones above them included.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "dataobj/loadsave.h"
#include "display/font.h"
#include "gui/game_scene.h"
#include "gui/gui_window_fixture.h"
#include "gui/map_frame.h"
#include "gui/minimap.h"
#include "gui/money_frame.h"
#include "gui/player_frame_t.h"
#include "support/screen_picture.h"
#include "support/test_fonts.h"
#include "velversion.h"

namespace {

class WindowRestore : public window_test_t {
protected:
	/// The font and theme of the game, and a user folder of the test's own under `folder`.
	void set_up_program(const std::string &name)
	{
		env_t::fontsize = 11;
		ASSERT_NE(display_load_font(TRUETYPE_FONT), 0);
		ASSERT_TRUE(gui_theme_t::themes_init(VELU_PROGRAM_DIR "themes/themes.tab", false));
		folder = VELU_PROGRAM_DIR "../" + name + "/";
		std::filesystem::remove_all(folder);
		std::filesystem::create_directories(folder + "user");
		user = folder + "user/";
		strcpy(env_t::program_dir, VELU_PROGRAM_DIR);
		env_t::user_dir = user.c_str();
		env_t::objfilename = "velpak64/";
	}

	/// Opens a window with its dialog tool, as the menu does, for the company that is active, and moves it.
	static gui_frame_t *open(game_scene_t &scene, int dialog, ptrdiff_t magic, scr_coord at)
	{
		scene.world->set_tool(tool_t::dialog_tool[dialog], scene.world->get_active_player());
		gui_frame_t *frame = win_get_magic(magic);
		if (frame) {
			win_set_pos(frame, at.x, at.y);
		}
		return frame;
	}

	std::string folder, user;
};

TEST_F(WindowRestore, TheMapThePlayerListAndTheFinancesComeBackWithTheWindowsAboveThem)
{
	run_isolated([&] {
		set_up_program("window_restore");
		game_scene_t scene("en");
		// The map, the player list, the finances and, above them, the goods list, as their dialog tools open them.
		const struct {
			int dialog;
			ptrdiff_t magic;
			scr_coord at;
		} opened[] = {{2, 6, {10, 40}}, {6, 9, {60, 80}}, {5, 29, {110, 120}}, {17, 192, {160, 160}}};
		std::vector<std::string> kinds;
		for (const auto &[dialog, magic, at] : opened) {
			gui_frame_t *frame = open(scene, dialog, magic, at);
			ASSERT_NE(frame, nullptr) << "dialog " << dialog;
			kinds.push_back(typeid(*frame).name());
		}
		ASSERT_EQ(win_get_open_count(), 4);

		auto *reload = new event_t();
		reload->event_class = EVC_SYSTEM;
		reload->event_code = SYS_RELOAD_WINDOWS;
		queue_event(reload);
		event_t ev;
		win_poll_event(&ev);
		EXPECT_EQ(ev.event_class, EVC_NONE);

		EXPECT_EQ(win_get_open_count(), 4) << "every window comes back";
		for (size_t i = 0; i < std::size(opened); i++) {
			gui_frame_t *frame = win_get_magic(opened[i].magic);
			ASSERT_NE(frame, nullptr) << kinds[i] << " is not restored";
			EXPECT_EQ(typeid(*frame).name(), kinds[i]);
			EXPECT_EQ(win_get_pos(frame), opened[i].at) << kinds[i];
		}
		fill_screen(0);
		display_all_win();
		EXPECT_TRUE(save_screen_picture(folder + "restored.bmp", 800, 600));
		// The finance window's title bar, in the player's colour, stands where it stood.
		EXPECT_NE(pixel(110 + 40, 120 + 2), 0) << "the finances are drawn at their place";
		destroy_all_win(true);
	});
}

TEST_F(WindowRestore, AGameSavedWithAWindowOpenReopensItWithItsStateAndTheWindowsAboveIt)
{
	run_isolated([&] {
		set_up_program("window_restore_game");
		game_scene_t scene("en");
		ASSERT_EQ(scene.world->init_new_player(3, 1), nullptr);
		minimap_t *minimap = minimap_t::get_instance();
		const auto as_map = [](gui_frame_t &f) -> map_frame_t & { return dynamic_cast<map_frame_t &>(f); };
		const auto as_money = [](gui_frame_t &f) -> money_frame_t & { return dynamic_cast<money_frame_t &>(f); };
		// The map's record, as the window showed it when the game was saved.
		uint32 saved_mode = 0;
		const struct {
			const char *kind;
			uint8 company; ///< active when the window opens and when the game is saved
			int dialog;
			ptrdiff_t magic;
			std::function<void(gui_frame_t &)> change; ///< what the window's record keeps
			std::function<void()> forget;              ///< the same, changed back after the save
			std::function<void(gui_frame_t &)> check;
		} cases[] = {
		    {"map", 0, 2, 6,
		        [&](gui_frame_t &f) {
			        map_frame_t &map = as_map(f);
			        for (button_t *button : {&map.get_legend_toggle(), &map.get_scale_toggle(), &map.get_mode_button(0),
			                 &map.get_networks_button(), &map.get_isometric_button(), &map.get_zoom_in_button()}) {
				        map.action_triggered(button, value_t());
			        }
			        saved_mode = env_t::default_mapmode;
		        },
		        [&] {
			        map_frame_t::legend_visible = map_frame_t::scale_visible = false;
			        env_t::default_mapmode = 0;
			        minimap->toggle_isometric();
			        minimap->change_zoom_factor(false);
		        },
		        [&](gui_frame_t &f) {
			        map_frame_t &map = as_map(f);
			        EXPECT_TRUE(map.get_legend_toggle().pressed);
			        EXPECT_TRUE(map.get_scale_toggle().pressed);
			        EXPECT_TRUE(map_frame_t::legend_visible && map_frame_t::scale_visible);
			        EXPECT_EQ(env_t::default_mapmode, saved_mode);
			        EXPECT_NE(env_t::default_mapmode & minimap_t::MAP_TOWN, 0u);
			        EXPECT_NE(env_t::default_mapmode & minimap_t::MAP_LINES, 0u);
			        EXPECT_TRUE(map.get_mode_button(0).pressed) << "Towns";
			        EXPECT_TRUE(map.get_networks_button().pressed);
			        EXPECT_TRUE(minimap->is_isometric());
			        EXPECT_EQ(minimap->get_zoom_in(), 2);
			        EXPECT_EQ(minimap->get_zoom_out(), 1);
		        }},
		    {"player list", 0, 6, 9, [](gui_frame_t &) {}, [] {},
		        [](gui_frame_t &f) { EXPECT_NE(dynamic_cast<ki_kontroll_t *>(&f), nullptr); }},
		    {"finances of the first company", 0, 5, 29,
		        [&](gui_frame_t &f) { as_money(f).get_tabs().set_active_tab_index(1); }, [] {},
		        [&](gui_frame_t &f) {
			        EXPECT_EQ(f.get_rdwr_id(), 29u);
			        EXPECT_EQ(as_money(f).get_tabs().get_active_tab_index(), 1) << "the months";
		        }},
		    {"finances of the fourth company", 3, 5, 32,
		        [&](gui_frame_t &f) { as_money(f).get_tabs().set_active_tab_index(1); }, [] {},
		        [&](gui_frame_t &f) {
			        EXPECT_EQ(f.get_rdwr_id(), 32u) << "the window of company 3";
			        EXPECT_EQ(as_money(f).get_tabs().get_active_tab_index(), 1);
		        }},
		};
		env_t::default_mapmode = 0;
		constexpr scr_coord AT = {40, 60}, ABOVE_AT = {300, 200};
		constexpr ptrdiff_t GOODS = 192;
		// At the start the window layer learns of the world only after the game has loaded.
		for (const auto &[kind, company, dialog, magic, change, forget, check] : cases) {
			for (const bool world_known : {true, false}) {
				SCOPED_TRACE(kind);
				SCOPED_TRACE(world_known ? "in a running game" : "at the start");
				const std::string game = folder + "game.sve";
				scene.world->switch_active_player(company, true);
				gui_frame_t *frame = open(scene, dialog, magic, AT);
				ASSERT_NE(frame, nullptr);
				change(*frame);
				ASSERT_NE(open(scene, 17, GOODS, ABOVE_AT), nullptr);
				const std::string type = typeid(*frame).name();
				env_t::restore_UI = true;
				ASSERT_TRUE(scene.world->save(game.c_str(), false, SAVEGAME_VERSION, true));
				destroy_all_win(true);
				forget();
				scene.world->switch_active_player(0, true);

				win_set_world(world_known ? scene.world.get() : nullptr);
				ASSERT_TRUE(scene.world->load(game.c_str())) << scene.world->get_load_error();
				win_set_world(scene.world.get());
				env_t::restore_UI = false;
				EXPECT_EQ(scene.world->get_active_player_nr(), company);
				gui_frame_t *restored = win_get_magic(magic);
				ASSERT_NE(restored, nullptr) << "not restored";
				EXPECT_EQ(typeid(*restored).name(), type);
				EXPECT_EQ(win_get_pos(restored), AT);
				check(*restored);
				gui_frame_t *above = win_get_magic(GOODS);
				ASSERT_NE(above, nullptr) << "the window saved after it";
				EXPECT_EQ(win_get_pos(above), ABOVE_AT);
				fill_screen(0);
				display_all_win();
				EXPECT_TRUE(save_screen_picture(
				    folder + std::to_string(magic) + (world_known ? "" : "_at_start") + ".bmp", 800, 600));
				EXPECT_NE(pixel(AT.x + 40, AT.y + 2), 0) << "the window is drawn at its place";
				destroy_all_win(true);
				forget();
			}
		}
	});
}

TEST_F(WindowRestore, AGameOfAnEarlierBuildLoadsWithTheWindowsThatAreOpen)
{
	run_isolated([&] {
		set_up_program("window_restore_earlier");
		game_scene_t scene("en");
		// The builds before ended the game with the active company: the form below, uncompressed, less the end of
		// an empty window section.
		const std::string game = folder + "earlier.sve";
		{
			loadsave_t file;
			ASSERT_TRUE(file.wr_open(game.c_str(), loadsave_t::binary, 0, "velpak64/", "0.121.0.28"));
			scene.world->save(&file, true);
			ASSERT_EQ(file.close(), nullptr);
		}
		std::string bytes = read_file(game);
		ASSERT_GT(bytes.size(), 4u);
		ASSERT_EQ(bytes.substr(bytes.size() - 4), std::string(4, '\xff')) << "no window is open";
		bytes.resize(bytes.size() - 4);
		write_file(game, bytes);

		ASSERT_NE(open(scene, 2, 6, {40, 60}), nullptr);
		env_t::restore_UI = true;
		EXPECT_TRUE(scene.world->load(game.c_str())) << scene.world->get_load_error();
		env_t::restore_UI = false;
		EXPECT_NE(win_get_magic(6), nullptr) << "the file has no windows to take its place";
		destroy_all_win(true);
	});
}

} // namespace
