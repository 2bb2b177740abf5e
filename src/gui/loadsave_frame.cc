#include "gui/loadsave_frame.h"

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>

#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/translator.h"
#include "gui/components/gui_label.h"
#include "gui/gui_theme.h"
#include "gui/join_progress_frame.h"
#include "gui/velwin.h"
#include "network/network.h"
#include "network/network_socket_list.h"
#include "utils/velstring.h"
#include "veldebug.h"
#include "velevent.h"
#include "velsys.h"
#include "velworld.h"

namespace {

constexpr const char *SAVE_FOLDER = "save/";
constexpr const char *CACHE_FILE = "save/_cached.xml";
constexpr const char *CACHE_READING = "save/_load_cached.xml";
constexpr const char *CACHE_NOTICE =
    "Automatically generated file. Do not edit. An invalid file may crash the game. Deleting is allowed though.";
constexpr const char *STANDARD_VERSION = "0.121.0.24";

/// Asks before a saved game is overwritten or deleted. Holds only the path, so that it stays sound when the dialog
/// that asked closes first.
class loadsave_confirm_t : public gui_frame_t, public action_listener_t {
public:
	enum action_t { overwrite, remove };

	loadsave_confirm_t(action_t action, const char *fullpath, bool readable_by_standard, bool shift_held)
	    : gui_frame_t(translator::translate(action == overwrite ? "Speichern" : "Delete this file.")), action(action),
	      fullpath(fullpath), readable_by_standard(readable_by_standard), shift_held(shift_held)
	{
		set_table_layout(1, 0);
		question =
		    std::string(translator::translate(action == overwrite ? "Overwrite saved game?" : "Delete saved game?")) +
		    " " + savegame_frame_t::get_filename(fullpath);
		new_component<gui_label_t>(question.c_str(), gui_theme_t::gui_color_text);
		gui_aligned_container_t *row = add_table(2, 1);
		row->set_force_equal_columns(true);
		yes.init(button_t::round_box | button_t::flexible, "Ok");
		yes.add_listener(this);
		add_component(&yes);
		no.init(button_t::round_box | button_t::flexible, "Cancel");
		no.add_listener(this);
		add_component(&no);
		end_table();
		reset_min_windowsize();
		set_windowsize(get_min_windowsize());
	}

	~loadsave_confirm_t() override
	{
		// The dialog hid the row when it asked; a file that stays gets its row back.
		if (action == remove && !done) {
			show_row(true);
		}
	}

	bool action_triggered(gui_action_creator_t *creator, value_t) override
	{
		if (creator == &yes && !done) {
			done = true;
			if (action == overwrite) {
				loadsave_frame_t::save_game(fullpath.c_str(), readable_by_standard);
			}
			else {
				if (dr_cantrash() && !shift_held) {
					dr_movetotrash(fullpath.c_str());
				}
				else {
					dr_remove(fullpath.c_str());
				}
			}
		}
		destroy_win(this);
		return true;
	}

private:
	void show_row(bool visible) const
	{
		for (ptrdiff_t magic : {ptrdiff_t(magic_load_t), ptrdiff_t(magic_save_t)}) {
			if (auto *dialog = dynamic_cast<loadsave_frame_t *>(win_get_magic(magic))) {
				dialog->show_entry(fullpath.c_str(), visible);
			}
		}
	}

	action_t action;
	std::string fullpath;
	bool readable_by_standard;
	bool shift_held;
	bool done = false;
	std::string question;
	button_t yes, no;
};

bool file_exists(const char *path)
{
	struct stat info;
	return dr_stat(path, &info) == 0;
}

} // namespace

sve_info_t::sve_info_t(const char *pak, sint64 modified, sint32 byte_size) : modified(modified), byte_size(byte_size)
{
	if (pak) {
		pak_name = pak;
		seen = true;
	}
}

void sve_info_t::rdwr(loadsave_t *file)
{
	file->rdwr_str(pak_name);
	file->rdwr_longlong(modified);
	file->rdwr_long(byte_size);
}

loadsave_frame_t::cache_t &loadsave_frame_t::get_cache()
{
	static cache_t cached_info;
	return cached_info;
}

namespace {
const char *const OLD_DATA_TOOLTIP =
    "Tick for a game saved by the edition's versions 12 or 13, so that their extra data are read.";
} // namespace

loadsave_frame_t::loadsave_frame_t(bool loading)
    : savegame_frame_t(".sve", false, SAVE_FOLDER, env_t::show_delete_buttons), loading(loading)
{
	if (loading) {
		set_name(translator::translate("Laden"));
		server_button.init(button_t::square_state, "Start this as a server");
		button_column->add_component(&server_button);
		old_data_button.init(button_t::square_state, "This is a data of MELQ v12 or v13.");
		old_data_button.set_tooltip(OLD_DATA_TOOLTIP);
		button_column->add_component(&old_data_button);
	}
	else {
		standard_button.init(button_t::square_state, "Readable by standard.");
		button_column->add_component(&standard_button);
		env_t::previous_MELQ_data = false;
		if (karte_t::world) {
			set_filename(karte_t::world->get_settings().filename.c_str());
		}
		set_name(translator::translate("Speichern"));
	}
	reset_min_windowsize();
	set_windowsize(get_min_windowsize());
	// The name input sits in the top row, so the focus goes through it.
	set_focus(top_row);
	top_row->set_focus(&file_name_input);
	if (get_cache().empty()) {
		read_cache();
	}
}

loadsave_frame_t::~loadsave_frame_t()
{
	write_cache();
}

void loadsave_frame_t::read_cache()
{
	dr_rename(CACHE_FILE, CACHE_READING);
	std::error_code none;
	if (!std::filesystem::exists(CACHE_READING, none)) {
		return;
	}
	loadsave_t file;
	if (!file.rd_open(CACHE_READING)) {
		return;
	}
	std::string notice;
	file.rdwr_str(notice);
	cache_t &cache = get_cache();
	// A damaged stream reads empty texts from then on, which ends the loop.
	while (true) {
		file.start_tag("save_game_info");
		std::string path;
		file.rdwr_str(path);
		if (path.empty() || file.has_error()) {
			file.end_tag("save_game_info");
			break;
		}
		auto info = std::make_unique<sve_info_t>();
		info->rdwr(&file);
		if (!file.has_error()) {
			cache.put(path.c_str(), std::move(info));
		}
		file.end_tag("save_game_info");
	}
	file.close();
	dr_rename(CACHE_READING, CACHE_FILE);
}

void loadsave_frame_t::write_cache()
{
	loadsave_t file;
	if (!file.wr_open(CACHE_FILE, loadsave_t::xml, 0, "cache", STANDARD_VERSION)) {
		return;
	}
	std::string notice = CACHE_NOTICE;
	file.rdwr_str(notice);
	for (auto &node : get_cache()) {
		if (!node.value->seen) {
			continue;
		}
		file.start_tag("save_game_info");
		std::string path = node.key.c_str();
		file.rdwr_str(path);
		node.value->rdwr(&file);
		file.end_tag("save_game_info");
	}
	file.start_tag("save_game_info");
	std::string none;
	file.rdwr_str(none);
	file.end_tag("save_game_info");
	if (const char *error = file.close()) {
		dbg->warning("loadsave_frame_t::write_cache()", "%s: %s", CACHE_FILE, error);
	}
}

const char *loadsave_frame_t::get_info(const char *fullpath)
{
	static char date[1024];
	date[0] = '\0';
	struct stat info;
	if (dr_stat(fullpath, &info) != 0) {
		return date;
	}
	const sint64 modified = sint64(info.st_mtime);
	const sint64 size = sint64(info.st_size);
	described_modified = modified;
	std::string pak;
	cache_t &cache = get_cache();
	std::unique_ptr<sve_info_t> *cached = cache.access(fullpath);
	if (cached && sint64((*cached)->byte_size) == size && (*cached)->modified == modified) {
		pak = (*cached)->pak_name;
		(*cached)->seen = true;
	}
	else {
		// A file that is no saved game of ours keeps an empty name, which the list shows as damaged.
		loadsave_t file;
		if (file.rd_open(fullpath)) {
			pak = file.get_pak_name();
		}
		auto record = std::make_unique<sve_info_t>(pak.c_str(), modified, sint32(size));
		cache.set(fullpath, std::move(record));
	}
	if (pak.empty()) {
		pak = translator::translate("damaged saved game");
	}
	const time_t when = time_t(modified);
	struct tm local;
	char stamp[32];
	if (!localtime_r(&when, &local) || !strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M", &local)) {
		tstrncpy(date, "??.??.???? ??:??", sizeof(date));
		return date;
	}
	snprintf(date, sizeof(date), "%s - %s", pak.c_str(), stamp);
	return date;
}

bool loadsave_frame_t::compare_items(const dir_entry_t &entry, const char *info, const char *)
{
	if (const int order = strcmp(entry.info_text.c_str(), info)) {
		return order < 0;
	}
	const std::unique_ptr<sve_info_t> *cached = get_cache().access(entry.full_path.c_str());
	return cached && (*cached)->modified < described_modified;
}

bool loadsave_frame_t::load_game(const char *fullpath)
{
	if (strncmp(fullpath, "net:", 4) == 0) {
		// As the join dialog's: the join goes on beside the running game, which the main loop replaces once the
		// server's has come.
		join_progress_frame_t::open(fullpath + 4);
		return true;
	}
	karte_t *world = karte_t::world;
	world->switch_server(server_button.pressed, true);
	env_t::previous_MELQ_data = old_data_button.pressed;
	const uint32 start = dr_time();
	if (world->load(fullpath)) {
		if (env_t::server) {
			world->announce_server(0);
		}
	}
	else {
		world->switch_server(false, true);
	}
	dbg->message("loadsave_frame_t::item_action", "load world %li ms", long(dr_time() - start));
	return true;
}

void loadsave_frame_t::save_game(const char *fullpath, bool readable_by_standard)
{
	karte_t *world = karte_t::world;
	if (!world) {
		return;
	}
	if (env_t::server || socket_list_t::get_playing_clients() > 0) {
		network_reset_server();
	}
	if (readable_by_standard) {
		env_t::savegame_version_str = STANDARD_VERSION;
	}
	const uint32 start = dr_time();
	world->save(fullpath, false, env_t::savegame_version_str, false);
	dbg->message("loadsave_frame_t::item_action", "save world %li ms", long(dr_time() - start));
	world->set_dirty();
	world->reset_timer();
}

bool loadsave_frame_t::item_action(const char *fullpath)
{
	if (loading) {
		return load_game(fullpath);
	}
	if (file_exists(fullpath)) {
		// The dialog closes; the question saves when it is answered. It opens over the dialog, where the player looks.
		auto *question = new loadsave_confirm_t(loadsave_confirm_t::overwrite, fullpath, standard_button.pressed, false);
		const scr_coord at = win_get_pos(this);
		const scr_size room = get_windowsize() - question->get_windowsize();
		create_win(at.x + std::max(0, room.w / 2), at.y + std::max(0, room.h / 2), question, w_info, magic_none);
		return true;
	}
	save_game(fullpath, standard_button.pressed);
	return true;
}

bool loadsave_frame_t::ok_action(const char *fullpath)
{
	return item_action(fullpath);
}

bool loadsave_frame_t::del_action(const char *fullpath)
{
	const bool shift = event_get_last_control_shift() & 1;
	create_win(new loadsave_confirm_t(loadsave_confirm_t::remove, fullpath, false, shift), w_info, magic_none);
	// The row is hidden while the question is open and comes back when the file stays.
	return false;
}

void loadsave_frame_t::show_entry(const char *fullpath, bool visible)
{
	for (dir_entry_t *entry : entry_list) {
		if (entry->kind == LI_ENTRY && entry->full_path == fullpath) {
			entry->file_button->set_visible(visible);
			entry->delete_button->set_visible(visible);
			entry->info_label->set_visible(visible);
		}
	}
	// The rows take new places; the list and the pane around it are measured again.
	file_table.set_size(file_table.get_min_size());
	file_scroll.set_size(file_scroll.get_size());
	resize(scr_coord(0, 0));
}
