// The dialog that moves the main view to a tile given by its coordinates, and switches the automatic jump.
#pragma once

#include <ctime>

#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_numberinput.h"
#include "gui/components/gui_textinput.h"
#include "gui/gui_frame.h"

class jump_frame_t : public gui_frame_t, public action_listener_t {
public:
	static constexpr ptrdiff_t MAGIC = 173;

	jump_frame_t();

	bool action_triggered(gui_action_creator_t *comp, value_t) override;
	const char *get_help_filename() const override { return "jump_frame.txt"; }

	gui_textinput_t &get_input() { return input; }
	button_t &get_jump_button() { return jump_button; }
	button_t &get_auto_jump_button() { return auto_jump_button; }
	gui_numberinput_t &get_interval_input() { return interval; }
	const char *get_text() const { return buf; }

	/// Read by the world view, which runs the automatic jump while it is on.
	static inline bool auto_jump = false;
	static inline uint16 auto_jump_interval = 30;
	static inline time_t auto_jump_base_time = 0;
	/// Holds any number of seconds that the view writes, a negative one included.
	static inline char auto_jump_countdown_char[32] = "-----";

private:
	/// Centres the view on the tile of the text; a tile outside the map leaves it.
	void jump();

	char buf[64] = {};
	gui_textinput_t input;
	button_t jump_button;
	button_t auto_jump_button;
	gui_label_t countdown;
	gui_numberinput_t interval;
};
