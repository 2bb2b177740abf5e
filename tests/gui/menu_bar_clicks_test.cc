// The menu bar, the toolbars it opens and the title bars of the windows they open, clicked on every pixel row as a
// player clicks them, in a world of the default pak set on the game's default 704 x 560 window and on 1920 x 1080.
// Pictures of the menu bar and of a toolbar opened by a click on the top row of its icon are left under menu_bar/.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "display/font.h"
#include "gui/game_scene.h"
#include "gui/gui_test_parts.h"
#include "gui/gui_window_fixture.h"
#include "gui/help_frame.h"
#include "gui/tool_selector.h"
#include "support/screen_picture.h"
#include "support/test_fonts.h"
#include "veltool.h"
#include "velworld.h"

namespace {

class MenuBarClicks : public window_test_t, public testing::WithParamInterface<scr_size> {
protected:
	MenuBarClicks() : window_test_t(GetParam()) {}

	/// A press and a release of the left button at a screen point, with the pointer there.
	static bool click_at(scr_coord at)
	{
		set_mouse(at.x, at.y);
		const bool pressed = route(click_event(EVC_PRESS, at));
		const bool released = route(click_event(EVC_RELEASE, at));
		// The windows closed by the click go with the next event.
		event_t none;
		check_pos_win(&none);
		return pressed && released;
	}

	/// The index of the window of the frame in the stack, or -1.
	static int record_of(const gui_frame_t *frame)
	{
		for (int i = 0; i < win_get_open_count(); i++) {
			if (win_get_record(i).gui == frame) {
				return i;
			}
		}
		return -1;
	}

	/// Closes every window but the one given.
	static void close_others(const gui_frame_t *keep)
	{
		for (int i = win_get_open_count() - 1; i >= 0; i = std::min(i - 1, win_get_open_count() - 1)) {
			if (win_get_record(i).gui != keep) {
				destroy_win(win_get_record(i).gui);
			}
		}
		event_t none;
		check_pos_win(&none);
	}

	/// The tool that the world last took from the player's input.
	tool_t *last_used() const
	{
		const auto &list = toolbar_last_used_t::last_used_tools->get_list(player->get_player_nr());
		return list.empty() ? nullptr : list.front();
	}

	/// Clicks every pixel row of every icon of the toolbar's window, whose top left cell lies at `cells` on the
	/// screen: each click gives the world the icon's tool, which then heads the last used tools.
	void click_every_row(tool_selector_t *selector, scr_coord cells, const std::string &name)
	{
		const scr_coord_val iw = env_t::iconsize.w, ih = env_t::iconsize.h;
		for (uint32 i = selector->get_first_shown(); i < selector->get_end_shown(); i++) {
			tool_t *tool = selector->get_tool(i);
			if (tool == tool_t::dummy || tool == toolbar_last_used_t::last_used_tools) {
				continue;
			}
			const uint32 d = i - selector->get_first_shown();
			const scr_coord cell = cells + scr_coord(scr_coord_val(d % selector->get_icon_columns()) * iw,
			                                   scr_coord_val(d / selector->get_icon_columns()) * ih);
			// Another tool heads the list before each click, so that only the click can put this one there.
			tool_t *other = tool == tool_t::general_tool[0] ? tool_t::general_tool[1] : tool_t::general_tool[0];
			for (scr_coord_val row = 0; row < ih; row++) {
				close_others(selector == menu_bar() ? nullptr : selector);
				toolbar_last_used_t::last_used_tools->append(other, player);
				ASSERT_EQ(last_used(), other);
				EXPECT_TRUE(click_at(cell + scr_coord(iw / 2, row)));
				EXPECT_EQ(last_used(), tool) << name << ": icon " << i << " (tool 0x" << std::hex << tool->get_id()
				                             << std::dec << ") on its pixel row " << row;
			}
		}
	}

	static tool_selector_t *menu_bar()
	{
		return static_cast<tool_selector_t *>(tool_t::toolbar_tool[0]->get_tool_selector());
	}

	/// Clicks every pixel row of every gadget of the frame's title bar; `reopen` opens the window again after a
	/// click closed it.
	template <class F>
	void click_every_gadget(gui_frame_t *frame, const std::string &name, F reopen)
	{
		fill_screen(0);
		display_all_win(); // refreshes the gadgets that the title bar shows
		int index = record_of(frame);
		ASSERT_GE(index, 0) << name;
		const scr_coord at = win_get_record(index).pos;
		// Where the window shows a gadget now: with the buttons on the right they move with the window's width.
		const auto middle_of = [&](int code) {
			const velwin_t &win = win_get_record(record_of(frame));
			const scr_coord_val w = frame->get_windowsize().w, gw = gui_theme_t::gui_gadget_size.w;
			const scr_coord_val first = env_t::window_buttons_right ? win.pos.x + w - gw : win.pos.x;
			for (scr_coord_val x = win.pos.x; x < win.pos.x + w; x++) {
				if (decode_gadget_boxes(&win.flags, first, x) == code) {
					return scr_coord_val(x + gw / 2);
				}
			}
			return scr_coord_val(-1);
		};
		std::vector<int> codes;
		for (int code = 0; code < GADGET_COUNT; code++) {
			if (middle_of(code) >= 0) {
				codes.push_back(code);
			}
		}
		ASSERT_FALSE(codes.empty()) << name << " shows no gadget";
		for (size_t g = 0; g < codes.size(); g++) {
			for (scr_coord_val row = 0; row < gui_theme_t::gui_titlebar_height; row++) {
				SCOPED_TRACE(name + ": gadget " + std::to_string(codes[g]) + " on the title bar's row " +
				    std::to_string(row));
				close_others(frame);
				index = record_of(frame);
				ASSERT_GE(index, 0);
				if (codes[g] == GADGET_SIZE) {
					frame->set_windowsize(frame->get_min_windowsize() + scr_size(40, 40));
				}
				const scr_coord point(middle_of(codes[g]), at.y + row);
				switch (codes[g]) {
				case GADGET_CLOSE:
					click_at(point);
					EXPECT_EQ(record_of(frame), -1) << "the window closes";
					frame = reopen();
					ASSERT_NE(frame, nullptr);
					win_set_pos(frame, at.x, at.y);
					break;
				case GADGET_STICKY: {
					const bool was = win_get_record(index).sticky;
					click_at(point);
					EXPECT_NE(win_get_record(record_of(frame)).sticky, was) << "the window's pin changes";
					break;
				}
				case GADGET_HELP:
					click_at(point);
					EXPECT_NE(dynamic_cast<help_frame_t *>(win_get_top()), nullptr) << "the help opens";
					break;
				case GADGET_SIZE: {
					click_at(point);
					EXPECT_EQ(frame->get_windowsize(), frame->get_min_windowsize()) << "the window takes its least size";
					break;
				}
				case GADGET_PREV:
				case GADGET_NEXT: {
					auto *selector = dynamic_cast<tool_selector_t *>(frame);
					ASSERT_NE(selector, nullptr) << "pages only toolbars here";
					const uint16 first = selector->get_first_shown();
					click_at(point);
					EXPECT_NE(selector->get_first_shown(), first) << "the toolbar turns its page";
					break;
				}
				default:
					ADD_FAILURE() << "gadget " << codes[g] << " is not looked at";
				}
			}
		}
	}

	void run()
	{
		run_isolated([&] {
			env_t::fontsize = 11;
			ASSERT_NE(display_load_font(TRUETYPE_FONT), 0);
			ASSERT_TRUE(gui_theme_t::themes_init(VELU_PROGRAM_DIR "themes/themes.tab", false));
			const std::string folder = VELU_PROGRAM_DIR "../menu_bar/" + std::to_string(GetParam().w) + "x" +
			    std::to_string(GetParam().h) + "/";
			std::filesystem::remove_all(folder);
			std::filesystem::create_directories(folder);
			std::filesystem::create_directories(folder + "user/save");
			const std::string user = folder + "user/";
			strcpy(env_t::program_dir, VELU_PROGRAM_DIR);
			env_t::user_dir = user.c_str();
			env_t::objfilename = "velpak64/";
			game_scene_t scene("en");
			player = scene.player;
			tool_t::update_toolbars();
			ASSERT_GT(gui_theme_t::gui_titlebar_height, 8) << "a title bar that the bar's top half could lose";
			tool_selector_t *bar = menu_bar();
			ASSERT_GT(bar->get_end_shown(), 10u);
			fill_screen(0);
			win_display_flush(0);
			EXPECT_TRUE(save_screen_picture(folder + "menu_bar.bmp", GetParam().w, GetParam().h));
			// The upper half of the bar shows its icons: they are drawn with their title bar above the screen.
			std::set<PIXVAL> colours;
			for (scr_coord_val y = 0; y < env_t::iconsize.h / 2; y++) {
				for (scr_coord_val x = 0; x < scr_coord_val(bar->get_end_shown()) * env_t::iconsize.w; x++) {
					colours.insert(pixel(x, y));
				}
			}
			EXPECT_GT(colours.size(), 8u) << "the icons reach the screen's upper rows";

			// The menu bar lies on the screen from its top edge; its title bar is above the screen.
			click_every_row(bar, scr_coord(0, 0), "menu bar");

			for (uint32 i = bar->get_first_shown(); i < bar->get_end_shown(); i++) {
				auto *toolbar = dynamic_cast<toolbar_t *>(bar->get_tool(i));
				if (!toolbar || toolbar == toolbar_last_used_t::last_used_tools) {
					continue;
				}
				const std::string name = toolbar->get_title();
				SCOPED_TRACE(name);
				destroy_all_win(true);
				// Opened by the top pixel row of its icon.
				ASSERT_TRUE(click_at(scr_coord(scr_coord_val(i) * env_t::iconsize.w + env_t::iconsize.w / 2, 0)));
				auto *selector = dynamic_cast<tool_selector_t *>(toolbar->get_tool_selector());
				ASSERT_NE(selector, nullptr);
				const int index = record_of(selector);
				ASSERT_GE(index, 0) << "the toolbar opens";
				const scr_coord pos = win_get_record(index).pos;
				fill_screen(0);
				win_display_flush(0);
				EXPECT_TRUE(save_screen_picture(folder + "toolbar_" + name + ".bmp", GetParam().w, GetParam().h));
				EXPECT_EQ(pixel(pos.x + selector->get_windowsize().w / 2, pos.y + 1),
				    PIXVAL(env_t::default_window_title_color))
				    << "the toolbar's title bar is drawn under the menu bar";
				click_every_row(selector, pos + scr_coord(0, gui_theme_t::gui_titlebar_height), "toolbar " + name);
				click_every_gadget(selector, "toolbar " + name, [&]() -> gui_frame_t * {
					scene.world->set_tool(toolbar, player);
					return toolbar->get_tool_selector();
				});
			}

			// The windows that the menu bar's dialog icons open.
			for (uint32 i = bar->get_first_shown(); i < bar->get_end_shown(); i++) {
				tool_t *tool = bar->get_tool(i);
				if (!(tool->get_id() & tool_t::DIALOGE_TOOL)) {
					continue;
				}
				destroy_all_win(true);
				const auto open = [&]() -> gui_frame_t * {
					scene.world->set_tool(tool, player);
					return win_get_top();
				};
				gui_frame_t *frame = open();
				ASSERT_NE(frame, nullptr) << "dialog 0x" << std::hex << tool->get_id();
				click_every_gadget(frame, "dialog " + std::to_string(tool->get_id() & 0xFFF), open);
			}
			destroy_all_win(true);
		});
	}

	player_t *player = nullptr;
};

TEST_P(MenuBarClicks, EveryPixelRowOfEveryIconAndGadgetAnswers)
{
	run();
}

INSTANTIATE_TEST_SUITE_P(Screens, MenuBarClicks, testing::Values(scr_size(704, 560), scr_size(1920, 1080)),
    [](const testing::TestParamInfo<scr_size> &info) {
	    return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
    });

} // namespace
