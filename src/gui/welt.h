// The new-world dialog: the size and contents of a new map, and the way into it.
#pragma once

#include <memory>

#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_button.h"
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

	/// Brings the preview up to date with the settings: the land that starting the game would create.
	void update_preview(bool load_heightfield);
	/// Null before the first preview.
	const array2d_tpl<PIXVAL> *get_map() const { return map.get(); }

private:
	/// Fits the preview to the map's proportions, at most 62 pixels on the long side and 14 on the short.
	void resize_preview();

	/// Builds the new world from the default settings and writes them to "default.sve".
	void start_game();

	settings_t *settings;
	gui_numberinput_t inp_map_number, inp_x_size, inp_y_size, inp_number_of_towns, inp_town_size;
	gui_numberinput_t inp_intercity_road_len, inp_other_industries, inp_tourist_attractions, inp_intro_date;
	button_t start_game_button, quit_game;
	std::unique_ptr<array2d_tpl<PIXVAL>> map;
	gui_map_preview_t map_preview;
};
