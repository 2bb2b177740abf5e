/*
 * Paints the world into a cached pixel image, giving each tile a ground colour and then, by
 * display mode, a colour for traffic, owners, power and the like. A full pass sizes the cache and
 * paints the tiles of the shown section; afterwards single tiles are repainted through the hook
 * that grund_t calls on a change. Tile painting does nothing until the first full pass has marked
 * the map visible. Changes of zoom or mode only request a refresh, which the next full pass
 * carries out. Several scales are relative to the highest value met since init(), so their colours
 * depend on what has been painted so far.
 */
#include "gui/minimap.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <memory>

#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/powernet.h"
#include "descriptor/building_desc.h"
#include "descriptor/factory_desc.h"
#include "display/velcolor.h"
#include "display/viewport.h"
#include "obj/gebaeude.h"
#include "obj/leitung.h"
#include "player/velplayer.h"
#include "utils/velrandom.h"
#include "velcity.h"
#include "velevent.h"
#include "velfab.h"
#include "velhalt.h"
#include "velplan.h"
#include "velworld.h"

namespace {

/// Palette indices: five of water, deep to shallow, then 31 of land, low to high.
constexpr uint8 map_type_color[36] = {97, 99, 19, 21, 23, 160, 161, 162, 163, 164, 165, 166, 167, 205, 206, 207, 172,
    174, 159, 158, 157, 156, 154, 115, 114, 113, 112, 216, 217, 218, 219, 220, 221, 222, 223, 224};

constexpr uint8 COL_STATION = 131;
constexpr uint8 COL_VEHICLE = 171;
constexpr uint8 COL_BACKGROUND = 240;

karte_t *world()
{
	// For callers that need a world; functions that may run without one test karte_t::world first.
	assert(karte_t::world);
	return karte_t::world;
}

PIXVAL palette(int index) { return color_idx_to_rgb(PIXVAL(index)); }

// Indices outside 0 to 9 take the colour at the nearer end, so callers need not limit their
// scales.
PIXVAL severity(sint64 index) { return palette(minimap_t::severity_color[std::clamp<sint64>(index, 0, 9)]); }

/// The owner's stations and owned tiles on the map.
PIXVAL owner_color(const player_t *owner) { return palette(owner->get_player_color1() + 3); }

/// The factory's map colour when a building of a factory stands on the ground, else -1.
int factory_colour(const grund_t *gr)
{
	const auto *building = static_cast<const gebaeude_t *>(gr->suche_obj(obj_t::gebaeude));
	const fabrik_t *fab = building ? building->get_fabrik() : nullptr;
	return fab && fab->get_desc() ? fab->get_desc()->color : -1;
}

const weg_t *way_nr(const grund_t *gr, int nr)
{
	// 0 asks for the first way, any other number for the second. The second sits in object slot 1,
	// but only when the ground has two ways; otherwise the result is null.
	if (nr == 0) {
		return gr->get_weg(any_wt);
	}
	return gr->has_two_ways() ? static_cast<const weg_t *>(gr->obj_bei(1)) : nullptr;
}

/// Vehicles of convoys, not pedestrians or private cars.
bool carries_convoy_vehicle(const grund_t *gr)
{
	for (uint8 i = 0; i < gr->get_objlist().get_top(); i++) {
		const obj_t *obj = gr->obj_bei(i);
		// Relies on the obj_t values of all convoy vehicles lying between road_vehicle and
		// air_vehicle.
		if (obj && obj->get_typ() >= obj_t::road_vehicle && obj->get_typ() <= obj_t::air_vehicle) {
			return true;
		}
	}
	return false;
}

/// The index of the logarithmic scale of a way statistic: log2(v * 1024 / (max + 1)).
PIXVAL way_statistic_color(sint64 v, sint32 max)
{
	if (max < 2) {
		return palette(106);
	}
	// With a maximum of 127, a value of 1 gives 1024 / 128 = 8 and index 3, while 64 gives 512 and
	// index 9. The product is formed in 64 bits so that large values don't overflow.
	return severity(log2(uint32(std::max<sint64>(0, v * 1024 / (sint64(max) + 1)))));
}

void check_zoom(sint16 zoom_in, sint16 zoom_out)
{
	// The projection relies on one factor being 1: the map is either enlarged or reduced, never
	// both. The casts below keep the parameters used when assert compiles to nothing.
	assert((zoom_in == 1 || zoom_out == 1) && "zoom_in ==1 || zoom_out ==1");
	(void)zoom_in;
	(void)zoom_out;
}

} // namespace

const uint8 minimap_t::severity_color[10] = {106, 2, 85, 86, 29, 30, 171, 71, 39, 132};

minimap_t *minimap_t::get_instance()
{
	// Lives for the whole run: every tile change of every world reaches it.
	static minimap_t *single_instance = new minimap_t();
	return single_instance;
}

minimap_t::minimap_t()
{
	mode = MAP_TOWN;
	// The hook is a plain function without captures, so it has to look up the instance when it is
	// called.
	grund_t::on_change = [](koord k) { get_instance()->calc_map_pixel(k); };
}

void minimap_t::init()
{
	pixel_cache.clear();
	cache_size = scr_size(0, 0);
	full_refresh_due = true;
	// Tile changes are ignored from here until calc_map() has built a new cache.
	is_visible = false;
	set_size(get_max_size());
	// Zero marks these maxima as not yet measured; calc_map_pixel() then starts one pass over the
	// map. The others begin at 1.
	max_passed = max_cargo = max_building_level = 0;
	max_service = max_transfer = max_origin = max_waiting = max_tourist_ziele = 1;
	chosen_city = nullptr;
	set_selected_cnv(convoihandle_t());
}

PIXVAL minimap_t::calc_height_color(sint16 height, sint16 groundwater)
{
	const settings_t &sets = karte_t::world ? karte_t::world->get_settings() : env_t::default_settings;
	const sint32 top = std::max<sint32>(1, sets.world_maximum_height);
	sint32 d = height - groundwater;
	if (d > 0) {
		// Land is spread over 31 shades and rounded up, so that the lowest land never falls back
		// to a water index. With a top of 10, a height of 5 gives 164 / 10 = 16 and index 20; the
		// top itself gives index 35. Water is not scaled: the water level has index 4, and four or
		// more below it index 0.
		d = (d * 31 + top - 1) / top;
	}
	return color_idx_to_rgb(map_type_color[std::clamp<sint32>(d + 4, 0, 35)]);
}

PIXVAL minimap_t::calc_ground_color(const grund_t *gr)
{
	const karte_t *welt = world();
	const sint8 groundwater = welt->get_groundwater();
	// The order of the tests is the order of precedence: a stop hides everything else, then come
	// the special ground types, ways, power lines and at last the bare height.
	if (gr->is_halt()) {
		return palette(COL_STATION);
	}
	const koord k = gr->get_pos().get_2d();
	switch (gr->get_typ()) {
		case grund_t::wasser: {
			if (const int colour = factory_colour(gr); colour >= 0) {
				return palette(colour);
			}
			return calc_height_color(sint16(welt->get_grid_hgt(k) + gr->get_grund_hang() % 3), welt->get_water_hgt(k));
		}
		case grund_t::fundament: {
			const int colour = factory_colour(gr);
			return palette(colour >= 0 ? colour : 212);
		}
		case grund_t::tunnelboden:
			return palette(189);
		case grund_t::brueckenboden:
			return palette(232);
		case grund_t::monorailboden:
			return palette(155);
		default:
			break;
	}
	if (const weg_t *way = way_nr(gr, 0)) {
		switch (way->get_waytype()) {
			case road_wt:
				return palette(208);
			case track_wt:
			case tram_wt:
				return palette(185);
			case water_wt:
				return palette(147);
			case air_wt:
				return palette(28);
			default:
				return palette(135);
		}
	}
	if (gr->suche_obj(obj_t::leitung)) {
		return palette(55);
	}
	if (gr->get_hoehe() > groundwater) {
		return calc_height_color(sint16(gr->get_hoehe() + gr->get_grund_hang() % 3), groundwater);
	}
	// Ground at or below the water level is coloured as if one step above it, so that it does not
	// look like water.
	return calc_height_color(sint16(groundwater + 1), groundwater);
}

PIXVAL minimap_t::calc_severity_color(sint32 value, sint32 max)
{
	if (max == 0) {
		return palette(106);
	}
	// Linear scale: with a maximum of 99, a value of 50 gives 500 / 100 = 5 and 99 gives 9.
	// Dividing by max + 1 keeps the maximum itself below 10.
	return severity(sint64(value) * 10 / (sint64(max) + 1));
}

PIXVAL minimap_t::calc_severity_color_log(sint32 value, sint32 max)
{
	if (max < 2) {
		return palette(106);
	}
	if (value <= 0x3fffff) {
		return severity(log2(uint32(std::max<sint64>(0, sint64(value) * 1024 / (sint64(max) + 1)))));
	}
	// Larger values take the floating-point logarithm, rounded to the nearest index; severity()
	// limits the result.
	return severity(std::lround(std::log2(double(value) * 1024.0 / double(max))));
}

scr_coord minimap_t::map_to_screen_coord(koord k) const
{
	check_zoom(zoom_in, zoom_out);
	const koord size = world()->get_size();
	sint32 x = k.x * zoom_in, y = k.y * zoom_in;
	if (iso_view) {
		// The shift by the map's height keeps x from going negative. On a map 64 tiles high at
		// zoom 1, tile (0, 63) lands at x 0 and tile (10, 4) at (69, 7). The old x is still needed
		// for y, hence the temporary.
		const sint32 ix = x - y - 1 + size.y * zoom_in;
		y = (x + y) / 2;
		x = ix;
	}
	return scr_coord(scr_coord_val(x / zoom_out), scr_coord_val(y / zoom_out));
}

koord minimap_t::screen_to_map_coord(scr_coord s) const
{
	check_zoom(zoom_in, zoom_out);
	const sint32 x = s.x * zoom_out / zoom_in, y = s.y * zoom_out / zoom_in;
	if (iso_view) {
		// Half the sum of x + 2 * y, less the map's height, gives the tile's x. The zoom is
		// already divided out, so the height enters in tiles. The result can lie outside the map,
		// so callers must check it.
		const sint32 mx = (x + 2 * y - world()->get_size().y) / 2;
		return koord(sint16(mx), sint16(2 * y - mx));
	}
	return koord(sint16(x), sint16(y));
}

scr_size minimap_t::get_max_size() const
{
	// init() asks for the size even when there is no world yet.
	if (!karte_t::world) {
		return scr_size(0, 0);
	}
	const koord size = world()->get_size();
	const sint32 p = zoom_in, t = zoom_out;
	if (iso_view) {
		// The extra 2 * p leaves room for the last tile, since a diamond is up to 2 * zoom_in
		// pixels wide.
		return scr_size(scr_coord_val((size.x * p + size.y * p - 1) / t + 2 * p),
		    scr_coord_val((size.x * p + size.y * p) / 2 / t));
	}
	return scr_size(scr_coord_val(size.x * p / t), scr_coord_val(size.y * p / t));
}

void minimap_t::calc_map_size()
{
	set_size(get_max_size());
	full_refresh_due = true;
}

bool minimap_t::change_zoom_factor(bool magnify)
{
	const koord size = world()->get_size();
	const sint32 m = std::max<sint32>(1, std::max(size.x, size.y));
	if (magnify) {
		// Magnifying first brings zoom_out down to 1 and only then raises zoom_in; reducing goes
		// the opposite way. So one of the two stays 1, as check_zoom() demands.
		if (zoom_out >= 2) {
			zoom_out--;
		}
		else if (zoom_in < std::min<sint32>(16, 32767 / (2 * m))) {
			zoom_in++;
		}
		else {
			return false;
		}
	}
	else {
		if (zoom_in >= 2) {
			zoom_in--;
		}
		else if (zoom_out <= 15) {
			zoom_out++;
		}
		else {
			return false;
		}
	}
	set_size(get_max_size());
	full_refresh_due = true;
	return true;
}

void minimap_t::set_display_mode(uint32 new_mode)
{
	mode = new_mode;
	full_refresh_due = true;
}

void minimap_t::invalidate_map_lines_cache()
{
	if (karte_t::world) {
		// One less than the current counter, so the remembered value no longer matches and the
		// lines count as out of date.
		seen_schedule_counter = uint8(karte_t::world->get_schedule_counter() - 1);
	}
	full_refresh_due = true;
}

void minimap_t::set_selected_city(const stadt_t *city)
{
	if (city != chosen_city) {
		chosen_city = city;
		seen_pax_change = city ? city->get_destinations_changes() : 0;
		// Before the first full pass there is nothing to repaint; calc_map() will use the new city
		// anyway.
		if (karte_t::world && is_visible) {
			calc_map();
		}
	}
}

void minimap_t::set_map_color_clip(sint32 x, sint32 y, PIXVAL color)
{
	// Pixels outside the cache are dropped, so tiles cut by the edge of the shown section can be
	// painted without further tests.
	if (0 <= x && x < cache_size.w && 0 <= y && y < cache_size.h) {
		pixel_cache[size_t(y) * size_t(cache_size.w) + size_t(x)] = color;
	}
}

void minimap_t::set_map_color(koord k, PIXVAL color)
{
	if (pixel_cache.empty() || !world()->is_within_limits(k)) {
		return;
	}
	// The cache holds just the shown section, so its offset comes off the map position.
	const scr_coord c = map_to_screen_coord(k) - shown_offset;
	if (!iso_view) {
		for (sint32 y = 0; y < zoom_in; y++) {
			for (sint32 x = 0; x < zoom_in; x++) {
				set_map_color_clip(c.x + x, c.y + y, color);
			}
		}
		return;
	}
	const sint32 w = zoom_out == 1 ? 2 * zoom_in : 1;
	// Paints a flat diamond from its middle row outwards, each further row starting two pixels
	// later. With zoom_in 4, w is 8 and n is 1: the middle row has 8 pixels, the rows above and
	// below have 4 each. On a reduced map w is 1 and n is 0, which leaves a single pixel.
	const sint32 n = (w + 1) / 5 + w / 18;
	for (sint32 x = 0; x < w; x++) {
		set_map_color_clip(c.x + x, c.y + n, color);
	}
	sint32 end = w + ((w / 2) % 2) - 2;
	for (sint32 k2 = 1; k2 <= n; k2++, end -= 2) {
		for (sint32 x = 2 * k2; x < end; x++) {
			set_map_color_clip(c.x + x, c.y + n + k2, color);
			set_map_color_clip(c.x + x, c.y + n - k2, color);
		}
	}
}

void minimap_t::calc_map_pixel(koord k)
{
	// A world that takes itself apart removes every object: nothing there to paint.
	if (!is_visible || !karte_t::world || karte_t::world->is_destroying()) {
		return;
	}
	const planquadrat_t *plan = world()->access(k);
	if (!plan || plan->get_boden_count() == 0) {
		return;
	}
	// The last ground in the square's list decides the colour.
	const grund_t *gr = plan->get_boden_bei(uint8(plan->get_boden_count() - 1));
	if (!gr) {
		return;
	}
	if (mode != MAP_PAX_DEST && carries_convoy_vehicle(gr)) {
		set_map_color(k, palette(COL_VEHICLE));
		return;
	}
	// The ground colour goes in first; a mode that has nothing to say about this tile just leaves
	// it standing.
	set_map_color(k, calc_ground_color(gr));

	switch (mode & MAP_PIXEL_FLAGS) {
		case MAP_PASSENGER:
		case MAP_MAIL: {
			if (plan->get_halt_list_count() == 0) {
				break;
			}
			const halthandle_t halt = plan->get_halt_list()[0];
			const uint8 catg = (mode & MAP_PIXEL_FLAGS) == MAP_PASSENGER ? 0 : 1;
			const bool accepts = catg == 0 ? halt->get_pax_enabled() : halt->get_mail_enabled();
			if (halt.is_bound() && accepts && !halt->get_link(catg).connections.empty() && halt->get_owner()) {
				set_map_color(k, owner_color(halt->get_owner()));
			}
			break;
		}
		case MAP_FREIGHT:
		case MAP_TRAFFIC: {
			const bool freight = (mode & MAP_PIXEL_FLAGS) == MAP_FREIGHT;
			sint32 &max = freight ? max_cargo : max_passed;
			if (max == 0) {
				// The first tile after init() measures the whole map once.
				max = 1;
				calc_map();
				return;
			}
			if (const weg_t *way = way_nr(gr, 0)) {
				const way_statistics kind = freight ? way_stat_goods : way_stat_convoys;
				sint32 v = way->get_statistics(WAY_STAT_LAST_MONTH, kind);
				if (const weg_t *second = way_nr(gr, 1)) {
					// Two ways on one tile count together.
					v += second->get_statistics(WAY_STAT_LAST_MONTH, kind);
				}
				max = std::max(max, v);
				set_map_color(k, way_statistic_color(v, max));
			}
			break;
		}
		case MAP_TRACKS: {
			const weg_t *track = way_nr(gr, 0);
			// When the first way is not a track, a track counts only as the second way on a road.
			if (track && track->get_waytype() != track_wt) {
				const weg_t *second = way_nr(gr, 1);
				track = track->get_waytype() == road_wt && second && second->get_waytype() == track_wt ? second : nullptr;
			}
			if (track) {
				set_map_color(k, palette(track->is_electrified() ? 131 : 215));
				if (gr->suche_obj(obj_t::signal) || gr->suche_obj(obj_t::roadsign)) {
					set_map_color(k, palette(COL_VEHICLE));
				}
			}
			break;
		}
		case MAX_SPEEDLIMIT:
			if (const sint32 speed = gr->get_max_speed()) {
				// A speed of 100 gives 1000 / 451 = 2, one of 450 gives 9; faster ones stay at the
				// last colour. Speed 0 keeps the ground colour.
				set_map_color(k, severity(speed * 10 / 451));
			}
			break;
		case MAP_POWERLINES:
			if (const auto *line = static_cast<const leitung_t *>(gr->suche_obj(obj_t::leitung)); line && line->get_net()) {
				const uint64 supply = line->get_net()->get_supply(), demand = line->get_net()->get_demand();
				// Shows the load of the net: a demand of 50 on a supply of 99 gives 500 / 100 = 5,
				// and overload stays at index 9. A net without supply gets the lowest colour.
				set_map_color(k, supply == 0 ? palette(106) : severity(sint64(demand * 10 / (supply + 1))));
			}
			break;
		case MAP_FOREST:
			if (gr->obj_count() >= 2 && gr->obj_bei(uint8(gr->get_objlist().get_top() - 1))->get_typ() == obj_t::baum) {
				set_map_color(k, palette(140));
			}
			break;
		case MAP_OWNER: {
			if (gr->is_halt()) {
				const halthandle_t halt = gr->get_halt();
				if (halt.is_bound() && halt->get_owner()) {
					set_map_color(k, owner_color(halt->get_owner()));
				}
			}
			else if (const weg_t *way = way_nr(gr, 0)) {
				const player_t *owner = way->get_owner();
				set_map_color(k, owner ? owner_color(owner) : palette(155));
			}
			else {
				break;
			}
			if (const obj_t *building = gr->suche_obj(obj_t::gebaeude); building && building->get_owner()) {
				set_map_color(k, owner_color(building->get_owner()));
			}
			break;
		}
		case MAP_LEVEL: {
			if (max_building_level == 0) {
				// Set before the pass for the same reason as the traffic maximum above: it stops
				// the nested calls from starting another.
				max_building_level = 1;
				calc_map();
				return;
			}
			if (gr->get_typ() != grund_t::fundament) {
				break;
			}
			const auto *building = static_cast<const gebaeude_t *>(gr->suche_obj(obj_t::gebaeude));
			if (building && building->is_city_building()) {
				const sint32 level = building->get_tile()->building->level;
				max_building_level = std::max(max_building_level, level);
				set_map_color(k, severity(level * 10 / (max_building_level + 1)));
			}
			break;
		}
		default:
			break;
	}
}

void minimap_t::calc_map()
{
	const scr_size size = get_size();
	// The cache never needs to be larger than the whole map or the part asked for.
	const scr_size want(std::min(size.w, wanted_size.w), std::min(size.h, wanted_size.h));
	if (want != cache_size) {
		cache_size = scr_size(std::max<scr_coord_val>(0, want.w), std::max<scr_coord_val>(0, want.h));
		pixel_cache.assign(size_t(cache_size.w) * size_t(cache_size.h), 0);
	}
	// Offset and visibility must be set before the loops: set_map_color() subtracts the offset,
	// and calc_map_pixel() returns at once while the map is not visible.
	shown_offset = wanted_offset;
	shown_size = wanted_size;
	full_refresh_due = false;
	is_visible = true;
	const koord map = world()->get_size();
	if (iso_view) {
		// The diamond-shaped map leaves the corners uncovered, so they need a background. Every
		// tile is then visited, and those outside the section are clipped pixel by pixel.
		std::fill(pixel_cache.begin(), pixel_cache.end(), palette(COL_BACKGROUND));
		for (sint16 y = 0; y < map.y; y++) {
			for (sint16 x = 0; x < map.x; x++) {
				calc_map_pixel(koord(x, y));
			}
		}
		return;
	}
	const sint32 t = zoom_out, p = zoom_in;
	const sint32 x0 = shown_offset.x * t / p, y0 = shown_offset.y * t / p;
	// Only tiles in the section are visited, plus one for a tile cut by the edge: at zoom_in 4, an
	// offset of 100 and a width of 200 give tiles 25 to 75. On a reduced map the loops step by
	// zoom_out, as that many tiles share a pixel.
	const sint32 x1 = std::min<sint32>(map.x, x0 + cache_size.w * t / p + 1);
	const sint32 y1 = std::min<sint32>(map.y, y0 + cache_size.h * t / p + 1);
	for (sint32 y = y0; y < y1; y += t) {
		for (sint32 x = x0; x < x1; x += t) {
			calc_map_pixel(koord(sint16(x), sint16(y)));
		}
	}
}

bool minimap_t::infowin_event(const event_t *ev)
{
	// The tile under the pointer is noted for every event, including those that are not handled
	// further.
	pointer_tile = screen_to_map_coord(scr_coord(scr_coord_val(ev->mouse_x), scr_coord_val(ev->mouse_y)));
	const bool press_or_drag = ev->event_class == EVC_PRESS || ev->event_class == EVC_DRAG;
	if (!press_or_drag || ev->buttons != BUTTON_LEFT) {
		return false;
	}
	karte_t *welt = world();
	viewport_t *view = welt->get_viewport();
	if (!view) {
		return true;
	}
	// Following a convoy has to end, or it would compete with the position chosen here.
	view->set_follow_convoi(convoihandle_t());
	// The height is looked up only inside the grid, as the pointer may be beside the map; there it
	// is 0.
	const sint8 z = welt->is_within_grid(pointer_tile) ? welt->min_hgt(pointer_tile) : 0;
	view->change_world_position(koord3d(pointer_tile, z));
	return true;
}

void minimap_t::rdwr(loadsave_t *file)
{
	// The order of these three values is the saved format, so it must stay as it is.
	file->rdwr_short(zoom_out);
	file->rdwr_short(zoom_in);
	file->rdwr_bool(iso_view);
	// A damaged record must not break the projection's invariant.
	zoom_in = std::clamp<sint16>(zoom_in, 1, 16);
	zoom_out = std::clamp<sint16>(zoom_out, 1, 16);
	// When both factors are above 1 the enlargement wins: 4 and 3 become 4 and 1.
	if (zoom_in > 1) {
		zoom_out = 1;
	}
}
