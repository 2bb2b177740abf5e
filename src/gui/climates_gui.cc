/*
 * Builds the climate window's controls from one settings record and writes each change back into
 * it. The constructor lays out a two-column table of labels and fields; action_triggered() finds
 * the control that reported, stores its value, adjusts the limits of the fields that depend on it
 * and recomputes the summer snowline. For the running world of a network game the controls edit a
 * private copy instead, and share_change() sends the difference between that copy and the one last
 * sent.
 */
#include "gui/climates_gui.h"

#include <algorithm>
#include <cmath>

#include "dataobj/environment.h"
#include "dataobj/settings.h"
#include "dataobj/translator.h"
#include "descriptor/ground_desc.h"
#include "gui/gui_theme.h"
#include "gui/velwin.h"
#include "gui/welt.h"
#include "network/network_cmd_settings.h"
#include "velworld.h"

climate_gui_t::climate_gui_t(settings_t *settings)
    : gui_frame_t(translator::translate("Climate Control")), settings(settings)
{
	// Only the running world's own record needs the copies. Just the member is redirected: below,
	// the parameter still names the original, which holds the same values at this point.
	if (env_t::networkmode && karte_t::world && settings == &karte_t::world->get_settings()) {
		running = settings;
		sent = std::make_unique<settings_t>(*running);
		edited = std::make_unique<settings_t>(*running);
		this->settings = edited.get();
	}
	set_table_layout(2, 0);
	const PIXVAL text = gui_theme_t::gui_color_text;
	const auto row = [&](const char *label, gui_numberinput_t &input, sint32 value, sint32 min, sint32 max,
	                     sint32 step) {
		new_component<gui_label_t>(label, text);
		input.init(value, min, max, step, false);
		input.add_listener(this);
		add_component(&input);
	};
	// Roughness in twentieths; (roughness field + 8) + mountain height / 100 stays at or below 19.
	const sint32 r = sint32(std::floor(settings->map_roughness * 20 + 0.5));
	const sint32 mountain = sint32(settings->max_mountain_height);
	row("Water level", water_level, settings->groundwater, ground_desc_t::double_grounds ? -40 : -20, 20,
	    gui_numberinput_t::AUTOLINEAR);
	// With a roughness of 0.6, r is 12 and the limit is (19 - 12) * 100 = 700; the field below
	// then shows 12 - 8 = 4.
	row("Mountain height", mountain_height, mountain, 0, std::min(1000, (19 - r) * 100), 10);
	// Rounding the height up to full hundreds keeps the sum within its bound: a height of 250
	// counts as 3, so the limit is 11 - 3 = 8, and 8 + 8 + 2.5 = 18.5.
	row("Map roughness", mountain_roughness, r - 8, 0, std::min(10, 11 - (mountain + 99) / 100),
	    gui_numberinput_t::AUTOLINEAR);

	new_component<gui_label_t>("Summer snowline", text);
	summer_snowline.init(gui_theme_t::gui_color_text_highlight, gui_label_t::centered);
	summer_snowline.buf().printf("%d", settings->climate_borders[arctic_climate]);
	summer_snowline.update();
	add_component(&summer_snowline);

	sint32 highest = 0;
	for (int i = 0; i < LAND_CLIMATES; i++) {
		highest = std::max<sint32>(highest, settings->climate_borders[desert_climate + i]);
	}
	row("Winter snowline", snowline_winter, settings->winter_snowline, settings->groundwater, highest,
	    gui_numberinput_t::AUTOLINEAR);
	for (int i = 0; i < LAND_CLIMATES; i++) {
		const climate cl = climate(desert_climate + i);
		row(ground_desc_t::get_climate_name_from_bit(cl), climate_borders[i], settings->climate_borders[cl],
		    settings->groundwater, 127, gui_numberinput_t::AUTOLINEAR);
	}

	const auto check = [&](button_t &button, const char *label, bool state) {
		// Ticked by the listener, so that the space key ticks it as a click does.
		button.init(button_t::checkbox | button_t::keeps_state, label);
		button.pressed = state;
		button.add_listener(this);
		add_component(&button, 2);
	};
	check(no_tree, "no tree", settings->no_trees);
	check(lake, "lake", settings->lakes);

	row("Number of rivers", river_n, settings->river_number, 0, 1024, gui_numberinput_t::POWER2);
	// The limits hold the two lengths at least 16 apart; the inner maximum keeps this one from
	// going below 0 when the longest length is under 16.
	row("minimum length of rivers", river_min, settings->river_min_length, 0,
	    std::max<sint32>(settings->river_max_length, 16) - 16, gui_numberinput_t::AUTOLINEAR);
	row("maximum length of rivers", river_max, settings->river_max_length, settings->river_min_length + 16, 1024,
	    gui_numberinput_t::AUTOLINEAR);

	reset_min_windowsize();
	set_windowsize(get_min_windowsize());
}

void climate_gui_t::update_river_number(sint16 number)
{
	river_n.set_value(number);
}

bool climate_gui_t::action_triggered(gui_action_creator_t *creator, value_t value)
{
	const sint32 v = sint32(value.i);
	auto *dialog = dynamic_cast<welt_gui_t *>(win_get_magic(magic_welt_gui_t));
	bool preview = false;
	if (creator == &water_level) {
		settings->groundwater = sint16(v);
		for (gui_numberinput_t &field : climate_borders) {
			field.set_limits(settings->groundwater, 127);
			field.set_value(field.get_value());
		}
		preview = true;
	}
	else if (creator == &mountain_height) {
		settings->max_mountain_height = v;
		mountain_roughness.set_limits(0, std::min(10, 11 - (v + 99) / 100));
		preview = true;
	}
	else if (creator == &mountain_roughness) {
		// The inverse of the constructor's conversion: 4 is stored as 12 / 20 = 0.6, and the
		// mountains may then reach (11 - 4) * 100 = 700.
		settings->map_roughness = (v + 8) / 20.0;
		mountain_height.set_limits(0, std::min(1000, (11 - v) * 100));
		preview = true;
	}
	else if (creator == &snowline_winter) {
		settings->winter_snowline = sint16(v);
	}
	else if (creator == &no_tree) {
		// The button keeps its state, so the tick is flipped here and then stored.
		no_tree.pressed = !no_tree.pressed;
		settings->no_trees = no_tree.pressed;
	}
	else if (creator == &lake) {
		lake.pressed = !lake.pressed;
		settings->lakes = lake.pressed;
	}
	else if (creator == &river_n) {
		settings->river_number = sint16(v);
	}
	else if (creator == &river_min) {
		settings->river_min_length = sint16(v);
		river_max.set_limits(v + 16, 1024);
	}
	else if (creator == &river_max) {
		settings->river_max_length = sint16(v);
		river_min.set_limits(0, std::max<sint32>(v, 16) - 16);
	}
	else {
		for (int i = 0; i < LAND_CLIMATES; i++) {
			if (creator == &climate_borders[i]) {
				settings->climate_borders[desert_climate + i] = sint16(v);
			}
		}
	}
	if (preview && dialog) {
		dialog->update_preview(false);
	}

	// Runs after every action, since a border or the water level may have moved. Starting from 0
	// keeps the arctic border from going negative even when every land climate lies lower.
	sint16 highest = 0;
	for (int i = 0; i < LAND_CLIMATES; i++) {
		highest = std::max(highest, settings->climate_borders[desert_climate + i]);
	}
	snowline_winter.set_limits(settings->groundwater - 1, highest);
	snowline_winter.set_value(snowline_winter.get_value());
	settings->climate_borders[arctic_climate] = highest;
	summer_snowline.buf().printf("%d", highest);
	summer_snowline.update();
	if (edited) {
		share_change();
	}
	return true;
}

// Sends nothing when no command comes back, or when the world has been replaced since the window
// opened, as the copies belong to the old record.
void climate_gui_t::share_change()
{
	karte_t *world = karte_t::world;
	std::unique_ptr<nwc_settings_t> change = nwc_settings_t::make(*sent, *edited);
	if (!change || !world || running != &world->get_settings()) {
		return;
	}
	*sent = *edited;
	if (env_t::networkmode) {
		nwc_settings_t::request(world, std::move(change));
	}
	else {
		// The network game ended while the window was open: the change is this machine's alone.
		change->do_command(world);
	}
}
