// The file dialog over the saved games of "save/", for loading a game or saving the running one.
#pragma once

#include <memory>
#include <string>

#include "gui/components/gui_button.h"
#include "gui/savegame_frame.h"
#include "tpl/plainstringhashtable_tpl.h"

class loadsave_t;

/// The description of one saved game, kept between runs in "save/_cached.xml".
class sve_info_t {
public:
	sve_info_t() = default;
	/// With a pak set name the record counts as seen.
	sve_info_t(const char *pak, sint64 modified, sint32 byte_size);

	void rdwr(loadsave_t *file);

	std::string pak_name;
	sint64 modified = 0;
	sint32 byte_size = 0;
	bool seen = false;
};

class loadsave_frame_t : public savegame_frame_t {
public:
	using cache_t = plainstringhashtable_tpl<std::unique_ptr<sve_info_t>>;

	explicit loadsave_frame_t(bool loading);
	/// Writes the cache of descriptions.
	~loadsave_frame_t() override;

	const char *get_help_filename() const override { return loading ? "load.txt" : "save.txt"; }

	/// The descriptions of every saved game seen during this run, by path.
	static cache_t &get_cache();
	/// Writes the running game under the path as the player's save, without asking.
	static void save_game(const char *fullpath, bool readable_by_standard);
	/// Shows or hides the row of a file, as a question about deleting it is asked and answered.
	void show_entry(const char *fullpath, bool visible);

	button_t &get_server_button() { return server_button; }
	button_t &get_old_data_button() { return old_data_button; }
	button_t &get_standard_button() { return standard_button; }

protected:
	bool item_action(const char *fullpath) override;
	bool ok_action(const char *fullpath) override;
	bool del_action(const char *fullpath) override;
	const char *get_info(const char *fullpath) override;
	bool compare_items(const dir_entry_t &entry, const char *info, const char *name) override;

private:
	static void read_cache();
	static void write_cache();
	bool load_game(const char *fullpath);

	bool loading;
	/// Modification time of the file that get_info described last: the shown minute does not order games saved
	/// within one minute, such as automatic saves at fast speed.
	sint64 described_modified = 0;
	button_t server_button;
	button_t old_data_button;
	button_t standard_button;
};
