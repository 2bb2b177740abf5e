// The methods of the descriptor classes of vehicles, ways, tunnels, bridges, signs and buildings.
#include "bauer/brueckenbauer.h"
#include "bauer/builder_tools.h"
#include "bauer/hausbauer.h"
#include "bauer/tunnelbauer.h"
#include "bauer/vehicle_builder.h"
#include "bauer/wegbauer.h"
#include "descriptor/bridge_desc.h"
#include "descriptor/building_desc.h"
#include "descriptor/roadsign_desc.h"
#include "descriptor/tunnel_desc.h"
#include "descriptor/vehicle_desc.h"
#include "descriptor/way_desc.h"
#include "obj/roadsign.h"
#include "script/api/api_descriptor.h"
#include "script/api_function.h"
#include "velworld.h"

using namespace script_api;

namespace {

/// A monthly money value for the world's month length; an arithmetic shift, so negative values round down.
sint64 scale_to_month(sint64 value)
{
	// The shift is measured from months of 2^18 ticks. A world shift of 20 gives 2, so 100 becomes
	// 400; a world shift of 16 gives -2, so 100 becomes 25 and -5 becomes -2. The cast to int
	// comes before the subtraction so that a short month can yield a negative result.
	const int shift = int(karte_t::world->get_ticks_per_world_month_shift()) - 18;
	return shift >= 0 ? value * (sint64(1) << shift) : value >> -shift;
}

// Returning by value turns a builder's list into a vector owned by the caller. The elements are
// still the same descriptor pointers; the descriptors themselves are not copied.
template <class T>
vector_tpl<T> copy_of(const vector_tpl<T> &list)
{
	return list;
}

// Vehicles

/// Whether the coupling list allows `other` as a neighbour; no vehicle needs an empty entry, which any_vehicle is
/// not.
bool coupling_list_allows(const vehicle_desc_t *desc, bool leaders, const vehicle_desc_t *other)
{
	// prev counts the leader entries and next the trailer entries, so the same choice has to be
	// made here and in the loop for the index to stay within its list.
	const uint8 count = leaders ? desc->prev : desc->next;
	// A vehicle without entries on this side puts no condition on it: every neighbour passes, and
	// so does having none.
	if (count == 0) {
		return true;
	}
	for (uint8 i = 0; i < count; i++) {
		const vehicle_desc_t *entry = leaders ? desc->get_leader(i) : desc->get_trailer(i);
		// With other null, the first comparison finds an empty entry, and the second part is
		// skipped, so any_vehicle does not permit standing at the end. For a list of an empty
		// entry and A, null and A pass but B fails; for a list of any_vehicle alone, A and B pass
		// but null fails.
		if (entry == other || (other && entry && entry == vehicle_desc_t::any_vehicle)) {
			return true;
		}
	}
	return false;
}

// Asks the leader list about a null neighbour: true when the list has no entries or holds an empty
// one.
bool can_be_first(const vehicle_desc_t *desc)
{
	return coupling_list_allows(desc, true, nullptr);
}

// The same question put to the trailer list, so a vehicle that demands a certain trailer and has
// no empty entry gives false.
bool can_be_last(const vehicle_desc_t *desc)
{
	return coupling_list_allows(desc, false, nullptr);
}

/// The named neighbours in list order; any_vehicle, which has no name, is left out.
vector_tpl<const vehicle_desc_t *> neighbours(const vehicle_desc_t *desc, bool leaders)
{
	vector_tpl<const vehicle_desc_t *> list;
	const uint8 count = leaders ? desc->prev : desc->next;
	for (uint8 i = 0; i < count; i++) {
		const vehicle_desc_t *entry = leaders ? desc->get_leader(i) : desc->get_trailer(i);
		// Empty entries are dropped as well, so an empty result does not tell whether the vehicle
		// has no list, accepts any vehicle or has to stand at the end. can_be_first, can_be_last
		// and is_coupling_allowed make that distinction.
		if (entry && entry != vehicle_desc_t::any_vehicle) {
			list.append(entry);
		}
	}
	return list;
}

// Successors come from the trailer side, in the order of the descriptor and with repeated entries
// kept.
vector_tpl<const vehicle_desc_t *> get_successors(const vehicle_desc_t *desc)
{
	return neighbours(desc, false);
}

vector_tpl<const vehicle_desc_t *> get_predecessors(const vehicle_desc_t *desc)
{
	return neighbours(desc, true);
}

vector_tpl<const vehicle_desc_t *> get_available_vehicles(sint16 wt)
{
	const karte_t *world = karte_t::world;
	const uint16 month = builder_tools::timeline_date();
	const bool obsolete = world->get_settings().allow_buying_obsolete_vehicles;
	vector_tpl<const vehicle_desc_t *> list;
	for (const vehicle_desc_t *desc : vehicle_builder_t::get_info(waytype_t(wt), vehicle_builder_t::sb_name)) {
		// Month 0 switches the date test off and lets everything through. Otherwise, where
		// obsolete vehicles may be bought, it is enough that the introduction month has been
		// reached; where they may not, is_available decides for the month.
		if (month == 0 || (obsolete ? desc->intro_date <= month : desc->is_available(month))) {
			list.append(desc);
		}
	}
	return list;
}

uint32 get_power(const vehicle_desc_t *desc)
{
	// The raw product, with no scale of the gear divided out: power 100 with gear 64 is reported
	// as 6400.
	return desc->power * desc->gear;
}

const goods_desc_t *get_freight(const vehicle_desc_t *desc)
{
	return desc->get_freight_type();
}

uint16 get_capacity(const vehicle_desc_t *desc)
{
	return desc->get_capacity();
}

uint16 get_running_cost(const vehicle_desc_t *desc)
{
	return desc->get_running_cost();
}

// The fixed cost is a monthly amount and so follows the month length, unlike the running cost
// above, which is passed on unchanged.
sint64 get_scaled_maintenance_vehicle(const vehicle_desc_t *desc)
{
	return scale_to_month(desc->fixed_cost);
}

uint32 get_weight(const vehicle_desc_t *desc)
{
	return desc->get_weight();
}

uint8 get_length(const vehicle_desc_t *desc)
{
	return desc->get_length();
}

/// A side without vehicle descriptor stands for no vehicle; never an error.
SQInteger is_coupling_allowed(HSQUIRRELVM vm)
{
	// Reads one argument without raising an error. A value that is no vehicle_desc_x instance
	// fails the type tag check and gives null, and an instance whose lookup found no descriptor
	// holds null already; both count as no vehicle.
	const auto side = [vm](SQInteger index) -> const vehicle_desc_t * {
		SQUserPointer up = nullptr;
		if (SQ_FAILED(sq_getinstanceup(vm, index, &up, desc_class_t<vehicle_desc_t>::tag()))) {
			return nullptr;
		}
		// The instance holds an obj_named_desc_t pointer, so the void pointer has to go back to
		// that type first and then down to the vehicle. A direct cast would miss any offset
		// between base and derived class.
		return static_cast<const vehicle_desc_t *>(static_cast<const obj_named_desc_t *>(up));
	};
	// Index 1 is the call's own `this`, so the two vehicles are at 2 and 3.
	const vehicle_desc_t *front = side(2), *back = side(3);
	// Both vehicles have to agree: front's trailers must admit back, and back's leaders must admit
	// front. A missing side has no list to ask but is still passed to the other as null, so (null,
	// B) asks whether B can be first and (A, null) whether A can be last. Two missing sides give
	// true.
	const bool allowed =
	    (!front || coupling_list_allows(front, false, back)) && (!back || coupling_list_allows(back, true, front));
	sq_pushbool(vm, allowed);
	return 1;
}

// Ways, tunnels, bridges and signs

bool way_has_double_slopes(const way_desc_t *desc)
{
	return desc->has_double_slopes();
}

uint8 way_get_system_type(const way_desc_t *desc)
{
	return desc->styp;
}

// The script passes plain integers; they become the enumerations of the way builder here, and the
// script gets a copy of the list found for that pair.
vector_tpl<const way_desc_t *> get_available_ways(sint16 wt, sint16 st)
{
	return copy_of(way_builder_t::get_way_list(waytype_t(wt), systemtype_t(st)));
}

vector_tpl<const tunnel_desc_t *> get_available_tunnels(sint16 wt)
{
	return copy_of(tunnel_builder_t::get_available_tunnels(waytype_t(wt)));
}

bool bridge_has_double_ramp(const bridge_desc_t *desc)
{
	return desc->has_double_ramp();
}

bool bridge_has_double_start(const bridge_desc_t *desc)
{
	return desc->has_double_start();
}

uint8 bridge_get_max_length(const bridge_desc_t *desc)
{
	return desc->get_max_length();
}

uint8 bridge_get_max_height(const bridge_desc_t *desc)
{
	return desc->get_max_height();
}

vector_tpl<const bridge_desc_t *> get_available_bridges(sint16 wt)
{
	return copy_of(bridge_builder_t::get_available_bridges(waytype_t(wt)));
}

// With the flag as template argument, each flag gets a function of its own whose address
// register_method can take, and no flag has to be passed at run time.
template <uint16 flag>
bool sign_has_flag(const roadsign_desc_t *desc)
{
	return desc->flags & flag;
}

bool sign_is_traffic_light(const roadsign_desc_t *desc)
{
	return desc->is_traffic_light();
}

bool sign_is_signal(const roadsign_desc_t *desc)
{
	return desc->is_simple_signal();
}

vector_tpl<const roadsign_desc_t *> get_available_signs(sint16 wt)
{
	return copy_of(roadsign_t::get_available_signs(waytype_t(wt)));
}

// Buildings

bool building_is_attraction(const building_desc_t *desc)
{
	// Attractions of towns and of the countryside are separate types; scripts that need the
	// difference compare get_type with the constants of the class.
	return desc->get_type() == building_desc_t::attraction_city || desc->get_type() == building_desc_t::attraction_land;
}

/// A size, not a position: it does not turn with the map.
SQInteger building_get_size(HSQUIRRELVM vm)
{
	const building_desc_t *desc = param<const building_desc_t *>::get(vm, 1);
	if (!desc) {
		return SQ_ERROR;
	}
	// Just the lowest bit of the rotation counts: 2 gives the same size as 0, and 3 the same as 1.
	const koord size = desc->get_size(param<uint8>::get(vm, 2) & 1);
	// The result of push_instance is handed on as this function's own, so a failure to make the
	// coord reaches the script as an error.
	return push_instance(vm, "coord", size.x, size.y);
}

// The amount depends on the world's settings and is then brought to the month length by the same
// rule as for vehicles.
sint64 get_scaled_maintenance_building(const building_desc_t *desc)
{
	return scale_to_month(desc->get_maintenance(karte_t::world->get_settings()));
}

// The price is multiplied by the ground area: a price of 500 on 2 by 3 tiles costs 3000. It is no
// monthly amount, so scale_to_month stays out.
sint64 building_get_cost(const building_desc_t *desc)
{
	return desc->get_price(karte_t::world->get_settings()) * desc->size.x * desc->size.y;
}

uint16 building_get_capacity(const building_desc_t *desc)
{
	return desc->get_capacity();
}

bool building_underground(const building_desc_t *desc)
{
	return desc->can_be_built_underground();
}

bool building_aboveground(const building_desc_t *desc)
{
	return desc->can_be_built_aboveground();
}

// Tests one bit of enables; a building may have several set and then answers true to more than one
// of the three methods made from this template.
template <uint8 flag>
bool building_enables(const building_desc_t *desc)
{
	return desc->enables & flag;
}

sint32 building_get_type(const building_desc_t *desc)
{
	return desc->get_type();
}

sint16 building_get_waytype(const building_desc_t *desc)
{
	return sint16(desc->get_finance_waytype());
}

sint32 building_get_headquarter_level(const building_desc_t *desc)
{
	return desc->get_headquarters_level();
}

vector_tpl<const building_desc_t *> get_building_list(sint32 kind)
{
	// The lookup may return null for a kind, which becomes an empty array for the script instead
	// of an error. A list that exists is copied by the conditional expression.
	const auto *list = hausbauer_t::get_list(building_desc_t::btype(kind));
	return list ? *list : vector_tpl<const building_desc_t *>();
}

bool is_station_kind(sint32 kind)
{
	using enum building_desc_t::btype;
	// The raw integer is compared with the enumerators, so a number outside the enumeration simply
	// gives false.
	return kind == harbour || kind == depot || kind == station || kind == station_extension || kind == flat_harbour;
}

vector_tpl<const building_desc_t *> get_available_stations(sint32 kind, sint16 wt, const goods_desc_t *good)
{
	vector_tpl<const building_desc_t *> list;
	if (!is_station_kind(kind)) {
		return list;
	}
	// A mask of 0 means no filter by goods. It stays 0 without a good, and for depots even when a
	// good is given.
	uint8 mask = 0;
	if (kind != building_desc_t::depot && good) {
		// Category index 0 selects passengers and 1 mail; all others share the freight bit, so
		// goods of index 2 and of index 5 find the same stations.
		mask = good->get_catg_index() == 0 ? building_desc_t::ENABLES_PAX
		    : good->get_catg_index() == 1  ? building_desc_t::ENABLES_MAIL
		                                   : building_desc_t::ENABLES_FREIGHT;
	}
	const uint16 month = builder_tools::timeline_date();
	for (const building_desc_t *desc : hausbauer_t::station_building) {
		// For these kinds extra_data is matched against the way type. wt is widened with its sign
		// before it becomes unsigned, so -1 is compared as 4294967295. The setting for obsolete
		// vehicles has no part here: is_available alone decides on the date.
		if (desc->get_type() == kind && desc->extra_data == uint32(sint32(wt)) && (!mask || (desc->enables & mask)) &&
		    desc->is_available(month)) {
			list.append(desc);
		}
	}
	return list;
}

bool building_is_terminus(const building_desc_t *desc)
{
	// Both conditions are needed: a building of another type with four layouts is no terminus, and
	// neither is a station with any other number of layouts.
	return desc->get_type() == building_desc_t::station && desc->layouts == 4;
}

// Expects the class on top of the stack. Once name and value are pushed the class is at -3;
// sq_newslot removes both, which leaves the class on top for the next registration. SQTrue makes
// the slot static, so it belongs to the class and not to each instance.
void add_building_constant(HSQUIRRELVM vm, const char *name, building_desc_t::btype kind)
{
	sq_pushstring(vm, name, -1);
	sq_pushinteger(vm, kind);
	sq_newslot(vm, -3, SQTrue);
}

} // namespace

void export_vehicle_desc_methods(HSQUIRRELVM vm)
{
	register_method(vm, &can_be_first, "can_be_first", true);
	register_method(vm, &can_be_last, "can_be_last", true);
	register_method(vm, &get_successors, "get_successors", true);
	register_method(vm, &get_predecessors, "get_predecessors", true);
	register_method(vm, &get_available_vehicles, "get_available_vehicles", false, true);
	register_method(vm, &get_power, "get_power", true);
	register_method(vm, &get_freight, "get_freight", true);
	register_method(vm, &get_capacity, "get_capacity", true);
	register_method(vm, &get_running_cost, "get_running_cost", true);
	register_method(vm, &get_scaled_maintenance_vehicle, "get_maintenance", true);
	register_method(vm, &get_weight, "get_weight", true);
	register_method(vm, &get_length, "get_length", true);
	// The function reads its arguments from the stack itself, because either may be something
	// other than a vehicle. The count of 3 includes `this`. Its C++ signature shows nothing of the
	// arguments, so the type is logged by hand.
	register_function(vm, is_coupling_allowed, "is_coupling_allowed", 3, "...", true);
	log_squirrel_type("vehicle_desc_x", "is_coupling_allowed", "bool(vehicle_desc_x, vehicle_desc_x)");
}

void export_way_desc_methods(HSQUIRRELVM vm)
{
	register_method(vm, &way_has_double_slopes, "has_double_slopes", true);
	register_method(vm, &way_get_system_type, "get_system_type", true);
	register_method(vm, &get_available_ways, "get_available_ways", false, true);
}

void export_tunnel_desc_methods(HSQUIRRELVM vm)
{
	register_method(vm, &get_available_tunnels, "get_available_tunnels", false, true);
}

void export_bridge_desc_methods(HSQUIRRELVM vm)
{
	register_method(vm, &bridge_has_double_ramp, "has_double_ramp", true);
	register_method(vm, &bridge_has_double_start, "has_double_start", true);
	register_method(vm, &bridge_get_max_length, "get_max_length", true);
	register_method(vm, &bridge_get_max_height, "get_max_height", true);
	register_method(vm, &get_available_bridges, "get_available_bridges", false, true);
}

void export_sign_desc_methods(HSQUIRRELVM vm)
{
	// The flag queries are instances of one template; traffic lights and plain signals go through
	// the descriptor's own tests instead.
	register_method(vm, &sign_has_flag<roadsign_desc_t::ONE_WAY>, "is_one_way", true);
	register_method(vm, &sign_has_flag<roadsign_desc_t::PRIVATE_WAY>, "is_private_way", true);
	register_method(vm, &sign_is_traffic_light, "is_traffic_light", true);
	register_method(vm, &sign_has_flag<roadsign_desc_t::CHOOSE_SIGN>, "is_choose_sign", true);
	register_method(vm, &sign_is_signal, "is_signal", true);
	register_method(vm, &sign_has_flag<roadsign_desc_t::PRE_SIGNAL>, "is_pre_signal", true);
	register_method(vm, &sign_has_flag<roadsign_desc_t::PRIORITY_SIGNAL>, "is_priority_signal", true);
	register_method(vm, &sign_has_flag<roadsign_desc_t::LONGBLOCK_SIGNAL>, "is_longblock_signal", true);
	register_method(vm, &sign_has_flag<roadsign_desc_t::END_OF_CHOOSE>, "is_end_choose_signal", true);
	register_method(vm, &get_available_signs, "get_available_signs", false, true);
}

void export_building_desc_methods(HSQUIRRELVM vm)
{
	register_method(vm, &building_is_attraction, "is_attraction", true);
	register_function(vm, building_get_size, "get_size", 2, "xi");
	log_squirrel_type("building_desc_x", "get_size", "coord(integer)");
	register_method(vm, &get_scaled_maintenance_building, "get_maintenance", true);
	register_method(vm, &building_get_cost, "get_cost", true);
	register_method(vm, &building_get_capacity, "get_capacity", true);
	register_method(vm, &building_underground, "can_be_built_underground", true);
	register_method(vm, &building_aboveground, "can_be_built_aboveground", true);
	register_method(vm, &building_enables<building_desc_t::ENABLES_PAX>, "enables_pax", true);
	register_method(vm, &building_enables<building_desc_t::ENABLES_MAIL>, "enables_mail", true);
	register_method(vm, &building_enables<building_desc_t::ENABLES_FREIGHT>, "enables_freight", true);
	using enum building_desc_t::btype;
	// The constants are the enumerators themselves, the same numbers that get_type returns and
	// that get_building_list and get_available_stations take as their kind. A kind added here for
	// stations also needs an entry in is_station_kind, or its list stays empty.
	for (const auto &[name, kind] :
	    std::initializer_list<std::pair<const char *, building_desc_t::btype>>{{"attraction_city", attraction_city},
	        {"attraction_land", attraction_land}, {"monument", monument}, {"factory", factory}, {"townhall", townhall},
	        {"headquarter", headquarter}, {"harbour", harbour}, {"flat_harbour", flat_harbour}, {"depot", depot},
	        {"station", station}, {"station_extension", station_extension}}) {
		add_building_constant(vm, name, kind);
	}
	register_method(vm, &building_get_type, "get_type", true);
	register_method(vm, &building_get_waytype, "get_waytype", true);
	register_method(vm, &building_get_headquarter_level, "get_headquarter_level", true);
	register_method(vm, &get_building_list, "get_building_list", false, true);
	register_method(vm, &get_available_stations, "get_available_stations", false, true);
	register_method(vm, &building_is_terminus, "is_terminus", true);
}
