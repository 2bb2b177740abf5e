// The chooser of a script for a scripted computer player.
#pragma once

#include "gui/savegame_frame.h"
#include "utils/cbuffer_t.h"

/// Lists the folders that hold an "ai.nut", the add-ons first; choosing one starts it for the player of the slot.
class ai_selector_t : public savegame_frame_t {
public:
	explicit ai_selector_t(uint8 player_slot);

	const char *get_help_filename() const override { return "ai_selector.txt"; }
	uint8 get_player_slot() const { return player_slot; }

	/// Starts the script for the slot's player on this machine only; false keeps the chooser open after a failure.
	bool item_action(const char *fullpath) override;

protected:
	bool check_file(const char *fullpath, const char *suffix) override;
	const char *get_info(const char *fullpath) override;
	bool del_action(const char *fullpath) override { return item_action(fullpath); }

private:
	cbuffer_t title_text;
	uint8 player_slot;
};
