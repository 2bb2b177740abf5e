/*
 * Carries values between the game and the script machine's stack: a get reads a stack value or the
 * slots of a table or instance, a push leaves one script value on top. Positions, directions and
 * slopes pass through one shared rotation on the way, so scripts keep their orientation when the
 * map is turned. Many game objects cross as small instances that hold just a number or a position,
 * and each get looks the object up again in the current world. The rotation has to come from rdwr
 * or initialize before the conversions turn anything, and the lookups need an existing world.
 */
#include "script/api_param.h"

#include <cassert>

#include "boden/grund.h"
#include "dataobj/loadsave.h"
#include "dataobj/schedule.h"
#include "player/velplayer.h"
#include "velcity.h"
#include "velconvoi.h"
#include "velfab.h"
#include "velhalt.h"
#include "velplan.h"
#include "velworld.h"

namespace script_api {

namespace {

karte_t *welt()
{
	assert(karte_t::world);
	return karte_t::world;
}

/// One quarter turn: every corner's step moves one corner on, clockwise.
slope_t::type turn_slope(slope_t::type s)
{
	// A slope is four base-3 digits, one per corner: the lowest digit moves to the top place,
	// worth 27, and the others go down one place. So 1 becomes 27, then 9, 3 and 1 again. Four
	// turns change nothing, which both slope conversions rely on.
	return slope_t::type(s / 3 + (s % 3) * 27);
}

} // namespace

void new_world()
{
	coordinate_transform_t::rotation = 4;
}

void rotate90()
{
	// A turn made while the rotation is unset is not counted, since initialize takes the world's
	// own count later. The mask wraps 3 + 1 to 0; a plain 4 would mean "not yet set" and switch
	// the conversions off.
	if (coordinate_transform_t::rotation < 4) {
		coordinate_transform_t::rotation = (coordinate_transform_t::rotation + 1) & 3;
	}
}

void coordinate_transform_t::initialize()
{
	// A rotation that rdwr has read is kept, and a second call changes nothing; only a loaded 4 is
	// still filled in from the world.
	if (rotation == 4) {
		rotation = welt()->get_settings().rotation & 3;
	}
}

void coordinate_transform_t::rdwr(loadsave_t *file)
{
	file->rdwr_byte(rotation);
	// A damaged byte would turn positions by a garbage amount; read it as "not yet set".
	if (rotation > 4) {
		rotation = 4;
	}
}

void coordinate_transform_t::koord_w2sq(koord &k)
{
	// The invalid position is a marker and no place; turning it would give ordinary-looking
	// coordinates.
	if (k == koord::invalid || rotation == 0 || rotation >= 4) {
		return;
	}
	// The sizes are those of the world as it lies now. With rotation 1 and a width of 10, world
	// (2, 5) becomes script (5, 7), as 10 - 1 - 2 = 7.
	const sint16 w = welt()->get_size_x(), h = welt()->get_size_y();
	const sint16 x = k.x, y = k.y;
	switch (rotation) {
	case 1:
		k = koord(y, sint16(w - 1 - x));
		break;
	case 2:
		k = koord(sint16(w - 1 - x), sint16(h - 1 - y));
		break;
	default:
		k = koord(sint16(h - 1 - y), x);
		break;
	}
}

void coordinate_transform_t::koord_sq2w(koord &k)
{
	if (k == koord::invalid || rotation == 0 || rotation >= 4) {
		return;
	}
	// Undoes koord_w2sq with the same current sizes: at rotation 1 and width 10, script (5, 7)
	// gives x = 10 - 1 - 7 = 2 and y = 5. A change to one switch needs its counterpart in the
	// other.
	const sint16 w = welt()->get_size_x(), h = welt()->get_size_y();
	const sint16 x = k.x, y = k.y;
	switch (rotation) {
	case 1:
		k = koord(sint16(w - 1 - y), x);
		break;
	case 2:
		k = koord(sint16(w - 1 - x), sint16(h - 1 - y));
		break;
	default:
		k = koord(y, sint16(h - 1 - x));
		break;
	}
}

void coordinate_transform_t::ribi_w2sq(ribi_t::ribi &r)
{
	if (rotation > 0 && rotation < 4) {
		// Repeating the four bits in the upper half makes the shift a rotation to the right: 1 at
		// rotation 1 is 17 >> 1 = 8, where a bare shift would lose the bit.
		r = ribi_t::ribi(((r + 16 * r) >> rotation) & 15);
	}
}

void coordinate_transform_t::ribi_sq2w(ribi_t::ribi &r)
{
	if (rotation > 0 && rotation < 4) {
		// The rotation to the left, taken from the upper half: 8 at rotation 1 is 136 << 1 = 272,
		// masked to 16, which gives 1 again.
		r = ribi_t::ribi((((r + 16 * r) << rotation) & 0xF0) >> 4);
	}
}

void coordinate_transform_t::slope_w2sq(slope_t::type &s)
{
	if (s > 79 || rotation >= 4) {
		return;
	}
	// Makes 4 - rotation turns, which complete the circle begun by the turns of slope_sq2w. At
	// rotation 0 that is four turns, so the slope stays as it was.
	for (int i = rotation; i < 4; i++) {
		s = turn_slope(s);
	}
}

void coordinate_transform_t::slope_sq2w(slope_t::type &s)
{
	if (s > 79) {
		return;
	}
	// An unset rotation needs no test here: 4 gives four turns and thus the same slope.
	for (int i = 0; i < rotation; i++) {
		s = turn_slope(s);
	}
}

bool get_slot(HSQUIRRELVM vm, const char *key, sint64 &value, SQInteger index)
{
	sq_pushstring(vm, key, -1);
	// The pushed key moves relative indices by one, so -1 has to become -2, while absolute indices
	// stay valid. sq_get removes the key even when it fails, so that path pops nothing, and value
	// keeps the caller's default.
	if (SQ_FAILED(sq_get(vm, index < 0 ? index - 1 : index))) {
		return false;
	}
	SQInteger i = 0;
	if (SQ_FAILED(sq_getinteger(vm, -1, &i))) {
		i = 0;
	}
	sq_poptop(vm);
	value = i;
	return true;
}

player_t *get_my_player(HSQUIRRELVM vm)
{
	sq_pushregistrytable(vm);
	sint64 nr = 15;
	const bool found = get_slot(vm, "my_player_nr", nr, -1);
	sq_poptop(vm);
	return found && nr >= 0 && nr <= 14 ? welt()->get_player(uint8(nr)) : nullptr;
}

SQInteger prepare_constructor(HSQUIRRELVM vm, const char *classname)
{
	sq_pushroottable(vm);
	sq_pushstring(vm, classname, -1);
	if (SQ_FAILED(sq_get(vm, -2))) {
		sq_poptop(vm);
		return sq_raise_error(vm, "class %s not found", classname);
	}
	// Leaves the class alone on top, followed by null in the place of the instance. push_instance
	// counts on exactly these two values when it cleans up after a failed argument.
	sq_remove(vm, -2);
	sq_pushnull(vm);
	return SQ_OK;
}

const char *param<const char *>::get(HSQUIRRELVM vm, SQInteger index)
{
	const char *text = nullptr;
	// Fails for every value that is not a string, not only for null; numbers are not converted
	// here, unlike in the plainstring version.
	if (SQ_FAILED(sq_getstring(vm, index, &text))) {
		sq_raise_error(vm, "Supplied string parameter is null");
		return nullptr;
	}
	return text;
}

SQInteger param<const char *>::push(HSQUIRRELVM vm, const char *value)
{
	if (value) {
		sq_pushstring(vm, value, -1);
	}
	else {
		sq_pushnull(vm);
	}
	return 1;
}

plainstring param<plainstring>::get(HSQUIRRELVM vm, SQInteger index)
{
	if (sq_gettype(vm, index) == OT_NULL) {
		return plainstring();
	}
	const char *text = nullptr;
	if (SQ_SUCCEEDED(sq_getstring(vm, index, &text))) {
		return plainstring(text);
	}
	// On success this pushes a new string, which has to be popped again; on failure there is
	// nothing to pop.
	if (SQ_FAILED(sq_tostring(vm, index))) {
		return plainstring();
	}
	plainstring result;
	if (SQ_SUCCEEDED(sq_getstring(vm, -1, &text))) {
		// Copied before the pop, because the machine owns the text and may free it once it leaves
		// the stack.
		result = text;
	}
	sq_poptop(vm);
	return result;
}

koord param<koord>::get(HSQUIRRELVM vm, SQInteger index)
{
	sint64 x = -1, y = -1;
	get_slot(vm, "x", x, index);
	// A missing x needs no test of its own, as it leaves the -1 that is caught here. The check has
	// to precede the turn, after which a -1 could no longer be recognised.
	if (!get_slot(vm, "y", y, index) || x == -1 || y == -1) {
		return koord::invalid;
	}
	koord k{sint16(x), sint16(y)};
	coordinate_transform_t::koord_sq2w(k);
	return k;
}

SQInteger param<koord>::push(HSQUIRRELVM vm, koord k)
{
	// One coordinate of -1 is enough to make the position invalid. Turned at rotation 1, an x of
	// -1 would become w - 1 + 1 = w and look like a real coordinate.
	if (k.x == -1 || k.y == -1) {
		k = koord::invalid;
	}
	else {
		coordinate_transform_t::koord_w2sq(k);
	}
	return push_instance(vm, "coord", k.x, k.y);
}

koord3d param<koord3d>::get(HSQUIRRELVM vm, SQInteger index)
{
	sint64 z = -1;
	if (!get_slot(vm, "z", z, index)) {
		return koord3d::invalid;
	}
	// Only x and y are turned, since height does not depend on the orientation.
	return koord3d(param<koord>::get(vm, index), sint8(z));
}

SQInteger param<koord3d>::push(HSQUIRRELVM vm, const koord3d &pos)
{
	koord k = pos.get_2d();
	if (k.x == -1 || k.y == -1) {
		k = koord::invalid;
	}
	else {
		coordinate_transform_t::koord_w2sq(k);
	}
	return push_instance(vm, "coord3d", k.x, k.y, pos.z);
}

my_ribi_t param<my_ribi_t>::get(HSQUIRRELVM vm, SQInteger index)
{
	// Keeps the four direction bits only, as the rotation repeats them in the next four and higher
	// bits would mix in.
	ribi_t::ribi r = param<uint8>::get(vm, index) & 15;
	coordinate_transform_t::ribi_sq2w(r);
	return r;
}

SQInteger param<my_ribi_t>::push(HSQUIRRELVM vm, my_ribi_t value)
{
	ribi_t::ribi r = value.value & 15;
	coordinate_transform_t::ribi_w2sq(r);
	return param<uint8>::push(vm, r);
}

my_slope_t param<my_slope_t>::get(HSQUIRRELVM vm, SQInteger index)
{
	slope_t::type s = slope_t::type(param<sint8>::get(vm, index));
	coordinate_transform_t::slope_sq2w(s);
	return s;
}

SQInteger param<my_slope_t>::push(HSQUIRRELVM vm, my_slope_t value)
{
	slope_t::type s = value.value;
	coordinate_transform_t::slope_w2sq(s);
	return param<uint8>::push(vm, s);
}

mytime_t param<mytime_t>::get(HSQUIRRELVM vm, SQInteger index)
{
	// Accepts a plain month count or a value with a "raw" slot. A missing slot or a negative count
	// becomes 1, and larger counts keep their low 16 bits: 65541 is read as 5.
	sint64 raw = 1;
	if (sq_gettype(vm, index) == OT_INTEGER) {
		SQInteger i = 1;
		sq_getinteger(vm, index, &i);
		raw = i;
	}
	else if (!get_slot(vm, "raw", raw, index)) {
		raw = 1;
	}
	if (raw < 0) {
		raw = 1;
	}
	return mytime_t(uint32(raw) & 0xFFFF);
}

namespace {

void push_time_slot(HSQUIRRELVM vm, const char *key, uint32 value)
{
	sq_pushstring(vm, key, -1);
	sq_pushinteger(vm, value);
	// With key and value pushed, the table is at -3. The call pops both, so the table is on top
	// again for the next slot.
	sq_newslot(vm, -3, SQFalse);
}

} // namespace

SQInteger param<mytime_t>::push(HSQUIRRELVM vm, const mytime_t &t)
{
	// Room for six slots: the three set here and the three that the tick version adds to the same
	// table. Months count from 0, so raw 23170 is year 1930, month 10.
	sq_newtableex(vm, 6);
	push_time_slot(vm, "raw", t.raw);
	push_time_slot(vm, "year", t.raw / 12);
	push_time_slot(vm, "month", t.raw % 12);
	return 1;
}

SQInteger param<mytime_ticks_t>::push(HSQUIRRELVM vm, const mytime_ticks_t &t)
{
	param<mytime_t>::push(vm, t);
	push_time_slot(vm, "ticks", t.ticks);
	push_time_slot(vm, "ticks_per_month", t.ticks_per_month);
	push_time_slot(vm, "next_month_ticks", t.next_month_ticks);
	return 1;
}

player_t *param<player_t *>::get(HSQUIRRELVM vm, SQInteger index)
{
	sint64 nr = 0;
	get_slot(vm, "nr", nr, index);
	// The narrowing turns -1 into 255, which the range check then refuses.
	const uint8 slot = uint8(nr);
	if (slot > 14) {
		sq_raise_error(vm, "Invalid player index %d", slot);
		return nullptr;
	}
	return welt()->get_player(slot);
}

SQInteger param<player_t *>::push(HSQUIRRELVM vm, const player_t *player)
{
	// The 16 for "none" is above the 14 that get accepts, so such an instance raises an error when
	// it is passed back.
	return push_instance(vm, "player_x", uint8(player ? player->get_player_nr() : 16));
}

uint8 held_arg<player_t *>::get(HSQUIRRELVM vm, SQInteger index)
{
	// Keeps the number instead of the pointer; use asks the world again after all arguments are
	// converted, when script code may have removed the player.
	const player_t *player = param<player_t *>::get(vm, index);
	return player ? player->get_player_nr() : 255;
}

player_t *held_arg<player_t *>::use(uint8 nr)
{
	return welt()->get_player(nr);
}

grund_t *param<grund_t *>::get(HSQUIRRELVM vm, SQInteger index)
{
	const koord3d pos = param<koord3d>::get(vm, index);
	if (const planquadrat_t *plan = welt()->access(pos.get_2d())) {
		if (grund_t *gr = plan->get_boden_in_hoehe(pos.z)) {
			return gr;
		}
		// The error below therefore covers positions off the map and squares without any ground.
		// Its text shows the position in world orientation, already turned.
		if (plan->get_ground_count() > 0) {
			return plan->get_kartenboden();
		}
	}
	sq_raise_error(vm, "Coordinate out of range (%s)", pos.get_str());
	return nullptr;
}

SQInteger param<grund_t *>::push(HSQUIRRELVM vm, const grund_t *gr)
{
	if (!gr) {
		sq_pushnull(vm);
		return 1;
	}
	koord k = gr->get_pos().get_2d();
	coordinate_transform_t::koord_w2sq(k);
	return push_instance(vm, "tile_x", k.x, k.y, gr->get_hoehe());
}

planquadrat_t *param<planquadrat_t *>::get(HSQUIRRELVM vm, SQInteger index)
{
	const koord k = param<koord>::get(vm, index);
	if (planquadrat_t *plan = welt()->access(k)) {
		return plan;
	}
	sq_raise_error(vm, "Coordinate out of range (%s)", k.get_str());
	return nullptr;
}

stadt_t *param<stadt_t *>::get(HSQUIRRELVM vm, SQInteger index)
{
	return welt()->find_nearest_city(param<koord>::get(vm, index));
}

SQInteger param<stadt_t *>::push(HSQUIRRELVM vm, const stadt_t *city)
{
	if (!city) {
		sq_pushnull(vm);
		return 1;
	}
	koord k = city->get_pos();
	coordinate_transform_t::koord_w2sq(k);
	// The instance holds only the position, so passing it back yields the city nearest to that
	// point at that time.
	return push_instance(vm, "city_x", k.x, k.y);
}

namespace {

/// The object of the handle number in the slot "id"; numbers beyond the handle table are the empty handle.
template <class T>
T *get_by_handle(HSQUIRRELVM vm, SQInteger index, const char *message)
{
	sint64 slot = 0;
	get_slot(vm, "id", slot, index);
	uint16 id = uint16(slot);
	// Index 0 is the empty handle, so a number past the table ends in the error below, whose
	// message then names 0 and not the number supplied.
	if (id >= quickstone_tpl<T>::get_size()) {
		id = 0;
	}
	quickstone_tpl<T> handle;
	handle.set_id(id);
	T *object = handle.get_rep();
	if (!object) {
		sq_raise_error(vm, message, int(id));
	}
	return object;
}

} // namespace

convoi_t *param<convoi_t *>::get(HSQUIRRELVM vm, SQInteger index)
{
	return get_by_handle<convoi_t>(vm, index, "Invalid convoi id %d");
}

const haltestelle_t *param<const haltestelle_t *>::get(HSQUIRRELVM vm, SQInteger index)
{
	return get_by_handle<haltestelle_t>(vm, index, "Invalid halt id %d");
}

fabrik_t *param<fabrik_t *>::get(HSQUIRRELVM vm, SQInteger index)
{
	const koord k = param<koord>::get(vm, index);
	// The limits are tested before the lookup, so an invalid or outside position goes straight to
	// the error.
	fabrik_t *fab = welt()->is_within_limits(k) ? fabrik_t::get_fab(k) : nullptr;
	if (!fab) {
		sq_raise_error(vm, "no factory at position (%s)", k.get_str());
	}
	return fab;
}

SQInteger param<fabrik_t *>::push(HSQUIRRELVM vm, const fabrik_t *fab)
{
	if (!fab) {
		sq_pushnull(vm);
		return 1;
	}
	koord k = fab->get_pos().get_2d();
	coordinate_transform_t::koord_w2sq(k);
	return push_instance(vm, "factory_x", k.x, k.y);
}

SQInteger param<schedule_entry_t>::push(HSQUIRRELVM vm, const schedule_entry_t &entry)
{
	return push_instance(vm, "schedule_entry_x", entry.pos, entry.minimum_loading, entry.waiting_time_shift);
}

SQInteger param<const schedule_t *>::push(HSQUIRRELVM vm, const schedule_t *schedule)
{
	if (!schedule) {
		sq_pushnull(vm);
		return 1;
	}
	// The array conversion takes a vector_tpl, hence the copy. It also keeps the loop over the
	// entries independent of the schedule while script constructors run for each entry.
	vector_tpl<schedule_entry_t> entries;
	for (const schedule_entry_t &entry : schedule->get_entries()) {
		entries.append(entry);
	}
	return push_instance(vm, "schedule_x", sint16(schedule->get_waytype()), entries);
}

settings_t *param<settings_t *>::get(HSQUIRRELVM, SQInteger)
{
	return &welt()->get_settings();
}

scenario_t *param<scenario_t *>::get(HSQUIRRELVM, SQInteger)
{
	return welt()->get_scenario();
}

SQInteger param<halthandle_t>::push(HSQUIRRELVM vm, halthandle_t halt)
{
	if (!halt.is_bound()) {
		sq_pushnull(vm);
		return 1;
	}
	// The number goes into the instance, and the station's get finds the object again through the
	// handle table.
	return push_instance(vm, "halt_x", halt.get_id());
}

karte_t *param<karte_t *>::get(HSQUIRRELVM, SQInteger)
{
	return welt();
}

SQInteger param<karte_t *>::push(HSQUIRRELVM vm, const karte_t *)
{
	// Null is enough, because get returns the current world without looking at the value.
	sq_pushnull(vm);
	return 1;
}

} // namespace script_api
