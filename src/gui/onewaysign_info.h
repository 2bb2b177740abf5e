// The window of a one-way sign at a road junction: which lanes its traffic may take.
#pragma once

#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_button.h"
#include "gui/obj_info.h"

class roadsign_t;

class onewaysign_info_t : public obj_infowin_t, public action_listener_t {
public:
	/// The sign closes the window when it is deleted.
	explicit onewaysign_info_t(roadsign_t *sign);

	bool action_triggered(gui_action_creator_t *comp, value_t) override;
	/// The ticks follow the sign; its change tool calls this.
	void update_data();
	const char *get_help_filename() const override { return "onewaysign_info.txt"; }

	button_t direction[2];

private:
	roadsign_t *sign;
};
