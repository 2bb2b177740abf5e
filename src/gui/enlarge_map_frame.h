// The map enlargement dialog: a new size and new towns for the running world, with a preview of the new land.
#pragma once

#include "dataobj/settings.h"
#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_map_preview.h"
#include "gui/components/gui_numberinput.h"
#include "gui/gui_frame.h"
#include "tpl/array2d_tpl.h"

/// Works on a copy of the world's settings; only "enlarge map" hands it to the world.
class enlarge_map_frame_t : public gui_frame_t, public action_listener_t {
public:
	/// The world must exist.
	enlarge_map_frame_t();

	const char *get_help_filename() const override { return "enlarge_map.txt"; }
	bool action_triggered(gui_action_creator_t *creator, value_t value) override;
	void draw(scr_coord pos, scr_size size) override;

	/// The old map, a white line at its edge and the new land beyond; proposes the towns of the new area.
	void update_preview();

	const array2d_tpl<PIXVAL> &get_map() const { return map; }
	const settings_t &get_settings() const { return settings; }

private:
	settings_t settings;
	array2d_tpl<PIXVAL> map;
	bool changed_number_of_towns = false;

	gui_numberinput_t inp_x_size, inp_y_size, inp_number_of_towns, inp_town_size;
	gui_label_buf_t map_number_label, memory;
	button_t start_button;
	gui_map_preview_t map_preview;
};
