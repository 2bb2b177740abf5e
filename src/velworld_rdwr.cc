// Saving and loading whole worlds.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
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

namespace {

/// Rows, then the month or year statistics.
constexpr int HISTORY_ROWS = 12, HISTORY_COLUMNS = 12;
constexpr size_t MOTD_SIZE = 32760;

/// The builds before the version text 0.121.0.29 wrote no windows after the active company, whatever version
/// text they wrote; those after write them for every version that has them.
bool holds_windows(const loadsave_t *file)
{
	const uint32 v = file->get_version_number();
	return v > 121000 || (v == 121000 && file->get_edition_number() >= 29);
}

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
	// Each step advances the pass by at least one station or category; the bound only guards against a fault.
	haltestelle_t::step_all();
	for (uint32 guard = 0; haltestelle_t::status_step != 0 && guard < (1u << 24); guard++) {
		haltestelle_t::step_all();
	}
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

/// A convoy that loading made initial may have vehicles on the map from before the one that made it so; they leave
/// their tiles as when a convoy enters a depot, so that no ground keeps a vehicle that is in a depot or gone.
void take_off_map(convoi_t &cnv)
{
	for (uint8 i = 0; i < cnv.get_vehicle_count(); i++) {
		vehicle_t *veh = cnv.get_vehikel(i);
		if (!veh->get_flag(obj_t::not_on_map)) {
			const bool last = veh->is_last();
			veh->set_last(true);
			veh->leave_tile();
			veh->set_flag(obj_t::not_on_map);
			veh->set_last(last);
		}
	}
}

/// A news window; `timed` ones close by themselves.
void open_news(const char *text, bool timed)
{
	create_win(new news_img(text), timed ? w_time_delete : w_info, magic_none);
}

} // namespace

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

/// Where each handle table searches for its next free entry, and its size: a game that creates a line, station or
/// convoy after a load numbers it as the running game would.
struct handle_tables_t {
	uint16 next[3] = {}, size[3] = {};

	static handle_tables_t current()
	{
		return {{convoihandle_t::get_next_index(), halthandle_t::get_next_index(), linehandle_t::get_next_index()},
		    {convoihandle_t::get_size(), halthandle_t::get_size(), linehandle_t::get_size()}};
	}

	void rdwr(loadsave_t *file)
	{
		xml_tag_t tag(file, "handle_tables");
		for (int i = 0; i < 3; i++) {
			file->rdwr(next[i], size[i]);
		}
	}

	bool restore() const
	{
		return convoihandle_t::restore_next_index(next[0], size[0]) &&
		       halthandle_t::restore_next_index(next[1], size[1]) && linehandle_t::restore_next_index(next[2], size[2]);
	}
};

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

} // namespace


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
	// A preview's marks and temporary grounds are no part of the game.
	drop_tool_marks(*this);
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
		route_all_stations(waiting_counts());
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
		rdwr_city_weights(file, cities, unused);
	}
	if (file->get_edition_number() >= 31) {
		haltestelle_t::rdwr_loading_queues(file, {});
		handle_tables_t tables = handle_tables_t::current();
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

// Reading

namespace {

/// Every handle but the null one.
constexpr sint32 max_loaded_stations = 65534;
/// Far beyond what a map holds; a bound on what a damaged count can make us read.
constexpr sint32 max_loaded_factories = 1 << 20;

/// Completes the loaded stations, drops those left without tiles or owner, and connects them. Their goods are
/// routed once, unless the file holds the routes of a finished pass: routing them again would give some packets
/// another of the equal routes than the game that was saved had.
void finish_stations_rd()
{
	// Each station keeps the count it was saved with over the pass, so that the loaded game saves to the same
	// bytes.
	const vector_tpl<std::pair<halthandle_t, sint64>> waiting = waiting_counts();
	for (const halthandle_t &halt : haltestelle_t::alle_haltestellen) {
		if (halt->get_owner() && halt->existiert_in_welt()) {
			halt->finish_rd();
		}
	}
	vector_tpl<halthandle_t> empty;
	for (const halthandle_t &halt : haltestelle_t::alle_haltestellen) {
		if (!halt->get_owner() || !halt->existiert_in_welt()) {
			empty.append(halt);
		}
	}
	for (const halthandle_t &halt : empty) {
		haltestelle_t::destroy(halt);
	}
	// Goods routed over a station that the load dropped need new routes.
	const bool keeps_routes = haltestelle_t::file_keeps_routes && empty.empty();
	haltestelle_t::end_load_game();
	if (keeps_routes) {
		haltestelle_t::connect_all_stations();
		keep_waiting_counts(waiting);
	}
	else {
		route_all_stations(waiting);
	}
}

/// A square's stations in the order of the saved game, by their places in the file's list of stations.
struct halt_order_t {
	uint32 square;
	std::vector<uint16> places;
};

bool load_halt_orders(loadsave_t *file, uint32 squares, std::vector<halt_order_t> &orders)
{
	xml_tag_t tag(file, "halt_orders_t");
	uint32 count = 0;
	file->rdwr(count);
	if (count > squares) {
		file->report_corrupt("karte_t::load()", "station orders of %u squares", count);
		return false;
	}
	for (uint32 i = 0; i < count && !file->has_error(); i++) {
		halt_order_t order{};
		uint8 listed = 0;
		file->rdwr(order.square, listed);
		if (order.square >= squares) {
			file->report_corrupt("karte_t::load()", "station order of square %u", order.square);
			return false;
		}
		order.places.resize(listed);
		for (uint16 &place : order.places) {
			file->rdwr(place);
		}
		orders.push_back(std::move(order));
	}
	return !file->has_error();
}

/// Gives the squares the order of their stations that the saved game had; a place that names no loaded station
/// is passed over.
void apply_halt_orders(
    const karte_t &world, const std::vector<halt_order_t> &orders, const std::vector<halthandle_t> &loaded)
{
	const koord size = world.get_size();
	std::vector<halthandle_t> halts;
	for (const halt_order_t &order : orders) {
		halts.clear();
		for (const uint16 place : order.places) {
			if (place < loaded.size()) {
				halts.push_back(loaded[place]);
			}
		}
		world.access_nocheck(koord(sint16(order.square % size.x), sint16(order.square / size.x)))
		    ->set_halt_order(halts.data(), halts.size());
	}
}

} // namespace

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
	if (loaded.city_count < 0 || sint64(loaded.city_count) > sint64(loaded.size_x) * loaded.size_y) {
		file->report_corrupt("karte_t::load()", "impossible number of cities %i", loaded.city_count);
		return false;
	}

	dbg->message("karte_t::load()", "Prepare for loading");
	// The marks go with the map: the tools must not keep them.
	drop_tool_marks(*this);
	torn_down = true;
	destroy();
	// The squares fill the first half of the bar, finishing them and the lists the second.
	const unsigned rows = unsigned(loaded.size_y);
	loadingscreen_t screen(translator::translate("Loading map ..."), 2 * rows);
	script_api::new_world();
	pumpe_t::new_world();
	senke_t::new_world();
	settings = loaded;
	settings.filename.clear();
	loaded_rotation = settings.rotation;
	load_version = v;
	if (env_t::networkmode) {
		setvelrand(settings.random_seed, 0xFFFFFFFFu);
		if (const int language = settings.get_name_language_id(); language >= 0) {
			translator::init_custom_names(language);
		}
	}
	// A client takes the server's game as it is, and so does a server that already has playing clients.
	const bool keep_timeline = env_t::networkmode && (!env_t::server || socket_list_t::playing_clients > 0);
	if (!keep_timeline && settings.allow_player_change &&
	    env_t::default_settings.use_timeline <= 1) {
		settings.use_timeline = env_t::default_settings.use_timeline;
		dbg->message("karte_t::load()", "timeline: reset to %i", settings.use_timeline);
	}
	goods_manager_t::set_multiplier(settings.first_beginner ? settings.beginner_price_factor : 1000);
	groundwater = sint8(settings.groundwater);
	min_height = max_height = groundwater;
	dbg->message("karte_t::load()", "groundwater %i", groundwater);
	if (v <= 112006) {
		// Such files had their climates counted from the first climate border rather than the ground water.
		groundwater = sint8(settings.climate_borders[water_climate]);
		init_height_to_climate();
		groundwater = sint8(settings.groundwater);
	}
	else {
		init_height_to_climate();
	}
	map_size = koord(sint16(settings.size_x), sint16(settings.size_y));
	map_max = map_size - koord(1, 1);
	// The centring offset follows the screen, so that the saved view position comes back to the screen's middle.
	viewport->metrics_updated();
	init_tiles();
	// destroy() took the map cursor with the old map.
	cursor = std::make_unique<zeiger_t>(koord3d::invalid, nullptr);
	hausbauer_t::new_world();
	factory_builder_t::new_world();
	dbg->message("karte_t::load()", "init felder ok");

	file->rdwr(ticks, last_month, last_year);
	// The settings and the timeline keep years in 16 bits; a year beyond them is damage, and the month count of a
	// possible year stays far inside 32 bits.
	const sint64 year = sint64(last_year) + (v <= 86005 ? settings.starting_year : 0);
	if (year < INT16_MIN || year > INT16_MAX) {
		file->report_corrupt("karte_t::load()", "impossible year %lld", static_cast<long long>(year));
		return false;
	}
	last_year = sint32(year);
	last_month = ((last_month % 12) + 12) % 12;
	ticks_per_world_month_shift = uint32(std::clamp<sint16>(settings.bits_per_month, 1, 31));
	ticks_per_world_month = 1u << ticks_per_world_month_shift;
	current_month = last_year * 12 + last_month;
	season = uint8((last_month / 3 + 2) % 4);
	next_month_ticks = ((ticks >> ticks_per_world_month_shift) + 1) << ticks_per_world_month_shift;
	// The saved game's own: at the month's first tick or with a change not yet made, the count from the ticks
	// would skip a month.
	if (file->get_edition_number() >= 29) {
		uint32 saved_next = 0;
		file->rdwr(saved_next);
		if (std::abs(sint64(saved_next) - sint64(ticks)) <= sint64(ticks_per_world_month)) {
			next_month_ticks = saved_next;
		}
	}
	last_step_ticks = ticks;
	steps = 0;
	network_frame_count = 0;
	sync_steps = sync_steps_barrier = server_sync_steps = 0;
	step_mode = PAUSE_FLAG;
	dbg->message("karte_t::load()", "savegame loading at tick count %i", ticks);
	recalc_average_speed();
	koord::locality_factor = settings.get_locality_factor(sint16(last_year));

	dbg->message("karte_t::load()", "init player");
	for (uint8 i = 0; i < MAX_PLAYER_COUNT; i++) {
		players[i].reset();
		uint8 kind = settings.player_type[i];
		if (v <= 100999) {
			// Such games hold eight companies; the empty ones were computer players.
			kind = i >= 8 ? 0 : i == 3 ? 3 : kind == 0 ? 2 : kind;
		}
		if (kind != 0 && (i == player_t::PLAYER_UNOWNED || init_new_player(i, kind))) {
			file->report_corrupt("karte_t::load()", "player slot %i of unknown kind %i", i, kind);
			return false;
		}
	}
	if (!players[0] || !players[1]) {
		file->report_corrupt("karte_t::load()", "the first company or the public service is missing");
		return false;
	}
	active_player = players[0].get();
	active_player_nr = 0;

	senke_t::static_rdwr(file);
	if (v > 102002) {
		bool network_rules = false;
		file->rdwr(network_rules);
		if (network_rules) {
			stadt_t::cityrules_rdwr(file);
			if (v > 102003) {
				vehicle_builder_t::rdwr_speedbonus(file);
			}
		}
	}
	if (damaged()) {
		return false;
	}
	dbg->message("karte_t::load()", "init %i cities", settings.city_count);
	{
		const sint32 count = settings.city_count;
		settings.city_count = 0;
		for (sint32 i = 0; i < count && !damaged(); i++) {
			auto *city = new stadt_t(file);
			cities.append(city, uint32(std::max<sint32>(city->get_einwohner(), 0)));
			settings.city_count++;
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
	if (!load_squares(file)) {
		return false;
	}
	screen.set_progress(rows);
	load_earlier_ground(file);

	sint32 fab_count = 0;
	file->rdwr(fab_count);
	dbg->message("karte_t::load()", "prepare for %i factories", fab_count);
	if (fab_count < 0 || fab_count > max_loaded_factories) {
		file->report_corrupt("karte_t::load()", "%i factories", fab_count);
		return false;
	}
	// Read in the saved order, which is the world's order, newest first.
	for (sint32 i = 0; i < fab_count; i++) {
		auto *fab = new fabrik_t(file);
		if (damaged()) {
			delete fab;
			return false;
		}
		if (fab->get_desc()) {
			fab_list.append(fab);
		}
		else {
			dbg->error("karte_t::load()", "Unknown factory skipped!");
			delete fab;
		}
	}
	if (!load_earlier_line_management(file)) {
		return false;
	}
	haltestelle_t::start_load_game();
	std::vector<halthandle_t> loaded_halts;
	std::vector<halt_order_t> halt_orders;
	if (v > 99007) {
		if (file->get_edition_number() >= 26) {
			bool keeps_routes = false;
			file->rdwr_bool(keeps_routes);
			haltestelle_t::file_keeps_routes = keeps_routes;
		}
		sint32 halt_count = 0;
		file->rdwr(halt_count);
		if (halt_count < 0 || halt_count > max_loaded_stations) {
			file->report_corrupt("karte_t::load()", "%i stations", halt_count);
			return false;
		}
		dbg->message("karte_t::load()", "%d halts loaded", halt_count);
		screen.set_progress(rows + rows / 4);
		for (sint32 i = 0; i < halt_count && !damaged(); i++) {
			const halthandle_t halt = haltestelle_t::create(file);
			loaded_halts.push_back(halt);
			if (!halt->existiert_in_welt()) {
				dbg->warning("karte_t::load()", "could not restore stop near %i,%i", halt->get_basis_pos().x,
				    halt->get_basis_pos().y);
			}
		}
		if (damaged()) {
			return false;
		}
		if (file->get_edition_number() >= 27 &&
		    !load_halt_orders(file, uint32(map_size.x) * uint32(map_size.y), halt_orders)) {
			return false;
		}
	}
	dbg->message("karte_t::load()", "load convois");
	// Each convoy joins the world's lists as soon as it is read, so that a damaged record later in the file
	// leaves nothing behind that the world's teardown would not find.
	const auto add_loaded_convoy = [&] {
		auto *cnv = new convoi_t(file);
		add_convoi(cnv->self_handle());
		if (file->has_error()) {
			if (cnv->get_state() != convoi_t::INITIAL) {
				sync_list.add(cnv);
			}
			return;
		}
		// A depot keeps no list of its convoys in the file; without a place in it the convoy could never be
		// started or sold. Its cargo and schedule were settled when it entered, so it only rejoins the list.
		if (cnv->get_state() != convoi_t::INITIAL) {
			sync_list.add(cnv);
			// After a replacement it waits in the depot, off the map, for its next step to start it from the list.
			const grund_t *gr = cnv->front() ? lookup(cnv->front()->get_pos()) : nullptr;
			if (cnv->get_state() == convoi_t::WAITING_FOR_LEAVING_DEPOT && gr && gr->get_depot()) {
				take_off_map(*cnv);
				gr->get_depot()->convoi_arrived(cnv->self_handle(), false);
			}
			return;
		}
		take_off_map(*cnv);
		const grund_t *gr = lookup(cnv->get_pos());
		if (depot_t *depot = gr ? gr->get_depot() : nullptr) {
			depot->convoi_arrived(cnv->self_handle(), false);
			return;
		}
		dbg->error("karte_t::load()", "no depot for convoi, blocks may now be wrongly reserved!");
		dbg->message("karte_t::load()", "convoy %s removed", cnv->get_name());
		cnv->destroy();
	};
	if (v >= 101000) {
		uint16 convoi_count = 0;
		file->rdwr(convoi_count);
		for (uint16 i = 0; i < convoi_count && !damaged(); i++) {
			add_loaded_convoy();
		}
	}
	else {
		load_earlier_convoy_list(file, add_loaded_convoy);
	}
	dbg->message("karte_t::load()", "%d convois/trains loaded", convoi_array.get_count());
	screen.set_progress(rows + rows / 3);
	if (damaged() || (file->get_edition_number() >= 29 && !load_sync_order(file))) {
		return false;
	}

	for (int i = 0; i < (v > 100999 ? MAX_PLAYER_COUNT : 8); i++) {
		if (players[i]) {
			players[i]->rdwr(file);
		}
	}
	for (int i = 0; i < MAX_PLAYER_COUNT; i++) {
		settings.player_active[i] = players[i] && players[i]->is_active();
	}
	dbg->message("karte_t::load()", "players loaded");
	if (v > 102004) {
		msg->rdwr(file);
	}
	else if (!env_t::networkmode) {
		msg->clear();
	}
	if (file->get_edition_number() >= 29) {
		records->rdwr(file);
	}
	// Empty for a file without them.
	std::vector<uint32> city_weights;
	if (file->get_edition_number() >= 30) {
		rdwr_attraction_order(file);
		rdwr_city_weights(file, cities, city_weights);
	}
	// Where the running game numbers its next convoy, station and line: set once everything has its handle.
	std::optional<handle_tables_t> handle_tables;
	if (file->get_edition_number() >= 31) {
		if (!haltestelle_t::rdwr_loading_queues(file, loaded_halts)) {
			return false;
		}
		handle_tables.emplace();
		handle_tables->rdwr(file);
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

	{
		far_rows_waiting_t waiting(map_size.y, STRIPE_ROWS);
		far_rows_waiting = &waiting;
		world_xy_loop(&karte_t::plans_finish_rd, WHOLE_ROWS | STRIPES | TAKEN_STRIPES);
		world_xy_loop(&karte_t::plans_finish_stripe_starts_rd, WHOLE_ROWS | STRIPES | TAKEN_STRIPES);
		far_rows_waiting = nullptr;
	}
	if (v <= 112006) {
		world_xy_loop(&karte_t::recalc_transitions_loop, 0);
	}
	dbg->message("karte_t::load()", "laden_abschliesen for tiles finished");
	screen.set_progress(rows + rows * 3 / 4);
	{
		weighted_vector_tpl<stadt_t *> reweighted(cities.get_count());
		for (stadt_t *city : cities) {
			city->finish_rd();
			city->finish_targets_rd();
			interrupt_check("karte_t::load() cities");
		}
		// Weights as the running game had them: it gives a city its weight when it is founded.
		const bool kept = city_weights.size() == cities.get_count();
		for (uint32 i = 0; i < cities.get_count(); i++) {
			reweighted.append(
			    cities[i], kept ? city_weights[i] : uint32(std::max<sint32>(cities[i]->get_einwohner(), 0)));
		}
		cities = std::move(reweighted);
	}
	dbg->message("karte_t::load()", "cities initialized");
	screen.set_progress(rows + rows * 7 / 8);
	// In the list's order, in which they register at their lines and stations as the running game had them. A
	// broken convoy destroys itself here and leaves the list: the next one then stands at its place.
	for (uint32 i = 0; i < convoi_array.get_count();) {
		const convoihandle_t cnv = convoi_array[i];
		cnv->finish_rd();
		i += i < convoi_array.get_count() && convoi_array[i] == cnv;
	}
	for (auto &player : players) {
		if (player) {
			player->finish_rd();
		}
	}
	for (fabrik_t *fab : fab_list) {
		fab->finish_rd();
	}
	if (v < 99014) {
		// The file kept no worker cities: every city finds the factories in reach, each of which may take any
		// number of cities for this.
		const sint32 most_towns = settings.factory_worker_maximum_towns;
		settings.factory_worker_maximum_towns = sint32(cities.get_count()) + 1;
		for (stadt_t *city : cities) {
			city->verbinde_fabriken();
		}
		settings.factory_worker_maximum_towns = most_towns;
	}
	finish_stations_rd();
	apply_halt_orders(*this, halt_orders, loaded_halts);

	if (v >= 99018) {
		for (auto *history : {&year_history, &month_history}) {
			for (auto &row : *history) {
				for (sint64 &value : row) {
					file->rdwr(value);
					if (!loadsave_t::is_possible_amount(value)) {
						file->report_corrupt(
						    "karte_t::load()", "impossible statistics value %lld", static_cast<long long>(value));
						return false;
					}
				}
			}
		}
		last_month_citizens = month_history[1][0];
		// The older rows of these files count goods alone; the companies know everything carried.
		if (v >= 112005 && v <= 120005) {
			restore_history(true);
		}
		scenario->rdwr(file);
	}
	else {
		restore_history(false);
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
		if (text.size() >= MOTD_SIZE) {
			text.resize(MOTD_SIZE - 1);
		}
		if (!text.empty() && !env_t::server) {
			auto *frame = new help_frame_t();
			frame->set_text(text.c_str());
			create_win(frame, w_info, magic_motd);
		}
	}
	if (v > 102003) {
		uint8 active = 0;
		file->rdwr(active);
		if (env_t::restore_UI && active < MAX_PLAYER_COUNT && players[active]) {
			active_player_nr = active;
			active_player = players[active].get();
		}
		if (env_t::restore_UI && holds_windows(file)) {
			// A window of a kind that is open already stays as it is, as through a network game's reload.
			rdwr_all_win(file);
		}
		else if (holds_windows(file)) {
			// A game without windows is read to its end; the records of windows, which only their frames can read,
			// stay unread.
			uint32 first_window = 0;
			file->rdwr(first_window);
		}
	}
	if (damaged()) {
		return false;
	}
	if (handle_tables && !handle_tables->restore()) {
		file->report_corrupt("karte_t::load()", "where new handles are numbered");
		return false;
	}
	screen.set_progress(2 * rows);
	load_version = env_t::savegame_version_str ? loadsave_t::int_version(env_t::savegame_version_str).number : 0;
	dbg->warning("karte_t::load()", "loaded savegame from %i/%i, next month=%i, ticks=%i (per month=1<<%i)", last_month,
	    last_year, next_month_ticks, ticks, ticks_per_world_month_shift);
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
	bool torn_down = false;
	const bool loaded = load_stream(file, torn_down);
	if (!loaded && torn_down) {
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
	bool torn_down = false;
	const bool loaded = load_stream(&file, torn_down);
	const char *close_error = file.close();
	if (close_error || !loaded) {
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
