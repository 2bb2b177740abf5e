/*
 * Builds the General and Display tabs and holds the row walker that the tabs share. init() empties
 * the tab and runs rows() in building mode, which creates the components and remembers the numbers
 * shown; read() runs the same rows() in reading mode and matches entries to components by position
 * alone. So both walks must meet the same rows in the same order, and a condition around a row
 * must give the same answer in both. Number fields are written back only when edited, check boxes
 * at each read.
 */
#include "gui/settings_stats.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "dataobj/environment.h"
#include "dataobj/settings.h"
#include "gui/components/gui_textarea.h"
#include "gui/gui_theme.h"
#include "gui/velwin.h"
#include "vehicle/velvehicle.h"

settings_stats_t::rows_t::rows_t(settings_stats_t &stats, gui_aligned_container_t &table, bool building)
    : stats(stats), table(table), is_building(building)
{
}

settings_stats_t::rows_t::~rows_t()
{
	// A tab that reads back more or fewer rows than it built has lost its order.
	assert(is_building || next_number == stats.number_fields.get_count());
	assert(is_building || next_check == stats.check_boxes.get_count());
}

// Returns true only in reading mode and only for a field that differs from the value last shown or
// stored; the caller then converts and stores `read` itself. With limits of 0 to 12, a record
// value of 20 is shown as 12, and reading 12 back returns false, so the 20 survives until the
// player edits the field.
bool settings_stats_t::rows_t::number_converted(
    const char *key, sint64 shown, sint32 min, sint32 max, sint32 step, bool wrap, sint32 &read)
{
	if (is_building) {
		auto *field = new gui_numberinput_t();
		// A wide value is brought into the limits before it is narrowed to the field's width.
		const sint32 value = sint32(std::clamp<sint64>(shown, min, max));
		field->init(value, min, max, step, wrap, 5);
		table.take_component(field);
		table.new_component<gui_label_t>(key, gui_theme_t::gui_color_text, gui_label_t::left);
		stats.number_fields.append(field);
		stats.stored_values.append(value);
		return false;
	}
	// The counter moves even when no field is left, so the destructor's assert also catches a walk
	// with too many rows.
	const uint32 i = next_number++;
	if (i >= stats.number_fields.get_count()) {
		return false;
	}
	// Only what the player changed is stored: a value that the field could not show as it is (out of its limits,
	// in hundredths, from a year table) stays in the record as long as it is not edited.
	read = stats.number_fields[i]->get_value();
	if (read == stats.stored_values[i]) {
		return false;
	}
	// Makes a second read() without an edit in between return false for this field.
	stats.stored_values[i] = read;
	return true;
}

void settings_stats_t::rows_t::check(const char *key, bool &flag)
{
	bool read = false;
	if (check_converted(key, flag, read)) {
		flag = read;
	}
}

// Unlike a number field, a box has no remembered value: in reading mode an existing box returns
// true, changed or not, and its state is stored again.
bool settings_stats_t::rows_t::check_converted(const char *key, bool shown, bool &read)
{
	if (is_building) {
		auto *box = new button_t();
		box->init(button_t::square_state, key);
		box->pressed = shown;
		// The box carries its own text and fills both columns, where a number row takes one for
		// the field and one for the label.
		table.take_component(box, 2);
		stats.check_boxes.append(box);
		return false;
	}
	if (next_check >= stats.check_boxes.get_count()) {
		next_check++;
		return false;
	}
	read = stats.check_boxes[next_check++]->pressed;
	return true;
}

void settings_stats_t::rows_t::divider()
{
	if (is_building) {
		table.new_component_span<gui_divider_t>(2);
	}
}

void settings_stats_t::begin_init(gui_aligned_container_t &tab)
{
	// Fixed here until the next init(), so that read() skips the same entries even if the
	// new-world dialog has been opened or closed since.
	for_new_world = win_get_magic(magic_welt_gui_t) != nullptr;
	// These lists only point at components that the table owns, so they must be emptied together
	// with it.
	number_fields.clear();
	stored_values.clear();
	check_boxes.clear();
	tab.remove_all();
	tab.set_table_layout(1, 0);
	tab.add_table(2, 0);
}

void settings_stats_t::end_init(gui_aligned_container_t &tab)
{
	tab.end_table();
	tab.set_size(tab.get_min_size());
}

// General tab

const char *const settings_general_stats_t::version[VERSION_COUNT] = {"0.99.17", "0.100.0", "0.101.0", "0.102.1",
    "0.102.2", "0.102.5", "0.110.0", "0.110.1", "0.111.0", "0.111.1", "0.111.2", "0.111.3", "0.111.4", "0.112.0",
    "0.112.2", "0.120.1", "0.120.2", "0.120.3", "0.120.4", "0.120.5"};

settings_general_stats_t::settings_general_stats_t()
{
	savegame.set_focusable(false);
	savegame.add_listener(this);
}

settings_general_stats_t::~settings_general_stats_t()
{
	// The chooser is a member, not one of the table's own components.
	remove_all();
}

// Entries in env_t are passed by reference like those of the record. Building mode writes to
// neither, so init() can show the preferences without copying them.
void settings_general_stats_t::rows(rows_t &r, settings_t *s)
{
	r.divider();
	r.check("drive_left", s->drive_left);
	r.check("signals_on_left", s->signals_on_left);
	r.divider();
	r.number("autosave", env_t::autosave, 0, 12);
	r.number("fast_forward", env_t::max_acceleration, 1, 1000);
	r.divider();
	r.check("numbered_stations", s->numbered_stations);
	r.number("show_names", env_t::show_names, 0, 3, STEP_AUTO, true);
	r.divider();
	r.number("bits_per_month", s->bits_per_month, 16, 24);
	r.number("use_timeline", s->use_timeline, 0, 3);
	if (for_new_world) {
		r.number("starting_year", s->starting_year, 0, 2999);
		r.number("starting_month", s->starting_month, 0, 11);
	}
	r.number("show_month", env_t::show_month, 0, 7, STEP_AUTO, true);
	r.number("spacing_shift_divisor", s->spacing_shift_divisor, 1, 60000);
	r.divider();
	r.number("random_grounds_probability", env_t::ground_object_probability, 0, 2147483647, STEP_POWER2);
	r.number("random_wildlife_probability", env_t::moving_object_probability, 0, 2147483647, STEP_POWER2);
	r.divider();
	r.check("pedes_and_car_info", env_t::road_user_info);
	r.check("tree_info", env_t::tree_info);
	r.check("ground_info", env_t::ground_info);
	r.check("townhall_info", env_t::townhall_info);
	r.check("only_single_info", env_t::single_info);
	r.divider();
	r.number("compass_map_position", env_t::compass_map_position, 0, 16);
	r.number("compass_screen_position", env_t::compass_screen_position, 0, 16);
	r.divider();
	r.number("world_maximum_height", s->world_maximum_height, 16, 127);
	r.number("world_minimum_height", s->world_minimum_height, -127, -12);
}

void settings_general_stats_t::init(const settings_t *settings)
{
	begin_init(*this);
	savegame.clear_elements();
	int selected = -1;
	for (int i = 0; i < VERSION_COUNT; i++) {
		// Every version begins with "0.", which the list leaves out.
		savegame.new_component<gui_scrolled_list_t::const_text_scrollitem_t>(
		    version[i] + 2, gui_theme_t::gui_color_text);
		// List positions equal indexes into version[], which lets read() turn the selection back
		// into a version.
		if (env_t::savegame_version_str && std::strcmp(version[i], env_t::savegame_version_str) == 0) {
			selected = i;
		}
	}
	// The program's own version, the default, is none of the older ones: it is shown after them, and choosing it
	// keeps the preference as it is.
	if (selected < 0 && env_t::savegame_version_str && std::strncmp(env_t::savegame_version_str, "0.", 2) == 0) {
		savegame.new_component<gui_scrolled_list_t::const_text_scrollitem_t>(
		    env_t::savegame_version_str + 2, gui_theme_t::gui_color_text);
		// The extra entry follows positions 0 to 19 and so sits at 20, which read() passes over.
		selected = VERSION_COUNT;
	}
	// Still -1 when the preference is null, or matches no entry and does not begin with "0.";
	// read() ignores a selection of -1.
	savegame.set_selection(selected);
	add_component(&savegame);
	new_component<gui_label_t>("savegame version", gui_theme_t::gui_color_text, gui_label_t::left);

	settings_t copy = *settings;
	rows_t r(*this, *this, true);
	rows(r, &copy);
	end_init(*this);
}

void settings_general_stats_t::read(settings_t *settings)
{
	const sint32 selected = savegame.get_selection();
	if (selected >= 0 && selected < VERSION_COUNT) {
		// Points into the static table, so the string stays valid after the tab is gone.
		env_t::savegame_version_str = version[selected];
	}
	{
		rows_t r(*this, *this, false);
		rows(r, settings);
	}
	// Comes after the rows, because they may just have changed drive_left.
	vehicle_base_t::set_overtaking_offsets(settings->drive_left);
}

bool settings_general_stats_t::action_triggered(gui_action_creator_t *, value_t value)
{
	// Without a selection the first version, 0.99.17, is picked, and the next read() stores it.
	if (value.i == -1) {
		savegame.set_selection(0);
	}
	return true;
}

// Display tab

void settings_display_stats_t::rows(rows_t &r)
{
	r.number("frames_per_second", env_t::fps, 10, 60);
	r.number("simple_drawing_tile_size", env_t::simple_drawing_default, 2, 256, STEP_POWER2);
	r.check("simple_drawing_fast_forward", env_t::simple_drawing_fast_forward);
	r.number("water_animation_ms", env_t::water_animation, 0, 1000, 25);
	r.number("follow_convoi_underground", env_t::follow_convoi_underground, 0, 2, 1, true);
	r.divider();
	r.check("window_buttons_right", env_t::window_buttons_right);
	r.check("window_frame_active", env_t::window_frame_active);
	r.number("default_window_title_color", env_t::default_window_title_color_rgb, 0, 0xFFFFFF);
	r.number("front_window_text_color", env_t::front_window_text_color_rgb, 0, 0xFFFFFF);
	r.number("bottom_window_text_color", env_t::bottom_window_text_color_rgb, 0, 0xFFFFFF);
	r.number("bottom_window_darkness", env_t::bottom_window_darkness, 0, 100);
	r.divider();
	r.check("show_tooltips", env_t::show_tooltips);
	r.number("tooltip_background_color", env_t::tooltip_color_rgb, 0, 0xFFFFFF, 1);
	r.number("tooltip_text_color", env_t::tooltip_textcolor_rgb, 0, 0xFFFFFF, 1);
	r.number("tooltip_delay", env_t::tooltip_delay, 0, 10000);
	r.number("tooltip_duration", env_t::tooltip_duration, 0, 30000);
	r.divider();
	r.number("cursor_overlay_color", env_t::cursor_overlay_color_rgb, 0, 0xFFFFFF);
	r.check("left_to_right_graphs", env_t::left_to_right_graphs);
	r.divider();
	r.check("player_finance_display_account", env_t::player_finance_display_account);
}

void settings_display_stats_t::init(const settings_t *)
{
	begin_init(*this);
	rows_t r(*this, *this, true);
	rows(r);
	end_init(*this);
}

// The record goes unused: every row of this tab is a preference in env_t.
void settings_display_stats_t::read(settings_t *)
{
	rows_t r(*this, *this, false);
	rows(r);
}
