// The font chooser: the usable font files of the program's and the platform's font folders, tried on a click.
#pragma once

#include <string>

#include "gui/components/gui_button.h"
#include "gui/components/gui_numberinput.h"
#include "gui/savegame_frame.h"

struct FT_LibraryRec_;

class loadfont_frame_t : public savegame_frame_t {
public:
	/// `restored`: built again from its saved record, in the middle of a trial.
	explicit loadfont_frame_t(bool restored = false);

	uint32 get_rdwr_id() override { return 210; }
	void rdwr(loadsave_t *file) override;
	void draw(scr_coord pos, scr_size size) override;
	bool action_triggered(gui_action_creator_t *source, value_t extra) override;

	/// The font and size in effect when a chooser first opened; the name is empty between trials.
	static std::string old_fontname;
	static uint8 old_linespace;
	/// Only fonts with a large Unicode repertoire.
	static bool use_unicode;

	/// Whether the file is a font this chooser offers under the filter; without FreeType only bitmap fonts.
	static bool is_usable_font(const char *fullpath, FT_LibraryRec_ *freetype);

protected:
	void fill_list() override;
	bool compare_items(const dir_entry_t &entry, const char *info, const char *name) override;
	bool check_file(const char *fullpath, const char *suffix) override;
	const char *get_info(const char *fullpath) override { return fullpath; }
	bool item_action(const char *fullpath) override;
	bool ok_action(const char *fullpath) override;
	bool cancel_action(const char *fullpath) override;
	const char *get_help_filename() const override { return "load_font.txt"; }

private:
	FT_LibraryRec_ *freetype = nullptr;
	button_t unicode_button;
	gui_numberinput_t size_input;
};
