/*
 * Builds a window that lists what it finds in a set of folders and passes the user's choice to
 * virtual methods of the derived chooser. When the window opens, fill_list() collects headings and
 * files in entry_list and list_filled() puts their widgets into the scrolled table. The entries
 * own the widgets and their texts, while the table only refers to them. action_triggered() serves
 * the name input, the buttons and the rows, and acted and busy keep one action from running inside
 * or after another.
 */
#include "gui/savegame_frame.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "gui/gui_theme.h"
#include "gui/velwin.h"
#include "gui/components/gui_textarea.h"
#include "utils/searchfolder.h"
#include "utils/velstring.h"
#include "velevent.h"
#include "velsys.h"

namespace {

constexpr size_t INPUT_SIZE = 128;
constexpr size_t MAX_PATH_LENGTH = 1024;
constexpr size_t HEADING_LENGTH = 48;
constexpr uint32 MAX_ROWS = 12;

bool starts_with(const std::string &text, const std::string &prefix)
{
	return text.compare(0, prefix.size(), prefix) == 0;
}

/// The prefix that the information of the current pak set's files starts with.
std::string pak_prefix()
{
	// The separator at the end is cut, so "pak/" gives "pak -". Without a pak set name the prefix
	// is empty, and add_file() then counts every file as one of the current set.
	const std::string &pak = env_t::objfilename;
	return pak.empty() ? std::string() : pak.substr(0, pak.size() - 1) + " -";
}

} // namespace

scr_size del_button_t::get_min_size() const
{
	return scr_size(gui_theme_t::gui_button_size.h, gui_theme_t::gui_button_size.h);
}

savegame_frame_t::savegame_frame_t(const char *suffix, bool folders_only, const char *folder, bool show_delete) :
    gui_frame_t(translator::translate("Load/Save")),
    file_suffix(suffix ? suffix : ""),
    folders_only(folders_only),
    file_scroll(&file_table, true, true),
    show_delete(show_delete)
{
	if (folder) {
		add_path(folder);
		dr_mkdir(folder);
	}
	set_table_layout(1, 0);

	top_row = add_table(2, 1);
	file_name_label.set_text("Filename");
	file_name_label.set_color(gui_theme_t::gui_color_text);
	top_row->add_component(&file_name_label);
	file_name_input.set_text(file_name, INPUT_SIZE);
	file_name_input.add_listener(this);
	top_row->add_component(&file_name_input);
	end_table();

	file_scroll.set_size_corner(false);
	file_scroll.get_vertical_bar().scroll_amount = gui_theme_t::gui_button_size.h + gui_theme_t::gui_focus_offset.y;
	add_component(&file_scroll);
	new_component<gui_divider_t>();

	add_table(3, 1);
	button_column = add_table(1, 0);
	end_table();
	new_component<gui_fill_t>();
	gui_aligned_container_t *buttons = add_table(2, 1);
	buttons->set_force_equal_columns(true);
	ok_button.init(button_t::round_box | button_t::flexible, "Ok");
	ok_button.add_listener(this);
	buttons->add_component(&ok_button);
	cancel_button.init(button_t::round_box | button_t::flexible, "Cancel");
	cancel_button.add_listener(this);
	buttons->add_component(&cancel_button);
	end_table();
	end_table();

	set_resizemode(diagonal_resize);
	reset_min_windowsize();
	set_windowsize(get_min_windowsize());
	set_focus(&file_name_input);
}

savegame_frame_t::~savegame_frame_t()
{
	// The table points at widgets that the entries own, so it is emptied before they are deleted.
	file_table.remove_all();
	while (!entry_list.empty()) {
		delete entry_list.remove_first();
	}
}

void savegame_frame_t::add_path(const char *folder)
{
	// The first folder added is the one that action_triggered() puts before a typed name; later
	// ones are only searched. The order of the add_path() calls therefore matters.
	if (!first_path_set) {
		first_path.assign(folder, std::min(strlen(folder), MAX_PATH_LENGTH - 1));
		first_path_set = true;
	}
	search_paths.emplace_back(folder);
}

void savegame_frame_t::set_filename(const char *name)
{
	const size_t length = strlen(name);
	if (length < 8 || length >= 136) {
		return;
	}
	// From "save/game1.sve" the folder goes first, then the last four characters whatever they
	// are, which leaves "game1".
	std::string text(name);
	if (starts_with(text, "save/")) {
		text.erase(0, 5);
	}
	text.resize(text.size() - 4);
	tstrncpy(file_name, text.c_str(), sizeof(file_name));
	file_name_input.set_text(file_name, INPUT_SIZE);
}

std::string savegame_frame_t::get_basename(const char *fullpath)
{
	const std::string path(fullpath);
	const size_t cut = path.find_last_of("/\\");
	return cut == std::string::npos ? path : path.substr(0, cut + 1);
}

std::string savegame_frame_t::get_filename(const char *fullpath, bool with_extension)
{
	const std::string path(fullpath);
	const size_t cut = path.find_last_of("/\\");
	std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
	if (!with_extension) {
		if (const size_t dot = name.rfind('.'); dot != std::string::npos) {
			name.resize(dot);
		}
	}
	return name;
}

void savegame_frame_t::shorten_path(char *dest, const char *source, size_t max_size)
{
	// dest needs room for max_size + 1 characters, as max_size does not count the terminator. With
	// a size of 2 the three dots alone would be too long.
	assert(max_size > 2);
	const size_t length = strlen(source);
	if (length <= max_size) {
		memcpy(dest, source, length + 1);
		return;
	}
	// For a size of 48 the head has 23 and the tail 22 characters, which makes 48 with the dots.
	// For 49 the head is again 23 but the tail 21, so the result has 47.
	const size_t head = max_size / 2 - 1;
	// An odd size keeps one character fewer of the end; the smallest sizes keep none.
	const size_t cut = 2 + (max_size & 1);
	const size_t kept_tail = max_size / 2 > cut ? max_size / 2 - cut : 0;
	memcpy(dest, source, head);
	memcpy(dest + head, "...", 3);
	memcpy(dest + head + 3, source + length - kept_tail, kept_tail);
	dest[head + 3 + kept_tail] = '\0';
}

bool savegame_frame_t::check_file(const char *fullpath, const char *suffix)
{
	if (!*suffix) {
		return true;
	}
	// Four characters are compared, so a suffix needs four, dot included, as in ".sve"; a shorter
	// one that is not empty matches no file.
	const size_t length = strlen(fullpath);
	return length >= 4 && strncmp(fullpath + length - 4, suffix, 4) == 0;
}

bool savegame_frame_t::compare_items(const dir_entry_t &entry, const char *, const char *name)
{
	// This is byte order, so capitals come before small letters. An equal name gives false, which
	// makes add_file() place the new entry behind the one already there.
	return strcmp(name, entry.button_text.c_str()) < 0;
}

bool savegame_frame_t::del_action(const char *fullpath)
{
	if (dr_cantrash() && !(event_get_last_control_shift() & 1)) {
		dr_movetotrash(fullpath);
	}
	else {
		dr_remove(fullpath);
	}
	return false;
}

void savegame_frame_t::fill_list()
{
	// A suffix that begins with a dot is searched for without the dot and cut from the names
	// shown. With any other, the empty one included, the names stay whole.
	const bool strip_suffix = file_suffix[0] == '.';
	const std::string pattern = strip_suffix ? file_suffix + 1 : file_suffix;
	searchfolder_t search;
	for (const std::string &folder : search_paths) {
		search.search(folder, pattern, folders_only, false);
		bool section_added = false;
		for (const std::string &name : search) {
			if (name == "." || name == "..") {
				continue;
			}
			const std::string fullpath = folder + name;
			if (!check_file(fullpath.c_str(), file_suffix)) {
				continue;
			}
			// The heading waits for the first name that passes check_file(), so a folder without
			// one gets no heading. It must be in the list before add_file() runs, which inserts
			// behind the last heading.
			if (!section_added) {
				add_section(folder);
				section_added = true;
			}
			add_file(fullpath.c_str(), name.c_str(), get_info(fullpath.c_str()), !strip_suffix);
		}
	}
}

void savegame_frame_t::add_section(const std::string &name)
{
	std::string shown;
	if (starts_with(name, env_t::program_dir) || starts_with(name, "/")) {
		shown = name;
	}
	else if (strlen(env_t::user_dir) + name.size() >= MAX_PATH_LENGTH) {
		shown = "** ERROR ** Path too long";
	}
	else {
		shown = std::string(env_t::user_dir) + name;
	}
	char shortened[HEADING_LENGTH + 1];
	shorten_path(shortened, shown.c_str(), HEADING_LENGTH);

	dir_entry_t *entry = new dir_entry_t();
	entry->kind = LI_HEADER;
	entry->info_text = std::string(translator::translate("Files from:")) + " " + shortened;
	entry->tooltip = shown;
	entry->info_label = std::make_unique<gui_label_t>(nullptr, gui_theme_t::gui_color_text_highlight);
	entry->info_label->set_text_pointer(entry->info_text.c_str());
	entry->info_label->set_tooltip(entry->tooltip.c_str());
	entry_list.append(entry);
	section_count++;
}

void savegame_frame_t::add_file(const char *fullpath, const char *filename, const char *info, bool keep_suffix)
{
	dir_entry_t *entry = new dir_entry_t();
	entry->kind = LI_ENTRY;
	entry->full_path = fullpath;
	entry->button_text = filename;
	if (!keep_suffix) {
		entry->button_text.resize(entry->button_text.size() >= 4 ? entry->button_text.size() - 4 : 0);
	}
	// A copy is needed, since get_info() may return the same buffer for every file, as the
	// scenario chooser does.
	entry->info_text = info;
	entry->file_button = std::make_unique<button_t>();
	entry->file_button->init(button_t::round_box | button_t::flexible, nullptr);
	// A file is named by its player: "Farbe.sve" stays "Farbe" whatever the language translates that word to.
	entry->file_button->set_own_text(entry->button_text.c_str());
	entry->info_label = std::make_unique<gui_label_t>(nullptr, gui_theme_t::gui_color_text);
	entry->info_label->set_text_pointer(entry->info_text.c_str());
	entry->delete_button = std::make_unique<del_button_t>();
	entry->delete_button->init(button_t::round_box, "X");

	// Only into the last section; the current pak set's files come first.
	const std::string prefix = pak_prefix();
	const bool ours = starts_with(entry->info_text, prefix);
	// After the loop, position is just behind the last heading, or at the start of a list that has
	// none.
	auto position = entry_list.begin();
	for (auto i = entry_list.begin(); i != entry_list.end(); ++i) {
		if ((*i)->kind == LI_HEADER) {
			position = i;
			++position;
		}
	}
	if (entry_list.empty()) {
		position = entry_list.begin();
	}
	// Stops at the first entry that the new one precedes. Take a section with "b" and "d" of the
	// current set, then "a" of another: a new "c" of the current set stops at "d", a new "e" at
	// "a", and a "c" of another set goes to the end. This needs a section already in order, which
	// each insertion keeps.
	for (; position != entry_list.end(); ++position) {
		const dir_entry_t &other = **position;
		const bool other_ours = starts_with(other.info_text, prefix);
		if (ours) {
			if (!other_ours || compare_items(other, info, entry->button_text.c_str())) {
				break;
			}
		}
		else if (!other_ours && compare_items(other, info, entry->button_text.c_str())) {
			break;
		}
	}
	entry_list.insert(position, entry);
}

void savegame_frame_t::list_filled()
{
	file_table.remove_all();
	file_table.set_table_layout(1, 0);
	const uint16 columns = uint16(1 + show_delete + show_info);
	gui_aligned_container_t *table = file_table.add_table(columns, 0);
	uint32 rows = 0;
	for (dir_entry_t *entry : entry_list) {
		rows++;
		if (entry->kind == LI_ENTRY) {
			if (dynamic_cast<del_button_t *>(entry->delete_button.get())) {
				entry->delete_button->set_tooltip(dr_cantrash()
				        ? "Send this file to the system trash bin. SHIFT+CLICK to permanently delete."
				        : "Delete this file.");
			}
			entry->delete_button->add_listener(this);
			entry->file_button->add_listener(this);
			if (show_delete) {
				table->add_component(entry->delete_button.get());
			}
			table->add_component(entry->file_button.get());
			if (show_info) {
				table->add_component(entry->info_label.get());
			}
		}
		else if (section_count > 1) {
			table->add_component(entry->info_label.get(), columns);
		}
		else {
			entry->info_label->set_visible(false);
		}
	}
	file_table.end_table();

	reset_min_windowsize();
	const scr_size min = get_min_windowsize();
	const scr_coord_val row_height =
	    std::max(gui_theme_t::gui_label_size.h, gui_theme_t::gui_button_size.h) + gui_theme_t::gui_vspace;
	const scr_coord_val width =
	    std::max(min.w, scr_coord_val(gui_theme_t::gui_scrollbar_size.w + file_table.get_min_size().w));
	// The window opens at its minimum height plus at most 12 rows; a longer list is scrolled.
	set_windowsize(scr_size(width, min.h + scr_coord_val(std::min(rows, MAX_ROWS)) * row_height));
}

bool savegame_frame_t::infowin_event(const event_t *ev)
{
	// The list is filled at opening and not in the constructor: while the base constructor runs,
	// virtual calls such as fill_list() and get_info() do not reach the derived class. A list that
	// already has entries is left as it is.
	if (ev->event_class == EVC_WINDOW && ev->event_code == WIN_OPEN && entry_list.empty()) {
		fill_list();
		list_filled();
	}
	else if (ev->event_class == EVC_KEY && ev->event_code == KEY_ENTER) {
		action_triggered(&file_name_input, value_t());
		return true;
	}
	return gui_frame_t::infowin_event(ev);
}

bool savegame_frame_t::action_triggered(gui_action_creator_t *source, value_t)
{
	// One action at a time, and none after the one that closed the window: the name input repeats its action when
	// the window loses the top to what an action opens.
	if (acted || busy) {
		return true;
	}
	if (source == &file_name_input || source == &ok_button) {
		acted = true;
		std::string fullpath;
		// A name with "net:" is passed on without folder or suffix. Any other gets both: "save/",
		// "game1" and ".sve" make "save/game1.sve".
		if (strncmp(file_name, "net:", 4) == 0) {
			fullpath.assign(file_name, std::min(strlen(file_name), MAX_PATH_LENGTH - 1));
		}
		else {
			fullpath = (first_path_set ? first_path : std::string()) + file_name + file_suffix;
		}
		ok_action(fullpath.c_str());
		// The window closes whatever ok_action() returned, and the method leaves at once, as the
		// object may be gone after this call.
		destroy_win(this);
		return true;
	}
	if (source == &cancel_button) {
		acted = true;
		cancel_action(file_name);
		destroy_win(this);
		return true;
	}
	for (dir_entry_t *entry : entry_list) {
		if (entry->kind != LI_ENTRY) {
			continue;
		}
		if (source == entry->file_button.get()) {
			// This sets busy and not acted, because the window may stay open and must then take
			// further actions.
			busy = true;
			const bool close = item_action(entry->full_path.c_str());
			busy = false;
			if (close) {
				acted = true;
				destroy_win(this);
			}
			return true;
		}
		if (source == entry->delete_button.get()) {
			busy = true;
			if (del_action(entry->full_path.c_str())) {
				busy = false;
				acted = true;
				destroy_win(this);
				return true;
			}
			// The row is hidden and its entry kept, since deleting the entry would destroy the
			// button whose action is being handled. The destructor frees it later.
			entry->file_button->set_visible(false);
			entry->delete_button->set_visible(false);
			entry->info_label->set_visible(false);
			resize(scr_coord(0, 0));
			busy = false;
			return true;
		}
	}
	return true;
}
