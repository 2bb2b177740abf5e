#include "gui/themeselector.h"

#include <cstring>

#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/tabfile.h"
#include "dataobj/translator.h"
#include "gui/gui_theme.h"
#include "gui/velwin.h"
#include "velevent.h"

std::string themeselector_t::undo;

namespace {

const bool restorer_registered =
    (register_window_restorer(3, 3, [](uint32) -> gui_frame_t * { return new themeselector_t(true); }), true);

/// Rebuilds every open window, this chooser among them, from its saved record.
void queue_window_rebuild()
{
	event_t *ev = new event_t();
	ev->event_class = EVC_SYSTEM;
	ev->event_code = SYS_RELOAD_WINDOWS;
	queue_event(ev);
}

} // namespace

themeselector_t::themeselector_t(bool restored) : savegame_frame_t(".tab", false, nullptr, false)
{
	(void)restorer_registered;
	// A chooser closed by its gadget kept the theme it showed: a new one starts a trial of its own.
	if (!restored && !win_get_magic(3)) {
		undo.clear();
	}
	top_row->remove_component(&file_name_input);
	show_delete = false;
	show_info = false;
	set_name(translator::translate("Theme selector"));
	file_name_label.set_text("Select a theme for display");
	if (undo.empty()) {
		undo = env_t::default_theme.c_str() ? env_t::default_theme.c_str() : "";
		reset_min_windowsize();
		set_windowsize(get_min_windowsize());
	}
}

void themeselector_t::fill_list()
{
	add_path((std::string(env_t::program_dir) + "themes/").c_str());
	if (env_t::user_dir && strcmp(env_t::user_dir, env_t::program_dir) != 0) {
		add_path((std::string(env_t::user_dir) + "themes/").c_str());
	}
	savegame_frame_t::fill_list();

	const char *current = env_t::default_theme.c_str();
	for (dir_entry_t *entry : entry_list) {
		if (entry->kind != LI_ENTRY) {
			continue;
		}
		entry->button_text = entry->info_text;
		entry->file_button->init(button_t::roundbox_state | button_t::flexible, nullptr);
		entry->file_button->set_own_text(entry->button_text.c_str());
		entry->file_button->pressed = current && entry->full_path == current;
	}
	resize(scr_coord(0, 0));
}

const char *themeselector_t::get_info(const char *fullpath)
{
	info.clear();
	tabfile_t file;
	if (file.open(fullpath)) {
		// A damaged theme is listed all the same; choosing it tells what is wrong.
		file.refuse_faults();
		tabfileobj_t contents;
		file.read(contents);
		info = contents.get("name");
		const size_t first = info.find_first_not_of(" \t\r\n");
		const size_t last = info.find_last_not_of(" \t\r\n");
		info = first == std::string::npos ? std::string() : info.substr(first, last - first + 1);
	}
	return info.c_str();
}

bool themeselector_t::item_action(const char *fullpath)
{
	// A refused theme changed nothing, and the rebuild would close the window that says why.
	if (gui_theme_t::themes_init(fullpath, true)) {
		queue_window_rebuild();
	}
	return false;
}

bool themeselector_t::ok_action(const char *)
{
	undo.clear();
	return true;
}

bool themeselector_t::cancel_action(const char *)
{
	const std::string theme = undo;
	undo.clear();
	if (!theme.empty()) {
		item_action(theme.c_str());
	}
	return true;
}

void themeselector_t::rdwr(loadsave_t *file)
{
	scr_size size = get_windowsize();
	size.rdwr(file);
	if (file->is_loading()) {
		reset_min_windowsize();
		set_windowsize(size);
	}
}
