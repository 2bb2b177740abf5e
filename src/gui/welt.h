// The new-world dialog: the size and contents of a new map, and the way into it.
#pragma once

#include <memory>

#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_map_preview.h"
#include "gui/components/gui_numberinput.h"
#include "gui/gui_frame.h"

class settings_t;

/// Edits the given settings in place, so that they are offered again next time.
class welt_gui_t : public gui_frame_t, public action_listener_t {
public:
	explicit welt_gui_t(settings_t *settings);

	const char *get_help_filename() const override { return "new_world.txt"; }
	bool has_sticky() const override { return false; }
	bool infowin_event(const event_t *ev) override;
	bool action_triggered(gui_action_creator_t *creator, value_t value) override;
	void draw(scr_coord pos, scr_size size) override;

	/// Brings the preview up to date with the settings: the land that starting the game would create, or the
	/// height map that the settings name when one is loaded or load_heightfield is true.
	void update_preview(bool load_heightfield);
	/// Reads a height map into the preview and the map size; false leaves both as they were.
	bool update_from_heightfield(const char *filename);
	/// After a size change, the counts of towns, factories, attractions and rivers follow their densities.
	void update_densities();
	/// The estimate of the memory a map of these settings needs.
	static void update_memory(gui_label_buf_t *label, const settings_t *sets);

	/// Null before the first preview.
	const array2d_tpl<PIXVAL> *get_map() const { return map.get(); }
	bool is_heightfield_loaded() const { return loaded_heightfield; }
	sint32 get_first_year() const { return first_year; }
	sint32 get_last_year() const { return last_year; }

private:
	/// Fits the preview to the map's proportions, at most 62 pixels on the long side and 14 on the short.
	void resize_preview();

	/// Builds the new world from the default settings and writes them to "default.sve". The dialog may be gone
	/// when it returns.
	void start_game();

	settings_t *settings;
	bool loaded_heightfield = false;
	/// The map's side length per town, factory, attraction and river; 0 keeps a count of 0.
	double city_density = 0, industry_density = 0, attraction_density = 0, river_density = 0;
	sint32 first_year = 1, last_year = 2999;

	gui_numberinput_t inp_map_number, inp_x_size, inp_y_size, inp_number_of_towns, inp_town_size;
	gui_numberinput_t inp_intercity_road_len, inp_other_industries, inp_tourist_attractions, inp_intro_date;
	gui_label_buf_t memory;
	button_t random_map, load_map, use_intro_dates, use_beginner_mode, open_setting_gui, open_climate_gui;
	button_t load_game, load_scenario, start_game_button, quit_game;
	std::unique_ptr<array2d_tpl<PIXVAL>> map;
	gui_map_preview_t map_preview;
};
