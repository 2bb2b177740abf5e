// The chooser of the scenarios of the pak set and its add-ons, which starts the chosen one.
#pragma once

#include "gui/components/gui_button.h"
#include "gui/savegame_frame.h"

/// Lists the folders that hold a "scenario.nut"; choosing one starts it, optionally as a network server.
class scenario_frame_t : public savegame_frame_t {
public:
	scenario_frame_t();

	const char *get_help_filename() const override { return "scenario.txt"; }
	button_t &get_server_button() { return server_button; }

	/// Starts the scenario of the folder; true closes the chooser whatever the outcome.
	bool item_action(const char *fullpath) override;

protected:
	bool check_file(const char *fullpath, const char *suffix) override;
	const char *get_info(const char *fullpath) override;
	bool del_action(const char *fullpath) override { return item_action(fullpath); }

private:
	button_t server_button;
};
