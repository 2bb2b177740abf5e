// Saving and loading whole worlds.
#include <cstring>
#include <mutex>
#include <string>

#include "bauer/hausbauer.h"
#include "boden/grund.h"
#include "velobj.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/scenario.h"
#include "dataobj/translator.h"
#include "old_blockmanager.h"
#include "display/viewport.h"
#include "player/velplayer.h"
#include "utils/velstring.h"
#include "veldebug.h"
#include "velmesg.h"
#include "velplan.h"
#include "velsys.h"
#include "velticker.h"
#include "velversion.h"
#include "velworld.h"

namespace {

/// Rows, then the month or year statistics.
constexpr int HISTORY_ROWS = 12, HISTORY_COLUMNS = 12;
constexpr size_t MOTD_SIZE = 32760;

} // namespace

void karte_t::add_missing_paks(const char *name, missing_level_t level)
{
	auto [it, added] = missing_pak_names.try_emplace(name, level);
	if (!added && it->second == MISSING_NONE) {
		it->second = level;
	}
}

void karte_t::update_map_intern(sint16 x_min, sint16 x_max, sint16 y_min, sint16 y_max)
{
	for (sint16 y = y_min; y < y_max; y++) {
		for (sint16 x = x_min; x < x_max; x++) {
			planquadrat_t *pl = access_nocheck(koord(x, y));
			for (uint8 i = 0; i < pl->get_ground_count(); i++) {
				pl->get_ground_at(i)->calc_image();
			}
		}
	}
}

void karte_t::update_map()
{
	dbg->message("karte_t::update_map()", "%s", "");
	world_xy_loop(&karte_t::update_map_intern, SYNCHRONOUS);
	set_dirty();
}

void karte_t::plans_finish_rd(sint16 x_min, sint16 x_max, sint16 y_min, sint16 y_max)
{
	sint8 lowest = min_height, highest = max_height;
	for (sint16 y = y_min; y < y_max; y++) {
		for (sint16 x = x_min; x < x_max; x++) {
			planquadrat_t *pl = access_nocheck(koord(x, y));
			for (uint8 i = 0; i < pl->get_ground_count(); i++) {
				grund_t *gr = pl->get_ground_at(i);
				lowest = std::min(lowest, gr->get_hoehe());
				highest = std::max(highest, gr->get_hoehe());
				for (uint8 n = 0; n < gr->get_objlist().get_top(); n++) {
					gr->obj_bei(n)->finish_rd();
				}
				gr->calc_image();
			}
		}
	}
	update_min_max_height(lowest);
	update_min_max_height(highest);
}

// Writing

void karte_t::save(loadsave_t *file, bool silent)
{
	dbg->message("karte_t::save(loadsave_t *file)", "start");
	(void)silent;
	bool rotated = false;
	for (int i = 0; i < 4 && unsaveable; i++) {
		rotate90();
		rotated = true;
	}
	if (unsaveable && unclean_rotation) {
		for (int i = 0; i < 4 && unclean_rotation; i++) {
			rotate90();
		}
		if (unclean_rotation) {
			dbg->error("karte_t::save()", "Map cannot be saved in any rotation!");
			msg->add_message(translator::translate("Map may be not saveable in any rotation!"), koord::invalid,
			    message_t::general);
		}
	}
	if (unsaveable) {
		dbg->error("karte_t::save()", "Some buildings may be broken by saving!");
	}
	file->set_buffered(true);
	const uint32 v = file->get_version_number();

	// The settings keep their values in memory; the file gets the player kinds of the slots that exist.
	{
		settings_t written = settings;
		for (int i = 0; i < MAX_PLAYER_COUNT; i++) {
			if (!players[i]) {
				written.player_type[i] = 0;
			}
		}
		written.city_count = sint32(cities.get_count());
		written.rdwr(file);
	}
	file->rdwr(ticks, last_month, last_year);
	if (v >= 120004) {
		// The power consumers' payment timer; they join the world with the power nets.
		file->rdwr_placeholder<uint32>(0);
	}
	if (v > 102002) {
		// City rules and speed bonus follow only in network games, which carry them once cities exist.
		file->rdwr_placeholder<bool>(false);
	}
	dbg->message("karte_t::save(loadsave_t *file)", "saved cities ok");
	for (sint16 y = 0; y < map_size.y; y++) {
		for (sint16 x = 0; x < map_size.x; x++) {
			access_nocheck(koord(x, y))->rdwr(file, koord(x, y));
		}
	}
	dbg->message("karte_t::save(loadsave_t *file)", "saved tiles");
	if (v <= 102001) {
		for (sint16 y = 0; y <= map_size.y; y++) {
			for (sint16 x = 0; x <= map_size.x; x++) {
				sint8 h = get_grid_hgt(koord(x, y));
				file->rdwr(h);
			}
		}
		dbg->message("karte_t::save(loadsave_t *file)", "saved hgt");
	}
	file->rdwr_placeholder<sint32>(sint32(fab_list.get_count()));
	dbg->message("karte_t::save(loadsave_t *file)", "saved fabs");
	if (v > 99007) {
		file->rdwr_placeholder<sint32>(0);
	}
	dbg->message("karte_t::save(loadsave_t *file)", "saved stops");
	if (v >= 101000) {
		file->rdwr_placeholder<uint16>(uint16(convoi_array.get_count()));
	}
	else {
		file->wr_obj_id("Ende Convois");
	}
	dbg->message("karte_t::save(loadsave_t *file)", "saved %i convois", convoi_array.get_count());
	for (int i = 0; i < (v > 100999 ? MAX_PLAYER_COUNT : 8); i++) {
		if (players[i]) {
			players[i]->rdwr(file);
		}
		else if (v <= 100999) {
			player_t temporary{uint8(i)};
			temporary.rdwr(file);
		}
	}
	dbg->message("karte_t::save(loadsave_t *file)", "saved players");
	if (v > 102004) {
		msg->rdwr(file);
	}
	dbg->message("karte_t::save(loadsave_t *file)", "saved messages");
	sint32 view_x = viewport->get_world_position().x, view_y = viewport->get_world_position().y;
	file->rdwr(view_x, view_y);
	if (v >= 99018) {
		for (auto *history : {&year_history, &month_history}) {
			for (auto &row : *history) {
				for (sint64 &value : row) {
					file->rdwr(value);
				}
			}
		}
	}
	scenario->rdwr(file);
	if (v >= 112008) {
		xml_tag_t motd(file, "motd_t");
		std::string text;
		if (!env_t::server_motd_filename.empty()) {
			const std::string path = env_t::user_dir + env_t::server_motd_filename;
			dbg->message("karte_t::save(loadsave_t *file)", "motd filename %s", path.c_str());
			if (FILE *f = fopen(path.c_str(), "rb")) {
				char buf[MOTD_SIZE];
				text.assign(buf, fread(buf, 1, sizeof(buf) - 1, f));
				fclose(f);
			}
		}
		file->rdwr_str(text);
	}
	if (v > 102003) {
		// Older readers never read it.
		uint8 active = active_player_nr;
		file->rdwr(active);
	}
	file->set_buffered(false);
	if (rotated) {
		update_map();
	}
}

bool karte_t::save(const char *filename, bool autosave, const char *version_str, bool silent)
{
	dbg->message("karte_t::save()", "saving game to '%s'", filename);
	loadsave_t file;
	// The stream writes under a temporary name of its own and replaces the file only once the whole game is in.
	if (!file.wr_open(filename, autosave ? loadsave_t::autosave_mode : loadsave_t::save_mode,
	        autosave ? loadsave_t::autosave_level : loadsave_t::save_level, env_t::objfilename.c_str(), version_str)) {
		dbg->error("karte_t::save()", "cannot open file for writing! check permissions!");
		msg->add_message(translator::translate("Kann Spielstand\nnicht speichern.\n"), koord::invalid,
		    message_t::general | message_t::local_flag);
		return false;
	}
	save(&file, silent);
	last_interaction = dr_time();
	if (const char *error = file.close()) {
		char buf[512];
		snprintf(buf, sizeof(buf), translator::translate("Error during saving:\n%s"), error);
		msg->add_message(buf, koord::invalid, message_t::general | message_t::local_flag);
		return false;
	}
	if (!silent) {
		msg->add_message(translator::translate("Spielstand wurde\ngespeichert!\n"), koord::invalid,
		    message_t::general | message_t::local_flag);
		settings.filename = filename;
	}
	return true;
}

// Reading

bool karte_t::load_sections(loadsave_t *file, bool &torn_down)
{
	const uint32 v = file->get_version_number();
	dbg->warning("karte_t::load()", "Fileversion: %u", v);
	const auto damaged = [file] { return file->has_error(); };

	// The settings are checked before the running world goes.
	settings_t loaded = env_t::default_settings;
	loaded.rdwr(file);
	if (damaged()) {
		return false;
	}
	if (loaded.size_x < 1 || loaded.size_y < 1 || loaded.size_x >= INT16_MAX || loaded.size_y >= INT16_MAX ||
	    sint64(loaded.size_x) * loaded.size_y > MAX_LOADED_TILES) {
		file->report_corrupt("karte_t::load()", "impossible map size %i x %i", loaded.size_x, loaded.size_y);
		return false;
	}
	if (loaded.city_count != 0) {
		file->report_corrupt("karte_t::load()", "%i cities, which this program cannot read yet", loaded.city_count);
		return false;
	}

	dbg->message("karte_t::load()", "Prepare for loading");
	torn_down = true;
	destroy();
	settings = loaded;
	settings.filename.clear();
	loaded_rotation = settings.rotation;
	load_version = v;
	groundwater = sint8(settings.groundwater);
	min_height = max_height = groundwater;
	dbg->message("karte_t::load()", "groundwater %i", groundwater);
	init_height_to_climate();
	map_size = koord(sint16(settings.size_x), sint16(settings.size_y));
	map_max = map_size - koord(1, 1);
	viewport->set_viewport_ij_offset(koord(0, 0));
	init_tiles();
	hausbauer_t::new_world();
	dbg->message("karte_t::load()", "init felder ok");

	file->rdwr(ticks, last_month, last_year);
	if (v <= 86005) {
		last_year += settings.starting_year;
	}
	last_month = ((last_month % 12) + 12) % 12;
	ticks_per_world_month_shift = uint32(std::clamp<sint16>(settings.bits_per_month, 1, 31));
	ticks_per_world_month = 1u << ticks_per_world_month_shift;
	current_month = last_year * 12 + last_month;
	season = uint8((last_month / 3 + 2) % 4);
	next_month_ticks = ((ticks >> ticks_per_world_month_shift) + 1) << ticks_per_world_month_shift;
	last_step_ticks = ticks;
	steps = 0;
	network_frame_count = 0;
	sync_steps = sync_steps_barrier = 0;
	step_mode = PAUSE_FLAG;
	dbg->message("karte_t::load()", "savegame loading at tick count %i", ticks);

	dbg->message("karte_t::load()", "init player");
	for (int i = 0; i < MAX_PLAYER_COUNT; i++) {
		const bool exists = v > 100999 ? settings.player_type[i] != 0 && i != player_t::PLAYER_UNOWNED : i < 8;
		players[i].reset(exists ? new player_t(uint8(i)) : nullptr);
	}
	active_player = players[0].get();
	active_player_nr = 0;

	if (v >= 120004) {
		file->rdwr_placeholder<uint32>();
	}
	if (v > 102002) {
		bool network_rules = false;
		file->rdwr(network_rules);
		if (network_rules) {
			file->report_corrupt("karte_t::load()", "the city rules of a network game cannot be read yet");
		}
	}
	if (damaged()) {
		return false;
	}

	dbg->message("karte_t::load()", "loading blocks");
	old_blockmanager_t::rdwr(this, file);
	if (damaged()) {
		return false;
	}

	dbg->message("karte_t::load()", "loading tiles");
	for (sint16 y = 0; y < map_size.y; y++) {
		for (sint16 x = 0; x < map_size.x; x++) {
			access_nocheck(koord(x, y))->rdwr(file, koord(x, y));
		}
		if (damaged()) {
			return false;
		}
		if (y + 1 < map_size.y && file->is_eof()) {
			file->report_corrupt("karte_t::load()", "Savegame file mangled (too short)!");
			return false;
		}
	}
	if (v <= 102001) {
		dbg->message("karte_t::load()", "loading grid for older versions");
		for (sint16 y = 0; y <= map_size.y; y++) {
			for (sint16 x = 0; x <= map_size.x; x++) {
				if (v <= 99004) {
					sint32 h = 0;
					file->rdwr(h);
					set_grid_hgt(koord(x, y), sint8(h / 16));
				}
				else {
					sint8 h = 0;
					file->rdwr(h);
					set_grid_hgt(koord(x, y), h);
				}
			}
		}
	}
	if (v <= 88008) {
		dbg->message("karte_t::load()", "loading slopes from older version");
		for (sint16 y = 0; y < map_size.y; y++) {
			for (sint16 x = 0; x < map_size.x; x++) {
				uint8 old = 0;
				file->rdwr(old);
				const slope_t::type slope = (old & 1) + 3 * ((old >> 1) & 1) + 9 * ((old >> 2) & 1) + 27 * ((old >> 3) & 1);
				if (grund_t *gr = lookup_surface(koord(x, y))) {
					gr->set_grund_hang(slope_t::type(slope * env_t::pak_height_conversion_factor));
				}
			}
		}
	}

	sint32 fab_count = 0;
	file->rdwr(fab_count);
	dbg->message("karte_t::load()", "prepare for %i factories", fab_count);
	if (fab_count != 0) {
		file->report_corrupt("karte_t::load()", "%i factories, which this program cannot read yet", fab_count);
		return false;
	}
	if (v > 99007) {
		sint32 halt_count = 0;
		file->rdwr(halt_count);
		if (halt_count != 0) {
			file->report_corrupt("karte_t::load()", "%i stations, which this program cannot read yet", halt_count);
			return false;
		}
	}
	dbg->message("karte_t::load()", "load convois");
	if (v >= 101000) {
		uint16 convoi_count = 0;
		file->rdwr(convoi_count);
		if (convoi_count != 0) {
			file->report_corrupt("karte_t::load()", "%i convoys, which this program cannot read yet", convoi_count);
			return false;
		}
	}
	else {
		char id[64] = {};
		file->rd_obj_id(id, sizeof(id));
		if (strcmp(id, "Ende Convois") != 0) {
			file->report_corrupt("karte_t::load()", "convoys, which this program cannot read yet");
			return false;
		}
	}
	if (damaged()) {
		return false;
	}

	for (int i = 0; i < (v > 100999 ? MAX_PLAYER_COUNT : 8); i++) {
		if (players[i]) {
			players[i]->rdwr(file);
		}
	}
	dbg->message("karte_t::load()", "players loaded");
	if (v > 102004) {
		msg->rdwr(file);
	}
	else if (!env_t::networkmode) {
		msg->clear();
	}
	dbg->message("karte_t::load()", "messages loaded");
	old_blockmanager_t::finish_rd(this);
	dbg->message("karte_t::load()", "blocks loaded");
	if (damaged()) {
		return false;
	}

	sint32 view_x = 0, view_y = 0;
	file->rdwr(view_x, view_y);
	dbg->message("karte_t::load()", "Setting view to %d,%d", view_x, view_y);
	viewport->change_world_position(koord3d(sint16(view_x), sint16(view_y), 0));
	season = uint8((last_month / 3 + 2) % 4);
	recalc_season_snowline(false);

	world_xy_loop(&karte_t::plans_finish_rd, SYNCHRONOUS);
	dbg->message("karte_t::load()", "laden_abschliesen for tiles finished");
	for (auto &player : players) {
		if (player) {
			player->finish_rd();
		}
	}

	if (v >= 99018) {
		for (auto *history : {&year_history, &month_history}) {
			for (auto &row : *history) {
				for (sint64 &value : row) {
					file->rdwr(value);
				}
			}
		}
		last_month_citizens = month_history[1][0];
		scenario->rdwr(file);
	}
	if (!env_t::networkmode) {
		for (int i = 0; i < MAX_PLAYER_COUNT - 1; i++) {
			if (players[i]) {
				players[i]->set_locked(!(players[i]->get_password_hash() == player_password_hash[i]));
			}
		}
	}
	if (v >= 112008) {
		xml_tag_t motd(file, "motd_t");
		std::string text;
		file->rdwr_str(text);
	}
	if (v > 102003) {
		uint8 active = 0;
		file->rdwr(active);
		if (env_t::restore_UI && active < MAX_PLAYER_COUNT && players[active]) {
			active_player_nr = active;
			active_player = players[active].get();
		}
	}
	if (damaged()) {
		return false;
	}
	load_version = env_t::savegame_version_str ? loadsave_t::int_version(env_t::savegame_version_str).number : 0;
	dbg->warning("karte_t::load()", "loaded savegame from %i/%i, next month=%i, ticks=%i (per month=1<<%i)", last_month,
	    last_year, next_month_ticks, ticks, ticks_per_world_month_shift);
	return true;
}

bool karte_t::load(loadsave_t *file)
{
	bool torn_down = false;
	file->set_buffered(true);
	const bool loaded = load_sections(file, torn_down);
	file->set_buffered(false);
	if (!loaded && torn_down) {
		// Half a world is no world: a fresh one takes its place.
		settings_t fresh = env_t::default_settings;
		init(&fresh, nullptr);
	}
	return loaded;
}

bool karte_t::load(const char *filename)
{
	is_sound = false;
	missing_pak_names.clear();
	dbg->message("karte_t::load()", "loading game from '%s'", filename);
	loadsave_t file;
	const auto refuse = [&](const char *text) {
		dbg->warning("karte_t::load()", "%s: %s", filename, translator::translate(text));
		msg->add_message(translator::translate(text), koord::invalid, message_t::general | message_t::local_flag);
		is_sound = true;
		return false;
	};
	const uint32 own =
	    loadsave_t::int_version(env_t::savegame_version_str ? env_t::savegame_version_str : SAVEGAME_VERSION).number;
	if (!file.rd_open(filename)) {
		const uint32 v = file.get_version_number();
		return refuse(v == 0 || v > own ? "WRONGSAVE" : "Kann Spielstand\nnicht laden.\n");
	}
	if (file.get_version_number() <= 84005 || file.get_version_number() > own) {
		return refuse("WRONGSAVE");
	}
	dbg->message("karte_t::load()", "Savegame version is %u", file.get_version_number());
	const bool loaded = load(&file);
	if (const char *error = file.close(); error || !loaded) {
		char buf[1024];
		snprintf(buf, sizeof(buf), "%s: %s", filename, error ? error : "damaged");
		dbg->error("karte_t::load()", "%s", buf);
		msg->add_message(buf, koord::invalid, message_t::general | message_t::local_flag);
		is_sound = true;
		return false;
	}
	step_mode = NORMAL;
	if (scenario->has_loading_failed()) {
		scenario = std::make_unique<scenario_t>(this);
	}
	if (!missing_pak_names.empty()) {
		std::string severe, visual;
		for (const auto &[name, level] : missing_pak_names) {
			(level <= MISSING_WAYOBJ ? severe : visual) += std::string(translator::translate(name.c_str())) + "\n";
		}
		if (!severe.empty()) {
			dbg->warning("karte_t::load()", "The following paks are missing and may cause errors\n%s", severe.c_str());
		}
	}
	msg->add_message(translator::translate("Spielstand wurde\ngeladen!\n"), koord::invalid,
	    message_t::general | message_t::local_flag);
	set_dirty();
	reset_timer();
	is_sound = true;
	settings.filename = filename;
	return true;
}
