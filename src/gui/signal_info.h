// The window of a choose signal: whether only a convoy with a parent may pass.
#pragma once

#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_button.h"
#include "gui/obj_info.h"

class signal_t;

class signal_info_t : public obj_infowin_t, public action_listener_t {
public:
	/// The signal closes the window when it is deleted.
	explicit signal_info_t(signal_t *sign);

	bool action_triggered(gui_action_creator_t *comp, value_t) override;
	void update_data();
	const char *get_help_filename() const override { return "signal_info.txt"; }

	button_t parent_only;

private:
	signal_t *sign;
};
