// The script class map_object_x, the binding of instances to map objects and the push of any map object.
#include "script/api/api_obj.h"

#include <cassert>

#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "obj/baum.h"
#include "obj/gebaeude.h"
#include "obj/label.h"
#include "obj/roadsign.h"
#include "player/velplayer.h"
#include "script/api/api.h"
#include "script/api_class.h"
#include "script/api_function.h"
#include "squirrel/sq_extensions.h"
#include "veldepot.h"
#include "velobj.h"
#include "velworld.h"

namespace script_api {

namespace {

/// One tag per bound number; their addresses are what the engine compares.
const char object_tags[256] = {};

bool is_depot_type(sint16 typ)
{
	switch (typ) {
	case obj_t::bahndepot:
	case obj_t::strassendepot:
	case obj_t::schiffdepot:
	case obj_t::airdepot:
	case obj_t::monoraildepot:
	case obj_t::tramdepot:
	case obj_t::maglevdepot:
	case obj_t::narrowgaugedepot:
		return true;
	default:
		return false;
	}
}

/// Whether a live object on the ground may be handed to the methods of the class: a freed object's memory may
/// hold a new object of another kind by the time the instance is used again.
bool fits_binding(uint8 objtype, const obj_t *obj)
{
	const sint16 typ = obj->get_typ();
	switch (objtype) {
	case 0:
		return true;
	case bind_code<gebaeude_t>::objtype:
		return typ == obj_t::gebaeude || is_depot_type(typ);
	case bind_code<depot_t>::objtype:
		return is_depot_type(typ);
	case bind_code<roadsign_t>::objtype:
		return typ == obj_t::roadsign || typ == obj_t::signal;
	default:
		return typ == objtype;
	}
}

obj_t *get_bound_object(HSQUIRRELVM vm, SQInteger index, uint8 objtype)
{
	SQUserPointer up = nullptr;
	if (SQ_FAILED(sq_getinstanceup(vm, index, &up, map_object_tag(objtype))) || !up) {
		return nullptr;
	}
	auto *obj = static_cast<obj_t *>(up);
	const grund_t *gr = karte_t::world->lookup(param<koord3d>::get(vm, index));
	if (gr && gr->get_objlist().ist_da(obj) && fits_binding(objtype, obj)) {
		return obj;
	}
	sq_setinstanceup(vm, index, nullptr);
	return nullptr;
}

/// The constructor's own type (the fourth argument of map_object_x, the free variable of a subclass) lies at 5.
SQInteger exp_obj_pos_constructor(HSQUIRRELVM vm)
{
	const sint16 x = param<sint16>::get(vm, 2);
	const sint16 y = param<sint16>::get(vm, 3);
	const sint8 z = sint8(param<sint16>::get(vm, 4));
	const uint8 type = param<uint8>::get(vm, 5);
	for (const auto &[key, value] : {std::pair{"x", SQInteger(x)}, {"y", SQInteger(y)}, {"z", SQInteger(z)}}) {
		const SQInteger top = sq_gettop(vm);
		sq_pushstring(vm, key, -1);
		sq_pushinteger(vm, value);
		if (SQ_FAILED(sq_set(vm, 1))) {
			sq_settop(vm, top);
		}
	}
	koord k(x, y);
	coordinate_transform_t::koord_sq2w(k);
	const grund_t *gr = karte_t::world->lookup(koord3d(k, z));
	obj_t *obj = nullptr;
	if (gr) {
		const objlist_t &list = gr->get_objlist();
		if (type == obj_t::signal || type == obj_t::roadsign) {
			obj = list.suche(obj_t::roadsign, 0);
			if (!obj) {
				obj = list.suche(obj_t::signal, 0);
			}
		}
		else if (type == bind_code<depot_t>::objtype) {
			obj = gr->get_depot();
		}
		else {
			obj = list.suche(obj_t::typ(type), 0);
		}
	}
	if (!obj) {
		return sq_raise_error(vm, "No object of requested type on tile (or no tile at this position)");
	}
	sq_setinstanceup(vm, 1, obj);
	return 0;
}

/// Creates the subclass of the bound kind under its script name, with its tag, its constructor and the members
/// that `members` registers.
template <class T>
void export_obj_class(HSQUIRRELVM vm, const char *base, void (*members)(HSQUIRRELVM))
{
	const char *const name = bind_code<T>::name;
	create_class(vm, name, base);
	sq_settypetag(vm, -1, map_object_tag(bind_code<T>::objtype));
	set_squirrel_type_class(name);
	sq_pushinteger(vm, bind_code<T>::objtype);
	register_function(vm, exp_obj_pos_constructor, "constructor", 4, "xiii", false, 1);
	log_squirrel_type(name, "constructor", "void(integer, integer, integer)");
	members(vm);
	end_class(vm);
}

SQInteger is_ptr_valid(HSQUIRRELVM vm)
{
	sq_pushbool(vm, access_objs<obj_t>::get_by_pos(vm, 1) != nullptr);
	return 1;
}

/// The documentation names of a way type and an object type.
struct way_type_t {
	sint32 value;
};
struct object_type_t {
	sint32 value;
};

player_t *obj_get_owner(obj_t *obj)
{
	return obj->get_owner();
}

const char *obj_get_name(obj_t *obj)
{
	return obj->get_name();
}

way_type_t obj_get_waytype(obj_t *obj)
{
	return {sint32(obj->get_waytype())};
}

koord3d obj_get_pos(obj_t *obj)
{
	return obj->get_pos();
}

const char *obj_is_removable(obj_t *obj, player_t *player)
{
	return obj->is_deletable(player);
}

object_type_t obj_get_type(obj_t *obj)
{
	return {sint32(obj->get_typ())};
}

/// Display state of this machine only: neither saved nor sent.
void obj_mark(obj_t *obj)
{
	obj->set_flag(obj_t::highlight);
	obj->set_flag(obj_t::dirty);
}

void obj_unmark(obj_t *obj)
{
	obj->clear_flag(obj_t::highlight);
	obj->set_flag(obj_t::dirty);
}

bool obj_is_marked(obj_t *obj)
{
	return obj->get_flag(obj_t::highlight);
}

} // namespace

template <>
struct param<way_type_t> {
	static SQInteger push(HSQUIRRELVM vm, way_type_t t) { return param<sint32>::push(vm, t.value); }
	static const char *typemask() { return "i"; }
	static const char *squirrel_type() { return "way_type"; }
};

template <>
struct param<object_type_t> {
	static SQInteger push(HSQUIRRELVM vm, object_type_t t) { return param<sint32>::push(vm, t.value); }
	static const char *typemask() { return "i"; }
	static const char *squirrel_type() { return "map_objects"; }
};

SQUserPointer map_object_tag(uint8 objtype)
{
	return const_cast<char *>(&object_tags[objtype]);
}

template <class T>
T *access_objs<T>::get_by_pos(HSQUIRRELVM vm, SQInteger index)
{
	return static_cast<T *>(get_bound_object(vm, index, bind_code<T>::objtype));
}

namespace {

/// A new instance of the class bound to exactly this object: the constructor took the first fitting object of
/// the ground, which need not be the one meant.
SQInteger push_bound(HSQUIRRELVM vm, const obj_t *obj, uint8 objtype, const char *classname)
{
	if (!obj) {
		sq_pushnull(vm);
		return 1;
	}
	assert(fits_binding(objtype, obj));
	const koord3d pos = obj->get_pos();
	koord k = pos.get_2d();
	coordinate_transform_t::koord_w2sq(k);
	const SQInteger pushed = objtype == 0 ? push_instance(vm, classname, k.x, k.y, sint16(pos.z), uint8(obj->get_typ()))
	                                      : push_instance(vm, classname, k.x, k.y, sint16(pos.z));
	if (pushed < 0) {
		return -1;
	}
	sq_setinstanceup(vm, -1, const_cast<obj_t *>(obj));
	return 1;
}

} // namespace

template <class T>
SQInteger access_objs<T>::push_with_pos(HSQUIRRELVM vm, const T *obj)
{
	return push_bound(vm, obj, bind_code<T>::objtype, bind_code<T>::name);
}

template struct access_objs<obj_t>;
template struct access_objs<baum_t>;
template struct access_objs<gebaeude_t>;
template struct access_objs<depot_t>;
template struct access_objs<weg_t>;
template struct access_objs<label_t>;
template struct access_objs<roadsign_t>;

SQInteger param<obj_t *>::push(HSQUIRRELVM vm, const obj_t *obj)
{
	if (!obj) {
		sq_pushnull(vm);
		return 1;
	}
	const sint16 typ = obj->get_typ();
	if (typ == obj_t::baum) {
		return push_bound(vm, obj, bind_code<baum_t>::objtype, bind_code<baum_t>::name);
	}
	if (typ == obj_t::gebaeude) {
		return push_bound(vm, obj, bind_code<gebaeude_t>::objtype, bind_code<gebaeude_t>::name);
	}
	if (typ == obj_t::signal || typ == obj_t::roadsign) {
		return push_bound(vm, obj, bind_code<roadsign_t>::objtype, bind_code<roadsign_t>::name);
	}
	if (is_depot_type(typ)) {
		return push_bound(vm, obj, bind_code<depot_t>::objtype, bind_code<depot_t>::name);
	}
	if (typ == obj_t::weg) {
		return push_bound(vm, obj, bind_code<weg_t>::objtype, bind_code<weg_t>::name);
	}
	if (typ == obj_t::label) {
		return push_bound(vm, obj, bind_code<label_t>::objtype, bind_code<label_t>::name);
	}
	return push_bound(vm, obj, 0, bind_code<obj_t>::name);
}

} // namespace script_api

using namespace script_api;

void export_map_objects(HSQUIRRELVM vm)
{
	begin_class(vm, "map_object_x", "coord3d");
	sq_settypetag(vm, -1, map_object_tag(0));
	set_squirrel_type_class("map_object_x");
	register_function(vm, exp_obj_pos_constructor, "constructor", 5, "xiiii");
	log_squirrel_type("map_object_x", "constructor", "void(integer, integer, integer, integer)");
	// Like the other hand-written is_valid members, without a line in the type log.
	register_function(vm, is_ptr_valid, "is_valid", 1, "t|x|u");
	register_method(vm, &obj_get_owner, "get_owner", true);
	register_method(vm, &obj_get_name, "get_name", true);
	register_method(vm, &obj_get_waytype, "get_waytype", true);
	register_method(vm, &obj_get_pos, "get_pos", true);
	register_method(vm, &obj_is_removable, "is_removable", true);
	register_method(vm, &obj_get_type, "get_type", true);
	register_method(vm, &obj_mark, "mark", true);
	register_method(vm, &obj_unmark, "unmark", true);
	register_method(vm, &obj_is_marked, "is_marked", true);
	end_class(vm);

	export_obj_class<baum_t>(vm, "map_object_x", export_tree_members);
	export_obj_class<gebaeude_t>(vm, "map_object_x", export_building_members);
	export_obj_class<depot_t>(vm, bind_code<gebaeude_t>::name, export_depot_members);
	export_obj_class<weg_t>(vm, "map_object_x", export_way_members);
	export_obj_class<label_t>(vm, "map_object_x", export_label_members);
	export_obj_class<roadsign_t>(vm, "map_object_x", export_sign_members);
}
