/*
 * Checks a bridge request and builds it. build() tests the start tile, takes the direction from
 * its slope or way, lets find_end_pos() settle the far end and the ramp height, and hands both to
 * build_bridge(). That one lays the start, then a ground with way or line and span on each tile
 * between, then the far end, and joins the ways beyond last. build() does its refusing before
 * build_bridge() runs, because build_bridge() has no result to report a failure with. Null from
 * build() means built, and a string, even an empty one, means refused.
 */
#include <algorithm>

#include "bauer/brueckenbauer.h"
#include "bauer/wegbauer.h"
#include "boden/brueckenboden.h"
#include "boden/grund.h"
#include "boden/wege/strasse.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "obj/bruecke.h"
#include "obj/leitung.h"
#include "player/velplayer.h"
#include "veldebug.h"
#include "velplan.h"
#include "velworld.h"

namespace {

uint8 height_of(slope_t::type slope)
{
	// A slope counts by its highest corner: corners of 0, 0, 1 and 1 give 1, and a flat tile gives
	// 0.
	return std::max(
	    {slope_t::corner_sw(slope), slope_t::corner_se(slope), slope_t::corner_ne(slope), slope_t::corner_nw(slope)});
}

uint16 current_date()
{
	const karte_t *welt = karte_t::world;
	// Only the lowest bit of use_timeline is asked; without it the date is 0, which sets no limit
	// on availability.
	return welt->get_settings().use_timeline & 1 ? static_cast<uint16>(welt->get_current_month()) : 0;
}

/// The overtaking mode and street flags of a road the bridge lays; one_way the mask in the one-way and halt modes.
void set_road(weg_t *way, sint32 overtaking_mode, uint8 street_flags, ribi_t::ribi one_way)
{
	// Callers hand over whatever way they laid, so null and other way types must pass quietly; the
	// cast below relies on this test.
	if (!way || way->get_waytype() != road_wt) {
		return;
	}
	auto *str = static_cast<strasse_t *>(way);
	str->set_overtaking_mode(static_cast<strasse_t::overtaking_mode_t>(overtaking_mode));
	// A mask of none leaves the road's mask as it was, which is what extend_or_lay() asks for.
	if (overtaking_mode <= 0 && one_way) {
		str->set_ribi_mask_oneway(one_way);
	}
	str->set_street_flags(street_flags);
}

/// A flat end at the deck's height: the way or line there is extended, or laid and paid.
void extend_or_lay(player_t *player, grund_t *gr, const bridge_desc_t *desc, const way_desc_t *way_desc,
    ribi_t::ribi dir, koord3d booked_at, sint32 overtaking_mode, uint8 street_flags, bool at_end)
{
	const waytype_t wt = desc->get_waytype();
	if (wt == powerline_wt) {
		// A line that is already there stays and costs nothing; only its connections are worked
		// out again below.
		if (!gr->get_objlist().get_leitung()) {
			auto *line = new leitung_t(gr->get_pos(), player);
			line->set_desc(way_desc);
			gr->obj_add(line);
			line->finish_rd();
			if (at_end) {
				player_t::book_construction_costs(player, -way_desc->get_price(), booked_at.get_2d(), powerline_wt);
			}
		}
		if (leitung_t *line = gr->get_objlist().get_leitung()) {
			line->calc_neighbourhood();
		}
	}
	else if (gr->get_weg(wt)) {
		// The way keeps its descriptor and nothing is booked; it only gains the direction towards
		// the bridge.
		gr->weg_erweitern(wt, dir);
	}
	else {
		weg_t *way = weg_t::alloc(wt);
		way->set_desc(way_desc);
		const sint64 refund = gr->neuen_weg_bauen(way, dir, player);
		if (at_end) {
			set_road(way, overtaking_mode, street_flags, ribi_t::none);
		}
		// The value returned by neuen_weg_bauen() is added to the price before the sign turns: 50
		// returned and a price of 200 book -250. Unlike the line above, a new way is booked at
		// both ends of the bridge.
		player_t::book_construction_costs(
		    player, -(refund + way_desc->get_price()), booked_at.get_2d(), way->get_waytype());
	}
	gr->calc_image();
}

/// Joins the way beyond a bridge end to it: the end's single direction points onto the bridge.
void connect_beyond(player_t *player, koord3d end, const bridge_desc_t *desc, const way_desc_t *way_desc,
    sint32 overtaking_mode, uint8 street_flags, bool at_start)
{
	karte_t *welt = karte_t::world;
	grund_t *gr = welt->lookup(end);
	const waytype_t wt = desc->get_waytype();
	if (!gr) {
		return;
	}
	const ribi_t::ribi dirs = gr->get_weg_ribi_unmasked(wt);
	// With two or more directions the end already leads on, and with none there is nothing to
	// join. An end that only leads east, onto the bridge, has its missing neighbour in the west.
	if (!ribi_t::is_single(dirs)) {
		return;
	}
	grund_t *beyond = nullptr;
	if (!gr->get_neighbour(beyond, invalid_wt, ribi_t::backward(dirs))) {
		return;
	}
	// Open water needs no way of its own, so the end's direction is enough and the route builder
	// is not used.
	if (wt == water_wt && beyond->is_water()) {
		gr->weg_erweitern(wt, ribi_t::backward(dirs));
		beyond->calc_image();
		return;
	}
	way_builder_t builder(player);
	builder.set_keep_existing_ways(true);
	builder.keep_city_roads = true;
	builder.maximum = 20;
	builder.init_builder(static_cast<way_builder_t::bautyp_t>(wt), way_desc);
	// Both routes run the way the bridge was built, onto it at the start and off it at the end, so
	// that a one-way road keeps one direction throughout.
	if (at_start) {
		builder.calc_route(beyond->get_pos(), end);
	}
	else {
		builder.calc_route(end, beyond->get_pos());
	}
	builder.overtaking_mode = overtaking_mode;
	builder.street_flags = street_flags;
	// Two tiles are the end and its direct neighbour. A longer route would be a detour and is
	// dropped without a message; the bridge stands either way.
	if (builder.get_count() == 2) {
		builder.build();
	}
}

} // namespace

const char *bridge_builder_t::build(player_t *player, koord3d pos, const bridge_desc_t *desc, sint32 overtaking_mode,
    uint8 street_flags, koord3d end_wanted)
{
	static const char *const not_on_way = "A bridge must start on a way!";
	karte_t *welt = karte_t::world;
	grund_t *gr = welt->lookup(pos);
	// The empty string still counts as a refusal, since null would tell the caller that the bridge
	// was built.
	if (!gr || !desc) {
		return "";
	}
	dbg->message("bridge_builder_t::build()", "called on %d,%d for bridge type '%s'", pos.x, pos.y, desc->get_name());
	const waytype_t wt = desc->get_waytype();
	const weg_t *w = gr->get_weg(wt);
	const leitung_t *line = gr->get_objlist().get_leitung();
	ribi_t::ribi dirs;
	// Lines and ways exclude each other on the start tile: a line bridge refuses a tile with ways,
	// and a way bridge refuses one with a line.
	if (wt == powerline_wt) {
		if (gr->hat_wege()) {
			return "Tile not empty.";
		}
		dirs = line ? line->get_ribi() : ribi_t::none;
	}
	else {
		if (line) {
			return "Tile not empty.";
		}
		dirs = w ? w->get_ribi_unmasked() : ribi_t::none;
	}
	const grund_t::typ typ = gr->get_typ();
	// Only these three ground types are put to check_tile(). Its answer passes when it is null or
	// empty; any other text is replaced by the one message about starting on a way.
	const char *check = typ == grund_t::boden || typ == grund_t::monorailboden || typ == grund_t::tunnelboden
	    ? check_tile(gr, player, wt, dirs)
	    : not_on_way;
	if (check && *check) {
		dbg->message("bridge_builder_t::build()", "no way %x found", wt);
		return not_on_way;
	}
	if (gr->kann_alle_obj_entfernen(player)) {
		return "Tile not empty.";
	}
	ribi_t::ribi r;
	// On a slope the slope sets the direction, and the way may not lead anywhere else: with r
	// south, a way leading south or no way at all passes, but south and east together do not. A
	// flat start has only its way to go by, which must have exactly one direction.
	if (gr->get_weg_hang() != slope_t::flat) {
		r = ribi_type(gr->get_weg_hang());
		if (!r || (dirs & ~r)) {
			return not_on_way;
		}
	}
	else {
		if (!ribi_t::is_single(dirs)) {
			return not_on_way;
		}
		r = dirs;
	}
	// The bridge leaves opposite to r: a way that comes in from the west gives a step to the east.
	const koord zv = koord::from_ribi[ribi_t::backward(r)];
	const char *msg = nullptr;
	sint8 deck_offset = 0;
	const bool given_end = end_wanted != koord3d::invalid;
	// On a straight bridge one of the two differences is 0: from 3,7 to 8,7 the span is 5. An end
	// off the line still gets a number here, so the result of the search is compared with the
	// wanted end below.
	const uint32 span = given_end ? uint32(std::abs(end_wanted.x - pos.x) + std::abs(end_wanted.y - pos.y)) : 0;
	const koord3d end = find_end_pos(player, pos, zv, desc, msg, deck_offset, given_end, span, false);
	if (end == koord3d::invalid) {
		dbg->message("bridge_builder_t::build()", "end not ok");
		// Null would read as built.
		return msg ? msg : "";
	}
	if (given_end && end != end_wanted) {
		dbg->message("bridge_builder_t::build()", "ends at %s, not at %s", end.get_str(), end_wanted.get_fullstr());
		return not_on_way;
	}
	const grund_t *end_gr = welt->lookup(end);
	if (end_gr->kann_alle_obj_entfernen(player)) {
		return "Tile not empty.";
	}
	// The ways come first in a ground's object list, so indices 0 and 1 reach them. Each way on
	// the end tile must be deletable by the player, whatever its type.
	const uint8 ways = end_gr->has_two_ways() ? 2 : end_gr->hat_wege() ? 1 : 0;
	for (uint8 i = 0; i < ways; i++) {
		if (end_gr->obj_bei(i)->is_deletable(player)) {
			return "Tile not empty.";
		}
	}
	// The deck carries on the way or line of the start tile; only without one is a descriptor
	// searched for by the bridge's speed and the date.
	const way_desc_t *way_desc = w ? w->get_desc() : line ? line->get_desc() : nullptr;
	if (!way_desc) {
		way_desc = way_builder_t::weg_search(wt, desc->get_topspeed(), current_date(), type_flat);
	}
	build_bridge(player, pos, end, zv, deck_offset, desc, way_desc, overtaking_mode, street_flags);
	return nullptr;
}

// Swaps the ground at a bridge end for a bridge ground with the same ground slope, weg_hang as its
// way slope, and a span object on top. There must be a ground at end. Its slope is read before the
// swap, and the way or line is then looked up on the new ground, not through the old pointer.
void bridge_builder_t::build_ramp(player_t *player, koord3d end, ribi_t::ribi ribi_neu, slope_t::type weg_hang,
    const bridge_desc_t *desc, sint32 overtaking_mode, uint8 street_flags, bool beginning)
{
	karte_t *welt = karte_t::world;
	planquadrat_t *plan = welt->access(end.get_2d());
	grund_t *alter_boden = welt->lookup(end);
	const slope_t::type grund_hang = alter_boden->get_grund_hang();
	const bridge_desc_t::img_t img = desc->get_end(grund_hang, grund_hang, weg_hang);
	auto *bruecke = new brueckenboden_t(end, grund_hang, weg_hang);
	const waytype_t wt = desc->get_waytype();
	plan->boden_ersetzen(alter_boden, bruecke);
	if (wt == powerline_wt) {
		leitung_t *line = bruecke->get_objlist().get_leitung();
		if (line) {
			if (player && line->get_desc()) {
				// finish_rd() below charges the maintenance again, so the share of a line that was
				// already there is taken off first; otherwise the player would pay twice.
				player->add_maintenance(-sint64(line->get_desc()->maintenance), powerline_wt);
			}
		}
		else {
			line = new leitung_t(end, player);
			line->set_desc(way_builder_t::leitung_desc);
			bruecke->obj_add(line);
		}
		line->finish_rd();
	}
	else {
		weg_t *weg = bruecke->get_weg(wt);
		if (weg) {
			bruecke->weg_erweitern(wt, ribi_neu);
		}
		else {
			weg = weg_t::alloc(wt);
			const sint64 refund = bruecke->neuen_weg_bauen(weg, ribi_neu, player);
			player_t::book_construction_costs(player, -refund, end.get_2d(), wt);
		}
		weg->set_max_speed(static_cast<uint16>(desc->get_topspeed()));
		// Both ends get the same mask, the one the deck tiles have too: on a bridge built
		// eastwards the start passes east and turns it to west, and the far end passes west as it
		// is.
		set_road(weg, overtaking_mode, street_flags, beginning ? ribi_t::backward(ribi_neu) : ribi_neu);
	}
	auto *span = new bruecke_t(end, player, desc, img);
	bruecke->obj_add(span);
	span->finish_rd();

	bruecke->calc_image();
}

void bridge_builder_t::build_bridge(player_t *player, koord3d start, koord3d end, koord zv, sint8 bridge_height,
    const bridge_desc_t *desc, const way_desc_t *way_desc, sint32 overtaking_mode, uint8 street_flags)
{
	karte_t *welt = karte_t::world;
	const ribi_t::ribi ribi = ribi_type(zv);
	const waytype_t wt = desc->get_waytype();
	dbg->message("bridge_builder_t::build_bridge()", "build from %s", start.get_str());
	grund_t *start_gr = welt->lookup(start);
	const grund_t *end_gr = welt->lookup(end);
	const slope_t::type start_slope = start_gr->get_weg_hang();
	const slope_t::type end_slope = end_gr->get_weg_hang();
	// The height at which the far tile meets the deck without a ramp. A single or double slope
	// that climbs on in the bridge's direction turns its low edge to the bridge, so its base
	// counts; any other slope counts by its top.
	const sint8 end_level =
	    end_slope == slope_type(zv) || end_slope == slope_type(zv) * 2 ? end.z : sint8(end.z + height_of(end_slope));

	sint8 deck = start.z;
	// The start fixes the height of the whole deck. With start.z 4, a slope one level high gives
	// deck 5 under a flat way, a flat tile with bridge_height 2 gives 6 over a double ramp, and a
	// flat tile with 0 stays at 4 without any ramp.
	if (start_slope != slope_t::flat) {
		build_ramp(player, start, ribi, slope_t::flat, desc, overtaking_mode, street_flags, true);
		deck = sint8(start.z + height_of(start_slope));
	}
	else if (bridge_height > 0) {
		build_ramp(player, start, ribi, static_cast<slope_t::type>(slope_type(zv) * bridge_height), desc,
		    overtaking_mode, street_flags, true);
		deck = sint8(start.z + bridge_height);
	}
	else {
		extend_or_lay(player, start_gr, desc, way_desc, ribi, end, overtaking_mode, street_flags, false);
	}
	// build_ramp() has replaced the ground, so the pointer from before must not be used any more.
	start_gr = welt->lookup(start);
	const ribi_t::ribi span_dirs = (start_slope == slope_t::flat && bridge_height == 0) || wt == powerline_wt
	    ? ribi
	    : start_gr->get_weg_ribi_unmasked(wt);
	welt->update_min_max_height(deck);

	// Only the map coordinates are compared, because pos keeps the height of the start while the
	// end may lie elsewhere. The end must lie straight ahead along zv, or the loop would never
	// meet it.
	for (koord3d pos = start + zv; pos.get_2d() != end.get_2d(); pos = pos + zv) {
		planquadrat_t *plan = welt->access(pos.get_2d());
		const koord3d at(pos.get_2d(), deck);
		auto *gr = new brueckenboden_t(at, slope_t::flat, slope_t::flat);
		plan->boden_hinzufuegen(gr);
		if (wt == powerline_wt) {
			auto *line = new leitung_t(at, player);
			line->set_desc(way_desc);
			gr->obj_add(line);
			line->finish_rd();
		}
		else {
			weg_t *weg = weg_t::alloc(wt);
			weg->set_desc(way_desc);
			// doppelr widens a single direction to the straight pair, so east becomes east and
			// west and the tile connects to both its neighbours.
			gr->neuen_weg_bauen(weg, ribi_t::doppelr[span_dirs], player);
			if (way_desc->get_waytype() == road_wt) {
				set_road(weg, overtaking_mode, street_flags, ribi_t::backward(ribi));
			}
		}
		const grund_t *surface = plan->get_kartenboden();
		// The clearance over the highest corner of the ground: deck 5 over height 2 with a slope
		// of 1 leaves 2. It is held at 0 or more before the cast, since -1 would turn into 255.
		const sint8 above = sint8(deck - surface->get_hoehe() - height_of(surface->get_grund_hang()));
		auto *span = new bruecke_t(at, player, desc, desc->get_straight(span_dirs, uint8(std::max<sint8>(above, 0))));
		gr->obj_add(span);
		gr->calc_image();
		span->finish_rd();

		const uint8 spacing = desc->pillars;
		const sint8 zg = surface->get_hoehe();
		// The sum is the map coordinate along the bridge, negative when building west or north,
		// which does not matter to the test for 0. With a spacing of 3 an eastward bridge has
		// pillars at x 6 and 9, wherever it starts; a spacing of 0 gives none.
		if (spacing && (spacing == 1 || (zv.x * pos.x + zv.y * pos.y) % spacing == 0) && deck > zg) {
			grund_t *ground = plan->get_kartenboden();
			// One piece for each level below the deck, all held by the surface ground: deck 5 over
			// height 2 gives n 2, 1 and 0. Pieces with an offset above 127, the largest signed
			// byte, are left out; with a step of 16 that starts at n 8.
			for (sint16 n = sint16(deck - 1 - zg); n >= 0; n--) {
				const sint32 offset = n * env_t::pak_tile_height_step;
				if (offset <= 127) {
					ground->obj_add(new pillar_t(
					    ground->get_pos(), player, desc, bridge_desc_t::get_pillar(span_dirs), int(offset)));
				}
			}
		}
	}

	grund_t *last = welt->lookup(end);
	const weg_t *end_way = last->get_weg(way_desc->get_waytype());
	// Only an elevated way ground holds an elevated way: a surface way of that system type (the default pak set's
	// town street) still needs the ramp down from the deck.
	const bool elevated_end = last->get_typ() == grund_t::monorailboden && end_way && end_way->get_desc() &&
	    end_way->get_desc()->get_styp() == type_elevated;
	// Deck 3 meets a flat end at height 3 directly, while a flat end at height 2 gets a ramp of
	// one level that rises back towards the bridge. A sloped end that needs building keeps its
	// slope below and gets a flat way on top.
	if (deck != end_level && !elevated_end) {
		const slope_t::type ramp =
		    end_slope == slope_t::flat ? static_cast<slope_t::type>(slope_type(-zv) * (deck - end.z)) : slope_t::flat;
		build_ramp(player, end, ribi_type(-zv), ramp, desc, overtaking_mode, street_flags, false);
	}
	else {
		extend_or_lay(player, last, desc, way_desc, ribi_t::backward(ribi), end, overtaking_mode, street_flags, true);
	}

	// Lines find their neighbours by themselves when they are laid, and a bridge without a player
	// stays unjoined.
	if (!player || wt == powerline_wt) {
		return;
	}
	connect_beyond(player, start, desc, way_desc, overtaking_mode, street_flags, true);
	connect_beyond(player, end, desc, way_desc, overtaking_mode, street_flags, false);
}
