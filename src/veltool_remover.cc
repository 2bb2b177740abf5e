// The removal tool: the order in which a step decides what to take off a ground, and clicks, drags and areas.
#include "veltool_remover.h"

#include <algorithm>
#include <cstdlib>

#include "bauer/brueckenbauer.h"
#include "bauer/fabrikbauer.h"
#include "bauer/hausbauer.h"
#include "bauer/tunnelbauer.h"
#include "boden/boden.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/translator.h"
#include "descriptor/bridge_desc.h"
#include "descriptor/tunnel_desc.h"
#include "obj/bruecke.h"
#include "obj/field.h"
#include "obj/gebaeude.h"
#include "obj/leitung.h"
#include "obj/roadsign.h"
#include "obj/tunnel.h"
#include "obj/wayobj.h"
#include "obj/zeiger.h"
#include "player/velplayer.h"
#include "veldebug.h"
#include "veldepot.h"
#include "velfab.h"
#include "velhalt.h"
#include "velplan.h"
#include "velworld.h"

namespace {

// Takes things off a map square in steps, by click or over an area. first_step() decides, without
// changing anything, which early step applies, and remove_attached() carries out the ones from
// power lines to depots. tool_remover_intern() ties these together and handles labels, city
// traffic, buildings, loose objects and ways itself. do_work() reaches it through process(), which
// turns the outcome into null for success or a text for refusal; with shift held, the repetition
// runs on that result. takes_stop_or_depot() asks first_step() as well, so its forecast for a
// plain click follows the order of the real removal.
constexpr const char *NOT_FOUND = "Requested object not found.";

// Type -1 means no restriction and matches whatever the list holds. Other types have to appear in
// the list: 17 matches {16, 17, 18}, and 12 does not.
bool selects(sint8 type, std::initializer_list<int> types)
{
	return type == -1 || std::find(types.begin(), types.end(), int(type)) != types.end();
}

/// Deletes the object after its cleanup, which books what its removal costs.
void remove_obj(obj_t *obj, player_t *player)
{
	obj->cleanup(player);
	delete obj;
}

/// Takes a ground that is not the surface off its square when nothing is left on it.
void drop_if_empty(karte_t *world, grund_t *gr)
{
	// A surface ground stays even when empty, since its square needs one. Elsewhere a single
	// remaining object keeps the ground.
	if (gr->ist_karten_boden() || gr->get_objlist().get_top() != 0) {
		return;
	}
	planquadrat_t *plan = world->access(gr->get_pos().get_2d());
	if (grund_t *surface = world->lookup_kartenboden(gr->get_pos().get_2d())) {
		surface->clear_flag(grund_t::marked);
	}
	// The ground is deleted after its square has let go of it. Callers must not touch gr after
	// this function, because it may be gone.
	if (plan && plan->boden_entfernen(gr)) {
		delete gr;
	}
}

/// The steps of a removal that come before the building's, in their order of precedence.
enum class step_t { none, label, moving, power, sign, stop, wayobj, bridge, tunnel, field, depot };

roadsign_t *find_sign(const grund_t *gr)
{
	// A signal wins over a road sign when both stand on the ground, so the next removal step meets
	// the road sign.
	obj_t *sign = gr->suche_obj(obj_t::signal);
	return static_cast<roadsign_t *>(sign ? sign : gr->suche_obj(obj_t::roadsign));
}

/// Whether the stop's step comes to the stop on the ground: the player's own, and not a factory's.
bool takes_stop(const player_t *player, const grund_t *gr, sint8 type)
{
	// A removal restricted to one object type leaves stops alone.
	if (type != -1 || !gr->is_halt()) {
		return false;
	}
	const halthandle_t halt = gr->get_halt();
	// Ownership is settled here and not at the removal, so another player's stop does not hold up
	// the later steps on the same ground.
	return halt.is_bound() && !fabrik_t::get_fab(gr->get_pos().get_2d()) &&
	    player_t::check_owner(halt->get_owner(), player);
}

/// Which of those steps a removal of the type takes on the ground, found without changing anything; none when the
/// building's step or a later one comes next.
step_t first_step(player_t *player, const grund_t *gr, sint8 type)
{
	// A label that may not go is passed over when type is -1 and other objects share the ground:
	// with three objects the search goes on below, with the label alone its refusal is reported.
	if (obj_t *label = gr->suche_obj(obj_t::label); label && selects(type, {27})) {
		// A refused label ends the step only when it was asked for or stands alone.
		if (!label->is_deletable(player) || type == 27 || gr->get_objlist().get_top() == 1) {
			return step_t::label;
		}
	}
	for (const obj_t::typ moving : {obj_t::private_car, obj_t::pedestrian}) {
		if (gr->suche_obj(moving) && selects(type, {int(moving)})) {
			return step_t::moving;
		}
	}
	// Unlike signs or depots, a power line takes its step only if the player may remove it. A
	// refused one lets the search continue, and tool_remover_intern() later sets it aside.
	if (leitung_t *power = gr->get_objlist().get_leitung();
	    power && selects(type, {16, 17, 18}) && !power->is_deletable(player)) {
		return step_t::power;
	}
	// The sign is chosen before anyone asks whether it may go, so that remove_attached() can
	// report the refusal instead of silently taking something further down the order.
	if (find_sign(gr) && selects(type, {8, 19})) {
		return step_t::sign;
	}
	if (takes_stop(player, gr, type)) {
		return step_t::stop;
	}
	if (gr->suche_obj(obj_t::wayobj) && selects(type, {25})) {
		return step_t::wayobj;
	}
	if (gr->ist_bruecke() && selects(type, {9})) {
		return step_t::bridge;
	}
	// This step is for tunnel grounds that are also the surface of their square. Tunnel grounds
	// below it fall through to the way removal at the end of tool_remover_intern().
	if (gr->ist_tunnel() && gr->ist_karten_boden() && selects(type, {10})) {
		return step_t::tunnel;
	}
	if (gr->suche_obj(obj_t::field) && selects(type, {28})) {
		return step_t::field;
	}
	if (gr->get_depot() && selects(type, {12})) {
		return step_t::depot;
	}
	return step_t::none;
}

/// Steps 5 to 12 of a removal: the power object, signs, stops, way objects, bridges, tunnels, fields, depots.
/// Removes what the step found; the result in `removed`.
void remove_attached(player_t *player, karte_t *world, grund_t *gr, step_t step, const char *&msg, bool &removed,
    leitung_t *power, bool remove_all)
{
	// The position is copied because the power and field steps replace the ground that gr points
	// to.
	const koord3d pos = gr->get_pos();
	removed = false;
	switch (step) {
	case step_t::power: {
		const bruecke_t *bridge = static_cast<const bruecke_t *>(gr->suche_obj(obj_t::bruecke));
		if (gr->ist_bruecke() && !bridge) {
			// A deck whose bridge is gone: plain ground in its place takes everything over.
			grund_t *plain = new boden_t(pos, gr->get_grund_hang());
			world->access(pos.get_2d())->boden_ersetzen(gr, plain);
			gr = plain;
		}
		const tunnel_t *tunnel = static_cast<const tunnel_t *>(gr->suche_obj(obj_t::tunnel));
		// When the bridge itself is a power line bridge, the line cannot go alone, so the bridge
		// builder takes over. On a bridge of another way type just the line is removed further
		// down.
		if (gr->ist_bruecke() && bridge && bridge->get_desc() && bridge->get_desc()->get_waytype() == powerline_wt) {
			msg = bridge_builder_t::remove(player, pos, powerline_wt);
			removed = msg == nullptr;
			return;
		}
		if (gr->ist_tunnel() && gr->ist_karten_boden() && tunnel && tunnel->get_desc() &&
		    tunnel->get_desc()->get_waytype() == powerline_wt) {
			msg = tunnel_builder_t::remove(player, pos, powerline_wt, remove_all);
			removed = msg == nullptr;
			return;
		}
		remove_obj(power, player);
		// Below the surface, a single object left after the line goes too. That empties the
		// ground, which lets drop_if_empty() take it off the square; with two or more left the
		// ground stays.
		if (gr->ist_tunnel() && !gr->ist_karten_boden()) {
			if (gr->get_objlist().get_top() == 1) {
				remove_obj(gr->obj_bei(0), player);
			}
			drop_if_empty(world, gr);
		}
		removed = true;
		return;
	}
	case step_t::sign: {
		roadsign_t *sign = find_sign(gr);
		if (const char *refusal = sign->is_deletable(player)) {
			msg = refusal;
			return;
		}
		// The way type and the way are fetched while the sign still exists. The way counts its
		// signs after the deletion, so that the removed one is no longer among them.
		const waytype_t wt = sign->get_waytype();
		weg_t *way = gr->get_weg(wt == ignore_wt ? any_wt : wt);
		// Tram signs may stand on an ordinary track, so that is tried when the ground has no tram
		// way.
		if (!way && wt == tram_wt) {
			way = gr->get_weg(track_wt);
		}
		remove_obj(sign, player);
		if (way) {
			way->count_sign();
		}
		removed = true;
		return;
	}
	case step_t::stop:
		msg = nullptr;
		// The removal of a stop reports just true or false. On failure msg stays null, which
		// process() turns into an empty text.
		removed = haltestelle_t::remove(player, pos);
		return;
	case step_t::wayobj: {
		obj_t *wayobj = gr->suche_obj(obj_t::wayobj);
		if (const char *refusal = wayobj->is_deletable(player)) {
			msg = refusal;
			return;
		}
		remove_obj(wayobj, player);
		if (depot_t *depot = gr->get_depot()) {
			depot->update_win();
		}
		removed = true;
		return;
	}
	case step_t::bridge: {
		const bruecke_t *bridge = static_cast<const bruecke_t *>(gr->suche_obj(obj_t::bruecke));
		// A bridge ground without its bridge object or descriptor still goes to the builder, with
		// invalid_wt as the way type.
		const waytype_t wt = bridge && bridge->get_desc() ? bridge->get_desc()->get_waytype() : invalid_wt;
		msg = bridge_builder_t::remove(player, pos, wt);
		removed = msg == nullptr;
		return;
	}
	case step_t::tunnel: {
		const obj_t *first = gr->obj_bei(0);
		// A power line on the ground decides the way type; otherwise the first object does, and an
		// empty list gives invalid_wt.
		const waytype_t wt = power ? powerline_wt : first ? first->get_waytype() : invalid_wt;
		msg = tunnel_builder_t::remove(player, pos, wt, remove_all);
		removed = msg == nullptr;
		return;
	}
	case step_t::field: {
		obj_t *field = gr->suche_obj(obj_t::field);
		if (const char *refusal = field->is_deletable(player)) {
			msg = refusal;
			return;
		}
		remove_obj(field, player);
		sint8 height = 0;
		const slope_t::type natural = world->recalc_natural_slope(pos.get_2d(), height);
		planquadrat_t *plan = world->access(pos.get_2d());
		// The field's ground gives way to plain ground with the freshly calculated natural slope.
		// From here on gr is stale, so the surface is looked up again before it is redrawn.
		plan->boden_ersetzen(gr, new boden_t(pos, natural));
		if (grund_t *surface = world->lookup_kartenboden(pos.get_2d())) {
			surface->calc_image();
			surface->set_flag(grund_t::dirty);
		}
		removed = true;
		return;
	}
	case step_t::depot: {
		depot_t *depot = gr->get_depot();
		if (const char *refusal = depot->is_deletable(player)) {
			msg = refusal;
			return;
		}
		remove_obj(depot, player);
		removed = true;
		return;
	}
	// tool_remover_intern() deals with these steps before calling here, so they leave removed
	// false and msg untouched.
	case step_t::none:
	case step_t::label:
	case step_t::moving:
		return;
	}
}

} // namespace

image_id tool_remover_t::get_icon(const player_t *) const
{
	return icon;
}

const char *tool_remover_t::get_tooltip(const player_t *) const
{
	return translator::translate("Abriss");
}

bool tool_remover_t::init(player_t *player)
{
	two_click_tool_t::init(player);
	// do_work() switches one_click off when it starts an area. Setting it again here brings the
	// tool back to single clicks, also through exit(), which calls this.
	one_click = true;
	return true;
}

sint8 tool_remover_t::removal_type() const
{
	// A missing parameter, or text that atoi() reads as 0, falls outside 1 to 200 and becomes -1.
	// "12" stays 12, and "200" becomes -56.
	const int n = default_param ? atoi(default_param) : 0;
	// Numbers above 127 wrap to negative types, which select nothing.
	return (n >= 1 && n <= 200) || n == -1 ? sint8(n) : sint8(-1);
}

// Callers have to go by the returned bool and not by msg: clearing loose objects succeeds with msg
// still "", while a refused stop fails with null.
bool tool_remover_t::tool_remover_intern(player_t *player, koord3d pos, sint8 type, const char *&msg, bool remove_all)
{
	karte_t *world = karte_t::world;
	grund_t *gr = world ? world->lookup(pos) : nullptr;
	msg = "";
	if (!gr || gr->get_objlist().empty()) {
		return false;
	}

	const step_t step = first_step(player, gr, type);
	if (step == step_t::label) {
		obj_t *label = gr->suche_obj(obj_t::label);
		msg = label->is_deletable(player);
		if (msg) {
			return false;
		}
		delete label;
		return true;
	}
	if (step == step_t::moving) {
		// The kinds are tried in the order first_step() uses, and the loop ends after one deletion
		// to keep to one object per step.
		for (const obj_t::typ moving : {obj_t::private_car, obj_t::pedestrian}) {
			if (obj_t *obj = gr->suche_obj(moving); obj && selects(type, {int(moving)})) {
				delete obj;
				break;
			}
		}
		msg = nullptr;
		return true;
	}

	leitung_t *power = gr->get_objlist().get_leitung();
	if (step != step_t::none) {
		bool removed = false;
		// The text is collected separately so that null can replace the "" set at the start.
		const char *attached = nullptr;
		remove_attached(player, world, gr, step, attached, removed, power, remove_all);
		msg = attached;
		return removed;
	}

	if (obj_t *building = gr->suche_obj(obj_t::gebaeude)) {
		// A restricted type that matched an earlier step has already returned, so here any type
		// but 7 asks for something this ground does not offer.
		if (type != -1 && type != 7) {
			msg = NOT_FOUND;
			return false;
		}
		if (const char *refusal = building->is_deletable(player)) {
			msg = refusal;
			return false;
		}
		auto *gb = static_cast<gebaeude_t *>(building);
		// A building that cannot turn is whole only in the rotations in which the world can be saved.
		if (gb->get_tile() && world->is_unsaveable() && !factory_builder_t::can_rotate(gb->get_tile()->building)) {
			msg = "Not possible in this rotation!";
			return false;
		}
		// A town hall cannot go without its city, so the nearest city is removed as a whole.
		if (gb->is_townhall()) {
			stadt_t *city = world->find_nearest_city(pos.get_2d());
			if (!city || !world->remove_city(city)) {
				msg = "Das Feld gehoert\neinem anderen Spieler\n";
				return false;
			}
			msg = nullptr;
			return true;
		}
		hausbauer_t::remove(player, gb);
		msg = nullptr;
		return true;
	}
	// From here on type is -1: loose objects and ways are taken by unrestricted removals.
	if (type != -1) {
		msg = NOT_FOUND;
		return false;
	}

	// Loose objects: what stays on the tile for now is taken out of the question and put back afterwards.
	objlist_t &objects = gr->get_objlist();
	// With type -1, a power line or label still present is one the player may not remove. Left in
	// the list, it would make the question below fail for everything else, or be deleted along
	// with it.
	obj_t *kept[4] = {power, nullptr, gr->suche_obj(obj_t::zeiger), gr->suche_obj(obj_t::label)};
	kept[1] = objects.suche(obj_t::crossing, 2);
	for (obj_t *obj : kept) {
		if (obj) {
			objects.remove(obj);
		}
	}
	const char *refusal = nullptr;
	bool cleared = false;
	if (objects.get_top() > gr->get_first_obj_index()) {
		refusal = gr->kann_alle_obj_entfernen(player);
		// On bridges and in tunnels the loose objects are asked about but left standing, and the
		// step moves on to the ways.
		if (!refusal && !gr->ist_bruecke() && !gr->ist_tunnel()) {
			cleared = gr->obj_loesche_alle(player);
		}
	}
	// The kept objects go back before any return, as otherwise they would belong to no ground.
	for (obj_t *obj : kept) {
		if (obj) {
			objects.add(obj);
		}
	}
	if (refusal) {
		msg = refusal;
		return false;
	}
	// Clearing the loose objects is a step of its own; the ways wait for the next one.
	if (cleared) {
		return true;
	}

	weg_t *way = nullptr;
	// With two ways the second, at index 1, goes first. If it is water or refused, the one at
	// index 0 is tried instead.
	if (gr->has_two_ways() && objects.get_top() >= 2) {
		way = static_cast<weg_t *>(gr->obj_bei(1));
		if (way->get_waytype() == water_wt || way->is_deletable(player)) {
			way = nullptr;
		}
	}
	if (!way) {
		way = gr->hat_wege() ? static_cast<weg_t *>(gr->obj_bei(0)) : nullptr;
		if (!way) {
			msg = "";
			return false;
		}
		if (const char *way_refusal = way->is_deletable(player)) {
			msg = way_refusal;
			return false;
		}
	}
	// In a tunnel with one way, the way's belongings go with it. Once no way is left, the
	// remaining objects are cleared too, so that drop_if_empty() finds the ground empty.
	if (gr->ist_tunnel() && !gr->has_two_ways()) {
		gr->remove_everything_from_way(player, way->get_waytype(), ribi_t::none);
		if (!gr->hat_wege()) {
			if (const char *rest = gr->kann_alle_obj_entfernen(player)) {
				msg = rest;
				return false;
			}
			objects.loesche_alle(player, 0);
		}
	}
	else {
		// The finance type is read before weg_entfernen(), which ends the way. A price of 500 is
		// booked as -500.
		const waytype_t finance = way->get_desc() ? way->get_desc()->get_finance_waytype() : way->get_waytype();
		const sint32 price = gr->weg_entfernen(way->get_waytype(), true);
		player_t::book_construction_costs(player, -sint64(price), pos.get_2d(), finance);
	}
	// This may delete gr, so nothing after it may use the ground.
	drop_if_empty(world, gr);
	msg = nullptr;
	return true;
}

bool tool_remover_t::takes_stop_or_depot(player_t *player, const koord3d &start, const koord3d &end) const
{
	vector_tpl<koord3d> grounds;
	if (end == koord3d::invalid) {
		grounds.append(start);
	}
	else {
		grounds = area_grounds(start, end);
	}
	const sint8 type = removal_type();
	for (const koord3d &pos : grounds) {
		const grund_t *gr = karte_t::world->lookup(pos);
		if (!gr) {
			continue;
		}
		depot_t *depot = gr->get_depot();
		const bool depot_goes = depot && selects(type, {12}) && !depot->is_deletable(player);
		// With shift the steps repeat, so whatever lies before a stop or depot in the order may go
		// first. Precedence is therefore ignored: for a sign beside the player's own stop, a plain
		// click gives false and a shift-click true.
		if (flags & WFL_SHIFT) {
			if (takes_stop(player, gr, type) || depot_goes) {
				return true;
			}
			continue;
		}
		const step_t step = first_step(player, gr, type);
		// A stop step already implies the right to remove it. A depot step is chosen even when
		// refused, hence the extra condition.
		if (step == step_t::stop || (step == step_t::depot && depot_goes)) {
			return true;
		}
	}
	return false;
}

const char *tool_remover_t::process(player_t *player, koord3d pos)
{
	const char *msg = nullptr;
	// Ctrl is passed on as remove_all.
	if (!tool_remover_intern(player, pos, removal_type(), msg, flags & WFL_CTRL)) {
		// A refused stop brings no text; null would read as success and keep a shift-click repeating.
		return msg ? msg : "";
	}
	karte_t *world = karte_t::world;
	// Removal can change how the adjoining surface grounds look. Past the map edge the lookup
	// gives null and the direction is skipped.
	for (const koord dir : {koord(-1, 0), koord(0, -1), koord(1, 0), koord(0, 1)}) {
		if (grund_t *gr = world->lookup_kartenboden(pos.get_2d() + dir)) {
			gr->calc_image();
		}
	}
	return nullptr;
}

vector_tpl<koord3d> tool_remover_t::area_grounds(const koord3d &from, const koord3d &to) const
{
	// Positions are collected instead of pointers, because do_work() may delete grounds while it
	// walks the list.
	vector_tpl<koord3d> grounds;
	const karte_t *world = karte_t::world;
	const koord last = world->get_size() - koord(1, 1);
	// The area is cut to the map: x from -2 to 70 on a map 64 wide becomes 0 to 63.
	const sint16 x0 = std::max<sint16>(std::min(from.x, to.x), 0), x1 = std::min(std::max(from.x, to.x), last.x);
	const sint16 y0 = std::max<sint16>(std::min(from.y, to.y), 0), y1 = std::min(std::max(from.y, to.y), last.y);
	const grund_t *start_surface = world->lookup_kartenboden(from.get_2d());
	// Without shift, a drag begun on the surface follows it up and down. One begun at another
	// height takes the grounds at exactly that height.
	const bool off_surface = !start_surface || start_surface->get_hoehe() != from.z;
	sint8 lo = std::min(from.z, to.z), hi = std::max(from.z, to.z);
	// Shift takes the grounds between the two end heights, and ctrl in addition extends this up to
	// the world's maximum height.
	if ((flags & WFL_SHIFT) && (flags & WFL_CTRL)) {
		hi = std::max(hi, world->get_settings().world_maximum_height);
	}
	for (sint16 y = y0; y <= y1; y++) {
		for (sint16 x = x0; x <= x1; x++) {
			const planquadrat_t *plan = world->access(koord(x, y));
			if (!(flags & WFL_SHIFT)) {
				const grund_t *gr = off_surface ? plan->get_boden_in_hoehe(from.z) : plan->get_kartenboden();
				if (gr) {
					grounds.append(gr->get_pos());
				}
				continue;
			}
			for (uint8 i = 0; i < plan->get_boden_count(); i++) {
				const grund_t *gr = plan->get_boden_bei(i);
				if (gr->get_hoehe() >= lo && gr->get_hoehe() <= hi) {
					grounds.append(gr->get_pos());
				}
			}
		}
	}
	return grounds;
}

void tool_remover_t::mark_tiles(player_t *, const koord3d &from, const koord3d &to)
{
	for (const koord3d &pos : area_grounds(from, to)) {
		mark_ground(pos);
	}
}

const char *tool_remover_t::do_work(player_t *player, const koord3d &from, const koord3d &to)
{
	if (is_first_click() && (flags & WFL_CTRL)) {
		// init() has to come first, since it sets one_click to true. Cleared afterwards, the flag
		// makes the tool wait for the second corner.
		init(player);
		one_click = false;
		koord3d area_start = from;
		start_at(area_start);
		return nullptr;
	}
	if (to == koord3d::invalid) {
		if (!(flags & WFL_SHIFT)) {
			return process(player, from);
		}
		// Every step removes one object of at most 255, so the repetition ends.
		const char *msg = nullptr;
		// The loop runs until a step removes nothing, so a finished shift-click normally ends with
		// a refusal text or "", not null.
		for (int step = 0; step < 1024 && !msg; step++) {
			msg = process(player, from);
		}
		return msg;
	}
	const char *first_text = nullptr;
	const char *last = nullptr;
	for (const koord3d &pos : area_grounds(from, to)) {
		// Without shift a ground gets a single step and its refusal is dropped.
		if (!(flags & WFL_SHIFT)) {
			process(player, pos);
			continue;
		}
		last = nullptr;
		for (int step = 0; step < 1024 && !last; step++) {
			last = process(player, pos);
		}
		// The first text that says something is kept. Grounds ending with "", "A" and "B" report
		// "A"; if none has a text, the last result is returned.
		if (!first_text && last && *last) {
			first_text = last;
		}
	}
	if (!(flags & WFL_SHIFT)) {
		return nullptr;
	}
	return first_text ? first_text : last;
}
