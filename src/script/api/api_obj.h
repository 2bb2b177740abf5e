// Map objects as script instances: a pointer checked against the ground at the instance's position at every use.
#pragma once

#include "script/api_param.h"
#include "squirrel/squirrel.h"
#include "veltypes.h"

class baum_t;
class depot_t;
class gebaeude_t;
class label_t;
class obj_t;
class roadsign_t;
class weg_t;

namespace script_api {

/// The object type number that a class's constructor looks for, and the script class.
template <class T>
struct bind_code;
template <>
struct bind_code<obj_t> {
	static constexpr uint8 objtype = 0;
	static constexpr const char *name = "map_object_x";
};
template <>
struct bind_code<baum_t> {
	static constexpr uint8 objtype = 1;
	static constexpr const char *name = "tree_x";
};
template <>
struct bind_code<gebaeude_t> {
	static constexpr uint8 objtype = 7;
	static constexpr const char *name = "building_x";
};
/// No map object has this number: it stands for the ground's depot, whatever its kind.
template <>
struct bind_code<depot_t> {
	static constexpr uint8 objtype = 99;
	static constexpr const char *name = "depot_x";
};
template <>
struct bind_code<weg_t> {
	static constexpr uint8 objtype = 26;
	static constexpr const char *name = "way_x";
};
template <>
struct bind_code<label_t> {
	static constexpr uint8 objtype = 27;
	static constexpr const char *name = "label_x";
};
template <>
struct bind_code<roadsign_t> {
	static constexpr uint8 objtype = 19;
	static constexpr const char *name = "sign_x";
};

/// The class tag of a bound number.
SQUserPointer map_object_tag(uint8 objtype);

template <class T>
struct access_objs {
	/// The object that the instance at index stands for, or null (with the engine's error for a value that is no
	/// instance of the class). An instance whose object is gone is unbound for good.
	static T *get_by_pos(HSQUIRRELVM vm, SQInteger index);
	/// A new instance bound to exactly this object; null for none. 1, or -1 with nothing pushed.
	static SQInteger push_with_pos(HSQUIRRELVM vm, const T *obj);
};

template <class T>
struct map_object_param {
	static T *get(HSQUIRRELVM vm, SQInteger index) { return access_objs<T>::get_by_pos(vm, index); }
	static SQInteger push(HSQUIRRELVM vm, const T *obj) { return access_objs<T>::push_with_pos(vm, obj); }
	static const char *typemask() { return "x"; }
	static const char *squirrel_type() { return bind_code<T>::name; }
};

/// Any map object, pushed as the instance of the class that fits its type.
template <>
struct param<obj_t *> : map_object_param<obj_t> {
	static SQInteger push(HSQUIRRELVM vm, const obj_t *obj);
};
template <>
struct param<baum_t *> : map_object_param<baum_t> {
};
template <>
struct param<gebaeude_t *> : map_object_param<gebaeude_t> {
};
template <>
struct param<depot_t *> : map_object_param<depot_t> {
};
template <>
struct param<weg_t *> : map_object_param<weg_t> {
};
template <>
struct param<label_t *> : map_object_param<label_t> {
};
template <>
struct param<roadsign_t *> : map_object_param<roadsign_t> {
};

extern template struct access_objs<obj_t>;
extern template struct access_objs<baum_t>;
extern template struct access_objs<gebaeude_t>;
extern template struct access_objs<depot_t>;
extern template struct access_objs<weg_t>;
extern template struct access_objs<label_t>;
extern template struct access_objs<roadsign_t>;

/// The members of the subclasses, each on the class on top of the stack.
void export_tree_members(HSQUIRRELVM vm);
void export_building_members(HSQUIRRELVM vm);
void export_depot_members(HSQUIRRELVM vm);
void export_way_members(HSQUIRRELVM vm);
void export_label_members(HSQUIRRELVM vm);
void export_sign_members(HSQUIRRELVM vm);

} // namespace script_api
