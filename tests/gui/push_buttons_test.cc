// The buttons that lead somewhere are push buttons, drawn as the theme draws push buttons: the start screen's, the
// options menu's, the display settings' theme and font buttons and the game settings' reload buttons.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "display/font.h"
#include "gui/banner.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_scrollpane.h"
#include "gui/components/gui_tab_panel.h"
#include "gui/game_scene.h"
#include "gui/gui_window_fixture.h"
#include "support/screen_picture.h"
#include "support/test_fonts.h"

namespace {

// Fixture on a 1024 by 768 screen. Its search reaches a button by the text it shows, so the test
// needs no access to the windows' members.
class PushButtons : public window_test_t {
protected:
	PushButtons() : window_test_t({1024, 768}) {}

	// Depth-first search that returns the first match, or nullptr if there is none. A button ends
	// its branch whether or not its text fits, and one without text is ruled out before strcmp
	// could read a null pointer.
	static button_t *find(const gui_component_t *c, const char *text)
	{
		if (auto *b = dynamic_cast<button_t *>(const_cast<gui_component_t *>(c))) {
			return b->get_text() && strcmp(b->get_text(), text) == 0 ? b : nullptr;
		}
		if (const auto *panel = dynamic_cast<const gui_tab_panel_t *>(c)) {
			// Only the active tab is searched, so a button on a tab in the background counts as
			// not found.
			return panel->get_count() > 0 ? find(panel->get_active_tab(), text) : nullptr;
		}
		if (const auto *pane = dynamic_cast<const gui_scrollpane_t *>(c)) {
			return pane->get_client_component() ? find(pane->get_client_component(), text) : nullptr;
		}
		if (const auto *container = dynamic_cast<const gui_container_t *>(c)) {
			for (const gui_component_t *inner : container->get_components()) {
				if (button_t *found = find(inner, text)) {
					return found;
				}
			}
		}
		return nullptr;
	}
};

TEST_F(PushButtons, TheButtonsThatLeadOnArePushButtons)
{
	run_isolated([&] {
		env_t::fontsize = 11;
		ASSERT_NE(display_load_font(TRUETYPE_FONT), 0);
		ASSERT_TRUE(gui_theme_t::themes_init(VELU_PROGRAM_DIR "themes/themes.tab", false));
		const std::string folder = VELU_PROGRAM_DIR "../push_buttons/";
		std::filesystem::remove_all(folder);
		std::filesystem::create_directories(folder);
		game_scene_t scene("en");
		const auto dialog = [&](int n) {
			// The number is captured by value because the opener runs after dialog(n) has
			// returned; the scene is captured by reference and outlives the table.
			return [&scene, n]() -> gui_frame_t * {
				scene.world->set_tool(tool_t::dialog_tool[n], scene.player);
				return win_get_top();
			};
		};
		const struct {
			const char *window;
			std::function<gui_frame_t *()> open;
			std::vector<const char *> buttons;
		} cases[] = {
		    {"start_screen",
		        []() -> gui_frame_t * {
			        create_win(new banner_t(), w_info, magic_none);
			        return win_get_top();
		        },
		        {"Neue Karte", "Load game", "Load scenario", "join game", "Beenden"}},
		    {"options", dialog(1), {"Sprache", "Neue Karte", "Spieler(mz)", "Load game", "Speichern", "Beenden"}},
		    {"display_settings", dialog(7), {"Select a theme for display", "Select display font"}},
		    {"game_settings", dialog(27), {"Veluconf.tab", "Default.sve"}},
		};
		for (const auto &[window, open, texts] : cases) {
			SCOPED_TRACE(window);
			// Closing the last case's windows first leaves win_get_top() to answer with the window
			// that this case opens.
			destroy_all_win(true);
			gui_frame_t *frame = open();
			ASSERT_NE(frame, nullptr);
			fill_screen(0);
			display_all_win();
			EXPECT_TRUE(save_screen_picture(folder + window + ".bmp", 1024, 768));
			for (const char *text : texts) {
				const button_t *b = find(frame, text);
				ASSERT_NE(b, nullptr) << text;
				// The mask drops the flag bits stored beside the shape, so other flags on the
				// button do not upset the comparison.
				EXPECT_EQ(b->get_type() & button_t::type_mask, button_t::round_box) << text << " is no push button";
			}
		}
		// The last case's windows go while the scene they were opened on still exists.
		destroy_all_win(true);
	});
}

} // namespace
