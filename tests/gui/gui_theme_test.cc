/*
 * Loads small theme files, some with a generated skin pak, through themes_init() and checks the
 * static sizes, colours and image tables it fills. The first group loads themes without a world.
 * The second keeps a 16 by 16 world running and expects an unusable theme to be refused with a
 * message while the old one stays in force. Theme values are static and shared by the whole
 * process, so tests first set or load known values, and the tests that load a skin pak
 * successfully do so within run_isolated().
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "dataobj/environment.h"
#include "descriptor/reader/obj_reader.h"
#include "display/font.h"
#include "gui/components/gui_tab_panel.h"
#include "gui/gui_theme.h"
#include "gui/gui_window_fixture.h"
#include "gui/messagebox.h"
#include "gui/theme_fixture.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "velskin.h"
#include "velsys.h"
#include "velworld.h"

namespace {

using gui_theme = window_test_t;

} // namespace

TEST_F(gui_theme, name_only_gives_defaults)
{
	const std::string path = write_theme_file(folder, "plain", "", false);
	// A size that is not the default, so the check below proves that loading writes the defaults
	// again.
	gui_theme_t::gui_button_size = scr_size(1, 1);
	ASSERT_TRUE(gui_theme_t::themes_init(path.c_str(), false));
	// The font can raise both heights: a total height of 11 leaves 14 for the button and 16 for
	// the title bar, while 15 gives 17 for both.
	EXPECT_EQ(gui_theme_t::gui_button_size, scr_size(92, std::max(14, large_font_total_height + 2)));
	EXPECT_EQ(gui_theme_t::gui_titlebar_height, std::max(16, large_font_total_height + 2));
	EXPECT_EQ(gui_theme_t::gui_frame_left, 10);
	EXPECT_EQ(gui_theme_t::gui_hspace, 4);
	EXPECT_EQ(gui_theme_t::gui_color_text, color_idx_to_rgb(240));
	EXPECT_EQ(gui_theme_t::gui_color_list_background_selected_f, color_idx_to_rgb(147));
	EXPECT_STREQ(env_t::default_theme.c_str(), path.c_str());
}

TEST_F(gui_theme, unreadable_file_changes_nothing)
{
	// The default is 4, so 77 survives only if a failed load returns before it resets anything.
	gui_theme_t::gui_hspace = 77;
	EXPECT_FALSE(gui_theme_t::themes_init(folder.path("missing.tab").c_str(), false));
	EXPECT_EQ(gui_theme_t::gui_hspace, 77);
}

TEST_F(gui_theme, keys_override_defaults)
{
	// The button text offset takes three numbers. A full triple such as 3,4,5 is split into the
	// offset (3, 4) and a right-hand width of 5. A colour may be given as a hex value or as a
	// palette index.
	const std::string path = write_theme_file(folder, "keys",
	    "gui_titlebar_height=30\n"
	    "gui_hspace=6\n"
	    "gui_button_width=100\n"
	    "gui_button_text_offset=1,2\n"
	    "gui_color_button_text_offset=3,4,5\n"
	    "gui_horizontal_arrow_width=17\n"
	    "gui_color_text=#FF0000\n"
	    "gui_color_list_background_selected_focus=215\n"
	    "icon_width=40\n"
	    "window_snap_distance=9\n"
	    "gui_tab_header_vsize=25\n"
	    "gui_indicator_size=7,3\n"
	    "second_open_closes_win=1\n",
	    false);
	ASSERT_TRUE(gui_theme_t::themes_init(path.c_str(), false));
	EXPECT_EQ(gui_theme_t::gui_titlebar_height, 30);
	EXPECT_EQ(gui_theme_t::gui_hspace, 6);
	EXPECT_EQ(gui_theme_t::gui_button_size.w, 100);
	EXPECT_EQ(gui_theme_t::gui_button_text_offset, scr_size(0, 0)) << "two values are ignored";
	EXPECT_EQ(gui_theme_t::gui_color_button_text_offset, scr_size(3, 4));
	EXPECT_EQ(gui_theme_t::gui_color_button_text_offset_right, scr_size(5, 0));
	EXPECT_EQ(gui_theme_t::gui_arrow_right_size.w, 17);
	EXPECT_EQ(gui_theme_t::gui_color_text, rgb_to_system_color(0xFF0000));
	EXPECT_EQ(gui_theme_t::gui_color_list_background_selected_f, color_idx_to_rgb(215));
	// The one width key sets both sides of the icon.
	EXPECT_EQ(env_t::iconsize, scr_size(40, 40));
	EXPECT_EQ(env_t::window_snap_distance, 9);
	EXPECT_EQ(gui_tab_panel_t::header_vsize, 25);
	EXPECT_EQ(gui_theme_t::gui_indicator_size, scr_size(7, 3));
	EXPECT_TRUE(env_t::second_open_closes_win);
	// This static belongs to the tab panel, and the window fixture's constructor does not set it
	// by name, so the test puts it back for those that follow.
	gui_tab_panel_t::header_vsize = 18;
}

TEST_F(gui_theme, skin_pak_sets_sizes_and_tables)
{
	run_isolated([this] {
		write_skin_pak(folder, {.button_images = 36});
		const std::string path = write_theme_file(folder, "skinned", "gui_scrollbar_width=3\n");
		// A load that left another current folder behind would break every relative path used
		// later.
		char before[4096];
		ASSERT_TRUE(dr_getcwd(before, sizeof(before)));
		ASSERT_TRUE(gui_theme_t::themes_init(path.c_str(), false));
		char after[4096];
		ASSERT_TRUE(dr_getcwd(after, sizeof(after)));
		EXPECT_STREQ(before, after) << "the current folder is restored";

		EXPECT_EQ(gui_theme_t::gui_divider_size.h, 2 + 2 * 4);
		EXPECT_EQ(gui_theme_t::gui_gadget_size, scr_size(12, 12));
		EXPECT_EQ(gui_theme_t::gui_checkbox_size, scr_size(12, 11));
		EXPECT_EQ(gui_theme_t::gui_min_scrollbar_size, scr_size(10, 12));
		// The key asks for 3, but the images need 10.
		EXPECT_EQ(gui_theme_t::gui_scrollbar_size.w, 10) << "raised to the least width";
		EXPECT_NE(gui_theme_t::windowback[1][1], IMG_EMPTY);
		// The divider is a single strip: only the second index 0 is filled, so the middle tile of
		// a full 3 by 3 table stays empty.
		EXPECT_NE(gui_theme_t::divider[1][0], IMG_EMPTY);
		EXPECT_EQ(gui_theme_t::divider[1][1], IMG_EMPTY);
		EXPECT_EQ(gui_theme_t::v_scroll_back_tiles[0][1], skinverwaltung_t::scrollbar->get_image_id(19));
		EXPECT_EQ(gui_theme_t::h_scroll_knob_tiles[2][0], skinverwaltung_t::scrollbar->get_image_id(11));
		// With 36 button images the second coloured set copies the first.
		for (int i = 0; i < 3; i++) {
			for (int j = 0; j < 3; j++) {
				EXPECT_EQ(gui_theme_t::button_color_tiles[1][i][j], gui_theme_t::button_color_tiles[0][i][j]);
				// The first index runs fastest through the images. For i = 2 and j = 1 the image
				// is 18 + 3 + 2 = 23, and the whole set covers 18 to 26.
				EXPECT_EQ(gui_theme_t::button_tiles[2][i][j], skinverwaltung_t::button->get_image_id(18 + 3 * j + i));
			}
		}
	});
}

TEST_F(gui_theme, wide_scrollbar_key_and_divider_key)
{
	run_isolated([this] {
		// Both image widths lie below the 20 of the key, so the key is taken as it is. The divider
		// key likewise wins over the height taken from the images, which is 10 in the test above.
		write_skin_pak(folder, {.scroll_back_width = 12, .scroll_knob_width = 14});
		const std::string path = write_theme_file(folder, "wide", "gui_scrollbar_width=20\ngui_divider_vsize=5\n");
		ASSERT_TRUE(gui_theme_t::themes_init(path.c_str(), false));
		EXPECT_EQ(gui_theme_t::gui_scrollbar_size.w, 20);
		EXPECT_EQ(gui_theme_t::gui_divider_size.h, 5);
	});
}

TEST_F(gui_theme, theme_pak_without_divider_is_fatal)
{
	// With false as the second argument a missing divider ends the program. The in-game cases
	// below pass true and get a refusal instead.
	write_skin_pak(folder, {.with_divider = false});
	const std::string path = write_theme_file(folder, "broken", "");
	EXPECT_FATAL(gui_theme_t::themes_init(path.c_str(), false), "Wrong theme loaded");
}

namespace {

/// A world for the themes that are chosen while a game runs.
class gui_theme_in_game : public window_test_t {
protected:
	gui_theme_in_game()
	{
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 16;
		world = std::make_unique<karte_t>();
		// The world is complete before the window layer learns of it.
		world->init(&sets, flat_grid(sets).data());
		win_set_world(world.get());
	}
	~gui_theme_in_game() override
	{
		// Windows go first, while the world they may refer to still exists, and the window layer
		// drops its pointer before the world is deleted. The base destructor repeats both calls
		// afterwards, when no world is left.
		destroy_all_win(true);
		win_set_world(nullptr);
		world.reset();
	}

	/// The text of the top window when it is a message, else empty.
	static std::string message_text()
	{
		// The cast gives null for a window of another type and for no window at all, so both end
		// as empty text.
		auto *news = dynamic_cast<news_img *>(win_get_top());
		return news ? news->get_text_area().get_text() : "";
	}

	std::unique_ptr<karte_t> world;
};

/// A skin pak of one menu skin.
void write_one_skin(const std::string &path, pak_node_t skin)
{
	std::vector<pak_node_t> skins;
	// The node is moved in, since a braced list would copy it.
	skins.push_back(std::move(skin));
	// A failed assertion leaves only this function and not the calling test, and it requires the
	// void return type.
	ASSERT_TRUE(write_pak_file(path, std::move(skins)));
}

} // namespace

TEST_F(gui_theme_in_game, usable_theme_pak_is_applied)
{
	run_isolated([this] {
		write_skin_pak(folder);
		const std::string path = write_theme_file(folder, "good", "");
		ASSERT_TRUE(gui_theme_t::themes_init(path.c_str(), true));
		EXPECT_NE(skinverwaltung_t::divider, nullptr);
		EXPECT_NE(gui_theme_t::windowback[1][1], IMG_EMPTY);
		EXPECT_STREQ(env_t::default_theme.c_str(), path.c_str());
		// A refusal would open a message window, whose text is then printed with the failure.
		EXPECT_EQ(win_get_open_count(), 0) << message_text();
	});
}

TEST_F(gui_theme_in_game, damaged_theme_pak_is_refused_and_the_game_goes_on)
{
	const auto damaged_image = [] {
		pak_node_t image = solid_image(4, 4, SKIN_DIVIDER);
		image.data[6] = 4; // an image version the game does not know
		return image;
	};
	struct damage_t {
		const char *name;
		std::function<void(const std::string &)> write; ///< the skin pak of the theme
		// When false, the old theme brings no skin pak, so no divider from it can stand in for the
		// missing one.
		bool old_theme_has_images;
		const char *bad_file; ///< the file that the message names
		const char *reason;
		// Differs from the 7 of the old theme, so a value taken over from a refused theme shows
		// up.
		const char *theme_lines = "gui_hspace=9\n";
	};
	// Each case breaks one thing and names the file and reason the player must be told. The last
	// one pairs an intact pak with a bad theme file, so the message has to name bad.tab and not
	// skin.pak.
	const damage_t cases[] = {
	    {"unknown node version",
	        [&](const std::string &pak) { write_one_skin(pak, skin_node(obj_menu, "Divider", {damaged_image()})); },
	        true, "skin.pak", "image: its version is not supported"},
	    {"skin node with data",
	        [](const std::string &pak) {
		        write_one_skin(pak, skin_node(obj_menu, "Divider", {solid_image(4, 2, SKIN_DIVIDER)}).add_uint8(1));
	        },
	        true, "skin.pak", "menu: it must carry no data"},
	    {"cut short",
	        [](const std::string &pak) {
		        // The intact pak is built in a folder of its own and only its first half is
		        // written to the theme's folder.
		        const temp_dir_t whole;
		        const std::string content = read_file(write_skin_pak(whole));
		        write_file(pak, content.substr(0, content.size() / 2));
	        },
	        true, "skin.pak", "node tree"},
	    {"no pak file", [](const std::string &pak) { write_file(pak, "no pak here\n"); }, true, "skin.pak",
	        "it is no pak file"},
	    {"missing", [](const std::string &) {}, true, "skin.pak", "it cannot be read"},
	    {"no divider while none is registered",
	        [](const std::string &pak) {
		        const temp_dir_t other;
		        write_skin_pak(other, {.with_divider = false});
		        write_file(pak, read_file(other.path("skin.pak")));
	        },
	        false, "skin.pak", "it has no skin \"Divider\""},
	    {"unbalanced bracket in the theme file",
	        [](const std::string &pak) { write_file(pak, read_file(write_skin_pak(temp_dir_t()))); }, true, "bad.tab",
	        "mismatched brackets", "gui_hspace=<(9>\n"},
	};
	for (const auto &[name, write, old_theme_has_images, bad_file, reason, theme_lines] : cases) {
		SCOPED_TRACE(name);
		run_isolated([&, this] {
			const temp_dir_t old_folder;
			if (old_theme_has_images) {
				write_skin_pak(old_folder);
			}
			const std::string old_theme = write_theme_file(old_folder, "old", "gui_hspace=7\n", old_theme_has_images);
			// The old theme must load cleanly first, since everything compared below is recorded
			// from it.
			ASSERT_TRUE(gui_theme_t::themes_init(old_theme.c_str(), true));
			const skin_desc_t *const old_back = skinverwaltung_t::back;
			const image_id old_window_back = gui_theme_t::windowback[1][1];
			const size_t stored = get_store().size();
			const image_id images = get_image_count();

			const temp_dir_t bad_folder;
			// In the "missing" case this writes nothing, so the theme file stands without its pak.
			write(bad_folder.path("skin.pak"));
			const std::string bad_theme = write_theme_file(bad_folder, "bad", theme_lines);
			EXPECT_FALSE(gui_theme_t::themes_init(bad_theme.c_str(), true));

			EXPECT_TRUE(win_has_world());
			EXPECT_EQ(world->get_size(), koord(16, 16));
			EXPECT_STREQ(env_t::default_theme.c_str(), old_theme.c_str());
			EXPECT_EQ(gui_theme_t::gui_hspace, 7);
			// Comparing the pointer shows that the very same skin is still registered, not an
			// equal one loaded again.
			EXPECT_EQ(skinverwaltung_t::back, old_back);
			EXPECT_EQ(gui_theme_t::windowback[1][1], old_window_back);
			EXPECT_EQ(get_store().size(), stored) << "nothing of the damaged file stays";
			EXPECT_EQ(get_image_count(), images);
			const std::string text = message_text();
			EXPECT_NE(text.find(bad_folder.path(bad_file)), std::string::npos) << text;
			EXPECT_NE(text.find(reason), std::string::npos) << text;
			EXPECT_NE(text.find("The theme stays as it was."), std::string::npos) << text;
		});
	}
}
