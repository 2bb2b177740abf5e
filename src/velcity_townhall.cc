// The town hall, attractions, monuments and new industry of a growing city, with their place finders.
#include <cstdio>
#include <cstdlib>

#include "bauer/fabrikbauer.h"
#include "bauer/hausbauer.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "dataobj/translator.h"
#include "display/velcolor.h"
#include "finder/placefinder.h"
#include "obj/gebaeude.h"
#include "utils/velrandom.h"
#include "utils/velstring.h"
#include "velcity.h"
#include "veldebug.h"
#include "velmesg.h"
#include "velplan.h"
#include "velworld.h"

namespace {

// Yields the object at the tile's first object index, or nullptr when that index is not below the
// list's top, so callers pass a possibly null result on to as_building.
obj_t *first_obj(const grund_t *gr)
{
	const uint8 index = gr->get_first_obj_index();
	return index < gr->get_objlist().get_top() ? gr->obj_bei(index) : nullptr;
}

// Accepts a null tile and reports no road for it, so the result of lookup_surface can be handed
// over unchecked, even for positions off the map.
bool has_road(const grund_t *gr)
{
	return gr && gr->hat_weg(road_wt);
}

/// The land for a town hall with a road along the sides in dir (north 1, east 2, south 4, west 8).
class townhall_placefinder_t : public placefinder_t {
public:
	townhall_placefinder_t(karte_t *world, uint8 dir) : placefinder_t(world), dir(dir) {}

	// Judges one tile, where d is its offset from the candidate corner pos. Tiles in the strip
	// named by dir must be able to take a road, the rest must be able to take the building.
	bool is_tile_ok(koord pos, koord d, climate_bits cl) const override
	{
		const koord t = pos + d;
		const grund_t *gr = world->lookup_surface(t);
		// The climate number selects one bit of cl: climate 3 is tested against bit value 8.
		if (!gr || gr->get_grund_hang() != slope_t::flat || !(cl & (1u << world->access(t)->get_climate()))) {
			return false;
		}
		// Being flat is not enough, since two flat tiles can lie on different levels. Comparing
		// each tile with the corner tile keeps the whole area on one height.
		if (d != koord(0, 0)) {
			const grund_t *origin = world->lookup_surface(pos);
			if (!origin || origin->get_hoehe() != gr->get_hoehe()) {
				return false;
			}
		}
		// Picks the outermost row or column on the side in dir. With dir 4 and h 4, the tiles with
		// d.y 3 are the road strip and rows 0 to 2 are for the hall.
		const bool road = ((dir & 4) && d.y == h - 1) || (d.x == 0 && (dir & 8)) || (d.y == 0 && (dir & 1)) ||
		    ((dir & 2) && d.x == w - 1);
		if (road) {
			if (gr->get_typ() != grund_t::boden || gr->is_halt()) {
				return false;
			}
			// An existing road may stay in the strip, as it can serve as the road in front of the
			// hall. A tile with two ways, or with a single way that is not a road, is refused.
			if (gr->hat_wege() && (gr->has_two_ways() || !gr->hat_weg(road_wt))) {
				return false;
			}
		}
		else if (!(gr->get_typ() == grund_t::boden && gr->ist_natur()) && gr->get_typ() != grund_t::fundament) {
			return false;
		}
		return gr->kann_alle_obj_entfernen(nullptr) == nullptr;
	}

private:
	uint8 dir;
};

/// Land for a monument whose border may carry roads.
class monument_placefinder_t : public placefinder_t {
public:
	using placefinder_t::placefinder_t;

	// Inner tiles must be untouched, while border tiles may already have a road. Heights are not
	// compared here, which is why check_bau_spezial checks the height again before it lays each
	// road tile of the ring.
	bool is_tile_ok(koord pos, koord d, climate_bits cl) const override
	{
		const koord t = pos + d;
		const grund_t *gr = world->lookup_surface(t);
		if (!gr || !(cl & (1u << world->access(t)->get_climate()))) {
			return false;
		}
		if (gr->get_grund_hang() != slope_t::flat || gr->get_typ() != grund_t::boden) {
			return false;
		}
		if (is_boundary_tile(d)) {
			if (gr->hat_wege() && !gr->hat_weg(road_wt)) {
				return false;
			}
		}
		else if (!gr->ist_natur()) {
			return false;
		}
		return gr->kann_alle_obj_entfernen(nullptr) == nullptr;
	}
};

/// Land for an attraction beside a road, kept away from other attractions in a big city.
class building_place_with_road_finder : public placefinder_t {
public:
	building_place_with_road_finder(karte_t *world, sint16 radius, bool big_city)
	    : placefinder_t(world, radius), big_city(big_city)
	{
	}

	// Works on the whole area at once, because the two things it wants, a road somewhere along the
	// edge and distance from other sites, cannot be decided tile by tile.
	bool is_area_ok(koord pos, sint16 w, sint16 h, climate_bits cl) const override
	{
		if (!world->square_is_free(pos, w, h, nullptr, cl)) {
			return false;
		}
		bool road = false;
		for (sint16 i = -1; i < w; i++) {
			for (sint16 j = -1; j < h; j++) {
				const koord t = pos + koord(i, j);
				const grund_t *gr = world->lookup_surface(t);
				if (!gr) {
					return false;
				}
				if (i >= 0 && i < w - 1 && j >= 0 && j < h - 1) {
					if (gr->get_objlist().get_leitung() ||
					    world->access(t)->get_boden_in_hoehe(sint16(gr->get_hoehe() + 1))) {
						return false;
					}
				}
				else {
					if (big_city) {
						const auto *gb = as_building(first_obj(gr));
						// A tile without a building gets kind 0, which falls outside the refused
						// range of 1 to 7.
						const int kind = gb && gb->get_tile() ? gb->get_tile()->building->get_type() : 0;
						if (kind >= 1 && kind <= 7) {
							return false;
						}
					}
					road = road || has_road(gr);
				}
			}
		}
		if (!road) {
			return false;
		}
		if (big_city) {
			// Starts from the number of map tiles as a large value, then shrinks to the distance
			// of the closest attraction or city position.
			sint32 nearest = sint32(world->get_size_x()) * world->get_size_y();
			for (const gebaeude_t *a : world->get_attractions()) {
				nearest = std::min<sint32>(nearest, koord_distance(pos, a->get_pos().get_2d()));
			}
			for (const stadt_t *c : world->get_cities()) {
				nearest = std::min<sint32>(nearest, koord_distance(pos, c->get_pos()));
			}
			// The area's own size is added to the required distance. With a setting of 3 and an
			// area of 2 by 2, nearest must be at least 7.
			if (nearest < world->get_settings().special_building_distance + w + h) {
				return false;
			}
		}
		return true;
	}

private:
	bool big_city;
};

image_id first_image(const building_desc_t *desc)
{
	return desc->get_tile(0, 0, 0)->get_background(0, 0, 0);
}

} // namespace

// Ends in one of three ways: nothing changes because the level is the same, the hall is replaced
// on its old site, or a new site is sought. In the last case an existing hall is removed first,
// its land is offered to houses, and its road is linked to the new one.
void stadt_t::check_bau_townhall(bool new_town)
{
	karte_t *world = karte_t::world;
	// A city without a town hall asks for a building as if it had no inhabitants, whatever its
	// real population.
	const uint32 p = townhall ? uint32(population) : 0;
	const uint16 date = choice_date();
	const planquadrat_t *square = world->access(townhall_pos);
	const climate cl = square ? square->get_climate() : climate(0);
	const building_desc_t *desc =
	    hausbauer_t::get_special(p, building_desc_t::townhall, date, !townhall || population == 0, cl);
	if (!desc) {
		return;
	}
	const grund_t *here = world->lookup_surface(townhall_pos);
	auto *old = here ? as_building(first_obj(here)) : nullptr;
	// The flag alone is not trusted: if no town hall stands at townhall_pos, the steps for an old
	// hall are skipped, since they all read from old.
	const bool is_new = !townhall || !old || !old->is_townhall();
	dbg->message("stadt_t::check_bau_townhall()", "bev=%d, new=%d name=%s", population, is_new, name.c_str());

	koord old_road = koord::invalid;
	bool moved = false;
	if (!is_new) {
		const building_desc_t *old_desc = old->get_tile()->building;
		if (old_desc->level == desc->level) {
			dbg->message("stadt_t::check_bau_townhall()", "town hall already ok.");
			return;
		}
		uint8 old_layout = old->get_tile()->get_layout();
		koord old_origin = old->get_pos().get_2d() - old->get_tile()->get_offset();
		if (old_desc->size.x != old_desc->size.y && old_desc->layouts == 1) {
			// A single layout cannot tell which way the hall was turned: the far corner of its rectangle can.
			const sint16 a = sint16(old_desc->size.x - 1), b = sint16(old_desc->size.y - 1);
			// Both tables are indexed by layout. For a 3 by 2 hall, a is 2 and b is 1, so layout 1
			// is recognised by a matching tile at (-1, 2) and its rectangle then starts at (-1, 0)
			// from townhall_pos.
			const koord probes[4] = {
			    koord(a, b), koord(sint16(-b), a), koord(sint16(-a), sint16(-b)), koord(b, sint16(-a))};
			const koord corners[4] = {
			    koord(0, 0), koord(sint16(-b), 0), koord(sint16(-a), sint16(-b)), koord(0, sint16(-a))};
			for (uint8 k = 0; k < 4; k++) {
				const grund_t *gr = world->lookup_surface(townhall_pos + probes[k]);
				const auto *gb = gr ? as_building(first_obj(gr)) : nullptr;
				if (gb && gb->is_townhall() && gb->get_tile()->building == old_desc && gb->get_stadt() == this) {
					old_layout = k;
					old_origin = townhall_pos + corners[k];
					break;
				}
			}
		}
		const koord old_size = old_desc->get_size(old_layout);
		// Rebuilding in place needs the new hall to offer the old layout and to fit inside the old
		// footprint. The loops then confirm that each tile of that footprint still belongs to the
		// same building.
		bool intact = old_layout < desc->layouts && desc->get_size(old_layout).x <= old_size.x &&
		    desc->get_size(old_layout).y <= old_size.y;
		for (sint16 x = 0; intact && x < old_size.x; x++) {
			for (sint16 y = 0; intact && y < old_size.y; y++) {
				const grund_t *gr = world->lookup_surface(old_origin + koord(x, y));
				const auto *gb = gr ? as_building(first_obj(gr)) : nullptr;
				intact = gb && gb->is_same_building(old);
			}
		}
		if (intact) {
			const koord new_size = desc->get_size(old_layout);
			koord origin = old_origin;
			// A smaller hall must keep touching the road at its front. For layout 1 the east edge
			// is held: going from 3 tiles wide to 2 moves the origin by one in x. Layout 0 holds
			// the south edge, and the other layouts keep the origin, hence their north and west
			// edges.
			if (old_layout == 1) {
				origin.x = sint16(origin.x + old_size.x - new_size.x);
			}
			else if (old_layout == 0) {
				origin.y = sint16(origin.y + old_size.y - new_size.y);
			}
			// The height is read before the removal below, after which old is no longer used.
			const sint8 height = old->get_pos().z;
			const uint8 layout = uint8(old_layout % desc->layouts);
			hausbauer_t::remove(nullptr, old);
			for (sint16 x = 0; x < new_size.x; x++) {
				for (sint16 y = 0; y < new_size.y; y++) {
					const koord t = origin + koord(x, y);
					if (const grund_t *gr = world->lookup_surface(t); gr && gr->ist_natur()) {
						world->flatten_tile(nullptr, t, height);
					}
				}
			}
			const grund_t *gr = world->lookup_surface(origin);
			gebaeude_t *gb = hausbauer_t::build(owner, gr->get_pos(), layout, desc);
			add_gebaeude_to_stadt(gb);
			if (!new_town) {
				char text[512];
				snprintf(text, sizeof(text),
				    translator::translate(
				        "%s wasted\nyour money with a\nnew townhall\nwhen it reached\n%i inhabitants."),
				    name.c_str(), get_einwohner());
				world->get_message()->add_message(
				    text, origin, message_t::city, color_idx_to_rgb(209), first_image(desc));
			}
			// The name label has to leave the old tile while townhall_pos still points to it.
			// Afterwards the label is set at the current position in either case.
			if (origin != townhall_pos) {
				if (grund_t *old_gr = world->lookup_surface(townhall_pos)) {
					old_gr->set_text(nullptr);
				}
				townhall_pos = origin;
			}
			world->lookup_surface(townhall_pos)->set_text(name.c_str());
			return;
		}
		// Moving: remember the road in front of the old site and fill the site with houses.
		const koord size = old_desc->size;
		const auto road_at = [&](koord k) { return has_road(world->lookup_surface(k)); };
		// Candidates are tried in order: the remembered road tile, then one building length ahead,
		// then one behind. If none has a road, old_road stays invalid and no link to the new hall
		// is built later.
		if (road_at(townhall_road_pos)) {
			old_road = townhall_road_pos;
		}
		else if (const koord ahead = townhall_pos + (old_layout == 0 ? koord(0, size.y) : koord(size.x, 0));
		         road_at(ahead)) {
			old_road = ahead;
		}
		else if (const koord behind = townhall_pos - (old_layout == 0 ? koord(0, size.y) : koord(size.x, 0));
		         road_at(behind)) {
			old_road = behind;
		}
		dbg->message("stadt_t::check_bau_townhall()", "delete townhall at (%s)", old_origin.get_str());
		hausbauer_t::remove(nullptr, old);
		for (sint16 x = 0; x < old_size.x; x++) {
			for (sint16 y = 0; y < old_size.y; y++) {
				const koord t = old_origin + koord(x, y);
				const grund_t *gr = world->lookup_surface(t);
				// Houses go only on natural tiles whose objects can all be removed. A sloped tile
				// qualifies only if no other ground lies at the height given by max_hgt.
				if (gr && gr->ist_natur() && gr->kann_alle_obj_entfernen(nullptr) == nullptr &&
				    (gr->get_grund_hang() == slope_t::flat ||
				        !world->access(t)->get_boden_in_hoehe(world->max_hgt(t)))) {
					dbg->message("stadt_t::check_bau_townhall()", "fill empty spot at (%s)", t.get_str());
					build_city_building(t);
				}
			}
		}
		moved = true;
	}

	// The low two bits of the random layout decide the front side. The search area gets one extra
	// row or column there for the road: a 2 by 3 footprint facing east asks for 3 by 3 tiles.
	const uint8 layout = uint8(velrand(desc->layouts));
	const ribi_t::ribi side = ribi_t::layout_to_ribi[layout & 3];
	const koord size = desc->get_size(layout);
	const bool across = side == ribi_t::east || side == ribi_t::west;
	const koord area = across ? koord(sint16(size.x + 1), size.y) : koord(size.x, sint16(size.y + 1));
	const uint8 dir = side == ribi_t::north ? 1 : side == ribi_t::east ? 2 : side == ribi_t::south ? 4 : 8;
	townhall_placefinder_t finder(world, dir);
	const koord place = finder.find_place(townhall_pos, area.x, area.y, desc->allowed_climates);
	if (place == koord::invalid) {
		dbg->error("stadt_t::check_bau_townhall()", "no better position found!");
		return;
	}
	// On the north and west sides the road strip takes the first row or column of the area, so the
	// building starts one tile further in. On the other sides it starts at the corner itself.
	const koord origin = place +
	    (side == ribi_t::north         ? koord(0, 1)
	            : side == ribi_t::west ? koord(1, 0)
	                                   : koord(0, 0));
	koord strip_start, strip_end;
	switch (side) {
	case ribi_t::north:
		strip_start = place;
		strip_end = place + koord(sint16(size.x - 1), 0);
		break;
	case ribi_t::south:
		strip_start = place + koord(0, size.y);
		strip_end = place + koord(sint16(size.x - 1), size.y);
		break;
	case ribi_t::east:
		strip_start = place + koord(size.x, 0);
		strip_end = place + koord(size.x, sint16(size.y - 1));
		break;
	default:
		strip_start = place;
		strip_end = place + koord(0, sint16(size.y - 1));
		break;
	}
	gebaeude_t *gb = hausbauer_t::build(owner, world->lookup_surface(origin)->get_pos(), layout, desc);
	dbg->message("stadt_t::check_bau_townhall()", "new townhall");
	dbg->message("stadt_t::check_bau_townhall()", "use layout=%i", layout);
	// Saved before the building is added to the city, because the choice further down needs to
	// know whether a hall existed before this call.
	const bool had_townhall = townhall;
	add_gebaeude_to_stadt(gb);
	dbg->message("stadt_t::check_bau_townhall()", "add townhall (bev=%i)", population);
	if (new_town) {
		world->lookup_surface(origin)->set_text(name.c_str());
	}
	else {
		char text[512];
		snprintf(text, sizeof(text),
		    translator::translate("%s wasted\nyour money with a\nnew townhall\nwhen it reached\n%i inhabitants."),
		    name.c_str(), get_einwohner());
		world->get_message()->add_message(text, place, message_t::city, color_idx_to_rgb(209), first_image(desc));
	}
	const way_desc_t *city_road = world->get_city_road();
	// A strip of a single tile has no route to calculate, so it is built directly. Longer strips
	// are laid as one straight road with sidewalk, provided the world has a city road type.
	if (strip_start == strip_end) {
		build_road(strip_start, nullptr, true);
	}
	else if (city_road) {
		way_builder_t builder(nullptr);
		builder.init_builder(way_builder_t::strasse, city_road);
		builder.build_sidewalk = true;
		builder.calc_straight_route(
		    world->lookup_surface(strip_start)->get_pos(), world->lookup_surface(strip_end)->get_pos());
		builder.build();
	}
	// Remembered for the next move, where this tile is the first candidate for the old road.
	townhall_road_pos = strip_start;
	if (moved && old_road != koord::invalid && city_road) {
		way_builder_t builder(nullptr);
		builder.init_builder(way_builder_t::strasse | way_builder_t::terraform_flag, city_road);
		builder.calc_route(
		    world->lookup_surface(old_road)->get_pos(), world->lookup_surface(townhall_road_pos)->get_pos());
		builder.build();
	}
	else if (!had_townhall || is_new) {
		if (!had_townhall) {
			// The first hall sets the city bounds: two tiles of margin, clamped to the map. Origin
			// (1, 5) with size 2 by 2 gives (-1, 3), clamped to (0, 3), and (5, 9).
			// check_bau_spezial derives its search radius from these bounds.
			bounds_min = origin - koord(2, 2);
			bounds_max = origin + size + koord(2, 2);
			const koord last(sint16(world->get_size_x() - 1), sint16(world->get_size_y() - 1));
			bounds_min = koord(std::max<sint16>(bounds_min.x, 0), std::max<sint16>(bounds_min.y, 0));
			bounds_max = koord(std::min(bounds_max.x, last.x), std::min(bounds_max.y, last.y));
		}
	}
	if (origin != townhall_pos) {
		if (grund_t *old_gr = world->lookup_surface(townhall_pos)) {
			old_gr->set_text(nullptr);
		}
		townhall_pos = origin;
		world->lookup_surface(townhall_pos)->set_text(name.c_str());
	}
}

// Makes two independent attempts in one call: an attraction, subject to chance, and then a
// monument at certain populations. A failed attraction does not stop the monument.
void stadt_t::check_bau_spezial(bool new_town)
{
	karte_t *world = karte_t::world;
	const uint16 date = choice_date();
	// Half the sum of the bounds' width and height, plus 10: bounds spanning 40 by 20 tiles give a
	// radius of 40.
	const sint16 radius =
	    sint16((std::abs(bounds_max.x - bounds_min.x) + std::abs(bounds_max.y - bounds_min.y)) / 2 + 10);
	const planquadrat_t *square = world->access(townhall_pos);
	const climate cl = square ? square->get_climate() : climate(0);
	// The random number is drawn only when a matching attraction exists, and chance acts as a
	// percentage.
	if (const building_desc_t *desc =
	        hausbauer_t::get_special(uint32(population), building_desc_t::attraction_city, date, new_town, cl);
	    desc && velrand(100) < desc->chance) {
		building_place_with_road_finder finder(world, radius, buildings.get_count() > 9);
		bool turned = desc->layouts > 1;
		const koord place =
		    finder.find_place(townhall_pos, desc->size.x, desc->size.y, desc->allowed_climates, &turned);
		if (place != koord::invalid) {
			uint8 layout = 0;
			if (desc->layouts > 1) {
				// The low bit carries the turn reported by the finder, and bit value 2 is added at
				// random, so the result lies between 0 and 3.
				layout = uint8((turned ? 1 : 0) + ((velrand(20) & 2) ? 2 : 0));
			}
			hausbauer_t::build(owner, world->lookup_surface(place)->get_pos(), desc->adjust_layout(layout), desc);
			if (!new_town) {
				char text[512];
				snprintf(text, sizeof(text),
				    translator::translate("To attract more tourists\n%s built\na %s\nwith the aid of\n%i tax payers."),
				    name.c_str(), make_single_line_string(translator::translate(desc->get_name()), 2), get_einwohner());
				world->get_message()->add_message(
				    text, place, message_t::city, color_idx_to_rgb(209), first_image(desc));
			}
		}
	}
	// Passes only when the population is an exact multiple of 512: 1024 goes on to the monument,
	// 1000 does not.
	if ((population & 511) != 0) {
		return;
	}
	const building_desc_t *desc =
	    hausbauer_t::get_random_desc(hausbauer_t::unbuilt_monuments, date, false, MAX_CLIMATES);
	if (!desc) {
		return;
	}
	// The area is two tiles larger than the monument in both directions, leaving a ring one tile
	// wide for roads.
	monument_placefinder_t finder(world, radius);
	const koord p =
	    finder.find_place(townhall_pos, sint16(desc->size.x + 2), sint16(desc->size.y + 2), desc->allowed_climates);
	// The road scan below looks one tile beyond the ring, so that margin must lie on the map too.
	if (p == koord::invalid || !world->is_within_limits(p - koord(1, 1)) ||
	    !world->is_within_limits(p + desc->size + koord(3, 3))) {
		return;
	}
	const auto road_at = [&](sint16 x, sint16 y) { return has_road(world->lookup_surface(koord(x, y))); };
	bool road = false;
	// Looks along the four sides just outside the ring, without the diagonal corners, and stops at
	// the first road. Without one the ring would have no connection, so nothing is built.
	for (sint16 x = p.x; !road && x <= p.x + desc->size.x + 1; x++) {
		road = road_at(x, sint16(p.y - 1)) || road_at(x, sint16(p.y + desc->size.y + 2));
	}
	for (sint16 y = p.y; !road && y <= p.y + desc->size.y + 1; y++) {
		road = road_at(sint16(p.x - 1), y) || road_at(sint16(p.x + desc->size.x + 2), y);
	}
	if (!road) {
		return;
	}
	const sint8 height = world->lookup_surface(p)->get_hoehe();
	// Lays road only on flat tiles level with the corner p, so the ring may have gaps on uneven
	// land. The loops below visit the four corners twice.
	const auto ring = [&](sint16 x, sint16 y) {
		const grund_t *gr = world->lookup_surface(koord(x, y));
		if (gr && gr->get_grund_hang() == slope_t::flat && gr->get_hoehe() == height) {
			build_road(koord(x, y), nullptr, true);
		}
	};
	for (sint16 y = p.y; y <= p.y + desc->size.y + 1; y++) {
		ring(p.x, y);
		ring(sint16(p.x + desc->size.x + 1), y);
	}
	for (sint16 x = p.x; x <= p.x + desc->size.x + 1; x++) {
		ring(x, p.y);
		ring(x, sint16(p.y + desc->size.y + 1));
	}
	const koord at = p + koord(1, 1);
	gebaeude_t *gb = hausbauer_t::build(owner, world->lookup_surface(at)->get_pos(), 0, desc);
	// Taken off the shared list once built, so this entry is not drawn from it again by any city.
	hausbauer_t::unbuilt_monuments.remove(desc);
	add_gebaeude_to_stadt(gb);
	if (!new_town) {
		char text[512];
		snprintf(text, sizeof(text),
		    translator::translate("With a big festival\n%s built\na new monument.\n%i citicens rejoiced."),
		    name.c_str(), get_einwohner());
		world->get_message()->add_message(text, at, message_t::city, color_idx_to_rgb(209), first_image(desc));
	}
}

// Adds industry when the population equals industry_increase_every times a power of two up to 128.
// With a setting of 2000 that happens at 2000, 4000, 8000 and so on up to 256000.
void stadt_t::check_bau_factory(bool new_town)
{
	const uint32 every = karte_t::world->get_settings().industry_increase_every;
	// The zero test must come first, as it switches the feature off and also protects the modulo
	// from dividing by zero.
	if (every == 0 || new_town || uint32(population) % every != 0) {
		return;
	}
	const uint32 q = uint32(population) / every;
	// A power of two has a single bit set, so q & (q - 1) is 0: 4 & 3 gives 0, while 6 & 5 gives
	// 4. Zero would pass that test as well, so an empty city is excluded separately.
	if (q != 0 && q <= 128 && (q & (q - 1)) == 0) {
		dbg->message("stadt_t::check_bau_factory", "adding new industry at %i inhabitants.", get_einwohner());
		factory_builder_t::increase_industry_density(true);
	}
}
