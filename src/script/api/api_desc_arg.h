// Descriptor arguments of the tool, planner and map object classes.
#pragma once

#include "script/api_class.h"
#include "script/api_param.h"
#include "squirrel/squirrel.h"

class bridge_desc_t;
class building_desc_t;
class roadsign_desc_t;
class tree_desc_t;
class vehicle_desc_t;
class way_desc_t;

namespace script_api {

/// The descriptor of the value at index when it is an instance of the root table's class classname (or of a class
/// derived from it), whose constructor bound it to a descriptor of type D; null otherwise, without an error.
template <class D>
const D *get_desc_arg(HSQUIRRELVM vm, SQInteger index, const char *classname)
{
	if (sq_gettype(vm, index) != OT_INSTANCE) {
		return nullptr;
	}
	const SQInteger top = sq_gettop(vm);
	const SQInteger abs_index = index < 0 ? top + index + 1 : index;
	if (SQ_FAILED(push_class(vm, classname))) {
		sq_settop(vm, top);
		return nullptr;
	}
	sq_push(vm, abs_index);
	const bool fits = sq_instanceof(vm) == SQTrue;
	sq_settop(vm, top);
	SQUserPointer up = nullptr;
	if (!fits || SQ_FAILED(sq_getinstanceup(vm, abs_index, &up, nullptr))) {
		return nullptr;
	}
	return static_cast<const D *>(up);
}

/// The script class of a descriptor type.
template <class D>
struct desc_class_name;
template <>
struct desc_class_name<way_desc_t> {
	static constexpr const char *name = "way_desc_x";
};
template <>
struct desc_class_name<building_desc_t> {
	static constexpr const char *name = "building_desc_x";
};
template <>
struct desc_class_name<bridge_desc_t> {
	static constexpr const char *name = "bridge_desc_x";
};
template <>
struct desc_class_name<roadsign_desc_t> {
	static constexpr const char *name = "sign_desc_x";
};
template <>
struct desc_class_name<tree_desc_t> {
	static constexpr const char *name = "tree_desc_x";
};
template <>
struct desc_class_name<vehicle_desc_t> {
	static constexpr const char *name = "vehicle_desc_x";
};

/// A descriptor argument that is null for anything but an instance of its class, so that the function taking it
/// answers with its own message.
template <class D>
struct desc_arg_t {
	const D *desc = nullptr;
};

template <class D>
struct param<desc_arg_t<D>> {
	static desc_arg_t<D> get(HSQUIRRELVM vm, SQInteger index)
	{
		return {get_desc_arg<D>(vm, index, desc_class_name<D>::name)};
	}
	static const char *typemask() { return "."; }
	static const char *squirrel_type() { return desc_class_name<D>::name; }
};

} // namespace script_api
