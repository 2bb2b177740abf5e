// Drawing of the minimap: the cached pixels and the overlays of the display mode on top.
#include <algorithm>
#include <cassert>

#include "boden/grund.h"
#include "dataobj/translator.h"
#include "descriptor/building_desc.h"
#include "descriptor/factory_desc.h"
#include "display/velcolor.h"
#include "display/viewport.h"
#include "gui/minimap.h"
#include "obj/gebaeude.h"
#include "player/velplayer.h"
#include "utils/velrandom.h"
#include "velcity.h"
#include "veldepot.h"
#include "velevent.h"
#include "velfab.h"
#include "velhalt.h"
#include "velworld.h"

namespace {

constexpr uint8 COL_BACKGROUND = 240;
constexpr uint8 COL_LABEL = 215;

PIXVAL palette(int index) { return color_idx_to_rgb(PIXVAL(index)); }

/// Depot colours by object type, from the rail depot (12) on.
constexpr uint8 depot_typ_to_color[19] = {155, 171, 131, 0, 0, 0, 0, 0, 0, 76, 128, 153, 0, 0, 0, 0, 0, 0, 134};

/// Narrow-gauge depots lie beyond the table; they share the rail depots' colour.
uint8 depot_color(obj_t::typ type)
{
	if (type == obj_t::narrowgaugedepot) {
		return 155;
	}
	// The table starts at the rail depot, so type 21 reads entry 9, colour 76. The range test has
	// to come before the read, as a type below 12 or above 30 lies outside the array; such types
	// get colour 0.
	const int i = int(type) - int(obj_t::bahndepot);
	return 0 <= i && i < 19 ? depot_typ_to_color[i] : 0;
}

// Zero and negative values give 0, so a station without traffic gets no radius from its statistic.
// Large values are capped before the cast, which would otherwise drop their high bits.
sint32 ilog2(sint64 v) { return v <= 0 ? 0 : sint32(log2(uint32(std::min<sint64>(v, 0xffffffff)))); }

} // namespace

void minimap_t::draw(scr_coord pos)
{
	karte_t *welt = karte_t::world;
	assert(welt);
	// A negative component falls back to what is shown now, so the comparison before calc_map()
	// sees no change in it.
	if (wanted_offset.x < 0 || wanted_offset.y < 0) {
		wanted_offset = shown_offset;
	}
	if (wanted_size.w < 0 || wanted_size.h < 0) {
		wanted_size = shown_size;
	}
	// The monthly statistics behind the colours changed.
	if (welt->get_current_month() != seen_month) {
		seen_month = welt->get_current_month();
		full_refresh_due = true;
	}
	if (mode != last_mode) {
		// The exclusive or holds the modes switched on as well as those switched off. Bits outside
		// MAP_PIXEL_FLAGS, such as MAP_TOWN, leave the cached pixels as they are.
		const uint32 changed = mode ^ last_mode;
		if (changed & MAP_PIXEL_FLAGS) {
			full_refresh_due = true;
		}
		if ((changed & MAP_MODE_HALT_FLAGS) || !(mode & MAP_LINES)) {
			stop_list.clear();
		}
		// 0x10000e is MAP_LINES together with the passenger, mail and freight bits, which decide
		// what the network contains. Setting the seen counter one behind the world's makes
		// collect_network() gather again; from 0 it wraps to 255, which still differs.
		if ((changed & 0x10000e) || ((mode & MAP_LINES) && stop_list.empty())) {
			seen_schedule_counter = uint8(welt->get_schedule_counter() - 1);
		}
		last_mode = mode;
	}
	if (full_refresh_due || wanted_offset != shown_offset || wanted_size != shown_size) {
		calc_map();
	}
	if (pixel_cache.empty()) {
		return;
	}
	if ((mode & MAP_PAX_DEST) && chosen_city) {
		// A count below the last one seen cannot come from added destinations, so the whole map is
		// coloured afresh to remove the old cells. A higher count paints the cells over the pixels
		// already cached.
		const uint32 changes = chosen_city->get_destinations_changes();
		if (changes < seen_pax_change) {
			calc_map();
		}
		else if (changes > seen_pax_change && chosen_city->get_destinations_new().get_count() > 0) {
			paint_pax_destinations();
		}
		seen_pax_change = changes;
	}

	// Where the pane is larger than the map, the window's own background shows: a black band there looked like
	// a part of the map.
	const scr_coord origin = pos + shown_offset;
	display_array_wh(origin.x, origin.y, cache_size.w, cache_size.h, pixel_cache.data());

	// Collecting must precede drawing, and the network must precede the other overlays because it
	// fades the map beneath it. Its result also decides the colour of the city names and whether
	// factory names appear.
	collect_network();
	const bool lines_drawn = draw_network(pos);
	if (mode & MAP_MODE_HALT_FLAGS) {
		draw_stations(pos);
	}
	else {
		// Without the network the list holds the stops of the convoy whose schedule editor is open.
		draw_network_stations(pos);
	}
	draw_cities(pos, lines_drawn);
	if (mode & MAP_TOURIST) {
		draw_attractions(pos);
	}
	if (mode & MAP_FACTORIES) {
		draw_factories(pos);
	}
	if (mode & MAP_DEPOT) {
		draw_depots(pos);
	}
	draw_view_outline(pos);
	if (!lines_drawn) {
		draw_factory_name(pos);
	}
}

void minimap_t::paint_pax_destinations()
{
	// A sparse grid of colours over the map; every cell covers at least its first tile.
	const sparse_tpl<uint16> &destinations = chosen_city->get_destinations_new();
	const sint32 w = karte_t::world->get_size().x, h = karte_t::world->get_size().y;
	const sint32 columns = destinations.get_width(), rows = destinations.get_height();
	for (sint32 r = 0; r < rows; r++) {
		// Multiplying before dividing spreads the rounding over the map. With 64 tiles and 128
		// rows, rows 0 and 1 both cover tile 0 and the later coloured one wins; without the lower
		// bound row 0 would cover no tile.
		const sint32 y0 = r * h / rows, y1 = std::max((r + 1) * h / rows, y0 + 1);
		for (sint32 c = 0; c < columns; c++) {
			const uint16 colour = destinations.get(uint16(c), uint16(r));
			// An empty cell leaves the map colour visible.
			if (colour == 0) {
				continue;
			}
			const sint32 x0 = c * w / columns, x1 = std::max((c + 1) * w / columns, x0 + 1);
			for (sint32 y = y0; y < y1; y++) {
				for (sint32 x = x0; x < x1; x++) {
					set_map_color(koord(sint16(x), sint16(y)), PIXVAL(colour));
				}
			}
		}
	}
}

void minimap_t::draw_stations(scr_coord pos)
{
	// The name waits until all circles are drawn, so that none covers it. Where several stations
	// are near the mouse, the last in the list is named.
	const halthandle_t *under_mouse = nullptr;
	scr_coord label_pos;
	// Starting at 1 keeps the scale above zero. The largest change of this drawing is kept for the
	// next one, so stations early in the list are not measured against a maximum that is still
	// growing.
	sint32 max_change = 1;
	const sint32 r_extra = zoom_in > 1 ? 1 : 0;
	for (const halthandle_t &halt : haltestelle_t::alle_haltestellen) {
		if (!halt.is_bound() || !halt->get_owner()) {
			continue;
		}
		PIXVAL colour = 0;
		sint32 v = 0;
		if (mode & MAP_STATUS) {
			colour = halt->get_status_color();
			v = ilog2(sint64(halt->get_capacity(0)) / 32);
		}
		else if (mode & MAP_SERVICE) {
			const sint64 n = halt->get_finance_history(1, haltestelle_t::HALT_STAT_CONVOYS);
			// The maximum is raised before it is used, so the busiest station reaches 128, a
			// radius of 7, and no station exceeds it. It starts at 1, which keeps the division
			// valid.
			max_service = sint32(std::max<sint64>(max_service, n));
			colour = calc_severity_color_log(sint32(n), max_service);
			v = ilog2(n * 128 / max_service);
		}
		else if (mode & MAP_WAITCHANGE) {
			const sint64 ch = halt->get_finance_history(0, haltestelle_t::HALT_STAT_WAITING) -
			                  halt->get_finance_history(1, haltestelle_t::HALT_STAT_WAITING);
			max_change = sint32(std::max<sint64>(max_change, ch < 0 ? -ch : ch));
			const sint64 x = std::max(max_change, max_waiting_change);
			// This maps -x to x onto the ten colours, with no change in the middle. For x = 100, a
			// change of -100 gives 0, no change gives 1000 / 201 = 4, and +100 gives 2000 / 201 =
			// 9.
			colour = x == 0 ? palette(106) : palette(severity_color[std::clamp<sint64>((x + ch) * 10 / (2 * x + 1), 0, 9)]);
			v = ilog2((ch < 0 ? -ch : ch) / 32);
		}
		else {
			sint64 n = 0;
			// The three remaining modes differ in the count and in the maximum it is measured
			// against. The pointer picks the maximum, so the code after the branches can raise it
			// and choose the colour for each of them.
			sint32 *max = &max_waiting;
			if (mode & MAP_ORIGIN) {
				if (!halt->get_pax_enabled() && !halt->get_mail_enabled()) {
					continue;
				}
				n = halt->get_finance_history(1, haltestelle_t::HALT_STAT_HAPPY) +
				    halt->get_finance_history(1, haltestelle_t::HALT_STAT_UNHAPPY) +
				    halt->get_finance_history(1, haltestelle_t::HALT_STAT_NO_ROUTE);
				max = &max_origin;
			}
			else if (mode & MAP_TRANSFER) {
				// A transfer counts for passengers or mail only if the station accepts that kind;
				// other stations are not drawn in this mode.
				const bool transfer = (halt->get_pax_enabled() && halt->get_link(0).is_transfer) ||
				                      (halt->get_mail_enabled() && halt->get_link(1).is_transfer);
				if (!transfer) {
					continue;
				}
				n = halt->get_finance_history(1, haltestelle_t::HALT_STAT_ARRIVED) +
				    halt->get_finance_history(1, haltestelle_t::HALT_STAT_DEPARTED);
				max = &max_transfer;
			}
			else {
				n = halt->get_finance_history(0, haltestelle_t::HALT_STAT_WAITING);
			}
			*max = sint32(std::max<sint64>(*max, n));
			colour = calc_severity_color_log(sint32(std::min<sint64>(n, 0x7fffffff)), *max);
			v = ilog2(n / 32);
		}
		const scr_coord c = map_to_screen_coord(halt->get_basis_pos()) + pos;
		const int r = int(v + r_extra);
		display_filled_circle_rgb(c.x, c.y, r, colour);
		// The rim has a radius of at least 1, so a station whose value gives 0 can still be seen.
		display_circle_rgb(c.x, c.y, std::max(r, 1), palette(COL_BACKGROUND));
		if (koord_distance(halt->get_basis_pos(), pointer_tile) <= 2) {
			under_mouse = &halt;
			label_pos = c;
		}
	}
	if (under_mouse) {
		draw_halt_name(*under_mouse->get_rep(), label_pos);
	}
	max_waiting_change = max_change;
}

// The station must have an owner, whose colour fills the box; both callers skip stations without
// one.
void minimap_t::draw_halt_name(const haltestelle_t &halt, scr_coord c) const
{
	const char *name = halt.get_name();
	const scr_coord_val w = display_calc_proportional_string_len_width(name) + 8;
	display_ddd_proportional_clip(
	    c.x + 10, c.y + 7, w, 0, palette(halt.get_owner()->get_player_color1() + 3), palette(COL_LABEL), name, true);
}

void minimap_t::draw_cities(scr_coord pos, bool lines_drawn)
{
	const karte_t *welt = karte_t::world;
	if (mode & MAP_TOWN) {
		for (const stadt_t *city : welt->get_cities()) {
			const scr_coord c = map_to_screen_coord(city->get_pos()) + pos;
			// The network fades the map towards colour 215, which is also the label colour, so
			// names over it need the other colour to stay readable.
			display_text_proportional_len_clip_rgb(
			    c.x, c.y, city->get_name(), align_left | text_clip, palette(lines_drawn ? COL_BACKGROUND : COL_LABEL), true);
		}
	}
	if (mode & MAP_CITYLIMIT) {
		for (const stadt_t *city : welt->get_cities()) {
			const koord lo = city->get_linksoben(), hi = city->get_rechtsunten();
			// The corners go round the box in order, so joining each to the next closes the
			// outline. Limits of (10, 10) and (20, 20) give (10, 9), (10, 20), (21, 20) and (21,
			// 9).
			const koord corners[4] = {koord(lo.x, sint16(lo.y - 1)), koord(lo.x, hi.y), koord(sint16(hi.x + 1), hi.y),
			    koord(sint16(hi.x + 1), sint16(lo.y - 1))};
			for (int i = 0; i < 4; i++) {
				const scr_coord a = map_to_screen_coord(corners[i]) + pos;
				const scr_coord b = map_to_screen_coord(corners[(i + 1) % 4]) + pos;
				display_direct_line_dotted_rgb(a.x, a.y, b.x, b.y, 3, 3, palette(155));
			}
		}
	}
}

void minimap_t::draw_attractions(scr_coord pos)
{
	for (gebaeude_t *building : karte_t::world->get_attractions()) {
		const gebaeude_t *first = building->get_first_tile();
		// A building of several tiles is drawn once, at its first tile.
		if (first != building) {
			continue;
		}
		const sint32 level = building->get_passagier_level();
		max_tourist_ziele = std::max(max_tourist_ziele, level);
		const PIXVAL colour = calc_severity_color_log(level, max_tourist_ziele);
		const scr_coord c = map_to_screen_coord(building->get_pos().get_2d()) + pos;
		// The radius follows the zoom, with a minimum of 1. Level 64 gives 64 / 8 = 8 and a
		// logarithm of 3, so a zoom_in of 2 with a zoom_out of 1 gives 6 pixels.
		const int radius = std::max(1, int(zoom_in * ilog2(level / 8) / zoom_out));
		display_filled_circle_rgb(c.x, c.y, radius, colour);
		display_circle_rgb(c.x, c.y, radius, palette(COL_BACKGROUND));
	}
}

void minimap_t::draw_factories(scr_coord pos)
{
	for (const fabrik_t *fab : karte_t::world->get_fab_list()) {
		const koord size = fab->get_desc() && fab->get_desc()->get_building() ? fab->get_size() : koord(1, 1);
		const scr_coord c = map_to_screen_coord(fab->get_pos().get_2d()) + pos;
		// Five pixels is the least size, so that a small factory can be found on a map zoomed out.
		// At a zoom_in of 4, a factory of 3 x 2 tiles gets 12 x 8 pixels.
		const scr_coord_val w = scr_coord_val(std::max<sint32>(5, zoom_in * size.x));
		const scr_coord_val h = scr_coord_val(std::max<sint32>(5, zoom_in * size.y));
		// The larger box goes first and leaves a border of one pixel around the coloured one.
		display_fillbox_wh_clip_rgb(c.x - 1, c.y - 1, w + 2, h + 2, palette(COL_BACKGROUND), true);
		display_fillbox_wh_clip_rgb(c.x, c.y, w, h, palette(fab->get_desc() ? fab->get_desc()->color : 0), true);
	}
}

void minimap_t::draw_depots(scr_coord pos)
{
	const player_t *active = karte_t::world->get_active_player();
	for (const depot_t *depot : depot_t::get_depot_list()) {
		if (depot->get_owner() != active) {
			continue;
		}
		const scr_coord c = map_to_screen_coord(depot->get_pos().get_2d()) + pos;
		display_filled_circle_rgb(c.x, c.y, 4, palette(depot_color(depot->get_typ())));
		display_circle_rgb(c.x, c.y, 4, palette(COL_BACKGROUND));
	}
}

void minimap_t::draw_view_outline(scr_coord pos)
{
	const viewport_t *view = karte_t::world->get_viewport();
	if (!view) {
		return;
	}
	const sint32 r = std::max<sint32>(1, tile_raster_width);
	// These are half diagonals in tiles, used to estimate the corners. A display of 1280 x 640
	// with a raster of 64 gives d = 10 and m = 10; around tile (100, 100) the corners become (100,
	// 80), (80, 100), (100, 120) and (120, 100).
	const sint32 d = display_get_height() / r, m = display_get_width() / (2 * r);
	const koord c = view->get_world_position();
	koord corners[4] = {koord(sint16(c.x + m - d), sint16(c.y - m - d)), koord(sint16(c.x - d - m), sint16(c.y + m - d)),
	    koord(sint16(c.x + d - m), sint16(c.y + m + d)), koord(sint16(c.x + d + m), sint16(c.y + d - m))};
	const scr_coord screen[4] = {scr_coord(display_get_width(), 0), scr_coord(0, 0), scr_coord(0, display_get_height()),
	    scr_coord(display_get_width(), display_get_height())};
	for (int i = 0; i < 4; i++) {
		sint32 x = 0, y = 0;
		// The ground found under a screen corner replaces the estimate, which stays where there is
		// none, for example beyond the map edge. The order of screen must therefore match that of
		// corners.
		if (const grund_t *gr = view->get_ground_on_screen_coordinate(screen[i], x, y, false)) {
			corners[i] = gr->get_pos().get_2d();
		}
	}
	for (int i = 0; i < 4; i++) {
		const scr_coord a = map_to_screen_coord(corners[i]) + pos;
		const scr_coord b = map_to_screen_coord(corners[(i + 1) % 4]) + pos;
		display_direct_line_rgb(a.x, a.y, b.x, b.y, palette(171));
	}
}

const fabrik_t *minimap_t::get_factory_near(bool large_area) const
{
	// The tiles are ordered by distance, so the nearest factory wins. The first five are the
	// pointer's tile and its direct neighbours; diagonal neighbours are not tried.
	const koord offsets[9] = {koord(0, 0), koord(0, -1), koord(0, 1), koord(1, 0), koord(-1, 0), koord(0, -2),
	    koord(0, 2), koord(2, 0), koord(-2, 0)};
	for (int i = 0; i < (large_area ? 9 : 5); i++) {
		if (const fabrik_t *fab = fabrik_t::get_fab(pointer_tile + offsets[i])) {
			return fab;
		}
	}
	return nullptr;
}

const fabrik_t *minimap_t::draw_factory_connections(PIXVAL colour, scr_coord pos) const
{
	const fabrik_t *fab = get_factory_near(true);
	if (!fab) {
		return nullptr;
	}
	const karte_t *welt = karte_t::world;
	const bool suppliers = event_get_last_control_shift() & MODIFIER_SHIFT;
	const vector_tpl<koord> &others = suppliers ? fab->get_suppliers() : fab->get_lieferziele();
	const scr_coord from = map_to_screen_coord(fab->get_pos().get_2d()) + pos;
	// Bit 1024 of the clock flips every 1024 ticks, which makes the end points blink.
	const PIXVAL blink = palette(welt->get_ticks() & 1024 ? 215 : 131);
	for (const koord k : others) {
		const fabrik_t *other = fabrik_t::get_fab(k);
		if (!other) {
			continue;
		}
		const scr_coord to = map_to_screen_coord(k) + pos;
		display_direct_line_rgb(from.x, from.y, to.x, to.y, colour);
		display_fillbox_wh_clip_rgb(to.x - 1, to.y - 1, 3, 3, blink, true);
		const char *name = translator::translate(other->get_name());
		const scr_coord_val b = display_calc_proportional_string_len_width(name) + 8;
		// The name moves left to end inside the pane, but not past its left edge. In a pane 200
		// pixels wide at x = 0, a box of 80 starts at 120 at most.
		const scr_coord_val x = std::max<scr_coord_val>(pos.x, std::min<scr_coord_val>(to.x + 10, pos.x + get_size().w - b));
		display_ddd_proportional_clip(x, to.y, b, 0, palette(5), palette(COL_LABEL), name, true);
	}
	return fab;
}

void minimap_t::draw_factory_name(scr_coord pos)
{
	// With the factories shown, the search reaches two tiles and the connections are drawn as a
	// side effect; otherwise the direct neighbours are enough. The colour tells suppliers from
	// consumers.
	const fabrik_t *fab = mode & MAP_FACTORIES
	                          ? draw_factory_connections(
	                                palette(event_get_last_control_shift() & MODIFIER_SHIFT ? 131 : 215), pos)
	                          : get_factory_near(false);
	if (!fab) {
		return;
	}
	const char *name = translator::translate(fab->get_name());
	const scr_coord_val b = display_calc_proportional_string_len_width(name) + 8;
	const scr_coord f = map_to_screen_coord(fab->get_pos().get_2d());
	const scr_coord_val x = f.x + 10 <= 0 ? 0 : std::min<scr_coord_val>(f.x + 10, get_size().w - b);
	display_ddd_proportional_clip(pos.x + x, pos.y + f.y, b, 0, palette(10), palette(COL_LABEL), name, true);
}
