// The chooser of the pak set to play with, shown at start-up when none is known.
#pragma once

#include "gui/components/gui_textarea.h"
#include "gui/savegame_frame.h"
#include "utils/cbuffer_t.h"

/// The result is env_t::objfilename and the add-on flag of the default settings.
class pakselector_t : public savegame_frame_t {
public:
	pakselector_t();

	const char *get_help_filename() const override { return ""; }
	bool has_title() const override { return false; }

protected:
	void fill_list() override;
	bool check_file(const char *fullpath, const char *suffix) override;
	const char *get_info(const char *) override { return ""; }
	bool item_action(const char *fullpath) override;
	/// The "Load with addons" button.
	bool del_action(const char *fullpath) override;

private:
	cbuffer_t notice_text;
	gui_textarea_t notice;
};
