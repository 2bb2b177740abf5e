// The theme chooser: each theme of the program's and the user's "themes/" folders, applied on a click.
#pragma once

#include <string>

#include "gui/savegame_frame.h"

class themeselector_t : public savegame_frame_t {
public:
	/// `restored`: built again from its saved record, in the middle of a trial.
	explicit themeselector_t(bool restored = false);

	uint32 get_rdwr_id() override { return 3; }
	void rdwr(loadsave_t *file) override;

	/// The theme in effect when a chooser first opened; empty between trials.
	static std::string undo;

protected:
	void fill_list() override;
	const char *get_info(const char *fullpath) override;
	bool item_action(const char *fullpath) override;
	bool ok_action(const char *fullpath) override;
	bool cancel_action(const char *fullpath) override;

private:
	std::string info;
};
