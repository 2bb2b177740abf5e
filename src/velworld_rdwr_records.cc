// Reading a saved world, one record of the file after the other.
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
#include "velworld_rdwr_shared.h"


namespace {

using world_rdwr::halt_order_t;

/// The builds before the version text 0.121.0.29 wrote no windows after the active company, whatever version
/// text they wrote; those after write them for every version that has them.
bool holds_windows(const loadsave_t *file)
{
	const uint32 v = file->get_version_number();
	return v > 121000 || (v == 121000 && file->get_edition_number() >= 29);
}

/// Every handle but the null one.
constexpr sint32 max_loaded_stations = 65534;
/// Far beyond what a map holds; a bound on what a damaged count can make us read.
constexpr sint32 max_loaded_factories = 1 << 20;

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

/// Completes the loaded stations, drops those left without tiles or owner, and connects them. Their goods are
/// routed once, unless the file holds the routes of a finished pass: routing them again would give some packets
/// another of the equal routes than the game that was saved had.
void finish_stations_rd()
{
	// Each station keeps the count it was saved with over the pass, so that the loaded game saves to the same
	// bytes.
	const vector_tpl<std::pair<halthandle_t, sint64>> waiting = world_rdwr::waiting_counts();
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
		world_rdwr::keep_waiting_counts(waiting);
	}
	else {
		world_rdwr::route_all_stations(waiting);
	}
}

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
	dbg->warning("karte_t::load()", "Fileversion: %u", file->get_version_number());
	// The records of the file in their order, each followed by what the world makes of it; each reader is false
	// when the file is damaged.
	using reader_t = bool (karte_t::*)(load_context_t &);
	static constexpr reader_t records_in_order[] = {
	    &karte_t::load_settings_record,
	    &karte_t::start_loaded_world,
	    &karte_t::load_date,
	    &karte_t::load_company_slots,
	    &karte_t::load_city_rules,
	    &karte_t::load_cities,
	    &karte_t::load_blocks,
	    &karte_t::load_squares_record,
	    &karte_t::load_factories,
	    &karte_t::load_earlier_line_management,
	    &karte_t::load_stations,
	    &karte_t::load_convoys,
	    &karte_t::load_companies,
	    &karte_t::load_messages,
	    &karte_t::load_edition_records,
	    &karte_t::finish_blocks,
	    &karte_t::load_view,
	    &karte_t::finish_loaded_world,
	    &karte_t::load_statistics,
	    &karte_t::load_motd,
	    &karte_t::load_windows,
	    &karte_t::end_loaded_world,
	};
	load_context_t load(file, torn_down);
	for (const reader_t read : records_in_order) {
		if (!(this->*read)(load)) {
			return false;
		}
	}
	return true;
}

bool karte_t::load_settings_record(load_context_t &load)
{
	loadsave_t *const file = load.file;
	settings_t &loaded = load.loaded;
	loaded.rdwr(file);
	if (file->has_error()) {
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
	return true;
}

bool karte_t::start_loaded_world(load_context_t &load)
{
	loadsave_t *const file = load.file;
	const uint32 v = file->get_version_number();
	dbg->message("karte_t::load()", "Prepare for loading");
	// The marks go with the map: the tools must not keep them.
	world_rdwr::drop_tool_marks(*this);
	load.torn_down = true;
	destroy();
	load.rows = unsigned(load.loaded.size_y);
	load.screen.emplace(translator::translate("Loading map ..."), 2 * load.rows);
	script_api::new_world();
	pumpe_t::new_world();
	senke_t::new_world();
	settings = load.loaded;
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
		init_earlier_height_to_climate();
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
	return true;
}

bool karte_t::load_date(load_context_t &load)
{
	loadsave_t *const file = load.file;
	const uint32 v = file->get_version_number();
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
	return true;
}

bool karte_t::load_company_slots(load_context_t &load)
{
	loadsave_t *const file = load.file;
	const uint32 v = file->get_version_number();
	dbg->message("karte_t::load()", "init player");
	for (uint8 i = 0; i < MAX_PLAYER_COUNT; i++) {
		players[i].reset();
		uint8 kind = settings.player_type[i];
		if (v <= 100999) {
			kind = earlier_company_kind(i, kind);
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
	return true;
}

bool karte_t::load_city_rules(load_context_t &load)
{
	loadsave_t *const file = load.file;
	const uint32 v = file->get_version_number();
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
	if (file->has_error()) {
		return false;
	}
	return true;
}

bool karte_t::load_cities(load_context_t &load)
{
	loadsave_t *const file = load.file;
	dbg->message("karte_t::load()", "init %i cities", settings.city_count);
	{
		const sint32 count = settings.city_count;
		settings.city_count = 0;
		for (sint32 i = 0; i < count && !file->has_error(); i++) {
			auto *city = new stadt_t(file);
			cities.append(city, uint32(std::max<sint32>(city->get_einwohner(), 0)));
			settings.city_count++;
		}
	}
	if (file->has_error()) {
		return false;
	}
	return true;
}

bool karte_t::load_blocks(load_context_t &load)
{
	loadsave_t *const file = load.file;
	dbg->message("karte_t::load()", "loading blocks");
	old_blockmanager_t::rdwr(this, file);
	if (file->has_error()) {
		return false;
	}
	return true;
}

bool karte_t::load_squares_record(load_context_t &load)
{
	loadsave_t *const file = load.file;
	dbg->message("karte_t::load()", "loading tiles");
	if (!load_squares(file)) {
		return false;
	}
	load.screen->set_progress(load.rows);
	load_earlier_ground(file);
	return true;
}

bool karte_t::load_factories(load_context_t &load)
{
	loadsave_t *const file = load.file;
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
		if (file->has_error()) {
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
	return true;
}

bool karte_t::load_stations(load_context_t &load)
{
	loadsave_t *const file = load.file;
	const uint32 v = file->get_version_number();
	haltestelle_t::start_load_game();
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
		load.screen->set_progress(load.rows + load.rows / 4);
		for (sint32 i = 0; i < halt_count && !file->has_error(); i++) {
			const halthandle_t halt = haltestelle_t::create(file);
			load.loaded_halts.push_back(halt);
			if (!halt->existiert_in_welt()) {
				dbg->warning("karte_t::load()", "could not restore stop near %i,%i", halt->get_basis_pos().x,
				    halt->get_basis_pos().y);
			}
		}
		if (file->has_error()) {
			return false;
		}
		if (file->get_edition_number() >= 27 &&
		    !load_halt_orders(file, uint32(map_size.x) * uint32(map_size.y), load.halt_orders)) {
			return false;
		}
		if (file->get_edition_number() >= 33 && !haltestelle_t::rdwr_stale_freight(file, load.stale_freight)) {
			return false;
		}
	}
	return true;
}

bool karte_t::load_convoys(load_context_t &load)
{
	loadsave_t *const file = load.file;
	const uint32 v = file->get_version_number();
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
		for (uint16 i = 0; i < convoi_count && !file->has_error(); i++) {
			add_loaded_convoy();
		}
	}
	else {
		load_earlier_convoy_list(file, add_loaded_convoy);
	}
	dbg->message("karte_t::load()", "%d convois/trains loaded", convoi_array.get_count());
	load.screen->set_progress(load.rows + load.rows / 3);
	if (file->has_error() || (file->get_edition_number() >= 29 && !load_sync_order(file))) {
		return false;
	}
	return true;
}

bool karte_t::load_companies(load_context_t &load)
{
	loadsave_t *const file = load.file;
	const uint32 v = file->get_version_number();
	for (int i = 0; i < (v > 100999 ? MAX_PLAYER_COUNT : 8); i++) {
		if (players[i]) {
			players[i]->rdwr(file);
		}
	}
	for (int i = 0; i < MAX_PLAYER_COUNT; i++) {
		settings.player_active[i] = players[i] && players[i]->is_active();
	}
	dbg->message("karte_t::load()", "players loaded");
	return true;
}

bool karte_t::load_messages(load_context_t &load)
{
	if (load.file->get_version_number() > 102004) {
		msg->rdwr(load.file);
	}
	else if (!env_t::networkmode) {
		msg->clear();
	}
	return true;
}

bool karte_t::load_edition_records(load_context_t &load)
{
	loadsave_t *const file = load.file;
	if (file->get_edition_number() >= 29) {
		records->rdwr(file);
	}
	if (file->get_edition_number() >= 30) {
		rdwr_attraction_order(file);
		world_rdwr::rdwr_city_weights(file, cities, load.city_weights);
	}
	if (file->get_edition_number() >= 31) {
		if (!haltestelle_t::rdwr_loading_queues(file, load.loaded_halts)) {
			return false;
		}
		load.handle_tables.emplace();
		load.handle_tables->rdwr(file);
	}
	dbg->message("karte_t::load()", "messages loaded");
	return true;
}

bool karte_t::finish_blocks(load_context_t &load)
{
	old_blockmanager_t::finish_rd(this);
	dbg->message("karte_t::load()", "blocks loaded");
	return !load.file->has_error();
}

bool karte_t::load_view(load_context_t &load)
{
	loadsave_t *const file = load.file;
	sint32 view_x = 0, view_y = 0;
	file->rdwr(view_x, view_y);
	dbg->message("karte_t::load()", "Setting view to %d,%d", view_x, view_y);
	viewport->change_world_position(koord3d(sint16(view_x), sint16(view_y), 0));
	season = uint8((last_month / 3 + 2) % 4);
	recalc_season_snowline(false);
	return true;
}

bool karte_t::finish_loaded_world(load_context_t &load)
{
	loadsave_t *const file = load.file;
	const uint32 v = file->get_version_number();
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
	load.screen->set_progress(load.rows + load.rows * 3 / 4);
	{
		weighted_vector_tpl<stadt_t *> reweighted(cities.get_count());
		for (stadt_t *city : cities) {
			city->finish_rd();
			city->finish_targets_rd();
			interrupt_check("karte_t::load() cities");
		}
		// Weights as the running game had them: it gives a city its weight when it is founded.
		const bool kept = load.city_weights.size() == cities.get_count();
		for (uint32 i = 0; i < cities.get_count(); i++) {
			reweighted.append(
			    cities[i], kept ? load.city_weights[i] : uint32(std::max<sint32>(cities[i]->get_einwohner(), 0)));
		}
		cities = std::move(reweighted);
	}
	dbg->message("karte_t::load()", "cities initialized");
	load.screen->set_progress(load.rows + load.rows * 7 / 8);
	haltestelle_t::restore_stale_freight(load.stale_freight);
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
		connect_earlier_worker_cities();
	}
	finish_stations_rd();
	apply_halt_orders(*this, load.halt_orders, load.loaded_halts);
	return true;
}

bool karte_t::load_statistics(load_context_t &load)
{
	loadsave_t *const file = load.file;
	const uint32 v = file->get_version_number();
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
	return true;
}

bool karte_t::load_motd(load_context_t &load)
{
	loadsave_t *const file = load.file;
	const uint32 v = file->get_version_number();
	if (v >= 112008) {
		xml_tag_t motd(file, "motd_t");
		std::string text;
		file->rdwr_str(text);
		if (text.size() >= world_rdwr::MOTD_SIZE) {
			text.resize(world_rdwr::MOTD_SIZE - 1);
		}
		if (!text.empty() && !env_t::server) {
			auto *frame = new help_frame_t();
			frame->set_text(text.c_str());
			create_win(frame, w_info, magic_motd);
		}
	}
	return true;
}

bool karte_t::load_windows(load_context_t &load)
{
	loadsave_t *const file = load.file;
	const uint32 v = file->get_version_number();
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
	if (file->has_error()) {
		return false;
	}
	return true;
}

bool karte_t::end_loaded_world(load_context_t &load)
{
	loadsave_t *const file = load.file;
	if (load.handle_tables && !load.handle_tables->restore()) {
		file->report_corrupt("karte_t::load()", "where new handles are numbered");
		return false;
	}
	load.screen->set_progress(2 * load.rows);
	load_version = env_t::savegame_version_str ? loadsave_t::int_version(env_t::savegame_version_str).number : 0;
	dbg->warning("karte_t::load()", "loaded savegame from %i/%i, next month=%i, ticks=%i (per month=1<<%i)", last_month,
	    last_year, next_month_ticks, ticks, ticks_per_world_month_shift);
	return true;
}
