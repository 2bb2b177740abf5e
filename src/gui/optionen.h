// The options menu: the way to the settings windows, the file dialogs, a new game and the end of the program.
#pragma once

#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_button.h"
#include "gui/gui_frame.h"

class optionen_gui_t : public gui_frame_t, public action_listener_t {
public:
	enum option_t {
		LANGUAGE,
		NEW_MAP,
		PLAYERS,
		LOAD_GAME,
		COLOR,
		SAVE_GAME,
		DISPLAY,
		LOAD_SCENARIO,
		SOUND,
		SCENARIO,
		QUIT,
		OPTION_COUNT
	};

	optionen_gui_t();

	const char *get_help_filename() const override { return "options.txt"; }
	bool action_triggered(gui_action_creator_t *creator, value_t value) override;

	button_t &get_button(option_t option) { return option_buttons[option]; }

private:
	/// Runs the dialog tool for the active player, closing the menu first when asked.
	void run_dialog_tool(uint16 id, bool close);

	button_t option_buttons[OPTION_COUNT];
};
