// Saving and loading whole worlds.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bauer/fabrikbauer.h"
#include "bauer/goods_manager.h"
#include "bauer/hausbauer.h"
#include "bauer/vehicle_builder.h"
#include "boden/far_rows.h"
#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/records.h"
#include "dataobj/scenario.h"
#include "script/api_param.h"
#include "dataobj/translator.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/help_frame.h"
#include "gui/messagebox.h"
#include "gui/player_frame_t.h"
#include "gui/velwin.h"
#include "network/network.h"
#include "network/network_cmd_player.h"
#include "network/network_socket_list.h"
#include "obj/transformer.h"
#include "obj/zeiger.h"
#include "player/velplayer.h"
#include "script/script_changes.h"
#include "utils/velrandom.h"
#include "utils/velstring.h"
#include "vehicle/velvehicle.h"
#include "old_blockmanager.h"
#include "velcity.h"
#include "velconvoi.h"
#include "veldebug.h"
#include "veldepot.h"
#include "velfab.h"
#include "velhalt.h"
#include "velinteraction.h"
#include "velintr.h"
#include "velloadingscreen.h"
#include "vellinemgmt.h"
#include "velmesg.h"
#include "velobj.h"
#include "velplan.h"
#include "velsys.h"
#include "velticker.h"
#include "veltool.h"
#include "velversion.h"
#include "velworld.h"
#include "velworld_rdwr_shared.h"

namespace {

/// A news window; `timed` ones close by themselves.
void open_news(const char *text, bool timed)
{
	create_win(new news_img(text), timed ? w_time_delete : w_info, magic_none);
}

} // namespace

namespace world_rdwr {

/// The count of waiting goods of each station. The running game counts them when convoys stop and at its routing
/// passes, not for each new packet.
vector_tpl<std::pair<halthandle_t, sint64>> waiting_counts()
{
	vector_tpl<std::pair<halthandle_t, sint64>> waiting;
	for (const halthandle_t &halt : haltestelle_t::alle_haltestellen) {
		waiting.append({halt, halt->get_finance_history(0, haltestelle_t::HALT_STAT_WAITING)});
	}
	return waiting;
}

/// Gives each station back its count of waiting goods.
void keep_waiting_counts(const vector_tpl<std::pair<halthandle_t, sint64>> &waiting)
{
	for (const auto &[halt, count] : waiting) {
		if (halt.is_bound()) {
			halt->book(count - halt->get_finance_history(0, haltestelle_t::HALT_STAT_WAITING),
			    haltestelle_t::HALT_STAT_WAITING);
		}
	}
}

/// Runs a whole routing pass of all stations from its start, each station keeping its count of waiting goods.
void route_all_stations(const vector_tpl<std::pair<halthandle_t, sint64>> &waiting)
{
	haltestelle_t::reset_routing();
	// The freight checks that wait for the world's steps stay for them: a save checks nothing.
	vector_tpl<convoihandle_t> stale_convoys = std::exchange(haltestelle_t::stale_convois, {});
	vector_tpl<linehandle_t> stale_lines = std::exchange(haltestelle_t::stale_lines, {});
	// Each step advances the pass by at least one station or category; the bound only guards against a fault.
	haltestelle_t::step_all();
	for (uint32 guard = 0; haltestelle_t::status_step != 0 && guard < (1u << 24); guard++) {
		haltestelle_t::step_all();
	}
	haltestelle_t::stale_convois = std::move(stale_convoys);
	haltestelle_t::stale_lines = std::move(stale_lines);
	keep_waiting_counts(waiting);
}

/// Every selected two-click tool takes its marks off the map.
void drop_tool_marks(const karte_t &world)
{
	for (uint8 slot = 0; slot < karte_t::MAX_PLAYER_COUNT; slot++) {
		if (auto *two_click = dynamic_cast<two_click_tool_t *>(world.get_tool(slot))) {
			two_click->cleanup(true);
		}
	}
}

} // namespace world_rdwr

const char *(*karte_t::network_connect_hook)(const char *address, karte_t *world) = network_connect;
uint32 (*karte_t::network_client_id_hook)() = network_get_client_id;

void karte_t::add_missing_paks(const char *name, missing_level_t level)
{
	if (!name || missing_pak_names.get(name) != MISSING_NONE) {
		return;
	}
	missing_pak_names.set(name, level);
}

std::string karte_t::get_missing_paks_text()
{
	if (missing_pak_names.empty()) {
		return {};
	}
	std::string severe, visual;
	for (const auto &[name, level] : missing_pak_names) {
		std::string &list = level <= MISSING_WAYOBJ ? severe : visual;
		list += translator::translate(name.c_str());
		list += "<br>\n";
	}
	std::string text = std::string("<title>") + translator::translate("Missing pakfiles") + "</title>\n";
	const auto section = [&](const char *heading, const std::string &names) {
		if (!names.empty()) {
			text += std::string("<h1>") + translator::translate(heading) + "</h1><br>\n<br>\n" + names + "<br>\n";
		}
	};
	section("Pak which may cause severe errors:", severe);
	section("Pak which may cause visual errors:", visual);
	return text;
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

namespace {

/// Finishes the loaded objects of a row's grounds and computes their images, widening the range of heights.
void finish_row_rd(const karte_t &world, sint16 y, sint16 x_min, sint16 x_max, sint8 &lowest, sint8 &highest,
    far_rows_pass_t *pass)
{
	if (pass) {
		pass->start_row(y);
	}
	planquadrat_t *row = world.access_nocheck(koord(0, y));
	// Water looks at the square below, which the walk reaches a row later: asking the cache for the grounds of the
	// next row now serves both.
	const planquadrat_t *below = y + 1 < world.get_size().y ? row + world.get_size().x : nullptr;
	// Trees of these files get their offsets from finish_rd(), after the list had ordered them.
	const bool unsorted_trees = world.get_load_version() <= 111000;
	for (sint16 x = x_min; x < x_max; x++) {
		planquadrat_t::prefetch_ahead(row, x_max, x, 1);
		if (below) {
			planquadrat_t::prefetch_row_below(below, x_max, x);
		}
		planquadrat_t *pl = row + x;
		// The stations joined the square in the order of the file; the nearest comes first.
		pl->sort_haltlist();
		for (uint8 i = 0; i < pl->get_ground_count(); i++) {
			grund_t *gr = pl->get_ground_at(i);
			lowest = std::min(lowest, gr->get_hoehe());
			highest = std::max(highest, gr->get_hoehe());
			for (uint8 n = 0; n < gr->get_objlist().get_top(); n++) {
				gr->obj_bei(n)->finish_rd();
			}
			if (unsorted_trees && gr->ist_natur()) {
				gr->sort_trees();
			}
			gr->calc_image();
		}
	}
}

} // namespace

namespace world_rdwr {

/// The weights of the world's cities, which the running game gives them when they are founded: a load that weighed
/// them by their sizes of today would pick other cities. Loading fills `loaded`, or leaves it empty.
void rdwr_city_weights(loadsave_t *file, const weighted_vector_tpl<stadt_t *> &cities, std::vector<uint32> &loaded)
{
	xml_tag_t tag(file, "city_weights");
	uint32 count = cities.get_count();
	file->rdwr(count);
	loaded.clear();
	if (file->is_loading() && count != cities.get_count()) {
		file->report_corrupt("karte_t::load()", "%u weights for %u cities", count, cities.get_count());
		return;
	}
	for (uint32 i = 0; i < count && !file->has_error(); i++) {
		uint32 weight = file->is_saving() ? cities.get_weight(i) : 0;
		file->rdwr(weight);
		// Far beyond any city's size.
		if (file->is_loading() && weight > (1u << 28)) {
			file->report_corrupt("karte_t::load()", "city weight %u", weight);
			loaded.clear();
			return;
		}
		if (file->is_loading()) {
			loaded.push_back(weight);
		}
	}
}

} // namespace world_rdwr


void karte_t::plans_finish_rd(sint16 x_min, sint16 x_max, sint16 y_min, sint16 y_max)
{
	std::optional<far_rows_pass_t> pass;
	if (far_rows_waiting) {
		pass.emplace(*this, *far_rows_waiting);
	}
	sint8 lowest = min_height, highest = max_height;
	for (sint16 y = y_min; y < y_max; y++) {
		if (y % STRIPE_ROWS != 0) {
			finish_row_rd(*this, y, x_min, x_max, lowest, highest, pass ? &*pass : nullptr);
		}
	}
	update_min_max_height(lowest);
	update_min_max_height(highest);
}

void karte_t::plans_finish_stripe_starts_rd(sint16 x_min, sint16 x_max, sint16 y_min, sint16 y_max)
{
	std::optional<far_rows_pass_t> pass;
	if (far_rows_waiting) {
		pass.emplace(*this, *far_rows_waiting);
	}
	sint8 lowest = min_height, highest = max_height;
	// The bands of the loop start at the first rows of stripes.
	for (sint16 y = y_min; y < y_max; y = sint16(y + STRIPE_ROWS)) {
		finish_row_rd(*this, y, x_min, x_max, lowest, highest, pass ? &*pass : nullptr);
		if (pass) {
			pass->finish_stripe(y);
		}
	}
	update_min_max_height(lowest);
	update_min_max_height(highest);
}

// Writing

namespace {

/// The squares whose stations a load, which sorts them by distance, could not list as they are: equally near
/// stations keep the order in which they came. Each square by its index, with its stations by their places in
/// the file's list of stations.
void save_halt_orders(const karte_t &world, loadsave_t *file)
{
	std::vector<uint16> place_of(65536, UINT16_MAX);
	uint16 place = 0;
	for (const halthandle_t &halt : haltestelle_t::alle_haltestellen) {
		place_of[halt.get_id()] = place++;
	}
	const koord size = world.get_size();
	std::vector<uint32> squares;
	for (uint32 i = 0; i < uint32(size.x) * uint32(size.y); i++) {
		if (!world.access_nocheck(koord(sint16(i % size.x), sint16(i / size.x)))->halt_order_follows_distance()) {
			squares.push_back(i);
		}
	}
	xml_tag_t tag(file, "halt_orders_t");
	uint32 count = uint32(squares.size());
	file->rdwr(count);
	for (uint32 square : squares) {
		const planquadrat_t *plan = world.access_nocheck(koord(sint16(square % size.x), sint16(square / size.x)));
		uint8 listed = plan->get_halt_list_count();
		file->rdwr(square, listed);
		for (uint8 n = 0; n < listed; n++) {
			uint16 at = place_of[plan->get_halt_list()[n].get_id()];
			file->rdwr(at);
		}
	}
}

} // namespace

void karte_t::save(loadsave_t *file, bool silent)
{
	// A computer player's save() may ask to remove its company: the file holds the world as it was.
	const script_changes_t::hold_t hold;
	// A preview's marks and temporary grounds are no part of the game.
	world_rdwr::drop_tool_marks(*this);
	save_sections(file, silent, env_t::networkmode);
}

void karte_t::save_sections(loadsave_t *file, bool silent, bool with_rules)
{
	dbg->message("karte_t::save(loadsave_t *file)", "start");
	// The rows of the map count the progress; what follows the squares fills the last tenth.
	const unsigned rows = unsigned(std::max<sint16>(map_size.y, 1));
	std::optional<loadingscreen_t> screen;
	if (!silent) {
		screen.emplace(translator::translate("Saving map ..."), rows + rows / 10);
	}
	const auto progress = [&screen](unsigned done) {
		if (screen) {
			screen->set_progress(done);
		}
	};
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
			open_news(translator::translate("Map may be not saveable in any rotation!"), false);
		}
	}
	if (unsaveable) {
		dbg->error("karte_t::save()", "Some buildings may be broken by saving!");
	}
	// A load routes all waiting goods in one pass. The running game routes them a station at a time, and the file
	// would hold a pass half done: the game that is saved finishes its pass first, so that the loaded game goes
	// on as the saved one. Not in a network game, where a save that changed the world would part this machine
	// from the others; every machine that loads its file takes the same pass.
	if (!env_t::networkmode && !haltestelle_t::is_routing_settled()) {
		world_rdwr::route_all_stations(world_rdwr::waiting_counts());
	}
	file->set_buffered(true);
	const uint32 v = file->get_version_number();

	// The settings keep their values in memory; the file gets the player kinds of the slots that exist, and the
	// players' own automation flags, which loading takes from the players again: a loaded game saves to the
	// same bytes.
	{
		settings_t written = settings;
		for (int i = 0; i < MAX_PLAYER_COUNT; i++) {
			if (!players[i]) {
				written.player_type[i] = 0;
			}
			written.player_active[i] = players[i] && players[i]->is_active();
		}
		written.city_count = sint32(cities.get_count());
		written.rdwr(file);
	}
	file->rdwr(ticks, last_month, last_year);
	if (file->get_edition_number() >= 29) {
		file->rdwr(next_month_ticks);
	}
	senke_t::static_rdwr(file);
	if (v > 102002) {
		// City rules and speed bonus follow only in network games.
		bool network_rules = with_rules;
		file->rdwr(network_rules);
		if (network_rules) {
			stadt_t::cityrules_rdwr(file);
			if (v > 102003) {
				vehicle_builder_t::rdwr_speedbonus(file);
			}
		}
	}
	for (stadt_t *city : cities) {
		city->rdwr(file);
		if (silent) {
			interrupt_check("saving");
		}
	}
	dbg->message("karte_t::save(loadsave_t *file)", "saved cities ok");
	save_squares(file);
	progress(rows);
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
	sint32 fab_count = sint32(fab_list.get_count());
	file->rdwr(fab_count);
	for (fabrik_t *fab : fab_list) {
		fab->rdwr(file);
	}
	dbg->message("karte_t::save(loadsave_t *file)", "saved fabs");
	progress(rows + rows / 40);
	// Before the lines went with their companies, the first company's were saved here.
	if (v >= 82004 && v < 88003) {
		players[0]->get_line_management().rdwr(file, players[0].get());
	}
	if (v > 99007) {
		// A game whose routing pass is done keeps its routes: a load routes them again only when it was not.
		bool keeps_routes = haltestelle_t::is_routing_settled();
		if (file->get_edition_number() >= 26) {
			file->rdwr_bool(keeps_routes);
		}
		haltestelle_t::file_keeps_routes = keeps_routes && file->get_edition_number() >= 26;
		sint32 halt_count = sint32(haltestelle_t::alle_haltestellen.get_count());
		file->rdwr(halt_count);
		for (const halthandle_t &halt : haltestelle_t::alle_haltestellen) {
			halt->rdwr(file);
		}
		haltestelle_t::file_keeps_routes = false;
		if (file->get_edition_number() >= 27) {
			save_halt_orders(*this, file);
		}
		// Before the step that checks their freight.
		if (file->get_edition_number() >= 33) {
			haltestelle_t::stale_freight_t unused;
			haltestelle_t::rdwr_stale_freight(file, unused);
		}
	}
	dbg->message("karte_t::save(loadsave_t *file)", "saved stops");
	progress(rows + rows / 20);
	if (v >= 101000) {
		file->rdwr_placeholder<uint16>(uint16(convoi_array.get_count()));
	}
	for (const convoihandle_t &cnv : convoi_array) {
		cnv->rdwr(file);
	}
	if (v < 101000) {
		file->wr_obj_id("Ende Convois");
	}
	if (file->get_edition_number() >= 29) {
		save_sync_order(file);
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
	progress(rows + rows / 10);
	if (v > 102004) {
		msg->rdwr(file);
	}
	if (file->get_edition_number() >= 29) {
		records->rdwr(file);
	}
	if (file->get_edition_number() >= 30) {
		rdwr_attraction_order(file);
		std::vector<uint32> unused;
		world_rdwr::rdwr_city_weights(file, cities, unused);
	}
	if (file->get_edition_number() >= 31) {
		haltestelle_t::rdwr_loading_queues(file, {});
		world_rdwr::handle_tables_t tables = world_rdwr::handle_tables_t::current();
		tables.rdwr(file);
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
				char buf[world_rdwr::MOTD_SIZE];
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
		rdwr_all_win(file);
	}
	file->set_buffered(false);
	if (rotated) {
		update_map();
	}
}

bool karte_t::save(const char *filename, bool autosave, const char *version_str, bool silent)
{
	dbg->message("karte_t::save()", "saving game to '%s'", filename);
	display_show_load_pointer(true);
	struct pointer_t {
		~pointer_t() { display_show_load_pointer(false); }
	} hide_pointer_at_end;
	loadsave_t file;
	// The stream writes under a temporary name of its own and replaces the file only once the whole game is in.
	if (!file.wr_open(filename, autosave ? loadsave_t::autosave_mode : loadsave_t::save_mode,
	        autosave ? loadsave_t::autosave_level : loadsave_t::save_level, env_t::objfilename.c_str(), version_str)) {
		dbg->error("karte_t::save()", "cannot open file for writing! check permissions!");
		open_news(translator::translate("Kann Spielstand\nnicht speichern.\n"), false);
		return false;
	}
	save(&file, silent);
	last_interaction = dr_time();
	if (const char *error = file.close()) {
		char buf[512];
		snprintf(buf, sizeof(buf), translator::translate("Error during saving:\n%s"), error);
		open_news(buf, true);
		return false;
	}
	if (!silent) {
		open_news(translator::translate("Spielstand wurde\ngespeichert!\n"), true);
		settings.filename = filename;
	}
	return true;
}
bool karte_t::load_stream(loadsave_t *file, bool &torn_down)
{
	const intr_hold_t loading;
	torn_down = false;
	const bool other_forms = file->may_hold_older_company_forms() && !file->get_filename().empty();
	file->set_quiet(other_forms);
	file->set_buffered(true);
	// Tools that scripts ask for while the world is read are ignored.
	const bool was_loading = get_random_mode() & LOAD_RANDOM;
	set_random_mode(LOAD_RANDOM);
	bool loaded = load_sections(file, torn_down);
	file->set_buffered(false);
	if (!loaded && other_forms) {
		loaded = load_earlier_company_forms(file, torn_down);
	}
	if (!was_loading) {
		clear_random_mode(LOAD_RANDOM);
	}
	file->set_quiet(false);
	return loaded;
}

bool karte_t::load(loadsave_t *file)
{
	// The scripts resumed while loading may ask for changes; they are made on the loaded world.
	const script_changes_t::hold_t hold;
	bool torn_down = false;
	const bool loaded = load_stream(file, torn_down);
	if (!loaded && torn_down) {
		script_changes_t::discard_waiting();
		// Half a world is no world: a fresh one takes its place.
		settings_t fresh = env_t::default_settings;
		init(&fresh, nullptr);
	}
	return loaded;
}

namespace {

std::string network_save_name(const char *format, int number)
{
	char name[64];
	snprintf(name, sizeof(name), format, number);
	return name;
}

} // namespace

std::string karte_t::server_network_save_name()
{
	return network_save_name("server%d-network.sve", env_t::server);
}

std::string karte_t::client_network_save_name()
{
	return network_save_name("client%i-network.sve", int(network_client_id_hook()));
}

bool karte_t::load(const char *filename)
{
	// Also while the running game is kept aside: a silent save lets the pacing run.
	const intr_hold_t loading;
	is_sound = false;
	display_show_load_pointer(true);
	missing_pak_names.clear();
	load_error.clear();
	dbg->message("karte_t::load()", "loading game from '%s'", filename);
	const auto hide_pointer = [] { display_show_load_pointer(false); };

	// Loading the running game again keeps the view where it is.
	koord kept_view = koord::invalid;
	if (!settings.filename.empty() && strncmp(filename, settings.filename.c_str(), settings.filename.size()) == 0) {
		kept_view = viewport->get_world_position();
	}

	std::string path = filename;
	const bool joining = strncmp(filename, "net:", 4) == 0;
	bool paced = intr_is_enabled();
	if (joining) {
		// The player's own game is kept as quitting keeps it, before the server's takes its place.
		if (!env_t::networkmode && plan && !foreign) {
			interaction_t::save_on_quit();
		}
		if (env_t::networkmode) {
			network_core_shutdown();
		}
		if (env_t::user_dir) {
			dr_chdir(env_t::user_dir);
		}
		// A network game's clock is the main loop's alone, from the join on: the frame pacing would step the
		// running world while the server prepares its game, and the half-loaded one while it loads.
		paced = intr_is_enabled();
		intr_disable();
		const char *error = network_connect_hook(filename + 4, this);
		if (error) {
			load_error = translator::translate(error);
			open_news(translator::translate(error), false);
			hide_pointer();
			step_mode = NORMAL;
			is_sound = true;
			if (paced) {
				intr_enable();
			}
			return false;
		}
		env_t::networkmode = true;
		path = client_network_save_name();
		last_network_game = filename + 4;
	}
	else if (env_t::networkmode) {
		if (env_t::server) {
			if (path != server_network_save_name()) {
				dbg->warning("karte_t::load()", "disconnecting all clients");
			}
		}
		else if (path != client_network_save_name()) {
			dbg->warning("karte_t::load()", "finished network mode");
			network_disconnect();
			finish_loop = false;
		}
	}

	loadsave_t file;
	// The refusal names the file, in a news window and in the game's messages.
	const auto tell = [&](const char *text, const char *reason) {
		char buf[1024];
		snprintf(buf, sizeof(buf), *reason ? "%s%s:\n%s" : "%s%s", translator::translate(text), path.c_str(), reason);
		open_news(buf, false);
		msg->add_message(
		    buf, koord::invalid, message_t::general | message_t::local_flag, message_t::PLAYER_FLAG | get_active_player_nr());
	};
	// The server's game that does not load leaves no network game: its connection would hold this machine at
	// the server's next step for as long as the server keeps it open. The own game goes on as it ran.
	const auto leave_join = [&] {
		if (!joining) {
			return;
		}
		dbg->warning("karte_t::load()", "left the network game of %s: its game did not load", filename + 4);
		network_core_shutdown();
		remove(path.c_str());
		step_mode = NORMAL;
		if (paced) {
			intr_enable();
		}
	};
	const auto refuse = [&](const char *text) {
		dbg->warning("karte_t::load()", "%s: %s", path.c_str(), translator::translate(text));
		load_error = translator::translate(text);
		leave_join();
		tell(text, "");
		hide_pointer();
		is_sound = true;
		return false;
	};
	const uint32 own =
	    loadsave_t::int_version(env_t::savegame_version_str ? env_t::savegame_version_str : SAVEGAME_VERSION).number;
	if (!file.rd_open(path.c_str())) {
		const uint32 v = file.get_version_number();
		return refuse(v == 0 || v > own ? "WRONGSAVE" : "Kann Spielstand\nnicht laden.\n");
	}
	// A later edition of the program's version may hold records that this program reads wrongly.
	const loadsave_t::version_t program = loadsave_t::int_version(SAVEGAME_VERSION);
	const bool later_edition =
	    file.get_version_number() == program.number && file.get_edition_number() > program.edition;
	if (file.get_version_number() <= 84005 || file.get_version_number() > own || later_edition) {
		return refuse("WRONGSAVE");
	}
	dbg->message("karte_t::load()", "Savegame version is %u", file.get_version_number());
	// A network game's own reload takes the file that this world has just written; every other load may break off
	// half way, and the game that ran before comes back then.
	const bool own_reload = env_t::networkmode && strncmp(filename, "net:", 4) != 0 &&
	    (path == server_network_save_name() || path == client_network_save_name());
	const std::unique_ptr<kept_game_t> kept = own_reload ? nullptr : keep_running_game();
	// What the scripts resumed while loading ask to remove goes once the load is done, when tools run again.
	const script_changes_t::hold_t hold;
	bool torn_down = false;
	const bool loaded = load_stream(&file, torn_down);
	const char *close_error = file.close();
	if (close_error || !loaded) {
		script_changes_t::discard_waiting();
		const std::string reason = close_error ? close_error : "damaged";
		load_error = reason;
		dbg->error("karte_t::load()", "%s: %s", path.c_str(), reason.c_str());
		if (env_t::networkmode && !env_t::server) {
			// The server's game did not come: this machine is in no network game.
			network_core_shutdown();
		}
		leave_join();
		if (torn_down && !(kept && restore_running_game(*kept))) {
			settings_t fresh = env_t::default_settings;
			init(&fresh, nullptr);
		}
		tell("Kann Spielstand\nnicht laden.\n", reason.c_str());
		if (torn_down) {
			finish_load();
		}
		is_sound = true;
		hide_pointer();
		return false;
	}
	settings.filename = filename;
	foreign = env_t::networkmode && !env_t::server;
	if (env_t::networkmode) {
		clear_command_queue();
	}
	if (env_t::networkmode && env_t::server) {
		step_mode = FIX_RATIO;
		settings.allow_player_change = 1;
		if (const translator::lang_info *lang = translator::get_lang()) {
			tstrncpy(settings.name_language_iso, lang->iso.c_str(), 3);
		}
		if (path == server_network_save_name() || path == network_save_name("server%d-restore.sve", env_t::server)) {
			const std::string hashes = std::string(env_t::user_dir ? env_t::user_dir : "") +
			                           network_save_name("server%d-pwdhash.sve", env_t::server);
			loadsave_t pwd_file;
			if (pwd_file.rd_open(hashes.c_str())) {
				rdwr_player_password_hashes(&pwd_file);
				pwd_file.close();
			}
			nwc_auth_player_t::init_player_lock_server(this);
		}
	}
	else if (env_t::networkmode) {
		step_mode = FIX_RATIO | PAUSE_FLAG;
		switch_active_player(last_active_player_nr, true);
		if (is_within_limits(kept_view)) {
			viewport->change_world_position(koord3d(kept_view, 0));
		}
	}
	else {
		step_mode = NORMAL;
	}

	if (scenario->has_loading_failed()) {
		const char *err = scenario->get_error_text();
		open_news(err ? err : translator::translate("Loading scenario failed."), false);
		scenario = std::make_unique<scenario_t>(this);
	}
	else if (!(env_t::networkmode && env_t::restore_UI)) {
		report_missing_paks();
		if (scenario->is_scripted()) {
			// Shown as saved: asking the script now would change the game that was just loaded.
			scenario->open_info_win("result", false);
		}
		open_news(translator::translate("Spielstand wurde\ngeladen!\n"), true);
	}
	finish_load();
	hide_pointer();
	return true;
}

void karte_t::finish_load()
{
	set_dirty();
	reset_timer();
	recalc_average_speed();
	is_sound = true;
	tool_t::update_toolbars();
	if (toolbar_last_used_t::last_used_tools) {
		toolbar_last_used_t::last_used_tools->clear();
	}
	if (!tool_t::general_tool.empty() && active_player) {
		set_tool(tool_t::general_tool[0], active_player);
	}
	// A player list that stayed open shows the companies of the game that was loaded.
	ki_kontroll_t::update_open_list();
}

void karte_t::report_missing_paks() const
{
	if (missing_pak_names.empty()) {
		return;
	}
	std::string severe;
	for (const auto &[name, level] : missing_pak_names) {
		if (level <= MISSING_WAYOBJ) {
			severe += "\n";
			severe += name.c_str();
		}
	}
	if (!severe.empty()) {
		dbg->warning("karte_t::load()", "The following paks are missing and may cause errors%s", severe.c_str());
	}
	auto *frame = new help_frame_t();
	frame->set_text(get_missing_paks_text().c_str());
	create_win(frame, w_info, magic_pakset_info_t);
}
