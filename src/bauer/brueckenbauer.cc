/*
 * Keeps the bridge descriptors by name together with their building tools, and searches for the
 * far end of a bridge. The search steps from the start tile by tile and carries three candidate
 * deck heights, which obstacles close one by one. On each tile it first tests what blocks the
 * deck, then, once the span is long enough, whether the bridge can end there, and otherwise what
 * the ground leaves open for the tiles beyond. A closed height stays closed for the rest of the
 * walk. One walk object can therefore answer rising shortest spans, while the plain search makes a
 * new walk and asks it once.
 */
#include "bauer/brueckenbauer.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "bauer/builder_tools.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/crossing_logic.h"
#include "dataobj/scenario.h"
#include "descriptor/desc_registry.h"
#include "gui/tool_selector.h"
#include "obj/leitung.h"
#include "player/velplayer.h"
#include "velplan.h"
#include "veltool.h"
#include "velworld.h"

namespace {

stringhashtable_tpl<bridge_desc_t *> desc_table;

constexpr uint16 TOOL_BUILD_BRIDGE = 0x100F;

} // namespace

void bridge_builder_t::register_desc(bridge_desc_t *desc)
{
	// Another descriptor of the same name gives up its tool here, while the table can still find
	// it under that name.
	if (bridge_desc_t *old = desc_table.get(desc->get_name()); old && old != desc) {
		builder_tools::remove(old->builder);
	}
	register_by_name(desc_table, "bridge", desc);
	// A descriptor registered a second time still has its tool from the first, which goes before
	// the new one is made.
	builder_tools::remove(desc->builder);
	desc->builder = builder_tools::make_with_cursor(TOOL_BUILD_BRIDGE, desc->get_name(), desc->get_cursor());
}

tool_t *bridge_builder_t::get_builder(const bridge_desc_t *desc)
{
	return desc ? desc->builder : nullptr;
}

void bridge_builder_t::fill_menu(tool_selector_t *tool_selector, waytype_t wtyp, sint16)
{
	for (const bridge_desc_t *desc : get_menu_bridges(wtyp)) {
		tool_selector->add_tool_selector(desc->builder);
	}
}

const bridge_desc_t *bridge_builder_t::get_desc(const char *name)
{
	return find_by_name(desc_table, name);
}

const bridge_desc_t *bridge_builder_t::find_bridge(waytype_t wtyp, sint32 min_speed, uint16 time)
{
	return cheapest_fast_enough(desc_table, wtyp, min_speed, time);
}

const vector_tpl<const bridge_desc_t *> &bridge_builder_t::get_available_bridges(waytype_t wtyp)
{
	static vector_tpl<const bridge_desc_t *> available;
	return available_of_waytype(desc_table, wtyp, builder_tools::timeline_date(), available);
}

vector_tpl<const bridge_desc_t *> bridge_builder_t::get_menu_bridges(waytype_t wtyp)
{
	if (karte_t::world && karte_t::world->get_scenario() &&
	    !karte_t::world->get_scenario()->is_tool_allowed(
	        karte_t::world->get_active_player(), TOOL_BUILD_BRIDGE, wtyp)) {
		return {};
	}
	// This is a copy: sorting the shared list itself would disturb the registry's order that other
	// callers get.
	vector_tpl<const bridge_desc_t *> list = get_available_bridges(wtyp);
	std::stable_sort(list.begin(), list.end(),
	    [](const bridge_desc_t *a, const bridge_desc_t *b) { return a->get_topspeed() < b->get_topspeed(); });
	return list;
}

void bridge_builder_t::forget_builders()
{
	// The pointers are only cleared, since the tools' owner deletes them; removing them here as
	// well would delete them twice.
	for (const auto &[name, desc] : desc_table) {
		desc->builder = nullptr;
	}
}

void bridge_builder_t::reset()
{
	// The tools are reached through the table, so they have to go before it is cleared.
	for (const auto &[name, desc] : desc_table) {
		builder_tools::remove(desc->builder);
	}
	desc_table.clear();
}

namespace {

// The highest corner above the tile's base: 0 for flat ground, 1 for a single slope, 2 for a
// double one.
uint8 max_diff(slope_t::type slope)
{
	return std::max(
	    {slope_t::corner_sw(slope), slope_t::corner_se(slope), slope_t::corner_ne(slope), slope_t::corner_nw(slope)});
}

grund_t *ground_at(koord k, sint16 z)
{
	const planquadrat_t *plan = karte_t::world->access(k);
	return plan ? plan->get_boden_in_hoehe(z) : nullptr;
}

// Relies on ways standing first in a tile's object list, so that index 0 is a way whenever the
// ground has one.
const weg_t *first_way(const grund_t *gr)
{
	return gr->hat_wege() ? static_cast<const weg_t *>(gr->obj_bei(0)) : nullptr;
}

/// Whether a way below or above, or another ground at pos, is in the way of a deck at pos's height.
bool is_blocked(koord3d pos, ribi_t::ribi check_dir, const char *&msg)
{
	const sint8 c = karte_t::world->get_settings().way_height_clearance;
	// The range starts one below the clearance because a slope reaches higher than its base. With
	// a clearance of 2, i runs from -3 to 1: a flat way at -2 is passed over, while one on a
	// single slope there tops out at -1 and blocks.
	for (sint16 i = -c - 1; i <= c - 1; i++) {
		const grund_t *gr = i != 0 ? ground_at(pos.get_2d(), pos.z + i) : nullptr;
		if (!gr) {
			continue;
		}
		const sint16 top = i + max_diff(gr->get_weg_hang());
		if (i < -(c - 1) && top < -(c - 1)) {
			continue;
		}
		// A slope of the map's ground that tops out at the deck's height and faces along the
		// bridge is a place for the deck to land, so its way does not block.
		if (top == 0 && gr->ist_karten_boden() && ribi_type(gr->get_grund_hang()) == check_dir) {
			continue;
		}
		if (const weg_t *w = first_way(gr); w && w->get_max_speed() != 0) {
			msg = "Bridge blocked by way below or above.";
			return true;
		}
	}
	// The loop left out the deck's own height. Plain and tunnel ground pass here, as the bridge
	// may end on them; other kinds block.
	if (const grund_t *gr = ground_at(pos.get_2d(), pos.z)) {
		if (gr->get_typ() != grund_t::boden && gr->get_typ() != grund_t::tunnelboden) {
			msg = "Tile not empty.";
			return true;
		}
	}
	return false;
}

bool is_monorail_junction(koord3d pos, const player_t *player, const bridge_desc_t *desc, const char *&msg)
{
	// Asked only about a height that is_blocked() has refused. A monorail ground of the same way
	// type and an acceptable owner turns that refusal into the bridge's end, although msg keeps
	// the refusal's text.
	const grund_t *gr = karte_t::world->lookup(pos);
	if (!gr || gr->get_typ() != grund_t::monorailboden) {
		return false;
	}
	const weg_t *w = first_way(gr);
	if (!w) {
		msg = "Tile not empty.";
		return false;
	}
	if (!player_t::check_owner(w->get_owner(), player)) {
		msg = "Das Feld gehoert\neinem anderen Spieler\n";
		return false;
	}
	if (w->get_waytype() == desc->get_waytype()) {
		return true;
	}
	msg = "Tile not empty.";
	return false;
}

const char *const not_on_way = "A bridge must start on a way!";

bool same_axis(ribi_t::ribi a, ribi_t::ribi b)
{
	return ribi_t::doppelr[a] == ribi_t::doppelr[b];
}

} // namespace

const char *bridge_builder_t::check_tile(const grund_t *gr, const player_t *player, waytype_t wt, ribi_t::ribi dir)
{
	if (gr->suche_obj(obj_t::senke) || gr->suche_obj(obj_t::pumpe)) {
		return not_on_way;
	}
	if (!slope_t::is_way(gr->get_weg_hang())) {
		return "Bruecke muss an\neinfachem\nHang beginnen!\n";
	}
	if (gr->is_halt() || gr->get_depot() || (wt != powerline_wt && gr->suche_obj(obj_t::leitung))) {
		return "Tile not empty.";
	}
	// Without a direction the way must leave the tile on exactly one side; with one it must lead
	// that way and no other.
	const auto matches = [&](ribi_t::ribi own) {
		return (dir == 0 && ribi_t::is_single(own)) || (dir != 0 && own == dir) ? nullptr : not_on_way;
	};
	if (auto *w1 = static_cast<weg_t *>(gr->hat_wege() ? gr->obj_bei(0) : nullptr)) {
		if (w1->is_deletable(player)) {
			return "Das Feld gehoert\neinem anderen Spieler\n";
		}
		if (gr->has_two_ways()) {
			auto *w2 = static_cast<weg_t *>(gr->obj_bei(1));
			if (w2->is_deletable(player)) {
				return "Das Feld gehoert\neinem anderen Spieler\n";
			}
			// A tram track shares the tile with a road, so the directions of both count together;
			// otherwise only those of the bridge's own way type do.
			const ribi_t::ribi dirs = w2->get_desc() && w2->get_desc()->get_styp() == type_tram
			    ? ribi_t::ribi(w1->get_ribi_unmasked() | w2->get_ribi_unmasked())
			    : gr->get_weg_ribi_unmasked(wt);
			if (!gr->get_weg(wt)) {
				return not_on_way;
			}
			return same_axis(dirs, dir) ? nullptr : not_on_way;
		}
		if (w1->get_waytype() == wt) {
			return matches(w1->get_ribi_unmasked());
		}
		// A single way of another type is accepted only if it runs straight across the bridge's
		// axis and a crossing of the two types exists at the date, 0 standing for no timeline.
		const ribi_t::ribi a = ribi_t::doppelr[dir], b = ribi_t::doppelr[w1->get_ribi_unmasked()];
		const uint16 date = karte_t::world->get_settings().use_timeline & 1 ? karte_t::world->get_current_month() : 0;
		return a && b && a != b && crossing_logic_t::get_crossing(wt, w1->get_waytype(), 0, 0, date) ? nullptr
		                                                                                             : not_on_way;
	}
	if (wt == powerline_wt) {
		if (auto *line = gr->get_objlist().get_leitung()) {
			if (line->is_deletable(player)) {
				return not_on_way;
			}
			return matches(line->get_ribi());
		}
	}
	if (gr->obj_count() == 0) {
		return "";
	}
	const char *refusal = gr->obj_bei(gr->get_first_obj_index())->is_deletable(player);
	return refusal ? refusal : "";
}

bool bridge_builder_t::can_place_ramp(const player_t *player, const grund_t *gr, waytype_t wt, ribi_t::ribi dir)
{
	const grund_t::typ typ = gr->get_typ();
	if (typ != grund_t::boden && typ != grund_t::tunnelboden && typ != grund_t::monorailboden) {
		return false;
	}
	const char *msg = check_tile(gr, player, wt, dir);
	// Both a fitting way (null) and free ground (the empty string) will do; only a text is a
	// refusal.
	return !msg || !*msg;
}

bridge_end_walk_t::bridge_end_walk_t(const player_t *player, koord3d pos, koord zv, const bridge_desc_t *desc,
    bool ai_bridge, bool relaxed, bool high_bridge)
    : player(player), desc(desc), start_pos(pos), p(pos), zv(zv), wt(desc->get_waytype()), dir(ribi_type(zv)),
      ai_bridge(ai_bridge), relaxed(relaxed), high_bridge(high_bridge)
{
	const grund_t *start = karte_t::world->lookup(pos);
	if (!start) {
		fail(not_on_way);
		return;
	}
	const slope_t::type start_slope = start->get_weg_hang();
	// The deck starts at the upper edge of the start tile. A flat start at height 3 with double
	// ramps gives s 3, top 5 and lowest 2; a single slope at 3 without them gives s 4, top 4 and
	// lowest 3.
	s = pos.z + max_diff(start_slope);
	const sint16 d = desc->has_double_ramp() ? 1 : 0;
	if (start->ist_karten_boden()) {
		top = start_slope == slope_t::flat ? (start->ist_tunnel() ? s : s + 1 + d) : s;
		lowest = start_slope == slope_t::flat ? s - d : s - d - 1;
	}
	else {
		if (start->get_typ() != grund_t::monorailboden || start_slope != slope_t::flat) {
			fail(not_on_way);
			return;
		}
		top = s;
		lowest = s - d - 1;
	}
	// Height s is open from the start. The higher ones need a ramp that climbs to them, so they
	// open only as far as top.
	possible[1] = top >= s + 1;
	possible[2] = top >= s + 2;
	if (max_diff(start_slope) == 2 && !desc->has_double_start()) {
		fail("Cannot build on a double slope!");
	}
}

// Leaves the state alone: the caller decides whether a longer span may still go on from here.
void bridge_end_walk_t::finish(koord3d end, sint8 offset)
{
	answer = end;
	answer_offset = offset;
}

void bridge_end_walk_t::fail(const char *why)
{
	msg = why;
	state = state_t::done;
}

bool bridge_end_walk_t::enter_tile()
{
	karte_t *welt = karte_t::world;
	length++;
	p = p + zv;
	if (const scenario_t *scen = welt->get_scenario()) {
		if (const char *text = scen->is_work_allowed_here(player, TOOL_BUILD_BRIDGE, wt, p)) {
			fail(text);
			return false;
		}
	}
	if ((desc->get_max_length() && length > desc->get_max_length()) || !welt->is_within_limits(p.get_2d())) {
		fail("Bridge is too long for this type!\n");
		return false;
	}
	g = welt->lookup_surface(p.get_2d());
	if (wt != powerline_wt) {
		// For other bridges than power lines, a line on ground just one below the highest deck
		// height refuses the bridge.
		if (const grund_t *under = ground_at(p.get_2d(), top - 1); under && under->get_objlist().get_leitung()) {
			fail("Tile not empty.");
			return false;
		}
	}
	// Measured from the highest deck height, not from the one chosen later: with top 5 and a limit
	// of 2, ground at height 2 ends the walk.
	if (desc->get_max_height() && top - g->get_hoehe() > desc->get_max_height()) {
		fail("bridge is too high for its type!");
		return false;
	}
	if (const weg_t *air = g->get_weg(air_wt); air && air->get_desc() && air->get_desc()->get_styp() == type_runway) {
		fail("No bridges over runways!");
		return false;
	}
	bool any_open = false;
	// Heights closed on an earlier tile are skipped, as the deck would have to pass through that
	// obstacle. A junction ends the walk at once, whatever shortest span was asked.
	for (sint16 h = s; h <= top; h++) {
		if (!possible[h - s]) {
			continue;
		}
		const koord3d here(p.get_2d(), static_cast<sint8>(h));
		if (is_blocked(here, dir, msg)) {
			possible[h - s] = false;
			if (is_monorail_junction(here, player, desc, msg)) {
				finish(here, static_cast<sint8>(h - s));
				state = state_t::done;
				return false;
			}
		}
		else {
			any_open = true;
		}
	}
	// No message is set here, so msg keeps what is_blocked() or the junction test wrote.
	if (!any_open) {
		state = state_t::done;
		return false;
	}
	e = g->get_hoehe() + max_diff(g->get_weg_hang());
	if (e > top) {
		fail("Cannot connect to the\ncenter of a double slope!");
		return false;
	}
	return true;
}

bool bridge_end_walk_t::ends_here()
{
	const slope_t::type way_slope = g->get_weg_hang();
	if (e < lowest || !slope_t::is_way(way_slope) ||
	    (g->get_typ() != grund_t::boden && g->get_typ() != grund_t::tunnelboden)) {
		return false;
	}
	const auto is_possible = [&](sint16 h) { return h >= s && h <= top && possible[h - s]; };
	const bool above_start = e >= s;
	bool end_here = false;
	// The deck meets flat ground at its own height, without a ramp down. Unless relaxed, only
	// ground at the highest deck height counts.
	if (above_start && way_slope == slope_t::flat && is_possible(e) && (e == top || relaxed)) {
		const char *m = bridge_builder_t::check_tile(g, player, wt, dir);
		end_here = !m || !*m;
	}
	else if (above_start && way_slope != slope_t::flat && is_possible(e) && (e == top || relaxed)) {
		if ((max_diff(way_slope) == 2 && !desc->has_double_start()) || ribi_type(way_slope) != dir) {
			msg = "Cannot build on a double slope!";
		}
		else if (const char *m = bridge_builder_t::check_tile(g, player, wt, dir); !m || !*m) {
			// A slope's upper edge fixes the deck's height, so the choice among open heights
			// further down is skipped.
			finish(g->get_pos(), static_cast<sint8>(e - s));
			return true;
		}
	}
	else if (way_slope == slope_t::flat &&
	    ((e + 1 <= top && is_possible(e + 1)) || (e + 2 <= top && is_possible(e + 2)))) {
		const char *m = bridge_builder_t::check_tile(g, player, wt, dir);
		const weg_t *w = first_way(g);
		// A ramp has to come down on this flat tile, so a way already there must be of the
		// bridge's type and lead only onwards.
		if (g->has_two_ways() || (w && (w->get_waytype() != wt || w->get_ribi_unmasked() != dir))) {
			m = not_on_way;
		}
		if (g->ist_tunnel()) {
			m = "Tile not empty.";
		}
		// Free ground is an end only for a relaxed search; otherwise the walk goes on until it
		// meets a fitting way.
		end_here = !m || (!*m && relaxed);
		if (!end_here) {
			msg = m;
		}
	}
	if (!end_here) {
		return false;
	}
	// The deck at the end's height or up to two above it, of those still open.
	const koord3d end = g->get_pos();
	// Takes the lowest open height from e to e + 2, or the highest for a high bridge. With s 3,
	// top 5, e 3 and height 3 closed, that is 4 or 5.
	sint16 chosen = -1;
	for (sint16 h = s; h <= std::min<sint16>(s + 2, top); h++) {
		if (possible[h - s] && h >= e && h <= e + 2 && (chosen < 0 || high_bridge)) {
			chosen = h;
		}
	}
	// A level deck to the neighbouring tile spans nothing. The answer is then invalid with an
	// empty message, yet true is returned so that the walk pauses here as at any end.
	if (chosen < 0 || (chosen == s && std::abs(end.x - start_pos.x) + std::abs(end.y - start_pos.y) == 1)) {
		msg = "";
		finish(koord3d::invalid, 0);
		return true;
	}
	finish(end, static_cast<sint8>(chosen - s));
	return true;
}

bool bridge_end_walk_t::leave_tile()
{
	if (e >= lowest) {
		const sint16 ground_top = g->get_hoehe() + g->get_vmove_top();
		if (ground_top >= top) {
			fail(not_on_way);
			return false;
		}
		// The deck must clear the ground by at least one: ground reaching 3 closes height 3 and
		// leaves 4 and 5 as they were. Height top is not closed here, since the test before made
		// sure it lies above the ground.
		for (sint16 h = s; h <= s + 2; h++) {
			if (h < ground_top + 1) {
				possible[h - s] = false;
			}
		}
	}
	if (ai_bridge && length > karte_t::world->get_settings().way_max_bridge_len) {
		fail(not_on_way);
		return false;
	}
	return true;
}

koord3d bridge_end_walk_t::next(uint32 min_length, sint8 &deck_offset)
{
	// The walk was built for one kind of search; mixing spans of 0 and above would need different
	// rules for the tiles already passed.
	assert(relaxed == (ai_bridge || min_length > 0));
	if (state == state_t::at_end && min_length > length) {
		// The end found is too near for this span: the walk goes on as if the tile were none.
		state = leave_tile() ? state_t::walking : state_t::done;
		answer = koord3d::invalid;
	}
	while (state == state_t::walking) {
		if (!enter_tile()) {
			break;
		}
		// The span is compared first, so a tile that is too near goes straight to leave_tile(),
		// just as when a longer span resumes from an earlier end.
		if (length >= min_length && ends_here()) {
			state = state_t::at_end;
		}
		else if (!leave_tile()) {
			break;
		}
	}
	// Without an end the caller's deck_offset keeps its old value.
	if (answer != koord3d::invalid) {
		deck_offset = answer_offset;
	}
	return answer;
}

koord3d bridge_builder_t::find_end_pos(const player_t *player, koord3d pos, koord zv, const bridge_desc_t *desc,
    const char *&msg, sint8 &deck_offset, bool ai_bridge, uint32 min_length, bool high_bridge)
{
	bridge_end_walk_t walk(player, pos, zv, desc, ai_bridge, ai_bridge || min_length > 0, high_bridge);
	const koord3d end = walk.next(min_length, deck_offset);
	msg = walk.get_msg();
	return end;
}
