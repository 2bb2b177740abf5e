#include "dataobj/objlist.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <span>
#include <typeinfo>

#include "dataobj/environment.h"
#include "obj/baum.h"
#include "obj/gebaeude.h"
#include "obj/label.h"
#include "obj/wolke.h"
#include "obj/groundobj.h"
#include "tpl/freelist.h"
#include "dataobj/loadsave.h"
#include "dataobj/objlist_internal.h"
#include "obj/crossing.h"
#include "obj/bruecke.h"
#include "obj/roadsign.h"
#include "obj/signal.h"
#include "obj/transformer.h"
#include "obj/tunnel.h"
#include "obj/wayobj.h"
#include "display/velgraph16.h"
#include "tpl/slist_tpl.h"
#include "tpl/vector_tpl.h"
#include "utils/log.h"
#include "veldebug.h"
#include "veldepot.h"
#include "vehicle/movingobj.h"
#include "vehicle/velpeople.h"
#include "vehicle/velroadtraffic.h"
#include "vehicle/velvehicle.h"

namespace {

constexpr uint8 FREELIST_MAX_SLOTS = 16;

obj_t **dl_alloc(uint8 size)
{
	assert(size > 1);
	obj_t **p = size <= FREELIST_MAX_SLOTS
	                ? static_cast<obj_t **>(freelist_t::gimme_map_node(size * sizeof(obj_t *)))
	                : new obj_t *[size];
	std::fill_n(p, size, nullptr);
	return p;
}

void dl_free(obj_t **p, uint8 size)
{
	assert(size > 1);
	if (size <= FREELIST_MAX_SLOTS) {
		freelist_t::putback_map_node(size * sizeof(obj_t *), p);
	}
	else {
		delete[] p;
	}
}

const vehicle_base_t *as_vehicle(const obj_t *obj)
{
	return static_cast<const vehicle_base_t *>(obj);
}

} // namespace

objlist_t::~objlist_t()
{
	for (uint8 i = 0; i < top; i++) {
		obj_t *obj = bei(i);
		obj->set_flag(obj_t::not_on_map);
		if (!obj->has_managed_lifecycle()) {
			delete obj;
		}
	}
	if (has_array()) {
		dl_free(obj.some, capacity);
	}
	obj.one = nullptr;
	capacity = top = 0;
}

bool objlist_t::pack(obj_t *const *objs, uint8 n, uint64 &packed)
{
	const uintptr_t first = reinterpret_cast<uintptr_t>(objs[0]);
	if (first % 4 != 0 || first >> (PACKED_ADDRESS_BITS + 2) != 0) {
		return false;
	}
	packed = first >> 2;
	constexpr intptr_t farthest = intptr_t(1) << (PACKED_STEP_BITS - 1);
	for (uint8 i = 1; i < n; i++) {
		const intptr_t distance = static_cast<intptr_t>(reinterpret_cast<uintptr_t>(objs[i]) - first);
		if (distance % 4 != 0 || distance / 4 < -farthest || distance / 4 >= farthest) {
			return false;
		}
		const uint64 steps = static_cast<uint64>(distance / 4) & ((uint64(1) << PACKED_STEP_BITS) - 1);
		packed |= steps << (PACKED_ADDRESS_BITS + (i - 1) * PACKED_STEP_BITS);
	}
	return true;
}

void objlist_t::pack_array()
{
	uint64 packed;
	if (has_array() && capacity <= 4 && top >= 2 && top <= 3 && pack(obj.some, top, packed)) {
		dl_free(obj.some, capacity);
		obj.packed = packed;
		capacity = PACKED;
	}
}

void objlist_t::unpack(uint8 places)
{
	if (capacity != PACKED) {
		return;
	}
	obj_t **array = dl_alloc(std::max(places, top));
	for (uint8 i = 0; i < top; i++) {
		array[i] = packed_at(i);
	}
	obj.some = array;
	capacity = std::max(places, top);
}

void objlist_t::store(obj_t *const *objs, uint8 n)
{
	uint64 packed;
	if (n == 0) {
		obj.one = nullptr;
		capacity = 0;
	}
	else if (n == 1) {
		obj.one = objs[0];
		capacity = 1;
	}
	else if (n <= 3 && pack(objs, n, packed)) {
		obj.packed = packed;
		capacity = PACKED;
	}
	else {
		obj.some = dl_alloc(n);
		std::copy_n(objs, n, obj.some);
		capacity = n;
	}
	top = n;
}

bool objlist_t::only_scenery() const
{
	for (uint8 i = 0; i < top; i++) {
		// The exact classes: others of these types may come from elsewhere than the pool.
		const obj_t &listed = *bei(i);
		if (const std::type_info &type = typeid(listed); type != typeid(baum_t) && type != typeid(groundobj_t)) {
			return false;
		}
	}
	return true;
}

ptrdiff_t objlist_t::drop_scenery_for_restart()
{
	if (!only_scenery()) {
		return -1;
	}
	// What drop_for_restart() drops of such a list, without asking each object's class again.
	const ptrdiff_t dropped = top;
	return dropped + ptrdiff_t(release_for_restart());
}

size_t objlist_t::drop_for_restart()
{
	size_t dropped = 0;
	for (uint8 i = 0; i < top; i++) {
		obj_t *obj = bei(i);
		// Nothing outside the map knows of these, and their destructors would only free their nodes. The exact
		// classes: others of these types may come from elsewhere than the pool.
		if (const std::type_info &type = typeid(*obj); type == typeid(baum_t) || type == typeid(groundobj_t)) {
			dropped++;
			continue;
		}
		obj->set_flag(obj_t::not_on_map);
		if (!obj->has_managed_lifecycle()) {
			delete obj;
		}
	}
	return dropped + release_for_restart();
}

size_t objlist_t::release_for_restart()
{
	size_t dropped = 0;
	if (has_array()) {
		if (capacity > FREELIST_MAX_SLOTS) {
			delete[] obj.some;
		}
		else {
			dropped++;
		}
	}
	obj.one = nullptr;
	capacity = top = 0;
	return dropped;
}

void objlist_t::set_capacity(uint16 requested)
{
	unpack(top);
	const uint8 new_cap = static_cast<uint8>(std::min<uint16>(requested, MAX_OBJECTS));
	if (new_cap == 0) {
		if (capacity > 1) {
			dl_free(obj.some, capacity);
		}
		obj.one = nullptr;
		capacity = top = 0;
	}
	else if (new_cap == 1) {
		if (capacity > 1) {
			assert(top <= 1);
			obj_t *only = obj.some[0];
			dl_free(obj.some, capacity);
			obj.one = only;
		}
		else if (top == 0) {
			obj.one = nullptr;
		}
		capacity = top;
	}
	else {
		obj_t **array = dl_alloc(new_cap);
		if (capacity > 1) {
			assert(top <= new_cap);
			std::copy_n(obj.some, top, array);
			dl_free(obj.some, capacity);
		}
		else {
			assert(top <= 1);
			array[0] = top ? obj.one : nullptr;
		}
		obj.some = array;
		capacity = new_cap;
	}
}

bool objlist_t::grow_capacity()
{
	if (capacity == 0) {
		return true;
	}
	unpack(top);
	if (capacity >= MAX_OBJECTS) {
		return false;
	}
	// One more up to four: most grounds of a map hold two or three trees, for which four places waste a third of
	// the array and more.
	set_capacity(capacity < 4 ? capacity + 1 : capacity + 4);
	return true;
}

void objlist_t::shrink_capacity(uint8 o_top)
{
	if (o_top <= 4 && capacity > FREELIST_MAX_SLOTS) {
		set_capacity(o_top);
	}
}

namespace {

void insert_at(obj_t **objs, uint8 &top, obj_t *new_obj, uint8 pos)
{
	std::move_backward(objs + pos, objs + top, objs + top + 1);
	objs[pos] = new_obj;
	top++;
}

bool insert_moving(obj_t **objs, uint8 &top, obj_t *new_obj, bool in_saved_order)
{
	if (top == 0) {
		objs[0] = new_obj;
		top = 1;
		return true;
	}
	const uint8 lane = as_vehicle(new_obj)->get_disp_lane();
	if (lane > 4) {
		return false;
	}
	const ribi_t::ribi direction = as_vehicle(new_obj)->get_direction();
	uint8 start = top;
	for (uint8 i = 0; i < top; i++) {
		if (objs[i]->is_moving() && as_vehicle(objs[i])->get_disp_lane() >= lane) {
			start = i;
			break;
		}
	}
	uint8 end = start;
	for (uint8 i = top; i > start; i--) {
		const obj_t *o = objs[i - 1];
		if (o->is_moving() && as_vehicle(o)->get_disp_lane() <= lane) {
			end = i;
			break;
		}
	}
	uint8 pos = start;
	if (start != end && in_saved_order) {
		pos = end;
	}
	else if (start != end) {
		if (lane <= 1) {
			pos = direction == ribi_t::south || (direction & ribi_t::east) ? start : end;
		}
		else {
			pos = direction & (ribi_t::north | ribi_t::west) ? end : start;
		}
	}
	insert_at(objs, top, new_obj, pos);
	return true;
}

/// Puts the object into objs[0, top) in drawing order, with a place free behind them; false, changing nothing, for
/// a vehicle in a lane that no list holds.
bool insert_ordered(obj_t **objs, uint8 &top, obj_t *new_obj, bool in_saved_order)
{
	if (top == 0) {
		objs[0] = new_obj;
		top = 1;
		return true;
	}
	const obj_t::typ type = new_obj->get_typ();
	const uint8 pri = obj_t::get_priority(type);
	if (pri == 100) {
		return insert_moving(objs, top, new_obj, in_saved_order);
	}
	if (type == obj_t::weg) {
		const obj_t *first = objs[0];
		const bool after_first = first->get_typ() == obj_t::weg && first->get_waytype() < new_obj->get_waytype();
		insert_at(objs, top, new_obj, after_first ? 1 : 0);
		return true;
	}
	uint8 i = 0;
	while (i < top && obj_t::get_priority(objs[i]->get_typ()) < pri) {
		i++;
	}
	if (type == obj_t::baum) {
		// Behind the trees that it does not come before: a tree with the same offsets as one already there goes
		// after it, so that a loaded list keeps the saved order.
		while (i < top && objs[i]->get_typ() == obj_t::baum && !objlist_t::compare_trees(new_obj, objs[i])) {
			i++;
		}
	}
	else if (type == obj_t::pillar) {
		while (i < top && objs[i]->get_typ() == obj_t::pillar && objs[i]->get_yoff() >= new_obj->get_yoff()) {
			i++;
		}
	}
	else if (type == obj_t::wayobj && i < top && objs[i]->get_typ() == obj_t::wayobj &&
	         objs[i]->get_waytype() < new_obj->get_waytype()) {
		i++;
	}
	else if (in_saved_order && type != obj_t::wayobj) {
		// Behind the objects of its priority, so that a loaded list keeps the saved order: in front of them, as a
		// new object goes, each load would turn it round.
		while (i < top && obj_t::get_priority(objs[i]->get_typ()) == pri) {
			i++;
		}
	}
	insert_at(objs, top, new_obj, i);
	return true;
}

} // namespace

bool objlist_t::compare_trees(const obj_t *a, const obj_t *b)
{
	const sint8 dy = static_cast<sint8>(a->get_yoff() - b->get_yoff());
	if (dy != 0) {
		return dy < 0;
	}
	return static_cast<sint8>(a->get_xoff() - b->get_xoff()) > 0;
}

objlist_t::tree_batch_t::tree_batch_t(objlist_t &list) : list(list)
{
	if (!list.is_inline() || list.top >= HELD) {
		return;
	}
	holding = true;
	count = list.top;
	for (uint8 i = 0; i < count; i++) {
		objs[i] = list.bei(i);
		types[i] = objs[i]->get_typ();
	}
	// The objects that go before every tree; the trees added after them leave them where they are.
	while (lead < count && types[lead] != obj_t::baum &&
	       obj_t::get_priority(types[lead]) < obj_t::get_priority(obj_t::baum)) {
		lead++;
	}
}

bool objlist_t::tree_batch_t::add(obj_t *tree)
{
	if (holding && count == HELD) {
		release(true);
	}
	if (!holding) {
		return list.add(tree);
	}
	// insert_ordered() for a tree, with the types of the objects held asked once.
	uint8 i = lead;
	while (i < count && types[i] == obj_t::baum && !compare_trees(tree, objs[i])) {
		i++;
	}
	// At most two move up, each by hand: a loop would become two calls of memmove().
	if (i < count) {
		if (i + 1 < count) {
			objs[i + 2] = objs[i + 1];
			types[i + 2] = types[i + 1];
		}
		objs[i + 1] = objs[i];
		types[i + 1] = types[i];
	}
	objs[i] = tree;
	types[i] = obj_t::baum;
	count++;
	// Where add() would have stored an array, so does the batch, at the same point.
	if (count >= 2 && !pack(objs, count, packed)) {
		release(false);
	}
	return true;
}

void objlist_t::tree_batch_t::release(bool packs)
{
	// Only added trees change the count.
	if (count != list.top) {
		if (packs && count >= 2) {
			// What store() makes of them.
			list.obj.packed = packed;
			list.capacity = PACKED;
			list.top = count;
		}
		else {
			list.store(objs, count);
		}
	}
	holding = false;
}

void objlist_t::tree_batch_t::finish()
{
	if (holding) {
		release(true);
	}
}

bool objlist_t::add(obj_t *new_obj, bool in_saved_order)
{
	// A list kept inline grows in place: most trees join a list of one, two or three.
	if (capacity == 1 || capacity == PACKED) {
		obj_t *objs[4];
		uint8 n = top;
		for (uint8 i = 0; i < n; i++) {
			objs[i] = bei(i);
		}
		if (!insert_ordered(objs, n, new_obj, in_saved_order)) {
			return false;
		}
		store(objs, n);
		return true;
	}
	const bool added = intern_add(new_obj, in_saved_order);
	pack_array();
	return added;
}

bool objlist_t::intern_add(obj_t *new_obj, bool in_saved_order)
{
	if (capacity == 0) {
		obj.one = new_obj;
		capacity = top = 1;
		return true;
	}
	if (top >= capacity && !grow_capacity()) {
		return false;
	}
	return insert_ordered(obj.some, top, new_obj, in_saved_order);
}

bool objlist_t::remove(const obj_t *remove_obj)
{
	if (capacity == 0) {
		return false;
	}
	if (capacity == 1) {
		if (obj.one != remove_obj) {
			return false;
		}
		obj.one = nullptr;
		capacity = top = 0;
		return true;
	}
	if (capacity == PACKED) {
		obj_t *rest[3];
		uint8 kept = 0;
		for (uint8 i = 0; i < top; i++) {
			if (obj_t *o = packed_at(i); o != remove_obj) {
				rest[kept++] = o;
			}
		}
		if (kept == top) {
			return false;
		}
		store(rest, kept);
		return true;
	}
	obj_t **const end = obj.some + top;
	obj_t **const found = std::find(obj.some, end, remove_obj);
	if (found == end) {
		return false;
	}
	std::move(found + 1, end, found);
	obj.some[--top] = nullptr;
	return true;
}

obj_t *objlist_t::remove_last()
{
	if (top == 0) {
		return nullptr;
	}
	if (capacity == 1) {
		obj_t *last = obj.one;
		obj.one = nullptr;
		capacity = top = 0;
		return last;
	}
	if (capacity == PACKED) {
		obj_t *all[3];
		for (uint8 i = 0; i < top; i++) {
			all[i] = packed_at(i);
		}
		store(all, uint8(top - 1));
		return all[top];
	}
	obj_t *last = obj.some[--top];
	obj.some[top] = nullptr;
	return last;
}

void objlist_t::local_delete_object(obj_t *remove_obj, player_t *player)
{
	const sint16 type = remove_obj->get_typ();
	if (remove_obj->is_moving() && type != obj_t::pedestrian && type != obj_t::private_car &&
	    type != obj_t::movingobj) {
		static_cast<vehicle_base_t *>(remove_obj)->leave_tile();
		return;
	}
	remove_obj->cleanup(player);
	remove_obj->set_flag(obj_t::not_on_map);
	if (!remove_obj->has_managed_lifecycle()) {
		delete remove_obj;
	}
}

bool objlist_t::loesche_alle(player_t *player, uint8 offset)
{
	if (offset >= top) {
		return false;
	}
	if (capacity == 1) {
		obj_t *only = obj.one;
		obj.one = nullptr;
		capacity = top = 0;
		local_delete_object(only, player);
		return true;
	}
	unpack(top);
	// Taken from the end, so that no slot moves; an object that leaves its tile finds itself gone already.
	while (top > offset) {
		obj_t *last = obj.some[--top];
		obj.some[top] = nullptr;
		local_delete_object(last, player);
	}
	shrink_capacity(top);
	pack_array();
	return true;
}

const char *objlist_t::kann_alle_entfernen(const player_t *player, uint8 offset) const
{
	for (uint8 i = offset; i < top; i++) {
		if (const char *refusal = bei(i)->is_deletable(player)) {
			return refusal;
		}
	}
	return nullptr;
}

void objlist_t::calc_image()
{
	for (uint8 i = 0; i < top; i++) {
		bei(i)->calc_image();
	}
}

void objlist_t::set_all_dirty()
{
	for (uint8 i = 0; i < top; i++) {
		bei(i)->set_flag(obj_t::dirty);
	}
}

bool objlist_t::ist_da(const obj_t *looked_for) const
{
	for (uint8 i = 0; i < top; i++) {
		if (bei(i) == looked_for) {
			return true;
		}
	}
	return false;
}

obj_t *objlist_t::suche(obj_t::typ type, uint8 start) const
{
	for (uint8 i = start; i < top; i++) {
		if (bei(i)->get_typ() == type) {
			return bei(i);
		}
	}
	return nullptr;
}

leitung_t *objlist_t::get_leitung() const
{
	for (uint8 i = 0; i < top; i++) {
		const sint16 type = bei(i)->get_typ();
		if (type >= obj_t::leitung && type <= obj_t::senke) {
			return reinterpret_cast<leitung_t *>(bei(i));
		}
	}
	return nullptr;
}

vehicle_base_t *objlist_t::get_convoi_vehicle() const
{
	if (capacity == 1) {
		const sint16 type = obj.one->get_typ();
		return type == obj_t::water_vehicle || type == obj_t::air_vehicle ? static_cast<vehicle_base_t *>(obj.one)
		                                                                   : nullptr;
	}
	for (uint8 i = 0; i < top; i++) {
		if (is_convoy_vehicle(bei(i)->get_typ())) {
			return static_cast<vehicle_base_t *>(bei(i));
		}
	}
	return nullptr;
}

void objlist_t::sort_trees(uint8 start, uint8 count)
{
	if (start + count > top || capacity < 2) {
		return;
	}
	unpack(top);
	std::stable_sort(obj.some + start, obj.some + start + count, compare_trees);
	pack_array();
}

void objlist_t::check_season(bool calendar_change)
{
	// A tree that is asked may sow onto its own tile, which grows this very list: ask a copy, keep what the
	// sowing added, and take out only the objects that answered false, in the order they stand.
	vector_tpl<obj_t *> asked;
	for (uint8 i = 0; i < top; i++) {
		asked.append(bei(i));
	}
	vector_tpl<obj_t *> to_remove;
	for (obj_t *o : asked) {
		if (!o->check_season(calendar_change)) {
			to_remove.append(o);
		}
	}
	for (obj_t *dead : to_remove) {
		remove(dead);
		dead->set_flag(obj_t::not_on_map);
		delete dead;
	}
}

void objlist_t::display_obj_quick_and_dirty(int xpos, int ypos, uint8 start, sint8 clip_num) const
{
	for (uint8 i = start; i < top; i++) {
		bei(i)->display(xpos, ypos, clip_num);
	}
	for (uint8 i = top; i > 0; i--) {
		bei(i - 1)->display_after(xpos, ypos, clip_num);
	}
}

uint8 objlist_t::display_obj_bg(int xpos, int ypos, uint8 start, sint8 clip_num) const
{
	if (start >= top) {
		return start;
	}
	if (capacity == 1) {
		if (obj.one->is_moving()) {
			return 0;
		}
		obj.one->display(xpos, ypos, clip_num);
		return 1;
	}
	for (uint8 i = start; i < top; i++) {
		obj_t *o = bei(i);
		if (o->is_moving()) {
			return i;
		}
		o->display(xpos, ypos, clip_num);
	}
	return top;
}

uint8 objlist_t::display_obj_vh(int xpos, int ypos, uint8 start, ribi_t::ribi ribi, bool ontile, sint8 clip_num) const
{
	const int under = (ribi == ribi_t::north || ribi == ribi_t::west || ontile) ? 16 : 0;
	auto draw = [&](const obj_t *o) {
		const ribi_t::ribi d = as_vehicle(o)->get_direction();
		activate_ribi_clip(((d | ribi_t::backward(d)) & ribi) | under, clip_num);
		o->display(xpos, ypos, clip_num);
	};
	auto crosses = [&](const obj_t *o) {
		const vehicle_base_t *v = as_vehicle(o);
		if (v->is_flying()) {
			return false;
		}
		const ribi_t::ribi d = v->get_direction();
		return (d & ribi) == ribi || (ribi_t::backward(d) & ribi) == ribi || o->get_typ() == obj_t::air_vehicle;
	};
	uint8 result;
	if (capacity == 1) {
		// No vehicle to draw: the front pass goes on from start, and does not draw again what the pass behind drew.
		if (!obj.one->is_moving()) {
			return ontile ? std::min<uint8>(start, 1) : 1;
		}
		if (ontile || crosses(obj.one)) {
			draw(obj.one);
		}
		result = 1;
	}
	else if (ontile) {
		uint8 i = start;
		for (; i < top && bei(i)->is_moving(); i++) {
			draw(bei(i));
		}
		result = i;
	}
	else {
		for (uint8 i = start; i < top; i++) {
			if (const obj_t *o = bei(i); o->is_moving() && crosses(o)) {
				draw(o);
			}
		}
		result = top;
	}
	activate_ribi_clip(ribi_t::all, clip_num);
	return result;
}

void objlist_t::display_obj_fg(int xpos, int ypos, uint8 start, sint8 clip_num) const
{
	if (top == 0) {
		return;
	}
	display_obj_quick_and_dirty(xpos, ypos, start, clip_num);
}

void objlist_t::display_obj_overlay(int xpos, int ypos) const
{
	for (uint8 i = top; i > 0; i--) {
		obj_t *o = bei(i - 1);
		o->display_overlay(xpos, ypos);
		o->clear_flag(obj_t::dirty);
	}
}
