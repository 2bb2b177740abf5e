// Descriptors: the three base classes, goods and trees, and the conversion of descriptors to and from scripts.
#include "script/api/api_descriptor.h"

#include "bauer/brueckenbauer.h"
#include "bauer/goods_manager.h"
#include "bauer/hausbauer.h"
#include "bauer/tunnelbauer.h"
#include "bauer/vehicle_builder.h"
#include "bauer/wegbauer.h"
#include "descriptor/bridge_desc.h"
#include "descriptor/building_desc.h"
#include "descriptor/roadsign_desc.h"
#include "descriptor/tree_desc.h"
#include "descriptor/tunnel_desc.h"
#include "descriptor/vehicle_desc.h"
#include "descriptor/way_desc.h"
#include "obj/baum.h"
#include "obj/roadsign.h"
#include "script/api/api.h"
#include "script/api_function.h"
#include "velware.h"
#include "velworld.h"

namespace script_api {

namespace {

// Instances hold their descriptor as an obj_named_desc_t pointer, so that the base classes can read it back.
const void *find_tree(const char *name)
{
	// The cast to the base comes before the conversion to void *, because get_desc_instance casts
	// back from void * to exactly this type; a pointer of another type stored here would be read
	// wrongly. A null pointer stays null.
	return static_cast<const obj_named_desc_t *>(baum_t::find_tree(name));
}
const void *find_building(const char *name)
{
	return static_cast<const obj_named_desc_t *>(hausbauer_t::get_desc(name));
}
const void *find_goods(const char *name)
{
	return static_cast<const obj_named_desc_t *>(goods_manager_t::get_info(name));
}
/// Ways are found whatever the timeline says.
const void *find_way(const char *name)
{
	return static_cast<const obj_named_desc_t *>(way_builder_t::get_desc(name, 0));
}
const void *find_vehicle(const char *name)
{
	return static_cast<const obj_named_desc_t *>(vehicle_builder_t::get_info(name));
}
const void *find_tunnel(const char *name)
{
	return static_cast<const obj_named_desc_t *>(tunnel_builder_t::get_desc(name));
}
const void *find_bridge(const char *name)
{
	return static_cast<const obj_named_desc_t *>(bridge_builder_t::get_desc(name));
}
const void *find_sign(const char *name)
{
	return static_cast<const obj_named_desc_t *>(roadsign_t::find_desc(name));
}

// Only the addresses count, as type tags; the values are never read. They must stay three separate
// objects, since one shared object would make the base classes indistinguishable.
const char named_marker = 0, timelined_marker = 0, transport_marker = 0;

SQUserPointer lookup_tag(desc_lookup_t lookup)
{
	// A concrete class uses the address of its own lookup function as its tag, so it needs no
	// marker. The function must be the one given to begin_desc_class for that class, such as
	// find_tree for tree_desc_x.
	return reinterpret_cast<SQUserPointer>(lookup);
}

} // namespace

// The tag of the root descriptor class. Squirrel compares a tag with the class of an instance and
// then with its base classes, so a way or vehicle descriptor also passes as an obj_named_desc_t,
// though never the other way round.
SQUserPointer desc_class_t<obj_named_desc_t>::tag()
{
	return const_cast<char *>(&named_marker);
}
SQUserPointer desc_class_t<obj_desc_timelined_t>::tag()
{
	return const_cast<char *>(&timelined_marker);
}
SQUserPointer desc_class_t<obj_desc_transport_related_t>::tag()
{
	return const_cast<char *>(&transport_marker);
}
SQUserPointer desc_class_t<tree_desc_t>::tag()
{
	return lookup_tag(&find_tree);
}
SQUserPointer desc_class_t<building_desc_t>::tag()
{
	return lookup_tag(&find_building);
}
SQUserPointer desc_class_t<goods_desc_t>::tag()
{
	return lookup_tag(&find_goods);
}
SQUserPointer desc_class_t<way_desc_t>::tag()
{
	return lookup_tag(&find_way);
}
SQUserPointer desc_class_t<vehicle_desc_t>::tag()
{
	return lookup_tag(&find_vehicle);
}
SQUserPointer desc_class_t<tunnel_desc_t>::tag()
{
	return lookup_tag(&find_tunnel);
}
SQUserPointer desc_class_t<bridge_desc_t>::tag()
{
	return lookup_tag(&find_bridge);
}
SQUserPointer desc_class_t<roadsign_desc_t>::tag()
{
	return lookup_tag(&find_sign);
}

const obj_named_desc_t *get_desc_instance(HSQUIRRELVM vm, SQInteger index, SQUserPointer tag, const char *classname)
{
	// This cast is sound because each lookup function above converts to obj_named_desc_t before
	// the pointer loses its type.
	return static_cast<const obj_named_desc_t *>(get_instanceup(vm, index, tag, classname));
}

SQInteger push_desc_instance(HSQUIRRELVM vm, const char *classname, const obj_named_desc_t *desc)
{
	// A missing descriptor reaches the script as null, not as an instance without content.
	if (!desc) {
		sq_pushnull(vm);
		return 1;
	}
	// Only the name is handed over, not the pointer, so a descriptor has to be findable by its
	// name to arrive intact in the script.
	return push_instance(vm, classname, desc->get_name());
}

SQInteger param<const building_tile_desc_t *>::push(HSQUIRRELVM vm, const building_tile_desc_t *tile)
{
	// A tile is shown to scripts as the building it belongs to; a null tile is passed on as a null
	// building.
	return param<const building_desc_t *>::push(vm, tile ? tile->building : nullptr);
}

} // namespace script_api

using namespace script_api;

namespace {

SQInteger desc_is_valid(HSQUIRRELVM vm)
{
	SQUserPointer up = nullptr;
	// Two things must hold: the instance derives from obj_desc_x, and it is bound to a descriptor.
	// If either fails the answer is false, not an error.
	const bool valid = SQ_SUCCEEDED(sq_getinstanceup(vm, 1, &up, desc_class_t<obj_named_desc_t>::tag())) && up;
	sq_pushbool(vm, valid);
	return 1;
}

/// An argument without descriptor compares unequal.
bool desc_is_equal(const obj_named_desc_t *desc, const obj_named_desc_t *other)
{
	return desc == other;
}

template <bool intro>
mytime_t get_intro_retire(const obj_desc_timelined_t *desc)
{
	// One template serves both getters, with true for the introduction date and false for the
	// retirement date.
	return intro ? desc->intro_date : desc->retire_date;
}

template <int which>
bool is_obsolete_future(const obj_desc_timelined_t *desc, mytime_t time)
{
	// The descriptor's tests are given a 16-bit date, so only the low 16 bits of the raw time take
	// part.
	const uint16 t = uint16(time.raw);
	switch (which) {
	case 0:
		return desc->is_future(t);
	case 1:
		return desc->is_retired(t);
	case 2:
		return desc->is_available(t);
	}
	// Not reached by the three registered variants 0, 1 and 2; it gives the function a result for
	// other values.
	return false;
}

/// The monthly maintenance for the world's month length; an arithmetic shift, so negative values round down.
sint64 get_scaled_maintenance(const obj_desc_transport_related_t *desc)
{
	// Widened to sint64 first, so that the scaling below is not done in a narrower type.
	const sint64 value = desc->maintenance;
	// A month shift of 18 leaves the value as it is. At 20 a maintenance of 100 becomes 100 * 4 =
	// 400; at 16, 101 becomes 25 and -101 becomes -26.
	const int shift = int(karte_t::world->get_ticks_per_world_month_shift()) - 18;
	// The longer month multiplies instead of shifting left, since shifting a negative value left
	// was undefined before C++20.
	return shift >= 0 ? value * (sint64(1) << shift) : value >> -shift;
}

sint32 get_cost(const obj_desc_transport_related_t *desc)
{
	return desc->get_price();
}

sint16 get_waytype(const obj_desc_transport_related_t *desc)
{
	return sint16(desc->get_waytype());
}

sint32 get_topspeed(const obj_desc_transport_related_t *desc)
{
	return desc->get_topspeed();
}

uint8 goods_get_catg_index(const goods_desc_t *desc)
{
	return desc->get_catg_index();
}

uint16 goods_get_weight_per_unit(const goods_desc_t *desc)
{
	return desc->get_weight_per_unit();
}

/// Refuses an argument that is no goods instead of comparing it.
SQInteger goods_is_interchangeable(HSQUIRRELVM vm)
{
	const goods_desc_t *desc = param<const goods_desc_t *>::get(vm, 1);
	// The second argument is read only when the first was good, so a failure of the first is
	// reported without a second one on top.
	const goods_desc_t *other = desc ? param<const goods_desc_t *>::get(vm, 2) : nullptr;
	if (!desc || !other) {
		return SQ_ERROR;
	}
	// Two goods are interchangeable when their category index is the same, even if they are
	// different goods.
	sq_pushbool(vm, desc->get_catg_index() == other->get_catg_index());
	return 1;
}

sint64 goods_calc_revenue(const goods_desc_t *desc, sint16 wt, sint32 speed)
{
	return ware_t::calc_revenue(desc, waytype_t(wt), speed);
}

SQInteger goods_list_next(HSQUIRRELVM vm)
{
	// Stops at the same count that goods_list_get checks, so a foreach loop doesn't run into the
	// fallback goods.
	return generic_get_next(vm, goods_manager_t::get_count());
}

/// Beyond the list, negative indices included, the goods of the name "None".
const goods_desc_t *goods_list_get(sint64 index)
{
	return index >= 0 && index < goods_manager_t::get_count() ? goods_manager_t::goods[uint32(index)]
	                                                          : goods_manager_t::get_info("None");
}

// Expects the open class on top of the stack and leaves it there, whether or not the goods could
// be added.
void add_static_goods(HSQUIRRELVM vm, const char *name, const goods_desc_t *desc)
{
	sq_pushstring(vm, name, -1);
	if (param<const goods_desc_t *>::push(vm, desc) < 0) {
		// The key is already on the stack at this point; left there, it would hide the class from
		// the next step.
		sq_poptop(vm);
		return;
	}
	// SQTrue makes the slot static, a value of the class itself. Squirrel closes a class to new
	// ordinary members once it has an instance, and pushing the goods creates one; static slots
	// are still accepted, so "mail" can follow "passenger".
	sq_newslot(vm, -3, SQTrue);
}

} // namespace

void export_goods_desc(HSQUIRRELVM vm)
{
	// The three base classes are created from the root downwards, because each later class names
	// its base, which has to exist by then.
	create_class(vm, "obj_desc_x", "extend_get");
	// The tag goes on the class just created, at the top of the stack. A derived class doesn't
	// take over its base's tag, so each base class sets its own.
	sq_settypetag(vm, -1, desc_class_t<obj_named_desc_t>::tag());
	register_method(vm, &obj_named_desc_t::get_name, "get_name");
	register_method(vm, &desc_is_equal, "is_equal", true);
	register_function(vm, desc_is_valid, "is_valid", 1, "x");
	log_squirrel_type("obj_desc_x", "is_valid", "bool()");
	end_class(vm);

	create_class(vm, "obj_desc_time_x", "obj_desc_x");
	sq_settypetag(vm, -1, desc_class_t<obj_desc_timelined_t>::tag());
	register_method(vm, &get_intro_retire<true>, "get_intro_date", true);
	register_method(vm, &get_intro_retire<false>, "get_retire_date", true);
	register_method(vm, &is_obsolete_future<0>, "is_future", true);
	register_method(vm, &is_obsolete_future<1>, "is_retired", true);
	register_method(vm, &is_obsolete_future<2>, "is_available", true);
	end_class(vm);

	create_class(vm, "obj_desc_transport_x", "obj_desc_time_x");
	sq_settypetag(vm, -1, desc_class_t<obj_desc_transport_related_t>::tag());
	register_method(vm, &get_scaled_maintenance, "get_maintenance", true);
	register_method(vm, &get_cost, "get_cost", true);
	register_method(vm, &get_waytype, "get_waytype", true);
	register_method(vm, &get_topspeed, "get_topspeed", true);
	end_class(vm);

	// The methods have to be added between begin and end, while the class is still open. The same
	// holds for the other descriptor classes below.
	begin_desc_class(vm, "vehicle_desc_x", "obj_desc_transport_x", &find_vehicle);
	export_vehicle_desc_methods(vm);
	end_class(vm);

	// Adds no methods of its own; a tree has what obj_desc_x offers.
	begin_desc_class(vm, "tree_desc_x", "obj_desc_x", &find_tree);
	end_class(vm);

	begin_desc_class(vm, "building_desc_x", "obj_desc_time_x", &find_building);
	export_building_desc_methods(vm);
	end_class(vm);

	begin_desc_class(vm, "way_desc_x", "obj_desc_transport_x", &find_way);
	export_way_desc_methods(vm);
	end_class(vm);

	begin_desc_class(vm, "tunnel_desc_x", "obj_desc_transport_x", &find_tunnel);
	export_tunnel_desc_methods(vm);
	end_class(vm);

	begin_desc_class(vm, "bridge_desc_x", "obj_desc_transport_x", &find_bridge);
	export_bridge_desc_methods(vm);
	end_class(vm);

	create_class(vm, "good_desc_list_x", nullptr);
	register_function(vm, goods_list_next, "_nexti", 2, "xo|i");
	register_method(vm, &goods_list_get, "_get");
	end_class(vm);

	begin_desc_class(vm, "good_desc_x", "obj_desc_x", &find_goods);
	register_method(vm, &goods_get_catg_index, "get_catg_index", true);
	// The '.' accepts any type as argument, so a wrong one reaches goods_is_interchangeable and is
	// refused there.
	register_function(vm, goods_is_interchangeable, "is_interchangeable", 2, "x.");
	log_squirrel_type("good_desc_x", "is_interchangeable", "bool(good_desc_x)");
	register_method(vm, &goods_get_weight_per_unit, "get_weight_per_unit", true);
	register_method(vm, &goods_calc_revenue, "calc_revenue", true);
	// The class must be set up before this, since the values stored are instances of good_desc_x
	// itself.
	add_static_goods(vm, "passenger", goods_manager_t::passengers);
	add_static_goods(vm, "mail", goods_manager_t::mail);
	end_class(vm);

	begin_desc_class(vm, "sign_desc_x", "obj_desc_transport_x", &find_sign);
	export_sign_desc_methods(vm);
	end_class(vm);
}
