// Descriptors in scripts: an instance of a descriptor class is made from the descriptor's name and holds the
// descriptor its lookup found, or none.
#pragma once

#include <type_traits>

#include "script/api_class.h"
#include "script/api_param.h"

class bridge_desc_t;
class building_desc_t;
class building_tile_desc_t;
class goods_desc_t;
class obj_desc_timelined_t;
class obj_desc_transport_related_t;
class obj_named_desc_t;
class roadsign_desc_t;
class tree_desc_t;
class tunnel_desc_t;
class vehicle_desc_t;
class way_desc_t;

namespace script_api {

/// The script class of a descriptor type and its type tag: the lookup by name for the concrete types, a marker
/// of its own for the three bases.
template <class D>
struct desc_class_t;

#define VELU_DESC_CLASS(type, name)                                                                                    \
	template <>                                                                                                        \
	struct desc_class_t<type> {                                                                                        \
		static constexpr const char *classname = name;                                                                 \
		static SQUserPointer tag();                                                                                    \
	};
VELU_DESC_CLASS(obj_named_desc_t, "obj_desc_x")
VELU_DESC_CLASS(obj_desc_timelined_t, "obj_desc_time_x")
VELU_DESC_CLASS(obj_desc_transport_related_t, "obj_desc_transport_x")
VELU_DESC_CLASS(tree_desc_t, "tree_desc_x")
VELU_DESC_CLASS(building_desc_t, "building_desc_x")
VELU_DESC_CLASS(goods_desc_t, "good_desc_x")
VELU_DESC_CLASS(way_desc_t, "way_desc_x")
VELU_DESC_CLASS(vehicle_desc_t, "vehicle_desc_x")
VELU_DESC_CLASS(tunnel_desc_t, "tunnel_desc_x")
VELU_DESC_CLASS(bridge_desc_t, "bridge_desc_x")
VELU_DESC_CLASS(roadsign_desc_t, "sign_desc_x")
#undef VELU_DESC_CLASS

/// The descriptor of the instance at index as a obj_named_desc_t pointer, which is what instances hold; null
/// for none, with "Expected instance of class %s." raised when the value is no instance of the class.
const obj_named_desc_t *get_desc_instance(HSQUIRRELVM vm, SQInteger index, SQUserPointer tag, const char *classname);
/// A new instance of the class made with the descriptor's name; null for none.
SQInteger push_desc_instance(HSQUIRRELVM vm, const char *classname, const obj_named_desc_t *desc);

template <class D>
requires requires
{
	desc_class_t<D>::classname;
}
struct param<const D *> {
	static const D *get(HSQUIRRELVM vm, SQInteger index)
	{
		return static_cast<const D *>(get_desc_instance(vm, index, desc_class_t<D>::tag(), desc_class_t<D>::classname));
	}
	static SQInteger push(HSQUIRRELVM vm, const D *desc)
	{
		return push_desc_instance(vm, desc_class_t<D>::classname, desc);
	}
	static const char *typemask() { return "t|x|y"; }
	static const char *squirrel_type() { return desc_class_t<D>::classname; }
};

/// One tile of a building reaches scripts as its building.
template <>
struct param<const building_tile_desc_t *> {
	static SQInteger push(HSQUIRRELVM vm, const building_tile_desc_t *tile);
	static const char *typemask() { return "t|x|y"; }
	static const char *squirrel_type() { return "building_desc_x"; }
};

} // namespace script_api

/// The methods of the concrete descriptor classes, each into its class on top of the stack.
void export_vehicle_desc_methods(HSQUIRRELVM vm);
void export_building_desc_methods(HSQUIRRELVM vm);
void export_way_desc_methods(HSQUIRRELVM vm);
void export_tunnel_desc_methods(HSQUIRRELVM vm);
void export_bridge_desc_methods(HSQUIRRELVM vm);
void export_sign_desc_methods(HSQUIRRELVM vm);
