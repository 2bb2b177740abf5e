#include "fuzz/fuzz_pakset.h"

#include <cstdlib>

#include "dataobj/environment.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velgraph16.h"
#include "network/pakset_info.h"
#include "support/flat_world.h"
#include "veltool.h"
#include "bauer/hausbauer.h"
#include "bauer/vehicle_builder.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/schedule.h"
#include "player/velplayer.h"
#include "vehicle/velvehicle.h"
#include "velconvoi.h"
#include "veldepot.h"
#include "velhalt.h"
#include "velline.h"
#include "vellinemgmt.h"
#include "velworld.h"

void fuzz_load_default_pakset()
{
	static const bool loaded = [] {
		env_t::num_threads = 1;
		env_t::show_money_message = 0;
		env_t::objfilename = "velpak64/";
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

/// A way along the first bare row from `from` on, from x0 to x1, a depot at x0, stops at two columns, and a line
/// between them whose convoy of the vehicles leaves the depot. The row after the next.
template <class DEPOT>
sint16 add_route(karte_t *world, player_t *player, sint16 from, const char *way, const char *depot_building,
    haltestelle_t::stationtyp stop, int line_type, std::initializer_list<const char *> vehicles)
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
		gr->neuen_weg_bauen(w, (x > x0 ? ribi_t::west : 0) | (x < x1 ? ribi_t::east : 0), player);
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
			halt->add_grund(gr);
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

} // namespace

std::unique_ptr<karte_t> fuzz_pakset_world()
{
	fuzz_load_default_pakset();
	settings_t &defaults = env_t::default_settings;
	defaults.size_x = defaults.size_y = 24;
	defaults.use_timeline = 0;
	defaults.city_count = 1;
	defaults.factory_count = 2;
	defaults.tourist_attractions = 0;
	defaults.river_number = 0;
	defaults.no_trees = true;
	settings_t sets = defaults;
	auto world = std::make_unique<karte_t>();
	world->init(&sets, flat_grid(sets).data());
	world->init_new_player(3, 2);
	world->init_new_player(4, 3);
	// Convoys of the way kinds that a flat land takes, on lines of the first company and of a computer player.
	sint16 row = add_route<strassendepot_t>(world.get(), world->get_player(0), 1, "road", "road_depot", haltestelle_t::busstop,
	    velline_t::truckline, {"city_bus"});
	row = add_route<bahndepot_t>(world.get(), world->get_player(0), row, "wooden_sleeper_track", "train_depot",
	    haltestelle_t::railstation, velline_t::trainline, {"steam_engine", "passenger_car", "mail_car"});
	add_route<tramdepot_t>(world.get(), world->get_player(3), row, "tram_track", "tram_depot",
	    haltestelle_t::tramstop, velline_t::tramline, {"tram_car"});
	// The harnesses fuzz a world with this traffic; without it they would fuzz less than they say.
	uint32 driving = 0;
	for (const convoihandle_t &cnv : world->convoys()) {
		driving += cnv->get_line().is_bound() && cnv->get_state() != convoi_t::INITIAL;
	}
	// The tram's depot does not start it on this track; it waits there with its line.
	if (world->convoys().get_count() != 3 || driving != 2 || world->get_cities().empty()) {
		std::abort();
	}
	return world;
}
