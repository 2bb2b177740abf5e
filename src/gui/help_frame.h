// The help window with its index of topics, and text windows for texts that the program puts together.
#pragma once

#include <string>

#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_flowtext.h"
#include "gui/gui_frame.h"
#include "velsys.h"

class cbuffer_t;

class help_frame_t : public gui_frame_t, public action_listener_t {
public:
	/// A text window; the caller puts the text in with set_text().
	help_frame_t();
	/// The help window showing a help file.
	explicit help_frame_t(const char *file);

	/// Takes a marked-up text; with `resize` the window fits it.
	void set_text(const char *text, bool resize = true);
	/// A help file, or one of the generated texts "keys.txt" and "general.txt".
	void set_helpfile(const char *file, bool resize);
	/// The marked-up text last given to set_text().
	const std::string &get_shown_text() const { return shown_text; }
	/// The index of topics; shown only in the help window.
	const gui_flowtext_t &get_index() const { return index_pane; }

	/// Raises the open help window and shows the file there, or opens one.
	static void open_help_on(const char *file);
	/// The file opened for reading, or null; found is 1 in the language's own folders, 2 only in "en", else 0.
	static unique_file_t has_helpfile(const char *file, int &found);
	/// The text between "<title>" and "</title>" without its tags; empty when there is none within 1023 bytes.
	static std::string extract_title(const char *text);

	void resize(scr_coord delta) override;
	bool action_triggered(gui_action_creator_t *creator, value_t value) override;

private:
	void add_helpfile(cbuffer_t &section, const char *title_key, const char *file, bool own_language_only, int indent);
	void build_index();
	bool index_visible() const { return index_pane.is_visible(); }

	gui_flowtext_t index_pane;
	gui_flowtext_t text_pane;
	std::string window_title;
	std::string shown_text;
};

/// A whole help file as UTF-8, or empty when it is missing or empty.
std::string load_help_text(const char *file);
