// The record of the preferences, and the settings file that holds it.

#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "display/velcolor.h"
#include "gui/velwin.h"
#include "utils/velrandom.h"
#include "veldebug.h"
#include "velsys.h"
#include "velversion.h"

namespace {

/// Up to this version colours are stored as colour indices.
constexpr uint32 LAST_COLOR_INDEX_VERSION = 120004;

// Converts between an RGB value and the one-byte palette index of older files. Saving can lose the
// exact colour, since only values that occur in the palette can be expressed.
void rdwr_color_index(loadsave_t *file, uint32 &rgb)
{
	uint8 index = 0;
	// On loading the loop does not run, as is_saving() is tested first. On saving, a colour that
	// matches no entry below COL_BLACK ends the search there and is stored as COL_BLACK.
	while (file->is_saving() && index < COL_BLACK && get_color_rgb(index) != rgb) {
		index++;
	}
	file->rdwr_byte(index);
	if (file->is_loading()) {
		rgb = get_color_rgb(index);
	}
}

/// Routes a kind of message that an old file did not know to one of the four places.
void introduce_message_kind(sint32 kind, int place)
{
	// The bit is cleared in all four masks first, so that a stray bit from the old file cannot
	// send the message to two places.
	for (sint32 &flags : env_t::message_flags) {
		flags &= ~kind;
	}
	env_t::message_flags[place] |= kind;
}

void rdwr_message_flags(loadsave_t *file)
{
	file->rdwr(env_t::message_flags);
	// The masks are corrected after reading, since the read overwrites them. A file of version
	// 109999 passes this test and the next, so both kinds are routed.
	if (file->is_loading() && file->get_version_number() <= 109999) {
		introduce_message_kind(0x20, 0);
	}
	if (file->is_loading() && file->get_version_number() <= 112002) {
		introduce_message_kind(0x400, 1);
	}
}

// Files after version 111003 hold the mode as a 32-bit mask, older ones as the number of a single
// bit.
void rdwr_map_mode(loadsave_t *file)
{
	uint32 &mode = env_t::default_mapmode;
	if (file->get_version_number() > 111003) {
		file->rdwr_long(mode);
		return;
	}
	// A mask of 8 is stored as bit 3, and 0 as -1, because log2 has no result for 0.
	sint8 bit = mode != 0 ? static_cast<sint8>(log2(mode)) : -1;
	file->rdwr_byte(bit);
	if (file->is_loading()) {
		// Bit 3 gives 1 << 3 = 8 again. A number outside 0 to 31 becomes 0, as shifting a 32-bit
		// value that far is undefined.
		mode = bit >= 0 && bit < 32 ? 1u << bit : 0;
	}
}

void rdwr_language(loadsave_t *file)
{
	// A std::string cannot be built from a null pointer, so null is saved as an empty text.
	std::string iso = env_t::language_iso ? env_t::language_iso : "";
	file->rdwr_str(iso);
	if (file->is_loading()) {
		// language_iso does not own its text, so a static string keeps the loaded one alive. The
		// pointer is taken after the assignment, which may move the characters.
		static std::string loaded_iso;
		loaded_iso = iso;
		env_t::language_iso = loaded_iso.c_str();
	}
}

void rdwr_theme(loadsave_t *file)
{
	file->rdwr_str(env_t::default_theme);
	// An empty text means that no theme was chosen, which env_t expresses as null.
	if (env_t::default_theme == "") {
		env_t::default_theme = nullptr;
	}
}

/// The interface options that came with versions 102002 to 120006.
void rdwr_interface_options(loadsave_t *file)
{
	// The order of the blocks is the layout of the file. The tests do not exclude each other: a
	// file of version 111002 holds every block up to that version, and members of later blocks
	// keep their values.
	const uint32 version = file->get_version_number();
	if (version >= 102002) {
		file->rdwr(env_t::show_vehicle_states, env_t::left_to_right_graphs);
	}
	if (version >= 102003) {
		file->rdwr(env_t::tooltip_delay, env_t::tooltip_duration);
		// Up to version 120004 the text colours are stored here as indices. Later files have them
		// in the RGB block further down, so a file holds them once.
		if (version <= LAST_COLOR_INDEX_VERSION) {
			file->rdwr_placeholder<uint8>();
			rdwr_color_index(file, env_t::front_window_text_color_rgb);
			file->rdwr_placeholder<uint8>();
			rdwr_color_index(file, env_t::bottom_window_text_color_rgb);
		}
	}
	if (version >= 110000) {
		file->rdwr_placeholder(false);
		file->rdwr(env_t::window_snap_distance);
	}
	if (version >= 111001) {
		file->rdwr(env_t::hide_under_cursor, env_t::cursor_hide_range);
	}
	if (version >= 111002) {
		file->rdwr(env_t::visualize_schedule);
	}
	if (version >= 111003) {
		file->rdwr(env_t::nickname);
	}
	if (version >= 112006) {
		if (version <= LAST_COLOR_INDEX_VERSION) {
			rdwr_color_index(file, env_t::background_color_rgb);
		}
		file->rdwr(env_t::draw_earth_border, env_t::draw_outside_tile);
	}
	if (version >= 112007) {
		file->rdwr(env_t::second_open_closes_win, env_t::remember_window_positions);
	}
	if (version >= 112008) {
		file->rdwr(env_t::show_delete_buttons);
	}
	if (version >= 120001) {
		rdwr_theme(file);
	}
	if (version >= 120002) {
		file->rdwr(env_t::new_height_map_conversion);
	}
	if (version > LAST_COLOR_INDEX_VERSION) {
		file->rdwr(env_t::background_color_rgb, env_t::tooltip_color_rgb, env_t::tooltip_textcolor_rgb,
		    env_t::default_window_title_color_rgb, env_t::front_window_text_color_rgb,
		    env_t::bottom_window_text_color_rgb, env_t::bottom_window_darkness);
	}
	if (version >= 120006) {
		file->rdwr(env_t::fontname, env_t::fontsize);
	}
}

/// Newer files, and those of the main line from where this edition's records part from it.
bool has_unusable_version(const loadsave_t &file)
{
	// Version and edition are compared separately, so a file with an older version number but a
	// higher edition is refused too.
	const loadsave_t::version_t own = loadsave_t::int_version(SAVEGAME_VERSION);
	return file.get_version_number() > own.number || file.get_edition_number() > own.edition ||
	    (file.get_version_number() >= 120006 && file.get_edition_number() == 0);
}

} // namespace

// Saving and loading make the same calls in the same order, and the file decides the direction. A
// new member therefore needs a version test, and moving a line makes existing files unreadable.
void env_t::rdwr(loadsave_t *file)
{
	const xml_tag_t tag(file, "umgebung_t");
	const uint32 version = file->get_version_number();

	file->rdwr(scroll_multi, night_shift, daynight_level, water_animation);
	if (version <= 110006) {
		file->rdwr_placeholder(false);
	}
	file->rdwr(show_month, use_transparency_station_coverage, station_coverage_show, show_names);
	file->rdwr(hide_with_transparency, hide_buildings, hide_trees);
	rdwr_message_flags(file);

	file->rdwr(show_tooltips);
	if (version <= LAST_COLOR_INDEX_VERSION) {
		rdwr_color_index(file, tooltip_color_rgb);
		rdwr_color_index(file, tooltip_textcolor_rgb);
	}
	file->rdwr(autosave, fps, max_acceleration);
	file->rdwr(road_user_info, tree_info, ground_info, townhall_info, single_info, default_sortmode);
	rdwr_map_mode(file);
	file->rdwr(window_buttons_right, window_frame_active);
	if (version <= 112000) {
		file->rdwr_placeholder(verbose_debug);
	}
	file->rdwr(intercity_road_length);
	if (version <= 102002) {
		file->rdwr_placeholder(false);
	}
	file->rdwr(ground_object_probability, moving_object_probability);
	rdwr_language(file);

	file->rdwr(global_volume, midi_volume, global_mute_sound);
	if (version >= 121001) {
		file->rdwr(specific_volume);
	}
	file->rdwr(mute_midi, shuffle_midi);

	rdwr_interface_options(file);
	// Either test is enough: files of edition 15 or later hold this member even when their version
	// number is 102006 or lower.
	if (version > 102006 || file->get_edition_number() >= 15) {
		file->rdwr(show_money_message);
	}
	if (version >= 120008) {
		rdwr_win_settings(file);
	}
	if (version >= 120009) {
		file->rdwr(follow_convoi_underground);
	}
	if (version >= 121001) {
		file->rdwr(sound_distance_scaling);
	}
}

// The members of env_t are filled straight from the file, while the game settings go through a
// copy. Errors are asked for once, on closing, so a failure must reset the members but can simply
// drop the copy.
bool env_t::load_settings_file(const char *path)
{
	constexpr const char *WHO = "env_t::load_settings_file()";
	struct stat info;
	if (dr_stat(path, &info) != 0) {
		return false;
	}

	loadsave_t file;
	const bool opened = file.rd_open(path);
	// Tested before the result of opening, so a file of an unusable version is set aside even if
	// rd_open() failed as well.
	if (has_unusable_version(file)) {
		file.close();
		// Written by a newer game: kept for it under another name rather than lost.
		const std::string aside = std::string(path) + ".newer";
		// Frees the name for the rename, which fails on some systems when the target exists. Only
		// the latest file set aside is kept.
		dr_remove(aside.c_str());
		if (dr_rename(path, aside.c_str()) == 0) {
			dbg->warning(WHO, "%s was written by a newer version; set aside as %s", path, aside.c_str());
		}
		else {
			dbg->warning(WHO, "%s was written by a newer version and is ignored", path);
		}
		return false;
	}
	if (!opened) {
		dbg->error(WHO, "Ignoring %s: not a readable settings file", path);
		return false;
	}

	// Starts from the present settings, so that whatever the file does not hold keeps its value.
	settings_t loaded = default_settings;
	rdwr(&file);
	loaded.rdwr(&file);
	file.end_tag(loadsave_t::ROOT_TAG);
	if (const char *error = file.close()) {
		dbg->error(WHO, "Ignoring %s: %s", path, error);
		// set_defaults() leaves the texts alone, so they are reset one by one after it.
		// default_settings needs nothing, as only the copy was read into.
		set_defaults();
		language_iso = DEFAULT_LANGUAGE;
		fontname = DEFAULT_FONT;
		default_theme = nullptr;
		nickname.clear();
		remembered_window_sizes().clear();
		return false;
	}

	default_settings = loaded;
	// Values from a file may lie outside the permitted ranges, so they are limited after the copy
	// has been taken over.
	default_settings.clamp_to_limits();
	// These only hold for the run that asked for them.
	default_settings.freeplay = false;
	default_settings.allow_player_change = 1;
	server_announce = 0;
	return true;
}

bool env_t::save_settings_file(const char *path)
{
	loadsave_t file;
	// Reported when wr_open() fails. Otherwise the result of close() replaces it, and null then
	// means success.
	const char *error = "the file cannot be created";
	if (file.wr_open(path, loadsave_t::xml, 0, "settings only/", SAVEGAME_VERSION)) {
		rdwr(&file);
		default_settings.rdwr(&file);
		error = file.close();
	}
	if (error) {
		dbg->error("env_t::save_settings_file()", "Cannot write %s: %s", path, error);
	}
	return !error;
}
