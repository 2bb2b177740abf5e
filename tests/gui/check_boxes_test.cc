// Every check box of the windows that the dialog tools, a Ctrl click on the toolbars' icons, the game's objects and
// the buttons that open further windows show, clicked through the window system as a player clicks: a click ticks
// an unticked box and the next one clears it, on screen too; a box of a choice stays ticked until another of the
// choice is clicked. Each window with its first box clicked, and the windows of boxes that a click did not change,
// are left under check_boxes/.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "display/font.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_scrollpane.h"
#include "gui/components/gui_tab_panel.h"
#include "gui/game_scene.h"
#include "gui/gui_test_parts.h"
#include "gui/gui_window_fixture.h"
#include "gui/tool_selector.h"
#include "support/screen_picture.h"
#include "support/test_fonts.h"
#include "velconvoi.h"
#include "velsound.h"
#include "velevent.h"
#include "veltool.h"
#include "velworld.h"

namespace {

/// A check box as the window shows it: where its square lies on the screen and the container that holds it.
struct shown_box_t {
	button_t *box;
	scr_coord square;
	const gui_component_t *parent;
};

class CheckBoxes : public window_test_t {
protected:
	CheckBoxes() : window_test_t({1024, 768}) {}

	static bool inside(scr_rect r, scr_coord p)
	{
		return p.x >= r.x && p.y >= r.y && p.x < r.get_right() && p.y < r.get_bottom();
	}

	static scr_rect overlap(scr_rect a, scr_rect b)
	{
		const scr_coord_val x = std::max(a.x, b.x), y = std::max(a.y, b.y);
		return scr_rect(x, y, std::max(0, std::min(a.get_right(), b.get_right()) - x),
		    std::max(0, std::min(a.get_bottom(), b.get_bottom()) - y));
	}

	using wanted_t = std::function<bool(const button_t *)>;

	static bool is_check_box(const button_t *b)
	{
		return (b->get_type() & button_t::type_mask) == button_t::checkbox;
	}

	/// The visible, enabled buttons that are wanted inside the component at `at`, whose point of click (the square of
	/// a check box) lies within `clip`.
	static void collect(const gui_component_t *component, scr_coord at, scr_rect clip, std::vector<shown_box_t> &out,
	    const wanted_t &wanted = is_check_box)
	{
		if (!component->is_visible()) {
			return;
		}
		const scr_coord pos = at + component->get_pos();
		if (auto *button = dynamic_cast<button_t *>(const_cast<gui_component_t *>(component))) {
			if (wanted(button) && button->is_enabled()) {
				const scr_coord square = pos + scr_coord(is_check_box(button) ? gui_theme_t::gui_checkbox_size.w / 2
				                                                              : button->get_size().w / 2,
				                                   button->get_size().h / 2);
				if (inside(clip, square)) {
					out.push_back({button, square, nullptr});
				}
			}
			return;
		}
		if (const auto *panel = dynamic_cast<const gui_tab_panel_t *>(component)) {
			if (panel->get_count() > 0 && panel->get_active_tab()) {
				collect(panel->get_active_tab(), pos, clip, out, wanted);
			}
			return;
		}
		if (const auto *pane = dynamic_cast<const gui_scrollpane_t *>(component)) {
			if (const gui_component_t *client = pane->get_client_component()) {
				const scr_rect inner = overlap(clip, scr_rect(pos, pane->get_size()));
				collect(client, pos - scr_coord(pane->get_scroll_x(), pane->get_scroll_y()), inner, out, wanted);
			}
			return;
		}
		if (const auto *container = dynamic_cast<const gui_container_t *>(component)) {
			const size_t first = out.size();
			for (const gui_component_t *c : container->get_components()) {
				collect(c, pos, clip, out, wanted);
			}
			for (size_t i = first; i < out.size(); i++) {
				out[i].parent = out[i].parent ? out[i].parent : component;
			}
		}
	}

	static std::vector<shown_box_t> boxes_of(gui_frame_t *frame, const wanted_t &wanted = is_check_box)
	{
		std::vector<shown_box_t> boxes;
		if (!win_is_open(frame)) {
			return boxes;
		}
		const scr_coord at = win_get_pos(frame);
		const scr_rect clip(at + scr_coord(0, gui_theme_t::gui_titlebar_height),
		    frame->get_windowsize() - scr_size(0, gui_theme_t::gui_titlebar_height));
		for (const gui_component_t *c : frame->get_components()) {
			collect(c, at + frame->get_pos(), clip, boxes, wanted);
		}
		return boxes;
	}

	static void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }

	static void push_key(Uint32 type, SDL_Keymod held)
	{
		SDL_Event event = {type};
		event.key.keysym.sym = SDLK_LCTRL;
		event.key.keysym.mod = held;
		push(event);
	}

	/// Fetches and routes what the platform has, as the game loop does, until nothing is left.
	static void pump()
	{
		for (int round = 0; round < 64; round++) {
			event_t ev;
			win_poll_event(&ev);
			check_pos_win(&ev);
			if (ev.event_class == EVC_NONE && !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
				break;
			}
		}
	}

	/// The pointer moved to the point, the left button pressed and released there, with the Control key held when
	/// asked: SDL's events, which the platform layer turns into the game's.
	static void click_at(scr_coord at, bool control = false)
	{
		if (control) {
			push_key(SDL_KEYDOWN, KMOD_LCTRL);
		}
		// The pointer comes to the place from beside it, as a player's does.
		for (const scr_coord p : {at + scr_coord(1, 1), at}) {
			SDL_Event motion = {SDL_MOUSEMOTION};
			motion.motion.x = p.x;
			motion.motion.y = p.y;
			push(motion);
		}
		for (const Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
			SDL_Event button = {type};
			button.button.button = SDL_BUTTON_LEFT;
			button.button.x = at.x;
			button.button.y = at.y;
			push(button);
		}
		if (control) {
			push_key(SDL_KEYUP, KMOD_NONE);
		}
		// What the click queued (a reload of the windows) happens in the same round, and closed windows go.
		pump();
		fill_screen(0);
		display_all_win();
	}

	/// What the box's square shows now.
	static std::vector<PIXVAL> square(scr_coord middle)
	{
		std::vector<PIXVAL> pixels;
		const scr_size s = gui_theme_t::gui_checkbox_size;
		for (scr_coord_val y = middle.y - s.h / 2; y < middle.y + s.h / 2; y++) {
			for (scr_coord_val x = middle.x - s.w / 2; x < middle.x + s.w / 2; x++) {
				pixels.push_back(pixel(x, y));
			}
		}
		return pixels;
	}

	/// The box at the index of the window, found anew: a window may build its controls again after a click.
	static const shown_box_t *box_at(gui_frame_t *frame, size_t index, std::vector<shown_box_t> &boxes)
	{
		boxes = boxes_of(frame);
		return index < boxes.size() ? &boxes[index] : nullptr;
	}

	/// Music cannot be switched on without a MIDI device, which the test machine lacks.
	static bool can_change(const button_t *box)
	{
		if (box->get_text() && strcmp(box->get_text(), "disable midi") == 0) {
			midi_set_mute(false);
			const bool playable = !midi_get_mute();
			midi_set_mute(true);
			return playable;
		}
		return true;
	}

	/// Clicks every check box of the window that `open` shows, each in a fresh window.
	void check_window(const std::string &name, const std::function<gui_frame_t *()> &open)
	{
		SCOPED_TRACE(name);
		for (size_t index = 0;; index++) {
			destroy_all_win(true);
			gui_frame_t *frame = open();
			if (!frame) {
				ADD_FAILURE() << "opens no window";
				return;
			}
			fill_screen(0);
			display_all_win();
			std::vector<shown_box_t> boxes;
			const shown_box_t *shown = box_at(frame, index, boxes);
			if (!shown) {
				return;
			}
			const shown_box_t before = *shown;
			if (!can_change(before.box)) {
				continue;
			}
			checked++;
			const bool was = before.box->pressed;
			const std::vector<PIXVAL> look = square(before.square);
			const std::string what = std::string(typeid(*frame).name()) + " box " + std::to_string(index) + " \"" +
			    (before.box->get_text() ? before.box->get_text() : "") + "\"";
			click_at(before.square);
			const shown_box_t *after = box_at(frame, index, boxes);
			if (!after) {
				continue; // the click closed or rebuilt the window without the box
			}
			if (after->box->pressed == was && was) {
				check_choice(frame, index, boxes, what);
				continue;
			}
			EXPECT_NE(after->box->pressed, was) << what << " does not change when clicked";
			if (after->box->pressed == was) {
				EXPECT_TRUE(save_screen_picture(folder + name + "_" + std::to_string(index) + ".bmp", 1024, 768));
				continue;
			}
			EXPECT_NE(square(after->square), look) << what << " looks the same after the click";
			if (index == 0) {
				EXPECT_TRUE(save_screen_picture(folder + name + "_first_ticked.bmp", 1024, 768));
			}
			const scr_coord again_at = after->square;
			click_at(again_at);
			const shown_box_t *again = box_at(frame, index, boxes);
			if (!again) {
				continue;
			}
			if (again->box->pressed && !was) {
				check_choice(frame, index, boxes, what); // ticked by the first click, kept as the choice
				continue;
			}
			EXPECT_EQ(again->box->pressed, was) << what << " is not cleared by a second click";
			EXPECT_EQ(square(again->square), look) << what << " does not look as before after two clicks";
		}
	}

	/// A ticked box that a click leaves ticked is one of a choice: another box of its container takes the tick.
	void check_choice(gui_frame_t *frame, size_t index, std::vector<shown_box_t> &boxes, const std::string &what)
	{
		const shown_box_t *other = nullptr;
		for (const shown_box_t &b : boxes) {
			other = other ? other : (b.parent == boxes[index].parent && !b.box->pressed ? &b : nullptr);
		}
		ASSERT_NE(other, nullptr) << what << " stays ticked when clicked and is no choice";
		const size_t chosen = size_t(other - boxes.data());
		click_at(other->square);
		boxes = boxes_of(frame);
		ASSERT_GT(boxes.size(), std::max(index, chosen));
		EXPECT_TRUE(boxes[chosen].box->pressed) << what << ": the other choice is ticked";
		EXPECT_FALSE(boxes[index].box->pressed) << what << " is cleared by another choice";
	}

	/// The toolbar's window, opened as its menu icon does, and the middle of its icon of the tool.
	scr_coord icon_of(toolbar_t *bar, uint32 index)
	{
		world->set_tool(bar, player);
		auto *selector = static_cast<tool_selector_t *>(bar->get_tool_selector());
		const scr_coord at = win_get_pos(selector);
		const uint32 d = index - selector->get_first_shown();
		return at + scr_coord(scr_coord_val(d % selector->get_icon_columns()) * env_t::iconsize.w,
		                gui_theme_t::gui_titlebar_height +
		                    scr_coord_val(d / selector->get_icon_columns()) * env_t::iconsize.h) +
		       scr_coord(env_t::iconsize.w / 2, env_t::iconsize.h / 2);
	}

	/// The window that a click on the button of that text opens from the frame, or null.
	static gui_frame_t *open_by_button(gui_frame_t *frame, const char *text)
	{
		if (!frame) {
			return nullptr;
		}
		fill_screen(0);
		display_all_win();
		const std::vector<shown_box_t> found = boxes_of(
		    frame, [&](const button_t *b) { return !is_check_box(b) && b->get_text() && strcmp(b->get_text(), text) == 0; });
		if (found.empty()) {
			return nullptr;
		}
		click_at(found[0].square);
		gui_frame_t *opened = win_get_top();
		return opened != frame ? opened : nullptr;
	}

	void run()
	{
		run_isolated([&] {
			env_t::fontsize = 11;
			ASSERT_NE(display_load_font(TRUETYPE_FONT), 0);
			ASSERT_TRUE(gui_theme_t::themes_init(VELU_PROGRAM_DIR "themes/themes.tab", false));
			folder = VELU_PROGRAM_DIR "../check_boxes/";
			std::filesystem::remove_all(folder);
			std::filesystem::create_directories(folder + "user/save");
			const std::string user = folder + "user/";
			strcpy(env_t::program_dir, VELU_PROGRAM_DIR);
			env_t::user_dir = user.c_str();
			env_t::objfilename = "velpak64/";
			game_scene_t scene("en");
			world = scene.world.get();
			player = scene.player;
			tool_t::update_toolbars();

			// The windows of the dialog tools; the language chooser's boxes are a choice that would switch the
			// language of the rest.
			for (int n = 0; n < tool_t::DIALOG_TOOL_COUNT; n++) {
				tool_t *tool = tool_t::dialog_tool[n];
				destroy_all_win(true);
				world->set_tool(tool, player);
				gui_frame_t *frame = win_get_top();
				if (!frame || std::string(typeid(*frame).name()).find("sprachen") != std::string::npos) {
					continue;
				}
				check_window("dialog_" + std::to_string(n), [&]() -> gui_frame_t * {
					world->set_tool(tool, player);
					return win_get_top();
				});
				// The windows that their buttons open.
				for (const char *text : {"cl_btn_filter_settings", "Optionen", "Climate Control"}) {
					destroy_all_win(true);
					world->set_tool(tool, player);
					if (open_by_button(win_get_top(), text)) {
						check_window("dialog_" + std::to_string(n) + "_" + text, [&]() -> gui_frame_t * {
							world->set_tool(tool, player);
							return open_by_button(win_get_top(), text);
						});
					}
				}
			}
			// The option windows that a Ctrl click on a toolbar's icon opens.
			for (toolbar_t *bar : tool_t::toolbar_tool) {
				if (bar == tool_t::toolbar_tool[0] || bar == toolbar_last_used_t::last_used_tools) {
					continue;
				}
				auto *selector = static_cast<tool_selector_t *>(bar->get_tool_selector());
				if (!selector) {
					continue;
				}
				for (uint32 i = selector->get_first_shown(); i < selector->get_end_shown(); i++) {
					if (selector->get_tool(i) == tool_t::dummy || dynamic_cast<toolbar_t *>(selector->get_tool(i))) {
						continue;
					}
					const auto open = [&]() -> gui_frame_t * {
						destroy_all_win(true);
						click_at(icon_of(bar, i), true);
						gui_frame_t *top = win_get_top();
						return top != bar->get_tool_selector() ? top : nullptr;
					};
					if (open()) {
						check_window(std::string(bar->get_title()) + "_" + std::to_string(i), open);
					}
					world->set_tool(tool_t::general_tool[0], player);
				}
			}
			// The windows of the game's objects.
			check_window("convoy", [&]() -> gui_frame_t * {
				scene.convoys[0]->open_info_window();
				return win_get_top();
			});
			check_window("schedule", [&]() -> gui_frame_t * {
				scene.convoys[1]->open_schedule_window(true);
				return win_get_top();
			});
			check_window("station", [&]() -> gui_frame_t * {
				scene.stops[0]->open_info_window();
				return win_get_top();
			});
			check_window("depot", [&]() -> gui_frame_t * {
				scene.depot->show_info();
				return win_get_top();
			});
			check_window("city", [&]() -> gui_frame_t * {
				scene.cities[0]->open_info_window();
				return win_get_top();
			});
			check_window("factory", [&]() -> gui_frame_t * {
				scene.mill->open_info_window();
				return win_get_top();
			});
			EXPECT_GT(checked, 40) << "check boxes clicked";
			destroy_all_win(true);
		});
	}

	std::string folder;
	karte_t *world = nullptr;
	player_t *player = nullptr;
	int checked = 0;
};

TEST_F(CheckBoxes, EveryBoxOfEveryWindowChangesByOneClick)
{
	run();
}

} // namespace
