#include "fuzz/fuzz_pakset.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "dataobj/environment.h"
#include "fuzz/fuzz_harness.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velgraph16.h"
#include "network/pakset_info.h"
#include "support/flat_world.h"
#include "utils/velrandom.h"
#include "utils/velstring.h"
#include "veltool.h"
#include "bauer/hausbauer.h"
#include "bauer/vehicle_builder.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "obj/gebaeude.h"
#include "obj/wayobj.h"
#include "dataobj/scenario.h"
#include "dataobj/schedule.h"
#include "player/velplayer.h"
#include "vehicle/velvehicle.h"
#include "velconvoi.h"
#include "veldepot.h"
#include "velhalt.h"
#include "velline.h"
#include "vellinemgmt.h"
#include "velversion.h"
#include "velworld.h"

void fuzz_load_default_pakset()
{
	static const bool loaded = [] {
		env_t::num_threads = 1;
		env_t::show_money_message = 0;
		env_t::objfilename = "velpak64/";
		// The scripts load their base scripts from the program folder.
		tstrncpy(env_t::program_dir, VELU_PROGRAM_DIR, sizeof(env_t::program_dir));
		if (!obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", "") || !obj_reader_t::finish_loading()) {
			std::abort();
		}
		display_set_base_raster_width(64);
		tool_t::init_menu();
		tool_t::read_menu(VELU_PROGRAM_DIR "velpak64/");
		pakset_info_t::calculate_checksum();
		return true;
	}();
	(void)loaded;
}

namespace {

constexpr sint16 x0 = 1, x1 = 12;

/// The first row from `from` on whose tiles from x0 to x1 are bare land: the town and the factories stand where
/// the world put them.
sint16 free_row(const karte_t *world, sint16 from)
{
	for (sint16 y = from; y < world->get_size().y; y++) {
		bool bare = true;
		for (sint16 x = x0; x <= x1 && bare; x++) {
			const grund_t *gr = world->lookup_surface(koord(x, y));
			bare = gr && gr->get_typ() == grund_t::boden && gr->obj_count() == 0 && !gr->hat_wege();
		}
		if (bare) {
			return y;
		}
	}
	std::abort();
}

/// A way along the first bare row from `from` on, from x0 to x1, with the way object along it when one is named, a
/// depot at x0, stops at two columns (of the station building when one is named), and a line between them whose
/// convoy of the vehicles leaves the depot. The row after the next.
template <class DEPOT>
sint16 add_route(karte_t *world, player_t *player, sint16 from, const char *way, const char *depot_building,
    haltestelle_t::stationtyp stop, int line_type, std::initializer_list<const char *> vehicles,
    const char *way_object = nullptr, const char *stop_building = nullptr)
{
	const way_desc_t *desc = way_builder_t::get_desc(way);
	const building_desc_t *building = hausbauer_t::get_desc(depot_building);
	if (!desc || !building) {
		std::abort();
	}
	const sint16 y = free_row(world, from);
	for (sint16 x = x0; x <= x1; x++) {
		grund_t *gr = world->lookup_surface(koord(x, y));
		if (!gr || gr->get_typ() != grund_t::boden || gr->obj_count() > 0) {
			continue;
		}
		weg_t *w = weg_t::alloc(desc->get_finance_waytype());
		w->set_desc(desc);
		const ribi_t::ribi ribi = ribi_t::ribi((x > x0 ? ribi_t::west : 0) | (x < x1 ? ribi_t::east : 0));
		gr->neuen_weg_bauen(w, ribi, player);
		if (way_object) {
			const way_obj_desc_t *wire = wayobj_t::find_desc(way_object);
			if (!wire) {
				std::abort();
			}
			wayobj_t::extend_wayobj(gr->get_pos(), player, ribi, wire, false);
		}
	}
	grund_t *depot_ground = world->lookup_surface(koord(x0, y));
	if (!depot_ground->hat_weg(desc->get_waytype())) {
		std::abort();
	}
	auto *depot = new DEPOT(depot_ground->get_pos(), player, building->get_tile(0, 0, 0));
	depot_ground->obj_add(depot);
	const linehandle_t line = player->get_line_management().create_line(line_type, player);
	line->create_schedule();
	for (const sint16 x : {sint16(4), sint16(10)}) {
		grund_t *gr = world->lookup_surface(koord(x, y));
		if (gr->hat_weg(desc->get_waytype())) {
			const halthandle_t halt = haltestelle_t::create(player, stop);
			if (stop_building) {
				const building_tile_desc_t *tile = hausbauer_t::find_tile(stop_building, 0);
				if (!tile) {
					std::abort();
				}
				gr->obj_add(new gebaeude_t(gr->get_pos(), player, tile));
			}
			halt->add_grund(gr);
			if (stop_building) {
				halt->recalc_station_type();
			}
			line->get_schedule()->append(gr);
		}
	}
	convoihandle_t cnv = depot->add_convoi(true);
	for (const char *name : vehicles) {
		if (const vehicle_desc_t *vehicle = vehicle_builder_t::get_info(name)) {
			depot->append_vehicle(cnv, depot->buy_vehicle(vehicle), false, true);
		}
	}
	if (line->get_schedule()->get_count() > 1 && cnv->get_vehicle_count() > 0) {
		cnv->set_line(line);
		depot->start_convoi(cnv, false);
	}
	return sint16(y + 2);
}

/// A way on the first bare row from `from` on, from `first` to `last` (within x0 to x1), with a station of the
/// building at each of the columns; their grounds in that order, after those already in `stops`. The row after the
/// next.
sint16 add_stations(karte_t *world, player_t *player, sint16 from, const char *way, sint16 first, sint16 last,
    const char *station, std::initializer_list<sint16> columns, std::vector<grund_t *> &stops)
{
	const way_desc_t *desc = way_builder_t::get_desc(way);
	const building_tile_desc_t *tile = hausbauer_t::find_tile(station, 0);
	if (!desc || !tile) {
		std::abort();
	}
	const sint16 y = free_row(world, from);
	for (sint16 x = first; x <= last; x++) {
		weg_t *w = weg_t::alloc(desc->get_waytype());
		w->set_desc(desc);
		world->lookup_surface(koord(x, y))
		    ->neuen_weg_bauen(w, (x > first ? ribi_t::west : 0) | (x < last ? ribi_t::east : 0), player);
	}
	for (const sint16 x : columns) {
		grund_t *gr = world->lookup_surface(koord(x, y));
		const halthandle_t halt = haltestelle_t::create(koord(x, y), player);
		gr->obj_add(new gebaeude_t(gr->get_pos(), player, tile));
		if (!halt->add_grund(gr)) {
			std::abort();
		}
		halt->recalc_station_type();
		stops.push_back(gr);
	}
	return sint16(y + 2);
}

/// A line over the stops whose convoy of one vehicle starts at the first. Ships and aircraft come from no depot:
/// their depots want water and taxiways that a small land does without.
void add_station_line(player_t *player, int line_type, const char *vehicle, const std::vector<grund_t *> &stops)
{
	const vehicle_desc_t *kind = vehicle_builder_t::get_info(vehicle);
	if (!kind) {
		std::abort();
	}
	const linehandle_t line = player->get_line_management().create_line(line_type, player);
	line->create_schedule();
	for (grund_t *gr : stops) {
		line->get_schedule()->append(gr);
	}
	line->get_schedule()->finish_editing();
	auto *cnv = new convoi_t(player);
	cnv->add_vehikel(vehicle_builder_t::build(stops.front()->get_pos(), player, nullptr, kind));
	cnv->set_schedule(cnv->front()->generate_new_schedule());
	cnv->set_line(line);
	cnv->start();
}

/// Whether every convoy of the world leaves the tile where it stands within a few seconds of game time.
bool every_convoy_moves(karte_t *world)
{
	std::vector<koord3d> start;
	for (const convoihandle_t &cnv : world->convoys()) {
		start.push_back(cnv->front()->get_pos());
	}
	for (int i = 0; i < 400; i++) {
		world->sync_step(50, true, false);
		if (i % 16 == 0) {
			world->step();
		}
	}
	size_t n = 0, moved = 0;
	for (const convoihandle_t &cnv : world->convoys()) {
		if (cnv->front()->get_pos() != start[n++]) {
			moved++;
		}
		else {
			fprintf(stderr, "fuzz_pakset_world: convoy %s does not move (%s)\n", cnv->get_name(),
			    convoi_t::state_names[cnv->get_state()]);
		}
	}
	return moved == start.size();
}

/// Small default settings: a load that fails builds a fresh world from them, which must cost little.
settings_t &small_defaults()
{
	settings_t &defaults = env_t::default_settings;
	defaults.size_x = defaults.size_y = 24;
	defaults.use_timeline = 0;
	defaults.city_count = 1;
	defaults.factory_count = 2;
	defaults.tourist_attractions = 0;
	defaults.river_number = 0;
	defaults.no_trees = true;
	return defaults;
}

/// The map of fuzz_pakset_world() with its town, factories, companies and convoys, built afresh.
std::unique_ptr<karte_t> build_map()
{
	settings_t sets = small_defaults();
	auto world = std::make_unique<karte_t>();
	world->init(&sets, flat_grid(sets).data());
	world->init_new_player(3, 2);
	world->init_new_player(4, 3);
	// Convoys of every kind on lines of the first company and of a computer player.
	sint16 row = add_route<strassendepot_t>(world.get(), world->get_player(0), 1, "road", "road_depot", haltestelle_t::busstop,
	    velline_t::truckline, {"city_bus"});
	row = add_route<bahndepot_t>(world.get(), world->get_player(0), row, "wooden_sleeper_track", "train_depot",
	    haltestelle_t::railstation, velline_t::trainline, {"steam_engine", "passenger_car", "mail_car"});
	row = add_route<tramdepot_t>(world.get(), world->get_player(3), row, "tram_track", "tram_depot",
	    haltestelle_t::tramstop, velline_t::tramline, {"tram_car"}, "overheadline");
	std::vector<grund_t *> docks, airports;
	row = add_stations(world.get(), world->get_player(0), row, "canal", x0, x1, "dock", {3, 10}, docks);
	add_station_line(world->get_player(0), velline_t::shipline, "passenger_ferry", docks);
	// Two runways away from the map's edge, which an aircraft needs room to approach, each with its terminal where
	// the aircraft gets its clearance to take off.
	row = add_stations(world.get(), world->get_player(0), row, "runway", 3, 6, "airport_terminal", {4}, airports);
	row = add_stations(world.get(), world->get_player(0), row, "runway", 8, 11, "airport_terminal", {11}, airports);
	add_station_line(world->get_player(0), velline_t::airline, "propeller_plane", airports);
	return world;
}

/// A running scenario, whose rules the server checks every tool command against. Its script's log goes into the
/// harness's own folder. A saved game finds its script only in the pak set's scenarios, so the script starts anew
/// on the loaded world.
void start_scenario(karte_t *world)
{
	const std::filesystem::path old_folder = std::filesystem::current_path();
	std::filesystem::current_path(fuzz_folder());
	auto scenario = std::make_unique<scenario_t>(world);
	if (scenario->init(VELU_SOURCE_DIR "/tests/fuzz/", "scenario", world) != nullptr) {
		std::abort();
	}
	// The world has taken it.
	(void)scenario.release();
	std::filesystem::current_path(old_folder);
}

/// Without its traffic and rules the world would fuzz less than the harnesses say.
void expect_whole(karte_t *world)
{
	uint32 driving = 0;
	for (const convoihandle_t &cnv : world->convoys()) {
		const bool on_its_way = cnv->get_line().is_bound() && cnv->get_state() != convoi_t::INITIAL;
		if (!on_its_way) {
			fprintf(stderr, "fuzz_pakset_world: convoy %s stands (%s)\n", cnv->get_name(),
			    convoi_t::state_names[cnv->get_state()]);
		}
		driving += on_its_way;
	}
	if (world->convoys().get_count() != 5 || driving != 5 || world->get_cities().empty() ||
	    !world->get_scenario()->is_scripted()) {
		std::abort();
	}
}

} // namespace

namespace {

/// The saved game of the map, built and saved once a process, its traffic seen to run.
const std::string &saved_map()
{
	fuzz_load_default_pakset();
	static const std::string saved = [] {
		std::unique_ptr<karte_t> built = build_map();
		const std::string path = fuzz_folder() + "pakset_world.sve";
		if (!built->save(path.c_str(), false, SAVEGAME_VERSION, true)) {
			std::abort();
		}
		start_scenario(built.get());
		expect_whole(built.get());
		if (!every_convoy_moves(built.get())) {
			std::abort();
		}
		return path;
	}();
	return saved;
}

/// Gives the world the saved map again, with its scenario running.
void restore(karte_t &world)
{
	small_defaults();
	if (!world.load(saved_map().c_str())) {
		std::abort();
	}
	// Loading leaves the generator as the last input left it; each input starts from the same draws.
	setvelrand(1, KEEP_SEED);
	start_scenario(&world);
	expect_whole(&world);
}

} // namespace

karte_t &fuzz_pakset_world()
{
	saved_map();
	// One world for the process, which every call gives the saved game again: a new world composes the ground
	// images of the pak set, which costs more than anything else the harnesses do. It lives until the process
	// ends, and so is never torn down after the pak set.
	static karte_t &world = *new karte_t();
	restore(world);
	return world;
}

std::unique_ptr<karte_t> fuzz_new_pakset_world()
{
	saved_map();
	auto world = std::make_unique<karte_t>();
	restore(*world);
	return world;
}

void fuzz_add_bus_line(karte_t &world, player_t *player)
{
	const sint16 y = sint16(add_route<strassendepot_t>(&world, player, 1, "road", "road_depot", haltestelle_t::busstop,
	                            velline_t::truckline, {"city_bus"}, nullptr, "bus_stop") -
	    2);
	// At the road's other end a depot without vehicles, which its company may remove at any time.
	grund_t *east = world.lookup_surface(koord(x1, y));
	if (!east || !east->hat_weg(road_wt)) {
		std::abort();
	}
	east->obj_add(new strassendepot_t(east->get_pos(), player, hausbauer_t::get_desc("road_depot")->get_tile(0, 0, 0)));
}
