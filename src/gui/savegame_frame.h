// The base of every file and folder chooser: folders searched, entries grouped by folder, a name input.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_scrollpane.h"
#include "gui/components/gui_textinput.h"
#include "gui/gui_frame.h"
#include "tpl/slist_tpl.h"

/// A delete button: a square of the theme's button height.
class del_button_t : public button_t {
public:
	scr_size get_min_size() const override;
};

class savegame_frame_t : public gui_frame_t, public action_listener_t {
public:
	enum dirlist_item_t { LI_HEADER = 0, LI_ENTRY = 1 };

	/// One row: a heading or a file.
	struct dir_entry_t {
		std::unique_ptr<button_t> delete_button;
		std::unique_ptr<button_t> file_button;
		std::unique_ptr<gui_label_t> info_label;
		dirlist_item_t kind = LI_HEADER;
		std::string full_path;
		/// The texts that the buttons and the label show.
		std::string button_text, info_text, tooltip;
	};

	/// A null suffix is empty; a folder is added and created.
	savegame_frame_t(const char *file_suffix = nullptr, bool folders_only = false, const char *folder = nullptr,
	    bool show_delete = true);
	~savegame_frame_t() override;

	void add_path(const char *path);
	/// Takes names of 8 to 135 characters, without a leading "save/" and without the suffix.
	void set_filename(const char *name);

	/// Up to and including the last separator; the whole text when there is none.
	static std::string get_basename(const char *fullpath);
	/// After the last separator; without extension cut before the last '.'.
	static std::string get_filename(const char *fullpath, bool with_extension = true);
	/// Keeps the beginning and the end of a long path around "...". max_size must exceed 2.
	static void shorten_path(char *dest, const char *source, size_t max_size);

	bool infowin_event(const event_t *ev) override;
	bool action_triggered(gui_action_creator_t *comp, value_t extra) override;

	const slist_tpl<dir_entry_t *> &get_entries() const { return entry_list; }

protected:
	virtual void fill_list();
	/// True when `name` goes before the entry.
	virtual bool compare_items(const dir_entry_t &entry, const char *info, const char *name);
	virtual bool cancel_action(const char *) { return true; }
	/// Moves the file to the trash or removes it. False keeps the window open.
	virtual bool del_action(const char *fullpath);
	virtual bool ok_action(const char *) { return true; }
	virtual bool check_file(const char *fullpath, const char *suffix);
	virtual const char *get_info(const char *fullpath) = 0;
	/// True closes the window.
	virtual bool item_action(const char *fullpath) = 0;

	void add_section(const std::string &name);
	void add_file(const char *fullpath, const char *filename, const char *info, bool keep_suffix);
	void list_filled();

	std::vector<std::string> search_paths;
	const char *file_suffix;
	char file_name[1024] = "";
	std::string first_path;
	bool busy = false;
	/// An action closed the window.
	bool acted = false;
	bool folders_only;
	bool first_path_set = false;

	gui_textinput_t file_name_input;
	button_t ok_button;
	button_t cancel_button;
	gui_label_t file_name_label;
	gui_aligned_container_t *top_row;
	gui_aligned_container_t *button_column;
	gui_aligned_container_t file_table;
	gui_scrollpane_t file_scroll;
	slist_tpl<dir_entry_t *> entry_list;
	uint32 section_count = 0;
	bool show_delete;
	bool show_info = true;
};
