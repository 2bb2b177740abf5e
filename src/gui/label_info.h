// The window of a map marker, in which its owner edits the marker's text.
#pragma once

#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_textinput.h"
#include "gui/components/gui_world_view.h"
#include "gui/gui_frame.h"

class label_t;

class label_info_t : public gui_frame_t, public action_listener_t {
public:
	/// The marker closes the window when it is deleted.
	explicit label_info_t(label_t *marker);

	/// A change by the marker's owner goes out as a rename command, and the window closes; anybody else's edit is
	/// never sent.
	bool action_triggered(gui_action_creator_t *comp, value_t) override;
	void map_rotate90(sint16 new_ysize) override;

	gui_textinput_t input;
	location_view_t &get_view() { return view; }
	const char *get_edited_text() const { return edited; }

private:
	label_t *marker;
	char edited[256];
	gui_label_t owner_name;
	location_view_t view;
};
