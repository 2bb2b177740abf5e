// The tabs of the display settings window; the shared check boxes in them report to the window.
#include <algorithm>
#include <cassert>

#include <cstdio>
#include <initializer_list>

#include "boden/grund.h"
#include "boden/wege/strasse.h"
#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "display/font.h"
#include "display/velcolor.h"
#include "display/velgraph16.h"
#include "gui/display_settings.h"
#include "gui/gui_theme.h"
#include "obj/zeiger.h"
#include "player/velplayer.h"
#include "utils/velstring.h"
#include "veldebug.h"
#include "velintr.h"
#include "veltool.h"
#include "velworld.h"

namespace {

// Palette indexes, which must pass through color_idx_to_rgb() before they serve as a PIXVAL.
constexpr uint8 COL_YELLOW = 171, COL_RED = 131, COL_ORANGE = 155;
// Position in tool_t::simple_tool, checked against its count before use.
constexpr uint16 TOOL_TRAFFIC_LEVEL = 23;

// Sets up the shared button afresh each time a tab is built and returns a reference to it, not a
// copy. The tab adds a control it does not own, and no listener is attached here because the
// shared set already has its own.
button_t &shared_button(display_button_t index, int kind, const char *text)
{
	button_t &b = color_gui_t::get_button(index);
	b.init(kind, text);
	return b;
}

button_t &check_box(display_button_t index, const char *text)
{
	return shared_button(index, button_t::checkbox | button_t::keeps_state, text);
}

} // namespace

gui_settings_t::gui_settings_t()
{
	set_table_layout(1, 0);
	set_alignment(align_left | align_top);
	add_component(
	    &shared_button(IDBUTTON_SELECT_THEME, button_t::roundbox_state | button_t::flexible, "Select a theme for display"));
	add_component(
	    &shared_button(IDBUTTON_SELECT_FONT, button_t::roundbox_state | button_t::flexible, "Select display font"));
	add_table(2, 0);
	// The label member is a reference, so although the loop below copies each row, init() and
	// update() still reach the real labels of this tab.
	struct {
		const char *name;
		gui_label_buf_t &label;
		const char *widest;
	} const rows[] = {{"Frame time:", frame_time_label, " 9999 ms"}, {"Idle:", idle_time_label, " 9999 ms"},
	    {"FPS:", fps_label, " 99.9 fps"}, {"Sim:", sim_label, " 999.9"}};
	for (auto [name, label, widest] : rows) {
		new_component<gui_label_t>(name);
		label.init(gui_theme_t::gui_color_text, gui_label_t::left);
		// Starts each label with a wide sample text, so that the layout has room for the figures
		// that draw() puts in later.
		label.buf().append(widest);
		label.update();
		add_component(&label);
	}
	end_table();
}

void gui_settings_t::draw(scr_coord offset)
{
	const karte_t *world = karte_t::world;
	assert(world);
	frame_time_label.buf().printf(" %d ms", int(get_frame_time()));
	frame_time_label.update();
	idle_time_label.buf().printf(" %d ms", int(world->get_idle_time()));
	idle_time_label.update();

	// Rates are counted in sixteenths of a frame per second, so a setting of 25 gives a target of
	// 400, and the fast forward target of 160 is 10 fps.
	const uint32 target = world->get_step_mode() == karte_t::FAST_FORWARD ? 160 : env_t::fps * 16;
	const uint32 rate = world->get_realFPS();
	PIXVAL color = gui_theme_t::gui_color_text_highlight;
	// Below three quarters of the target the figure turns yellow, and at half or less red. With a
	// target of 400, a rate of 280 is under 300 but over 200, so it reads 17 fps in yellow, while
	// 200 is red.
	if (rate < target * 3 / 4) {
		color = color_idx_to_rgb(rate > target / 2 ? COL_YELLOW : COL_RED);
	}
	fps_label.set_color(color);
	// The star tells that simple drawing is on.
	fps_label.buf().printf(" %d fps%s", int(rate / 16), env_t::simple_drawing ? "*" : "");
	fps_label.update();

	// Counted in tenths: 25 is shown as 2.5 in yellow, anything above 30 gets the highlight
	// colour, and 20 or less is red.
	const uint32 loops = world->get_simloops();
	sim_label.set_color(loops > 30 ? gui_theme_t::gui_color_text_highlight
	        : loops > 20           ? color_idx_to_rgb(COL_YELLOW)
	                               : color_idx_to_rgb(COL_RED));
	sim_label.buf().printf(" %d%c%d", int(loops / 10), get_fraction_sep(), int(loops % 10));
	sim_label.update();
	// Comes last, so that the labels just updated appear in this same frame.
	gui_aligned_container_t::draw(offset);
}

map_settings_t::map_settings_t()
{
	const karte_t *world = karte_t::world;
	assert(world);
	set_table_layout(1, 0);
	add_table(2, 0);
	add_component(&check_box(IDBUTTON_SHOW_GRID, "show grid"), 2);
	add_component(&check_box(IDBUTTON_UNDERGROUND_VIEW, "underground mode"), 2);
	add_component(&check_box(IDBUTTON_SHOW_SLICE_MAP_VIEW, "sliced underground mode"));
	const zeiger_t *cursor = world->get_zeiger();
	const sint32 cursor_height = cursor ? cursor->get_pos().z : 0;
	// Starts at the current slice level when the sliced view is on, otherwise at the height of the
	// map cursor, or 0 when there is none. The lower limit moves with the water: groundwater at -2
	// gives the range -12 to 32.
	inp_underground_level.init(grund_t::underground_mode == 2 ? grund_t::underground_level : cursor_height,
	    world->get_groundwater() - 10, 32, 1, true);
	inp_underground_level.add_listener(this);
	add_component(&inp_underground_level);
	add_component(&check_box(IDBUTTON_DAY_NIGHT, "8WORLD_CHOOSE"), 2);
	new_component<gui_label_t>("1LIGHT_CHOOSE");
	inp_daynight_level.init(env_t::daynight_level, 0, 9, 1, true);
	inp_daynight_level.add_listener(this);
	add_component(&inp_daynight_level);
	add_component(&check_box(IDBUTTON_SCROLL_INVERSE, "4LIGHT_CHOOSE"), 2);
	new_component<gui_label_t>("3LIGHT_CHOOSE");
	// Shows the speed without its sign, which the inverse box represents: a stored -3 appears as
	// 3. The minimum of 1 matters because a speed of 0 could not carry a direction.
	inp_scroll_speed.init(std::abs(env_t::scroll_multi), 1, 9, 1, true);
	inp_scroll_speed.add_listener(this);
	add_component(&inp_scroll_speed);
	add_component(&check_box(IDBUTTON_SIMPLE_DRAWING, "Simple drawing"), 2);
	end_table();
}

bool map_settings_t::action_triggered(gui_action_creator_t *creator, value_t value)
{
	if (creator == &inp_daynight_level) {
		env_t::daynight_level = sint8(value.i);
	}
	else if (creator == &inp_scroll_speed) {
		const sint16 speed = sint16(value.i);
		// Puts the sign back from the inverse box, so entering 5 with the box checked stores -5.
		env_t::scroll_multi = color_gui_t::get_button(IDBUTTON_SCROLL_INVERSE).pressed ? sint16(-speed) : speed;
	}
	else if (creator == &inp_underground_level && grund_t::underground_mode == 2) {
		grund_t::underground_level = sint8(value.i);
		karte_t::world->update_underground();
	}
	return true;
}

transparency_settings_t::transparency_settings_t()
{
	set_table_layout(1, 0);
	add_table(2, 0);
	add_component(&check_box(IDBUTTON_TRANSPARENT_INSTEAD_HIDDEN, "hide transparent"), 2);
	add_component(&check_box(IDBUTTON_HIDE_TREES, "hide trees"), 2);
	// The position of an item is the value stored in env_t::hide_buildings, from 0 for nothing
	// hidden to 2 for all buildings, so the order must not change.
	for (const char *item : {"no buildings hidden", "hide city building", "hide all building"}) {
		hide_buildings.new_component<gui_scrolled_list_t::const_text_scrollitem_t>(
		    translator::translate(item), gui_theme_t::gui_color_text);
	}
	hide_buildings.set_selection(env_t::hide_buildings);
	hide_buildings.set_focusable(false);
	hide_buildings.add_listener(this);
	add_component(&hide_buildings, 2);
	button_t &smart = check_box(IDBUTTON_HIDE_BUILDINGS_UNDER_CURSOR, "Smart hide objects");
	smart.set_tooltip("hide objects under cursor");
	add_component(&smart);
	// A range of 0 is allowed, but the window then refuses to switch on hiding under the cursor.
	inp_hide_range.init(env_t::cursor_hide_range, 0, 10, 1, true);
	inp_hide_range.add_listener(this);
	add_component(&inp_hide_range);
	end_table();
}

bool transparency_settings_t::action_triggered(gui_action_creator_t *creator, value_t value)
{
	if (creator == &inp_hide_range) {
		env_t::cursor_hide_range = uint16(value.i);
	}
	else if (creator == &hide_buildings && value.i >= 0) {
		env_t::hide_buildings = uint8(value.i);
		karte_t::world->set_dirty();
	}
	return true;
}

station_settings_t::station_settings_t()
{
	set_table_layout(1, 0);
	add_table(2, 0);
	button_t &transparent = check_box(IDBUTTON_TRANSPARENT_STATION_COVERAGE, "transparent station coverage");
	// Set here already, so the box is right before the window first copies the settings in its
	// draw().
	transparent.pressed = env_t::use_transparency_station_coverage;
	add_component(&transparent, 2);
	add_component(&check_box(IDBUTTON_SHOW_STATION_COVERAGE, "show station coverage"), 2);
	add_table(2, 1);
	// The arrow has no text of its own. The label beside it is a live sample that changes style
	// with each click.
	button_t &arrow = shared_button(IDBUTTON_SHOW_STATION_NAMES_ARROW, button_t::arrow_right, nullptr);
	arrow.set_tooltip("show station names");
	add_component(&arrow);
	new_component<gui_label_stationname_t>("show station names", gui_theme_t::gui_color_text);
	end_table();
	// Fills the second column beside the nested table, so that the next box starts on a new row.
	new_component<gui_empty_t>();
	button_t &bars = check_box(IDBUTTON_SHOW_WAITING_BARS, "show waiting bars");
	bars.pressed = env_t::show_names & 2;
	add_component(&bars, 2);
	end_table();
}

traffic_settings_t::traffic_settings_t()
{
	const karte_t *world = karte_t::world;
	assert(world);
	const settings_t &sets = world->get_settings();
	set_table_layout(1, 0);
	add_table(2, 0);
	button_t &in_town = check_box(IDBUTTON_PEDESTRIANS_IN_TOWN, "6LIGHT_CHOOSE");
	in_town.pressed = sets.random_pedestrians;
	add_component(&in_town, 2);
	button_t &at_stop = check_box(IDBUTTON_PEDESTRIANS_AT_STOP, "5LIGHT_CHOOSE");
	at_stop.pressed = sets.stop_pedestrians != 0;
	add_component(&at_stop, 2);
	new_component<gui_label_t>("6WORLD_CHOOSE");
	inp_traffic_level.init(sets.citycar_level, 0, 16, 1, true);
	inp_traffic_level.add_listener(this);
	add_component(&inp_traffic_level);
	// Fills a combo box, selects the current value and only then attaches the listener, so the
	// initial selection cannot arrive in action_triggered() as a user's choice. The position of an
	// item is the value that is stored, so the lists below must keep their order.
	const auto fill = [this](gui_combobox_t &box, std::initializer_list<const char *> items, int selected) {
		for (const char *item : items) {
			box.new_component<gui_scrolled_list_t::const_text_scrollitem_t>(
			    translator::translate(item), gui_theme_t::gui_color_text);
		}
		box.set_selection(selected);
		box.set_focusable(false);
		box.add_listener(this);
	};
	fill(vehicle_states, {"convoi error tooltips", "convoi mouseover tooltips", "all convoi tooltips"},
	    env_t::show_vehicle_states);
	add_component(&vehicle_states, 2);
	new_component<gui_label_t>("Convoi following mode");
	fill(follow_mode, {"None", "underground mode", "sliced underground mode"}, env_t::follow_convoi_underground);
	add_component(&follow_mode);
	add_component(&check_box(IDBUTTON_HIGHLITE_SCHEDULE, "Highlite schedule"), 2);
	fill(money_message, {"Show all revenue messages", "Show only player's revenue", "Show no revenue messages"},
	    env_t::show_money_message);
	add_component(&money_message, 2);
	button_t &ribi = check_box(IDBUTTON_SHOW_MASKED_RIBI, "show connected directions");
	ribi.pressed = strasse_t::show_masked_ribi;
	add_component(&ribi, 2);
	end_table();
}

bool traffic_settings_t::action_triggered(gui_action_creator_t *creator, value_t value)
{
	karte_t *world = karte_t::world;
	assert(world);
	if (creator == &inp_traffic_level) {
		const player_t *active = world->get_active_player();
		// In a network game only the public service player may change the level. For others the
		// field is put back to the value of the world, and the event still counts as handled.
		if (env_t::networkmode && !(active && active->is_public_service())) {
			inp_traffic_level.set_value(world->get_settings().citycar_level);
			return true;
		}
		// The tool keeps a pointer to its parameter until it has run on every machine.
		static char level[16];
		// The input is limited to 0 to 16, so the text needs at most three of the 16 bytes,
		// terminator included.
		snprintf(level, sizeof(level), "%li", long(value.i));
		// Index 23 needs at least 24 tools in the list; with fewer the program stops here instead
		// of reading past the end.
		if (tool_t::simple_tool.get_count() <= TOOL_TRAFFIC_LEVEL) {
			dbg->fatal("traffic_settings_t::action_triggered()", "%s: index out of bounds: %i not in 0..%d",
			    "tool_t::simple_tool", int(TOOL_TRAFFIC_LEVEL), int(tool_t::simple_tool.get_count()) - 1);
		}
		tool_t *tool = tool_t::simple_tool[TOOL_TRAFFIC_LEVEL];
		// The parameter has to be in place before set_tool() starts the tool. The setting itself
		// is not written here.
		tool->default_param = level;
		world->set_tool(tool, world->get_active_player());
	}
	else if (creator == &vehicle_states && value.i >= 0) {
		env_t::show_vehicle_states = uint8(value.i);
	}
	else if (creator == &follow_mode && value.i >= 0) {
		env_t::follow_convoi_underground = uint8(value.i);
	}
	else if (creator == &money_message && value.i >= 0) {
		env_t::show_money_message = sint8(value.i);
	}
	return true;
}

scr_size gui_label_stationname_t::get_min_size() const
{
	const scr_size min = gui_label_t::get_min_size();
	// Adds a square of the large font's height and a gap, which the boxed style needs to the left
	// of its text. A text of 80 by 12 with font height 14 and a gap of 4 asks for 98 by 16. The
	// size is the same for all styles, so the layout holds still while the arrow cycles through
	// them.
	return scr_size(min.w + large_font_total_height + gui_theme_t::gui_hspace, min.h + 4);
}

void gui_label_stationname_t::draw(scr_coord offset)
{
	const scr_coord at = offset + get_pos();
	const char *text = translator::translate("show station names");
	const scr_coord_val h = scr_coord_val(large_font_total_height);
	const player_t *player = karte_t::world ? karte_t::world->get_active_player() : nullptr;
	// Without a world or an active player the sample falls back to orange.
	const PIXVAL name_color = color_idx_to_rgb(player ? player->get_player_color1() + 4 : COL_ORANGE);
	// Drops the two flag bits and leaves the style: 5 gives 1 and 9 gives 2. With names switched
	// off the value is 0 or 2, so the sample then shows style 0.
	const sint32 style = env_t::show_names >> 2;
	const PIXVAL black = color_idx_to_rgb(COL_BLACK);
	if (style == 2) {
		display_outline_proportional_rgb(
		    at.x + h + gui_theme_t::gui_hspace, at.y, color_idx_to_rgb(COL_YELLOW), black, text, true);
		display_ddd_box_clip_rgb(at.x, at.y, h, h, PIXVAL(name_color - 2), PIXVAL(name_color + 2));
		// The fill is inset by one pixel on each side, so the box edge drawn before it stays
		// visible: a box of 14 gets a fill of 12.
		display_fillbox_wh_clip_rgb(at.x + 1, at.y + 1, h - 2, h - 2, name_color, true);
	}
	else if (style == 1) {
		display_outline_proportional_rgb(at.x, at.y, PIXVAL(name_color + 1), black, text, true);
	}
	else if (style == 0) {
		// The 7 extra pixels make the box wider than its text.
		const scr_coord_val width = display_calc_proportional_string_len_width(text) + 7;
		display_ddd_proportional_clip(at.x, at.y + get_size().h / 2, width, 0, name_color, black, text, true);
	}
}
