// The window of a traffic light: the lengths of its two phases, its offset and the open directions of each phase.
#pragma once

#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_numberinput.h"
#include "gui/obj_info.h"

class roadsign_t;

class trafficlight_info_t : public obj_infowin_t, public action_listener_t {
public:
	/// The sign closes the window when it is deleted.
	explicit trafficlight_info_t(roadsign_t *sign);

	/// Sends every change as the traffic light tool for the active player; the tool checks the owner.
	bool action_triggered(gui_action_creator_t *comp, value_t value) override;
	/// Re-reads all controls from the sign: after its tool changed it and after the map turned.
	void update_data();
	const char *get_help_filename() const override { return "trafficlight_info.txt"; }

	/// First phase, second phase, offset; all in units of 1024 world ticks.
	gui_numberinput_t phase[3];
	/// Index k is bit k of the open directions: 0 to 3 the first phase's north, east, south, west, 4 to 7 the
	/// second's.
	button_t open_dir[8];

private:
	roadsign_t *sign;
};
