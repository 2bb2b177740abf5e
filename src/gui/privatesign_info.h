// The window of a private-way sign: which companies may pass it.
#pragma once

#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_button.h"
#include "gui/obj_info.h"

class roadsign_t;

class privatesign_info_t : public obj_infowin_t, public action_listener_t {
public:
	static constexpr int SLOTS = 15;

	/// The sign closes the window when it is deleted.
	explicit privatesign_info_t(roadsign_t *sign);

	/// Only the sign's owner changes it; a click of anybody else is ignored.
	bool action_triggered(gui_action_creator_t *comp, value_t) override;
	void update_data();
	const char *get_help_filename() const override { return "privatesign_info.txt"; }

	button_t players[SLOTS];

private:
	roadsign_t *sign;
};
