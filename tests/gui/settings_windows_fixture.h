// A small running world under the game's own font and theme, with the helpers to find, click and photograph the
// controls of its windows.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dataobj/translator.h"
#include "display/font.h"
#include "display/velgraph16_internal.h"
#include "gui/components/gui_aligned_container.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_numberinput.h"
#include "gui/components/gui_scrollpane.h"
#include "gui/components/gui_tab_panel.h"
#include "gui/gui_window_fixture.h"
#include "support/test_support.h"
#include "velworld.h"

// Builds a world of 16 by 16 tiles without towns, factories or attractions and offers helpers that
// turn a control into a place on the screen and then into mouse events. set_up or
// set_up_user_folder has to run first, as windows need the font and theme. The finders walk the
// tree of containers, locate() adds up positions along the way, and click_at() sends the pointer
// there. Windows hold a plain pointer to the world, so they are taken down before it.
class settings_windows_test_t : public window_test_t {
protected:
	~settings_windows_test_t() override
	{
		// The windows go before the world that they look at.
		destroy_all_win(true);
		// Gives the window system a pass with an empty event after the windows were destroyed,
		// before the world goes.
		event_t none;
		check_pos_win(&none);
		// The window system must drop its pointer before reset() frees the world. Both steps also
		// work when a test never made a world here.
		win_set_world(nullptr);
		world.reset();
	}

	/// Run inside the test's own process: themes and fonts are program-wide.
	void set_up()
	{
		set_up_user_folder();
		// A failed ASSERT in the helper returns only from the helper, so it has to be asked for
		// here, or a world would be built without font or theme.
		if (HasFatalFailure()) {
			return;
		}
		// A copy, so the small map does not leak into the defaults that the dialog for a new world
		// edits.
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 16;
		sets.city_count = 0;
		sets.factory_count = 0;
		sets.tourist_attractions = 0;
		sets.groundwater = -2;
		world = std::make_unique<karte_t>();
		world->init(&sets, nullptr);
		win_set_world(world.get());
	}

	/// The user folder, the font and the theme, for a test that builds its world itself.
	void set_up_user_folder()
	{
		// The game runs in its user folder, where the file dialogs keep "save/".
		user_dir = folder.path();
		// Only the characters' address is handed over, so user_dir must keep its text unchanged
		// for as long as the game uses the folder.
		env_t::user_dir = user_dir.c_str();
		std::filesystem::current_path(user_dir);
		env_t::fontsize = 11;
		ASSERT_NE(display_load_font(VELU_PROGRAM_DIR "font/DejaVuSans.ttf"), 0);
		ASSERT_TRUE(gui_theme_t::themes_init(VELU_PROGRAM_DIR "themes/themes.tab", false));
	}

	// Searches depth first and adds each component's position to that of its parent. When nothing
	// is found it returns false and leaves found untouched.
	static bool locate(const gui_container_t *container, const gui_component_t *target, scr_coord at, scr_coord &found)
	{
		for (const gui_component_t *c : container->get_components()) {
			const scr_coord pos = at + c->get_pos();
			if (c == target) {
				found = pos;
				return true;
			}
			if (const auto *inner = dynamic_cast<const gui_container_t *>(c);
			    inner && locate(inner, target, pos, found)) {
				return true;
			}
			// Only the active tab of a panel is searched, so a control on another tab counts as
			// not found until its tab is shown.
			if (const auto *panel = dynamic_cast<const gui_tab_panel_t *>(c); panel && panel->get_active_tab()) {
				const gui_component_t *tab = panel->get_active_tab();
				const auto *inner = dynamic_cast<const gui_container_t *>(tab);
				if (tab == target) {
					found = pos + tab->get_pos();
					return true;
				}
				if (inner && locate(inner, target, pos + tab->get_pos(), found)) {
					return true;
				}
				if (const auto *pane = dynamic_cast<const gui_scrollpane_t *>(tab)) {
					const gui_component_t *client = pane->get_client_component();
					// The content moves against the scroll offset: with the pane at y 100 and
					// scrolled by 370, a row at 400 within the content lies at 130.
					const scr_coord inside = pos + tab->get_pos() + client->get_pos() -
					    scr_coord(pane->get_scroll_x(), pane->get_scroll_y());
					if (client == target) {
						found = inside;
						return true;
					}
					const auto *content = dynamic_cast<const gui_container_t *>(client);
					if (content && locate(content, target, inside, found)) {
						return true;
					}
				}
			}
			if (const auto *pane = dynamic_cast<const gui_scrollpane_t *>(c); pane && pane->get_client_component()) {
				const gui_component_t *client = pane->get_client_component();
				const scr_coord inside =
				    pos + client->get_pos() - scr_coord(pane->get_scroll_x(), pane->get_scroll_y());
				if (client == target) {
					found = inside;
					return true;
				}
				const auto *inner = dynamic_cast<const gui_container_t *>(client);
				if (inner && locate(inner, target, inside, found)) {
					return true;
				}
			}
		}
		return false;
	}

	static scr_coord screen_pos(const gui_frame_t *frame, const gui_component_t *c)
	{
		// If the component is missing, the check fails but the caller still gets (-1, -1) and
		// carries on.
		scr_coord found(-1, -1);
		EXPECT_TRUE(locate(frame, c, win_get_pos(frame) + frame->get_pos(), found)) << "not in the window";
		return found;
	}

	// Appends every T found, a parent before its children, without clearing out first. Unlike
	// locate() it needs no position, and it enters a scroll pane whatever its offset. A pane
	// without content is passed over, as the cast of null gives null.
	template <class T>
	static void collect(const gui_container_t *container, std::vector<T *> &out)
	{
		for (gui_component_t *c : container->get_components()) {
			if (auto *t = dynamic_cast<T *>(c)) {
				out.push_back(t);
			}
			if (auto *inner = dynamic_cast<const gui_container_t *>(c)) {
				collect(inner, out);
			}
			if (auto *pane = dynamic_cast<gui_scrollpane_t *>(c)) {
				if (auto *inner = dynamic_cast<const gui_container_t *>(pane->get_client_component())) {
					collect(inner, out);
				}
			}
		}
	}

	static button_t *button(const gui_frame_t *frame, const char *text)
	{
		std::vector<button_t *> buttons;
		collect(frame, buttons);
		for (button_t *b : buttons) {
			if (b->get_text() && std::string(b->get_text()) == text) {
				return b;
			}
		}
		// Reports the missing text itself; click() then stops at the null pointer.
		ADD_FAILURE() << "no button " << text;
		return nullptr;
	}

	/// The number field whose label reads the key, in the table of a settings page.
	static gui_numberinput_t *field(gui_aligned_container_t &tab, const char *key)
	{
		const std::string text = translator::translate(key);
		for (const gui_component_t *c : tab.get_components()) {
			const auto *table = dynamic_cast<const gui_container_t *>(c);
			if (!table) {
				continue;
			}
			const auto &cells = table->get_components();
			// In these tables the number field comes directly before its label, so neighbouring
			// cells are tested as pairs. Writing the bound as i + 1 keeps it right for an empty
			// table, where an unsigned count minus 1 would wrap round.
			for (uint32 i = 0; i + 1 < cells.get_count(); i++) {
				const auto *label = dynamic_cast<const gui_label_t *>(cells[i + 1]);
				auto *number = dynamic_cast<gui_numberinput_t *>(cells[i]);
				if (number && label && label->get_text_pointer() && text == label->get_text_pointer()) {
					return number;
				}
			}
		}
		// No failure is reported, because tests also ask for rows that must not exist.
		return nullptr;
	}

	static void click_at(scr_coord at)
	{
		// The pointer comes to the place and rests there, as a player's does, before it presses.
		set_mouse(at.x, at.y);
		route(click_event(EVC_MOVE, at, 0));
		// Drawing between the two moves lets the windows react to the pointer before the button
		// goes down.
		display_all_win();
		route(click_event(EVC_MOVE, at, 0));
		route(click_event(EVC_PRESS, at));
		route(click_event(EVC_RELEASE, at));
		display_all_win();
	}
	static void click(const gui_frame_t *frame, const gui_component_t *c)
	{
		ASSERT_NE(c, nullptr);
		display_all_win();
		const scr_coord p = screen_pos(frame, c);
		// Check boxes take clicks on their square, at the left.
		click_at(p + scr_coord(std::min<scr_coord_val>(c->get_size().w / 2, 6), c->get_size().h / 2));
	}
	static void click(const gui_frame_t *frame, const char *text) { click(frame, button(frame, text)); }

	// Writes into a folder of its own under the given name. The folder is emptied first, so the
	// final check cannot be satisfied by a picture from an earlier run.
	static void screenshot(const std::string &name)
	{
		display_all_win();
		const std::string folder = VELU_PROGRAM_DIR "../windows/" + name + "/";
		std::filesystem::remove_all(folder);
		std::filesystem::create_directories(folder + "screenshot");
		// The snapshot goes to "screenshot" below the current directory, hence the change of
		// directory for the rest of this function.
		const scoped_chdir_t in_folder(folder);
		ASSERT_TRUE(display_snapshot(0, 0, display_get_width(), display_get_height()));
		EXPECT_FALSE(std::filesystem::is_empty("screenshot"));
	}

	/// How many pixels inside the window's area differ from the empty screen's colour under it.
	static int drawn_pixels(const gui_frame_t *frame, PIXVAL background)
	{
		const scr_coord at = win_get_pos(frame);
		const scr_size size = frame->get_windowsize();
		int count = 0;
		for (scr_coord_val y = at.y; y < at.y + size.h && y < display_get_height(); y++) {
			for (scr_coord_val x = at.x; x < at.x + size.w && x < display_get_width(); x++) {
				// The comparison adds 1 for a differing pixel and 0 for an equal one.
				count += *pixel_address(x, y) != background;
			}
		}
		return count;
	}

	// Members are destroyed in reverse order, so the temporary directory outlives both the path
	// text and the world.
	temp_dir_t folder;
	std::string user_dir;
	std::unique_ptr<karte_t> world;
};
