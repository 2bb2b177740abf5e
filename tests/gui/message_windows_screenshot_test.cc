// The mailbox, the message options and the computer-player options in the game's own theme, each left as a
// screenshot under windows/ in the build folder, with checks of what they show.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>

#include "display/font.h"
#include "display/velcolor.h"
#include "display/viewport.h"
#include "gui/ai_option_t.h"
#include "gui/message_frame_t.h"
#include "gui/message_option_t.h"
#include "gui/window_shot_fixture.h"
#include "player/ai.h"
#include "player/velplayer.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "support/test_fonts.h"
#include "support/test_support.h"
#include "velmesg.h"
#include "veltool.h"
#include "velworld.h"

namespace {

// Opens the message and player windows over a small flat world and counts the pixels of a chosen
// colour in each picture, which shows whether the text in that colour was drawn. The mailbox comes
// first, then its warnings tab and the options opened from it, and last the options of a newly
// made computer player. The window system, the world and the tools are shared by these steps, so
// they run in one test and are taken down in a fixed order.
class message_screenshots_t : public window_shot_test_t {};

} // namespace

TEST_F(message_screenshots_t, message_windows_in_the_theme)
{
	run_isolated([] {
		env_t::fontsize = 11;
		ASSERT_NE(display_load_font(TRUETYPE_FONT), 0);
		ASSERT_TRUE(gui_theme_t::themes_init(VELU_PROGRAM_DIR "themes/themes.tab", false));
		tool_t::init_menu();
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 32;
		auto world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
		world->get_viewport()->metrics_updated();
		win_set_world(world.get());
		message_t &news = *world->get_message();
		news.set_message_flags(0, 0, 0, 0);
		env_t::show_month = 1;
		// Colour index 8 * 17 + 5 = 141, shared by the train and the traffic jam messages, so that
		// filtering out one of them lowers the count.
		const PIXVAL orange = color_idx_to_rgb(8 * 17 + 5);
		news.add_message("A train has arrived at Bad Oldstadt Hauptbahnhof", koord(4, 5), message_t::full, orange);
		news.add_message(
		    "Company news in the company's colour", koord::invalid, message_t::ai, message_t::PLAYER_FLAG | 0);
		news.add_message("Traffic jam near (9,9)", koord::invalid, message_t::traffic_jams, orange);
		fill_screen(color_idx_to_rgb(160));

		tool_t::dialog_tool[4]->init(world->get_active_player());
		auto *mailbox = dynamic_cast<message_frame_t *>(win_get_magic(193));
		ASSERT_NE(mailbox, nullptr);
		win_set_pos(mailbox, 20, 60);
		// The second of three messages is the company's, whichever end of the list new ones join.
		const PIXVAL company = PIXVAL(news.get_list().at(1)->get_player_color(world.get()));
		EXPECT_GT(shoot("mailbox", mailbox, orange), 30) << "the messages in their colours";
		EXPECT_GT(shoot("mailbox", mailbox, company), 30) << "the company's message in its colour";
		// Warnings: only the jam is left in orange, fewer pixels than before.
		const int all = shoot("mailbox", mailbox, orange);
		// The event is handed to the window directly, without a click on the tab, so the tab
		// control has to be moved by hand on the next line.
		mailbox->action_triggered(&mailbox->get_tabs(), value_t(sint64(2)));
		mailbox->get_tabs().set_active_tab_index(2);
		const int warnings = shoot("mailbox-warnings", mailbox, orange);
		// The lower bound proves that the jam is still drawn, the upper one that the train message
		// is gone.
		EXPECT_GT(warnings, 10);
		EXPECT_LT(warnings, all);
		EXPECT_EQ(shoot("mailbox-warnings", mailbox, company), 0);

		mailbox->action_triggered(&mailbox->get_options_button(), value_t(sint64(0)));
		auto *options = dynamic_cast<message_option_t *>(win_get_magic(194));
		ASSERT_NE(options, nullptr);
		EXPECT_EQ(win_get_pos(options), scr_coord(320, 200));
		EXPECT_GT(shoot("message-options", options, gui_theme_t::gui_color_text), 30) << "the explanation";
		destroy_all_win(true);
		// Clears the remains of the closed windows before the next picture.
		fill_screen(color_idx_to_rgb(160));

		// A null result means success.
		ASSERT_EQ(world->init_new_player(3, 2), nullptr);
		auto *ai = new ai_option_t(world->get_player(3));
		// The player's number is part of the magic number: 125 + 3 = 128 for player 3.
		create_win(20, 60, ai, w_info, 125 + 3);
		const sint32 speed = static_cast<ai_t *>(world->get_player(3))->get_construction_speed();
		// A speed outside the input's range is shown as the nearer limit, so the expected value is
		// clamped likewise.
		EXPECT_EQ(ai->get_speed_input().get_value(), std::clamp(speed, ai_option_t::MIN_SPEED, ai_option_t::MAX_SPEED));
		EXPECT_GT(shoot("ai-options", ai, gui_theme_t::gui_color_text), 30) << "the speed label and the toggles";
		destroy_all_win(true);

		// The windows are gone by now. The window system lets go of the world before it is
		// destroyed, and the tools from init_menu go last.
		win_set_world(nullptr);
		world.reset();
		tool_t::exit_menu();
	});
}
