// The world record: construction, map allocation, teardown and the world lists.
#include "velworld.h"

#include <algorithm>
#include <cassert>
#include <mutex>
#include <optional>

#include "boden/boden.h"
#include "boden/wasser.h"
#include "dataobj/environment.h"
#include "dataobj/powernet.h"
#include "dataobj/translator.h"
#include "dataobj/loadsave.h"
#include "dataobj/records.h"
#include "bauer/fabrikbauer.h"
#include "bauer/hausbauer.h"
#include "dataobj/scenario.h"
#include "descriptor/ground_desc.h"
#include "descriptor/sound_desc.h"
#include "display/velview.h"
#include "display/viewport.h"
#include "gui/components/gui_world_view.h"
#include "gui/minimap.h"
#include "gui/velwin.h"
#include "network/network.h"
#include "network/network_cmd.h"
#include "obj/transformer.h"
#include "obj/zeiger.h"
#include "player/velplayer.h"
#include "script/api_param.h"
#include "tpl/freelist.h"
#include "utils/log.h"
#include "vehicle/velvehicle.h"
#include "velconvoi.h"
#include "bauer/goods_manager.h"
#include "velcity.h"
#include "velfab.h"
#include "velhalt.h"
#include "utils/velrandom.h"
#include "veldebug.h"
#include "velintr.h"
#include "velloadingscreen.h"
#include "velmesg.h"
#include "velsys.h"
#include "veltool.h"

namespace {

/// Guards the lowest and highest height while map bands are processed on several threads.
std::mutex height_mutex;

/// Windows of objects, grounds, depots and factories are known by the address of what they show.
bool windows_of_addresses_open()
{
	for (int i = 0; i < win_get_open_count(); i++) {
		const ptrdiff_t magic = win_get_record(i).magic_number;
		if (magic < magic_none || magic > magic_max) {
			return true;
		}
	}
	return false;
}

} // namespace

karte_t::karte_t() : settings(env_t::default_settings)
{
	attractions.resize(16);
	last_interaction = dr_time();
	viewport = std::make_unique<viewport_t>(this, koord::invalid, 0, 0);
	dirty = true;
	goods_manager_t::set_multiplier(1000);
	load_version = env_t::savegame_version_str ? loadsave_t::int_version(env_t::savegame_version_str).number : 0;
	msg = std::make_unique<message_t>();
	records = std::make_unique<records_t>(msg.get());
	// Without a pak set's grounds (tools, tests) there is nothing to compose.
	if (ground_desc_t::outside && ground_desc_t::sea) {
		ground_desc_t::init_ground_textures(this);
	}
	groundwater = static_cast<sint8>(settings.groundwater);
	world = this;
}

karte_t::~karte_t()
{
	is_sound = false;
	destroy();
	viewport.reset();
	records.reset();
	msg.reset();
	if (world == this) {
		world = nullptr;
	}
}

uint8 karte_t::sp2num(const player_t *player)
{
	return player ? player->get_player_nr() : uint8(player_t::PLAYER_UNOWNED);
}

void karte_t::update_min_max_height(sint8 height)
{
	std::lock_guard lock(height_mutex);
	if (height < min_height) {
		min_height = height;
	}
	else if (height > max_height) {
		max_height = height;
	}
}

void karte_t::init_tiles()
{
	assert(!plan);
	const uint32 x = map_size.x, y = map_size.y;
	plan = kept_plan.take(x * y);
	grid_hgts = kept_grid_hgts.take((x + 1) * (y + 1));
	water_hgts = kept_water_hgts.take(x * y);
	max_height = min_height = 0;
	players[0] = std::make_unique<player_t>(0);
	players[1] = std::make_unique<player_t>(1);
	for (int i = 2; i < MAX_PLAYER_COUNT; i++) {
		players[i].reset();
	}
	active_player = players[0].get();
	active_player_nr = 0;
	average_speed = {60, 80, 40, 350, 0, 0, 0, 0};
	records->clear_speed_records();
	last_frame_ms.fill(2147483647);
	last_step_nr.fill(4294967295u);
	last_frame_idx = 0;
	pending_season_recheck = pending_snowline_recheck = 0;
	tile_counter = 0;
	last_month_citizens = 0;
	year_history = {};
	month_history = {};
	// The handles of the old map mean nothing on the new one. Loaded lines take their saved ids, but the search for
	// a free one must start where every other machine's starts, whatever lines this one had before.
	convoihandle_t::init(1024);
	halthandle_t::init(1024);
	linehandle_t::init(1024);
	vehicle_base_t::set_overtaking_offsets(settings.drive_left);
	scenario = std::make_unique<scenario_t>(this);
	unclean_rotation = unsaveable = false;
}

void karte_t::init(settings_t *sets, const sint8 *heights)
{
	const intr_hold_t building;
	clear_random_mode(INTERACTIVE_RANDOM | STEP_RANDOM | SYNC_STEP_RANDOM);
	// The players of a network game play the old world: a server keeps only its listening sockets, a client leaves.
	if (env_t::networkmode) {
		if (env_t::server) {
			network_reset_server();
		}
		else {
			network_core_shutdown();
		}
	}
	destroy();
	foreign = false;
	script_api::new_world();
	// The statics that a loaded game set follow the new world's settings.
	pumpe_t::new_world();
	senke_t::new_world();
	settings = *sets;
	// The names of the new world's towns, stops and factories are given in the language it is made in.
	if (env_t::language_iso && *env_t::language_iso) {
		snprintf(settings.name_language_iso, sizeof(settings.name_language_iso), "%.2s", env_t::language_iso);
	}
	koord::locality_factor = settings.get_locality_factor(settings.starting_year);
	vehicle_base_t::set_diagonal_multiplier(settings.diagonal_multiplier, settings.diagonal_multiplier);
	// A timeline that only the new-world dialog distinguishes is a plain timeline in the world.
	settings.use_timeline &= 1;
	groundwater = static_cast<sint8>(settings.groundwater);
	ticks = 0;
	last_step_ticks = 0;
	// A new world starts in January; its creator steps it on to the starting month.
	current_month = settings.starting_year * 12;
	last_month = 0;
	last_year = settings.starting_year;
	steps = 0;
	ticks_per_world_month_shift = settings.bits_per_month;
	ticks_per_world_month = 1u << ticks_per_world_month_shift;
	next_month_ticks = ticks_per_world_month;
	// The cities are founded with the city road, city cars and pedestrians of their time.
	recalc_average_speed();
	init_height_to_climate();
	// Beginner mode pays more for every good, and factories deliver without waiting for demand.
	if (settings.first_beginner) {
		goods_manager_t::set_multiplier(settings.beginner_price_factor);
		settings.just_in_time = 0;
	}
	else {
		goods_manager_t::set_multiplier(1000);
	}
	recalc_season_snowline(false);
	dbg->message("karte_t::init()", "hausbauer_t::new_world()");
	hausbauer_t::new_world();
	// The map grows from nothing to the settings' size.
	map_size = koord(0, 0);
	map_max = koord(-1, -1);
	dbg->message("karte_t::init()", "init_tiles");
	init_tiles();
	cursor = std::make_unique<zeiger_t>(koord3d::invalid, nullptr);
	enlarge_map(&settings, heights);
	populate_new_world();
	// The tiles of the new map set the speed bonus back to the defaults.
	recalc_average_speed();
	// The searches for the places of towns and factories held hundreds of thousands of small nodes for a while.
	freelist_t::release_free_chunks();
	// Map creation shows the first city; a map without cities opens at its centre.
	if (cities.empty()) {
		viewport->change_world_position(koord3d(map_size / 2, 0));
	}
	set_map_counter(generate_new_map_counter());
	step_mode = NORMAL;
	reset_timer();
	is_sound = true;
	set_dirty();
	// Every company starts with the query tool.
	if (!tool_t::general_tool.empty()) {
		selected_tool.fill(tool_t::general_tool[0]);
	}
}

void karte_t::destroy()
{
	const intr_hold_t tearing_down;
	is_sound = false;
	destroying = true;
	dbg->message("karte_t::destroy()", "destroying world");
	unsaveable = false;
	announced_month = -1;
	for (int i = 0; unclean_rotation && i < 4; i++) {
		dbg->message("karte_t::destroy()", "rotating");
		rotate90();
	}
	if (unclean_rotation) {
		dbg->fatal("karte_t::destroy()", "Map cannot be cleanly destroyed in any rotation!");
	}
	// The squares count twice, as their objects and grounds go on the bands and then here.
	const sint64 squares = plan ? sint64(map_size.x) * map_size.y : 0;
	const sint64 city_count_before = sint64(cities.get_count()), convoy_count = sint64(convoi_array.get_count());
	const unsigned total =
	    unsigned(std::min<sint64>(squares * 2 + 10 * city_count_before + convoy_count + 256, UINT32_MAX));
	std::optional<loadingscreen_t> screen;
	if (plan) {
		screen.emplace(translator::translate("Destroying map ..."), total);
	}
	unsigned done = 0;
	const auto advance = [&](sint64 by) {
		done = unsigned(std::min<sint64>(done + by, total));
		if (screen) {
			screen->set_progress(done);
		}
	};
	goods_in_game.clear();
	labels.clear();
	dbg->message("karte_t::destroy()", "label clear");
	if (cursor) {
		cursor->change_pos(koord3d::invalid);
		cursor.reset();
	}
	sync_list.clear();
	sync_buildings.clear();
	sync_eyecandy.clear();
	dbg->message("karte_t::destroy()", "sync list cleared");
	while (!convoi_array.empty()) {
		convoi_array.back()->destroy();
	}
	advance(convoy_count);
	dbg->message("karte_t::destroy()", "convois destroyed");
	haltestelle_t::destroy_all();
	dbg->message("karte_t::destroy()", "stops destroyed");
	for (fabrik_t *fab : fab_list) {
		fab->clear_target_cities();
	}
	const sint32 city_count = settings.city_count;
	while (!cities.empty()) {
		remove_city(cities[0]);
	}
	settings.city_count = city_count;
	advance(10 * city_count_before);
	dbg->message("karte_t::destroy()", "towns destroyed");
	if (plan) {
		// The map's pool starts again below, so its trees and plain grounds need no call each, unless a window
		// that knows an object by its address would be left open. Those go first, on all threads; the rest from
		// the last square to the first, as delete[] would, with the memory of the squares ahead on its way.
		const bool drop = !windows_of_addresses_open();
		if (drop) {
			world_xy_loop(&karte_t::drop_scenery_squares, WHOLE_ROWS);
		}
		const sint32 count = sint32(map_size.x) * map_size.y;
		size_t dropped = 0;
		for (sint32 i = count; i-- > 0;) {
			if (drop && plan[i].get_ground_count() == 0) {
				// Gone on the bands; a station array left goes with the square.
				continue;
			}
			planquadrat_t::prefetch_ahead(plan.get(), count, i, -1);
			if (screen && i % map_size.x == 0) {
				screen->set_progress(unsigned(done + sint64(count - i) * 2));
			}
			if (drop) {
				dropped += plan[i].drop_for_restart();
			}
			else {
				plan[i].clear();
			}
		}
		freelist_t::forget_map_nodes(dropped);
	}
	map_size = koord(1, 1);
	map_max = koord(0, 0);
	if (plan) {
		kept_plan.keep(plan);
	}
	advance(squares * 2);
	dbg->message("karte_t::destroy()", "planquadrat destroyed");
	// The lines went with their grounds without splitting their nets.
	powernet_t::new_world();
	if (grid_hgts) {
		kept_grid_hgts.keep(grid_hgts);
	}
	if (water_hgts) {
		kept_water_hgts.keep(water_hgts);
	}
	active_player = nullptr;
	for (auto &player : players) {
		player.reset();
	}
	dbg->message("karte_t::destroy()", "player destroyed");
	while (!fab_list.empty()) {
		delete fab_list.remove_first();
	}
	dbg->message("karte_t::destroy()", "factories destroyed");
	attractions.clear();
	dbg->message("karte_t::destroy()", "attraction list destroyed");
	scenario.reset();
	// The next map then takes its nodes in the order that it builds or reads them, one after the other in memory.
	if (!freelist_t::restart_map_nodes()) {
		dbg->message("karte_t::destroy()", "map nodes still in use outside the map");
	}
	advance(256);
	dbg->message("karte_t::destroy()", "world destroyed");
	destroying = false;
}

void karte_t::drop_scenery_squares(sint16 x_min, sint16 x_max, sint16 y_min, sint16 y_max)
{
	size_t dropped = 0;
	for (sint16 y = y_min; y < y_max; y++) {
		planquadrat_t *row = access_nocheck(koord(0, y));
		for (sint16 x = x_min; x < x_max; x++) {
			planquadrat_t::prefetch_ahead(row, x_max, x, 1);
			dropped += row[x].drop_scenery_for_restart();
		}
	}
	freelist_t::forget_map_nodes(dropped);
}

void karte_t::set_scenario(scenario_t *new_scenario)
{
	if (scenario.get() != new_scenario) {
		scenario.reset(new_scenario);
	}
}

void karte_t::set_schedule_counter()
{
	assert((get_random_mode() & INTERACTIVE_RANDOM) == 0);
	schedule_counter++;
}

void karte_t::add_convoi(convoihandle_t cnv)
{
	assert(cnv.is_bound());
	convoi_array.append_unique(cnv);
}

void karte_t::rem_convoi(convoihandle_t cnv)
{
	convoi_array.remove(cnv);
}

koord3d karte_t::get_cursor_pos() const
{
	return cursor ? cursor->get_pos() : koord3d::invalid;
}

bool karte_t::play_sound_area_clipped(koord pos, uint16 sound_id, sound_type_t type) const
{
	if (!is_sound || !cursor) {
		return false;
	}
	const uint32 distance = koord_distance(pos, cursor->get_pos().get_2d());
	if (distance <= 99) {
		const uint32 scaling = env_t::sound_distance_scaling;
		const uint8 volume = static_cast<uint8>(scaling * 255 / (distance * distance + std::max<uint32>(scaling, 1)));
		if (volume >= 9) {
			sound_play(sound_id, volume, type);
		}
	}
	return distance < 25;
}

uint16 karte_t::get_sound_id(const grund_t *gr) const
{
	if (!gr || !(gr->ist_natur() || gr->is_water())) {
		return NO_SOUND_SAMPLE;
	}
	const koord3d at = get_cursor_pos();
	sint16 id;
	if (gr->get_hoehe() < snowline) {
		const planquadrat_t *plan = access(at.get_2d());
		id = sound_desc_t::climate_sounds[plan ? plan->get_climate() : water_climate];
	}
	else {
		id = sound_desc_t::climate_sounds[arctic_climate];
	}
	if (id != NO_SOUND) {
		return static_cast<uint16>(id);
	}
	if (at.z == groundwater && !gr->is_water()) {
		return sound_desc_t::beach_sound == NO_SOUND ? NO_SOUND_SAMPLE : uint16(sound_desc_t::beach_sound);
	}
	const obj_t *first = gr->obj_bei(0);
	if (first && first->get_typ() == obj_t::baum) {
		return sound_desc_t::forest_sound == NO_SOUND ? NO_SOUND_SAMPLE : uint16(sound_desc_t::forest_sound);
	}
	return NO_SOUND_SAMPLE;
}

void karte_t::prepare_tiles(const rect_t &new_area, const rect_t &old_area)
{
	if (new_area == old_area || !plan) {
		return;
	}
	rect_t fragments[rect_t::MAX_FRAGMENTS];
	const size_t count = new_area.fragment_difference(old_area, fragments);
	for (size_t f = 0; f < count; f++) {
		rect_t area = fragments[f];
		// The back walls and far rows of a square look at the squares up to five rows behind it.
		if (area.origin.y == new_area.origin.y) {
			const sint16 more = std::clamp<sint16>(new_area.origin.y, 0, 5);
			area.origin.y = sint16(area.origin.y - more);
			area.size.y = sint16(area.size.y + more);
		}
		if (area.origin.x == new_area.origin.x) {
			const sint16 more = std::clamp<sint16>(new_area.origin.x, 0, 5);
			area.origin.x = sint16(area.origin.x - more);
			area.size.x = sint16(area.size.x + more);
		}
		area.mask(rect_t(koord(0, 0), map_size));
		for (sint16 y = area.origin.y; y < area.origin.y + area.size.y; y++) {
			for (sint16 x = area.origin.x; x < area.origin.x + area.size.x; x++) {
				access_nocheck(koord(x, y))->update_underground();
			}
		}
	}
}

void karte_t::update_underground()
{
	dbg->message("karte_t::update_underground()", "karte_t::update_underground_map()");
	main_view_t::clear_prepared();
	world_view_t::invalidate_all();
	set_dirty();
}

void karte_t::stop(bool quit)
{
	finish_loop = true;
	env_t::quit_velmardon = quit;
}

void karte_t::set_map_counter(uint32 counter)
{
	map_counter = counter;
	// The server answers the ready reports of clients that load this map.
	if (env_t::server) {
		nwc_ready_t::append_map_counter(counter);
	}
}

uint32 karte_t::generate_new_map_counter() const
{
	// Within the same millisecond as the last one the clock would give the old map's counter again, and clients
	// could not tell the new map from the old.
	const uint32 counter = dr_time();
	return counter == map_counter ? counter + 1 : counter;
}

void karte_t::rotate90()
{
	if (!plan) {
		unclean_rotation = unsaveable = false;
		return;
	}
	dbg->message("karte_t::rotate90()", "called");
	// A building that cannot turn cleanly raises both flags again while its ground turns.
	unclean_rotation = unsaveable = false;
	settings.rotation = (settings.rotation + 1) & 3;
	// Saving writes the size of the settings, and loading allocates the map from it.
	std::swap(settings.size_x, settings.size_y);
	if (cursor) {
		cursor->change_pos(koord3d::invalid);
	}
	// The catchments are linked again from the turned tiles.
	for (halthandle_t halt : haltestelle_t::alle_haltestellen) {
		halt->release_factory_links();
	}
	const sint16 w = map_size.x, h = map_size.y;
	auto turned_plan = make_page_array<planquadrat_t>(uint32(w) * h);
	auto turned_grid = make_page_array<sint8>(uint32(w + 1) * (h + 1));
	auto turned_water = make_page_array<sint8>(uint32(w) * h);
	// Tile (x, y) goes to (h - 1 - y, x) on a map that is h wide and w high.
	for (sint16 y = 0; y < h; y++) {
		for (sint16 x = 0; x < w; x++) {
			const uint32 to = (h - 1 - y) + x * h;
			swap(turned_plan[to], plan[x + y * w]);
			turned_water[to] = water_hgts[x + y * w];
		}
	}
	for (sint16 y = 0; y <= h; y++) {
		for (sint16 x = 0; x <= w; x++) {
			turned_grid[(h - y) + x * (h + 1)] = grid_hgts[x + y * (w + 1)];
		}
	}
	map_size = koord(h, w);
	map_max = map_size - koord(1, 1);
	plan = std::move(turned_plan);
	grid_hgts = std::move(turned_grid);
	water_hgts = std::move(turned_water);
	// The grounds rotate about the old largest y, which is the new largest x.
	map_size = koord(w, h);
	for (uint32 i = 0; i < uint32(w) * h; i++) {
		for (uint8 g = 0; g < plan[i].get_ground_count(); g++) {
			plan[i].get_ground_at(g)->rotate90();
		}
	}
	grund_t::finish_rotate90();
	// A vehicle that waits off the map, which no ground holds, turns about the same line, whole: a load takes the
	// way ahead of it from the place it names next.
	for (const convoihandle_t &cnv : convoi_array) {
		for (uint8 i = 0; i < cnv->get_vehicle_count(); i++) {
			vehicle_t *v = cnv->get_vehikel(i);
			if (v->get_flag(obj_t::not_on_map) && v->get_pos() != koord3d::invalid) {
				v->rotate90();
			}
		}
	}
	map_size = koord(h, w);
	for (sint16 y = 0; y < map_size.y; y++) {
		for (sint16 x = 0; x < map_size.x; x++) {
			rotate_transitions(koord(x, y));
		}
	}
	for (stadt_t *city : cities) {
		city->rotate90(map_max.x);
	}
	for (fabrik_t *fab : fab_list) {
		fab->rotate90(map_max.x);
	}
	for (fabrik_t *fab : fab_list) {
		fab->finish_rotate90();
	}
	// Stations link the turned factories again, so they follow the factories.
	for (halthandle_t halt : haltestelle_t::alle_haltestellen) {
		halt->rotate90(map_max.x);
	}
	for (convoihandle_t cnv : convoi_array) {
		cnv->rotate90(map_max.x);
	}
	for (auto &player : players) {
		if (player) {
			player->rotate90(map_max.x);
		}
	}
	for (koord &label : labels) {
		if (label.x >= 0 || label.y >= 0) {
			label = koord(map_max.x - label.y, label.x);
		}
	}
	viewport->rotate90(map_max.x);
	msg->rotate90(map_max.x);
	win_rotate90(map_max.x);
	// The minimap's picture turns with the map; one that is not square takes its new shape.
	minimap_t *minimap = minimap_t::get_instance();
	const bool minimap_shown = minimap_t::is_visible;
	if (get_size().x != get_size().y) {
		minimap->init();
		minimap_t::is_visible = minimap_shown;
	}
	if (minimap_shown) {
		minimap->set_display_mode(minimap_t::mode);
	}
	factory_builder_t::new_world();
	if (scenario) {
		scenario->rotate90(map_max.x);
	}
	script_api::rotate90();
	// Convoys find their routes again on the turned map.
	set_schedule_counter();
	update_map();
	set_dirty();
}
