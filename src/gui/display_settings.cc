/*
 * Runs the display settings window, whose five tabs draw on one static set of buttons common to
 * all instances. A click travels from a button to the single listener and on to the newest window,
 * which finds the control by its place in the button array and changes the matching setting or
 * starts a tool. Before drawing, the window copies most settings back into the pressed states, so
 * the boxes also follow changes made elsewhere. The constructor registers the window and the
 * destructor removes it, so that clicks reach existing windows only.
 */
#include "gui/display_settings.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "boden/grund.h"
#include "boden/wege/strasse.h"
#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "display/velcolor.h"
#include "gui/gui_theme.h"
#include "gui/loadfont_frame.h"
#include "gui/themeselector.h"
#include "gui/velwin.h"
#include "obj/baum.h"
#include "player/velplayer.h"
#include "veldebug.h"
#include "velskin.h"
#include "veltool.h"
#include "velworld.h"

namespace {

/// The shared controls and the one listener they ever have, which hands a click to the newest window still alive:
/// a window that was closed, or built and then refused because one was open, is gone from the list.
struct shared_controls_t : action_listener_t {
	// Indexed by display_button_t, so the position of a button in the array is its enum value.
	button_t buttons[COLORS_MAX_BUTTONS];
	std::vector<color_gui_t *> windows;

	shared_controls_t()
	{
		// Registered once here and not per window, as the buttons live on after a window closes.
		for (button_t &b : buttons) {
			b.add_listener(this);
		}
	}

	bool action_triggered(gui_action_creator_t *creator, value_t value) override
	{
		// The empty() test must come first, since back() on an empty vector is undefined.
		return !windows.empty() && windows.back()->action_triggered(creator, value);
	}
};

shared_controls_t &shared()
{
	// Constructed on first use, which comes from the tab members: they fetch their buttons before
	// the body of the window's constructor runs.
	static shared_controls_t controls;
	return controls;
}

// Positions in tool_t::simple_tool, checked against its count before use.
constexpr uint16 TOOL_TOGGLE_PAX_STATION = 21, TOOL_TOGGLE_PEDESTRIANS = 22;

} // namespace

button_t &color_gui_t::get_button(display_button_t index)
{
	return shared().buttons[index];
}

color_gui_t::color_gui_t()
    : gui_frame_t(translator::translate("Helligk. u. Farben")), scroll_gui(&gui_settings, false, true),
      scroll_map(&map_settings, false, true), scroll_transparency(&transparency_settings, false, true),
      scroll_station(&station_settings, false, true), scroll_traffic(&traffic_settings, false, true)
{
	assert(karte_t::world);
	shared().windows.push_back(this);
	set_table_layout(1, 0);
	for (gui_scrollpane_t *pane : {&scroll_gui, &scroll_map, &scroll_transparency, &scroll_station, &scroll_traffic}) {
		pane->get_vertical_bar().scroll_amount = gui_theme_t::gui_button_size.h / 2;
	}
	tabs.add_tab(&scroll_gui, translator::translate("GUI settings"));
	tabs.add_tab(&scroll_map, translator::translate("map view"));
	tabs.add_tab(&scroll_transparency, translator::translate("transparencies"));
	tabs.add_tab(&scroll_station, translator::translate("station labels"));
	tabs.add_tab(&scroll_traffic, translator::translate("traffic settings"));
	add_component(&tabs);

	set_resizemode(diagonal_resize);
	reset_min_windowsize();
	// Room for four buttons, the three gaps between them and the frame edges: with buttons 92
	// wide, gaps of 4 and edges of 10 this is 368 + 12 + 20 = 400.
	const scr_coord_val width = gui_theme_t::gui_frame_left + gui_theme_t::gui_frame_right +
	    4 * gui_theme_t::gui_button_size.w + 3 * gui_theme_t::gui_hspace;
	// The map tab sets a lower bound for the height. The window opens at twice the minimum, so a
	// minimum of 260 opens at 520.
	const scr_coord_val height = std::max(get_min_windowsize().h, map_settings.get_min_size().h);
	set_min_windowsize(scr_size(width, height));
	set_windowsize(scr_size(width, 2 * height));
}

color_gui_t::~color_gui_t()
{
	std::vector<color_gui_t *> &windows = shared().windows;
	// Removes the window wherever it stands in the list, because windows need not close in the
	// order they were built.
	windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
}

void color_gui_t::draw(scr_coord pos, scr_size size)
{
	assert(karte_t::world);
	const settings_t &s = karte_t::world->get_settings();
	button_t *b = shared().buttons;
	b[IDBUTTON_SCROLL_INVERSE].pressed = env_t::scroll_multi < 0;
	b[IDBUTTON_PEDESTRIANS_AT_STOP].pressed = s.stop_pedestrians != 0;
	b[IDBUTTON_PEDESTRIANS_IN_TOWN].pressed = s.random_pedestrians;
	b[IDBUTTON_DAY_NIGHT].pressed = env_t::night_shift;
	b[IDBUTTON_TRANSPARENT_INSTEAD_HIDDEN].pressed = env_t::hide_with_transparency;
	b[IDBUTTON_HIDE_TREES].pressed = env_t::hide_trees;
	b[IDBUTTON_TRANSPARENT_STATION_COVERAGE].pressed = env_t::use_transparency_station_coverage;
	b[IDBUTTON_SHOW_STATION_COVERAGE].pressed = env_t::station_coverage_show != 0;
	// This box and the slice box below read the same variable, so at most one of them is checked.
	b[IDBUTTON_UNDERGROUND_VIEW].pressed = grund_t::underground_mode == 1;
	b[IDBUTTON_SHOW_GRID].pressed = grund_t::show_grid;
	b[IDBUTTON_SHOW_WAITING_BARS].pressed = env_t::show_names & 2;
	b[IDBUTTON_SHOW_SLICE_MAP_VIEW].pressed = grund_t::underground_mode == 2;
	b[IDBUTTON_HIDE_BUILDINGS_UNDER_CURSOR].pressed = env_t::hide_under_cursor;
	b[IDBUTTON_HIGHLITE_SCHEDULE].pressed = env_t::visualize_schedule;
	b[IDBUTTON_SIMPLE_DRAWING].pressed = env_t::simple_drawing;
	// While the game runs the frame pacing sets simple drawing itself at every frame.
	b[IDBUTTON_SIMPLE_DRAWING].enable(karte_t::world->is_paused());
	b[IDBUTTON_SHOW_MASKED_RIBI].pressed = strasse_t::show_masked_ribi;
	b[IDBUTTON_SHOW_MASKED_RIBI].enable(skinverwaltung_t::ribi_arrow != nullptr);
	gui_frame_t::draw(pos, size);
}

bool color_gui_t::action_triggered(gui_action_creator_t *creator, value_t)
{
	karte_t *world = karte_t::world;
	assert(world);
	button_t *b = shared().buttons;
	// The distance from the array start is the enum value. A creator that is not in the array
	// gives COLORS_MAX_BUTTONS, which the assert catches.
	const auto index = display_button_t(
	    std::find_if(b, b + COLORS_MAX_BUTTONS, [creator](const button_t &button) { return &button == creator; }) - b);
	assert(index < COLORS_MAX_BUTTONS);
	const sint8 level = sint8(map_settings.inp_underground_level.get_value());
	switch (index) {
	case IDBUTTON_SCROLL_INVERSE:
		// The sign holds the direction and the magnitude the speed, so 3 becomes -3 and the speed
		// is kept.
		env_t::scroll_multi = sint16(-env_t::scroll_multi);
		break;
	case IDBUTTON_PEDESTRIANS_AT_STOP:
	case IDBUTTON_PEDESTRIANS_IN_TOWN: {
		player_t *player = world->get_active_player();
		// In a network game only the public service player may change pedestrians, and the player
		// pointer may be null here.
		if (env_t::networkmode && !(player && player->is_public_service())) {
			break;
		}
		const uint16 n = index == IDBUTTON_PEDESTRIANS_AT_STOP ? TOOL_TOGGLE_PAX_STATION : TOOL_TOGGLE_PEDESTRIANS;
		if (n >= tool_t::simple_tool.get_count()) {
			dbg->fatal("color_gui_t::action_triggered()", "%s: index out of bounds: %i not in 0..%d",
			    "tool_t::simple_tool", int(n), int(tool_t::simple_tool.get_count()) - 1);
		}
		// No flag is written here; the tool is started, and draw() shows whatever the world
		// settings then hold.
		world->set_tool(tool_t::simple_tool[n], player);
		break;
	}
	case IDBUTTON_DAY_NIGHT:
		env_t::night_shift = !env_t::night_shift;
		break;
	case IDBUTTON_TRANSPARENT_INSTEAD_HIDDEN:
	case IDBUTTON_HIDE_TREES:
		if (index == IDBUTTON_HIDE_TREES) {
			env_t::hide_trees = !env_t::hide_trees;
		}
		else {
			env_t::hide_with_transparency = !env_t::hide_with_transparency;
		}
		// The outline depends on both flags, so it is recomputed after either one changes and is
		// zero unless both are set.
		baum_t::outline_color =
		    env_t::hide_trees && env_t::hide_with_transparency ? (color_idx_to_rgb(COL_BLACK) | 0x280000) : 0;
		break;
	case IDBUTTON_TRANSPARENT_STATION_COVERAGE:
		env_t::use_transparency_station_coverage = !env_t::use_transparency_station_coverage;
		break;
	case IDBUTTON_SHOW_STATION_COVERAGE:
		// Any non-zero value counts as on, so a click turns it to 0; from 0 it goes to 255.
		env_t::station_coverage_show = env_t::station_coverage_show == 0 ? 255 : 0;
		break;
	case IDBUTTON_UNDERGROUND_VIEW:
	case IDBUTTON_SHOW_SLICE_MAP_VIEW: {
		const uint8 mode = index == IDBUTTON_UNDERGROUND_VIEW ? 1 : 2;
		// A pressed box means its mode is in force, so the click returns to mode 0. Clicking the
		// other box switches straight to that mode.
		grund_t::set_underground_mode(b[index].pressed ? 0 : mode, level);
		world->update_underground();
		tool_t::update_toolbars();
		break;
	}
	case IDBUTTON_SHOW_GRID:
		grund_t::show_grid = !grund_t::show_grid;
		break;
	case IDBUTTON_SHOW_STATION_NAMES_ARROW:
		// Bit 0 turns names on, bit 1 belongs to the waiting bars and the bits above hold the
		// style. Clicks step through 0, 1, 5, 9 and back to 0, or with the bars on through 2, 3,
		// 7, 11 and back to 2.
		if (!(env_t::show_names & 1)) {
			env_t::show_names = (env_t::show_names & 2) | 1;
		}
		else if ((env_t::show_names & ~3) == 8) {
			env_t::show_names &= 2;
		}
		else {
			env_t::show_names += 4;
		}
		break;
	case IDBUTTON_SHOW_WAITING_BARS:
		env_t::show_names ^= 2;
		break;
	case IDBUTTON_HIDE_BUILDINGS_UNDER_CURSOR:
		// Switching off always works, but switching on needs a non-zero hide range.
		env_t::hide_under_cursor = !env_t::hide_under_cursor && env_t::cursor_hide_range != 0;
		tool_t::update_toolbars();
		break;
	case IDBUTTON_HIGHLITE_SCHEDULE:
		env_t::visualize_schedule = !env_t::visualize_schedule;
		break;
	case IDBUTTON_SELECT_THEME:
		// The same number is used for the lookup and for create_win(), so a second chooser is not
		// built while one is open.
		if (!win_get_magic(3)) {
			create_win(new themeselector_t(), w_info, 3);
		}
		break;
	case IDBUTTON_SELECT_FONT:
		if (!win_get_magic(210)) {
			create_win(new loadfont_frame_t(), w_info, 210);
		}
		break;
	case IDBUTTON_SIMPLE_DRAWING:
		env_t::simple_drawing = !env_t::simple_drawing;
		break;
	case IDBUTTON_SHOW_MASKED_RIBI:
		strasse_t::show_masked_ribi = !strasse_t::show_masked_ribi;
		break;
	case COLORS_MAX_BUTTONS:
		break;
	}
	world->set_dirty();
	return true;
}
