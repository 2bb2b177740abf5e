// The message options: for each kind of news, whether it is kept, runs through the ticker or opens a window.
#pragma once

#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_image.h"
#include "gui/components/gui_textarea.h"
#include "gui/gui_frame.h"
#include "utils/cbuffer_t.h"
#include "velmesg.h"

/// Every click goes to the world's message store at once; there is nothing to confirm.
class message_option_t : public gui_frame_t, public action_listener_t {
public:
	enum column_t { KEEP = 0, TICKER, TIMED_WINDOW, STAYING_WINDOW };
	static constexpr int COLUMNS = 4, TYPES = message_t::MAX_MESSAGE_TYPE;

	message_option_t();

	bool action_triggered(gui_action_creator_t *creator, value_t value) override;
	uint32 get_rdwr_id() override { return 194; }
	const char *get_help_filename() const override { return "mailbox.txt"; }

	button_t &get_toggle(int type, column_t column) { return toggles[type * COLUMNS + column]; }

private:
	cbuffer_t help_text;
	gui_textarea_t help_area;
	button_t toggles[TYPES * COLUMNS];
	gui_image_t legend;
	int ticker_mask, stay_mask, timed_mask, ignore_mask;
};
