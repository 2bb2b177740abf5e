// The display settings: theme and font, the map view, transparencies, station labels and a few traffic switches.
#pragma once

#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_aligned_container.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_combobox.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_numberinput.h"
#include "gui/components/gui_scrollpane.h"
#include "gui/components/gui_tab_panel.h"
#include "gui/gui_frame.h"

/// The check boxes and buttons that the tabs share; the window handles their clicks.
enum display_button_t {
	IDBUTTON_SCROLL_INVERSE,
	IDBUTTON_PEDESTRIANS_AT_STOP,
	IDBUTTON_PEDESTRIANS_IN_TOWN,
	IDBUTTON_DAY_NIGHT,
	IDBUTTON_TRANSPARENT_INSTEAD_HIDDEN,
	IDBUTTON_HIDE_TREES,
	IDBUTTON_TRANSPARENT_STATION_COVERAGE,
	IDBUTTON_SHOW_STATION_COVERAGE,
	IDBUTTON_UNDERGROUND_VIEW,
	IDBUTTON_SHOW_GRID,
	IDBUTTON_SHOW_STATION_NAMES_ARROW,
	IDBUTTON_SHOW_WAITING_BARS,
	IDBUTTON_SHOW_SLICE_MAP_VIEW,
	IDBUTTON_HIDE_BUILDINGS_UNDER_CURSOR,
	IDBUTTON_HIGHLITE_SCHEDULE,
	IDBUTTON_SELECT_THEME,
	IDBUTTON_SIMPLE_DRAWING,
	IDBUTTON_SELECT_FONT,
	IDBUTTON_SHOW_MASKED_RIBI,
	COLORS_MAX_BUTTONS
};

/// Theme and font choosers and the live figures of the frame pacing.
class gui_settings_t : public gui_aligned_container_t {
public:
	gui_settings_t();
	void draw(scr_coord offset) override;

	const gui_label_buf_t &get_fps_label() const { return fps_label; }
	const gui_label_buf_t &get_sim_label() const { return sim_label; }

private:
	gui_label_buf_t frame_time_label, idle_time_label, fps_label, sim_label;
};

class map_settings_t : public gui_aligned_container_t, public action_listener_t {
public:
	map_settings_t();
	bool action_triggered(gui_action_creator_t *creator, value_t value) override;

	gui_numberinput_t inp_underground_level, inp_daynight_level, inp_scroll_speed;
};

class transparency_settings_t : public gui_aligned_container_t, public action_listener_t {
public:
	transparency_settings_t();
	bool action_triggered(gui_action_creator_t *creator, value_t value) override;

	gui_numberinput_t inp_hide_range;
	gui_combobox_t hide_buildings;
};

class station_settings_t : public gui_aligned_container_t {
public:
	station_settings_t();
};

/// Pedestrians, the city car level (a tool, so that every machine of a network game changes it) and the
/// preferences of convoy tooltips, following, schedule highlighting, revenue messages and one-way arrows.
class traffic_settings_t : public gui_aligned_container_t, public action_listener_t {
public:
	traffic_settings_t();
	bool action_triggered(gui_action_creator_t *creator, value_t value) override;

	gui_numberinput_t inp_traffic_level;
	gui_combobox_t vehicle_states, money_message, follow_mode;
};

/// Shows its text as station names are drawn on the map in the current style.
class gui_label_stationname_t : public gui_label_t {
public:
	using gui_label_t::gui_label_t;
	void draw(scr_coord offset) override;
	scr_size get_min_size() const override;
};

class color_gui_t : public gui_frame_t, public action_listener_t {
public:
	color_gui_t();
	~color_gui_t() override;

	const char *get_help_filename() const override { return "display.txt"; }
	void draw(scr_coord pos, scr_size size) override;
	bool action_triggered(gui_action_creator_t *creator, value_t value) override;

	/// The shared controls; they outlive every window.
	static button_t &get_button(display_button_t index);
	map_settings_t &get_map_settings() { return map_settings; }
	transparency_settings_t &get_transparency_settings() { return transparency_settings; }
	traffic_settings_t &get_traffic_settings() { return traffic_settings; }
	gui_tab_panel_t &get_tabs() { return tabs; }

private:
	gui_settings_t gui_settings;
	map_settings_t map_settings;
	transparency_settings_t transparency_settings;
	station_settings_t station_settings;
	traffic_settings_t traffic_settings;
	gui_scrollpane_t scroll_gui, scroll_map, scroll_transparency, scroll_station, scroll_traffic;
	gui_tab_panel_t tabs;
};
