// The members of the map object subclasses: trees, buildings, depots, ways, markers and signs.
#include <cstdio>
#include <string>

#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "descriptor/building_desc.h"
#include "descriptor/roadsign_desc.h"
#include "descriptor/tree_desc.h"
#include "descriptor/vehicle_desc.h"
#include "descriptor/way_desc.h"
#include "obj/baum.h"
#include "obj/gebaeude.h"
#include "obj/label.h"
#include "obj/roadsign.h"
#include "player/velplayer.h"
#include "script/api/api_desc_arg.h"
#include "script/api/api_obj.h"
#include "script/api_class.h"
#include "script/api_function.h"
#include "script/api_tool.h"
#include "squirrel/sq_extensions.h"
#include "veldepot.h"
#include "velworld.h"

namespace script_api {

namespace {

/// A descriptor handed over as an instance of its class, made from the descriptor's name.
template <class D>
struct desc_result_t {
	// May be null, in which case the script receives null instead of an instance.
	const D *desc;
};

/// A text argument that is null for anything but a string.
struct string_arg_t {
	// Points into the engine's own string, so it is good only while that string is alive, as it is
	// for an argument during its call.
	const char *text = nullptr;
};

/// A convoy argument by its handle number: 0 for a missing slot, and for a number beyond the handle table.
struct convoy_id_t {
	uint16 id = 0;
};

} // namespace

template <class D>
struct param<desc_result_t<D>> {
	static SQInteger push(HSQUIRRELVM vm, const desc_result_t<D> &d)
	{
		if (!d.desc) {
			sq_pushnull(vm);
			return 1;
		}
		// Only the name is passed on: the constructor of the script class has to find the
		// descriptor again from it.
		return push_instance(vm, desc_class_name<D>::name, d.desc->get_name());
	}
	static const char *typemask() { return "."; }
	static const char *squirrel_type() { return desc_class_name<D>::name; }
};

template <>
struct param<string_arg_t> {
	static string_arg_t get(HSQUIRRELVM vm, SQInteger index)
	{
		string_arg_t arg;
		// The mask "." lets every type through to this test, so a wrong type reaches the method as
		// null and can be answered with a message of its own.
		if (sq_gettype(vm, index) == OT_STRING) {
			sq_getstring(vm, index, &arg.text);
		}
		return arg;
	}
	static const char *typemask() { return "."; }
	static const char *squirrel_type() { return "string"; }
};

template <>
struct param<convoy_id_t> {
	static convoy_id_t get(HSQUIRRELVM vm, SQInteger index)
	{
		// Read as 64 bits and range-checked before narrowing; otherwise 65539 would turn into the
		// valid-looking number 3.
		sint64 id = 0;
		if (!get_slot(vm, "id", id, index)) {
			return {};
		}
		if (id < 0 || id >= convoihandle_t::get_size()) {
			// Recorded as the machine's error; the call goes on with the null convoy.
			sq_raise_error(vm, "Invalid id %d, too large", int(id));
			return {};
		}
		return {uint16(id)};
	}
	static const char *typemask() { return "t|x|y"; }
	static const char *squirrel_type() { return "convoy_x"; }
};

namespace {

// Trees

uint32 tree_get_age(baum_t *tree)
{
	// Going through uint16 keeps the result within 0 to 65535: an age of -1 would come out as
	// 65535, not as 4294967295.
	return uint16(tree->get_age());
}

desc_result_t<tree_desc_t> tree_get_desc(baum_t *tree)
{
	return {tree->get_desc()};
}

// Buildings

fabrik_t *building_get_factory(gebaeude_t *gb)
{
	return gb->get_fabrik();
}

stadt_t *building_get_city(gebaeude_t *gb)
{
	return gb->get_stadt();
}

bool building_is_townhall(gebaeude_t *gb)
{
	return gb->is_townhall();
}

bool building_is_headquarter(gebaeude_t *gb)
{
	return gb->is_headquarter();
}

bool building_is_monument(gebaeude_t *gb)
{
	return gb->is_monument();
}

sint32 building_get_passenger_level(gebaeude_t *gb)
{
	return gb->get_passagier_level();
}

sint32 building_get_mail_level(gebaeude_t *gb)
{
	return gb->get_mail_level();
}

desc_result_t<building_desc_t> building_get_desc(gebaeude_t *gb)
{
	const building_tile_desc_t *tile = gb->get_tile();
	// Gives the descriptor of the building that the tile belongs to, not of the single tile;
	// without a tile the script gets null.
	return {tile ? tile->building : nullptr};
}

bool building_is_same_building(gebaeude_t *gb, gebaeude_t *other)
{
	// Null stands for another building that is missing or gone, and compares as false.
	return other && gb->is_same_building(other);
}

// Depots: every change goes through the depot tool.

call_tool_init depot_command(player_t *player, const depot_t *depot, const std::string &rest)
{
	// Puts the depot's position between the command letter and its arguments: "a,5,Bus" becomes
	// "a,<position>,5,Bus". The rest must start with a one-letter command and must not be empty,
	// as substr(1) throws on an empty string.
	const std::string text = rest.substr(0, 1) + "," + depot->get_pos().get_str() + rest.substr(1);
	return call_tool_init(tool_change_depot_t::ID, text.c_str(), 0, player);
}

call_tool_init depot_append_vehicle(depot_t *depot, player_t *player, convoy_id_t cnv, desc_arg_t<vehicle_desc_t> v)
{
	if (!v.desc) {
		return call_tool_init("Invalid vehicle_desc_x provided");
	}
	// The id goes out as it is, including 0 for no convoy, without a test whether it is bound; the
	// vehicle is identified by its descriptor's name.
	return depot_command(player, depot, "a," + std::to_string(cnv.id) + "," + v.desc->get_name());
}

/// An unbound convoy starts every convoy of the depot.
call_tool_init depot_start_convoy(depot_t *depot, player_t *player, convoy_id_t cnv)
{
	convoihandle_t handle;
	handle.set_id(cnv.id);
	// A number whose convoy no longer exists is unbound just like 0, so it also ends in the
	// command "B,0". The conversion to convoy_id_t has already kept the number inside the handle
	// table, as set_id needs.
	if (handle.is_bound()) {
		return depot_command(player, depot, "b," + std::to_string(cnv.id));
	}
	return depot_command(player, depot, "B,0");
}

call_tool_init depot_start_all_convoys(depot_t *depot, player_t *player)
{
	return depot_start_convoy(depot, player, convoy_id_t{});
}

SQInteger depot_get_convoy_list(HSQUIRRELVM vm)
{
	depot_t *depot = access_objs<depot_t>::get_by_pos(vm, 1);
	// Created before the depot is tested, so a depot that is gone gives an empty array and not a
	// failure.
	sq_newarray(vm, 0);
	if (!depot) {
		return 1;
	}
	// Copied first: the class convoy_x is the script's, and its constructor may change the depot's list or remove
	// the depot; a convoy gone by its turn is null.
	vector_tpl<convoihandle_t> convoys;
	for (const convoihandle_t &cnv : depot->get_convoy_list()) {
		convoys.append(cnv);
	}
	for (const convoihandle_t &cnv : convoys) {
		if (cnv.is_bound()) {
			if (push_instance(vm, "convoy_x", cnv.get_id()) < 0) {
				// Fills the place of an instance that could not be made: the append below takes
				// whatever is on top, and the array keeps one entry per convoy copied.
				sq_pushnull(vm);
			}
		}
		else {
			sq_pushnull(vm);
		}
		// Takes the value off the stack again, which brings the array back to the top for the next
		// round.
		sq_arrayappend(vm, -2);
	}
	return 1;
}

// Ways

bool way_has_sidewalk(weg_t *way)
{
	return way->hat_gehweg();
}

bool way_is_electrified(weg_t *way)
{
	return way->is_electrified();
}

bool way_has_sign(weg_t *way)
{
	return way->has_sign();
}

bool way_has_signal(weg_t *way)
{
	return way->has_signal();
}

bool way_has_wayobj(weg_t *way)
{
	return way->has_wayobj();
}

bool way_is_crossing(weg_t *way)
{
	return way->is_crossing();
}

desc_result_t<way_desc_t> way_get_desc(weg_t *way)
{
	return {way->get_desc()};
}

/// A way that is gone has no directions; this is no failure.
SQInteger get_way_ribi(HSQUIRRELVM vm)
{
	SQBool masked = SQFalse;
	// Index 2 is no script argument but the free variable bound in export_way_members; it decides
	// whether this one function acts as get_dirs or get_dirs_masked.
	sq_getbool(vm, 2, &masked);
	const weg_t *way = access_objs<weg_t>::get_by_pos(vm, 1);
	const ribi_t::ribi dirs = way ? (masked ? way->get_ribi() : way->get_ribi_unmasked()) : 0;
	return param<my_ribi_t>::push(vm, dirs);
}

// Markers

call_tool_work label_create(koord pos, player_t *player, string_arg_t text)
{
	// Also reached for a number, table or other value that is no string, since string_arg_t reads
	// those as null.
	if (!text.text) {
		return call_tool_work("Cannot create label with text == null");
	}
	constexpr uint16 TOOL_SET_MARKER = 0x1006;
	// The script gives only a map square, so the height is passed as 0.
	return call_tool_work(TOOL_SET_MARKER, text.text, 0, player, koord3d(pos, 0));
}

call_tool_init label_set_text(label_t *label, const char *text)
{
	// A marker has no handle id, so the rename command finds it by its position; it is issued for
	// the marker's owner.
	return command_rename(label->get_owner(), 'm', label->get_pos(), text);
}

const char *label_get_text(label_t *label)
{
	// The text is stored with the ground, not with the marker, so it is looked up by position;
	// without ground there the result is null.
	const grund_t *gr = karte_t::world->lookup(label->get_pos());
	return gr ? gr->get_text() : nullptr;
}

// Signs

desc_result_t<roadsign_desc_t> sign_get_desc(roadsign_t *sign)
{
	return {sign->get_desc()};
}

bool roadsign_can_pass(roadsign_t *sign, player_t *player)
{
	// A sign that is no private way lets everybody pass, and so does a call without a player; the
	// mask is not consulted in either case.
	if (!player || !sign->get_desc()->is_private_way()) {
		return true;
	}
	// One bit per player number: with a mask of 5 (binary 101), player 2 gets 5 >> 2 = 1 and may
	// pass, player 1 gets 5 >> 1 = 2, whose lowest bit is 0, and may not.
	return (sign->get_private_mask() >> player->get_player_nr()) & 1;
}

} // namespace

void export_tree_members(HSQUIRRELVM vm)
{
	register_method(vm, &tree_get_age, "get_age", true);
	register_method(vm, &tree_get_desc, "get_desc", true);
}

void export_building_members(HSQUIRRELVM vm)
{
	register_method(vm, &building_get_factory, "get_factory", true);
	register_method(vm, &building_get_city, "get_city", true);
	register_method(vm, &building_is_townhall, "is_townhall", true);
	register_method(vm, &building_is_headquarter, "is_headquarter", true);
	register_method(vm, &building_is_monument, "is_monument", true);
	register_method(vm, &building_get_passenger_level, "get_passenger_level", true);
	register_method(vm, &building_get_mail_level, "get_mail_level", true);
	register_method(vm, &building_get_desc, "get_desc", true);
	register_method(vm, &building_is_same_building, "is_same_building", true);
}

void export_depot_members(HSQUIRRELVM vm)
{
	register_method(vm, &depot_append_vehicle, "append_vehicle", true);
	register_method(vm, &depot_start_convoy, "start_convoy", true);
	register_method(vm, &depot_start_all_convoys, "start_all_convoys", true);
	// Registered by hand because it works on the stack itself to build the array, so its type is
	// logged separately.
	register_function(vm, depot_get_convoy_list, "get_convoy_list", 1, "x");
	log_squirrel_type("depot_x", "get_convoy_list", "array<convoy_x>()");
}

void export_way_members(HSQUIRRELVM vm)
{
	register_method(vm, &way_has_sidewalk, "has_sidewalk", true);
	register_method(vm, &way_is_electrified, "is_electrified", true);
	register_method(vm, &way_has_sign, "has_sign", true);
	register_method(vm, &way_has_signal, "has_signal", true);
	register_method(vm, &way_has_wayobj, "has_wayobj", true);
	register_method(vm, &way_is_crossing, "is_crossing", true);
	// The flag has to be on the stack before the registration, whose last argument binds one free
	// variable to the closure.
	sq_pushbool(vm, SQFalse);
	register_function(vm, get_way_ribi, "get_dirs", 1, "x", false, 1);
	sq_pushbool(vm, SQTrue);
	register_function(vm, get_way_ribi, "get_dirs_masked", 1, "x", false, 1);
	register_method(vm, &way_get_desc, "get_desc", true);
}

void export_label_members(HSQUIRRELVM vm)
{
	// Registered with other flags than its neighbours, because it takes no marker as its first
	// argument: there is none yet.
	register_method(vm, &label_create, "create", false, true);
	register_method(vm, &label_set_text, "set_text", true);
	register_method(vm, &label_get_text, "get_text", true);
}

void export_sign_members(HSQUIRRELVM vm)
{
	register_method(vm, &sign_get_desc, "get_desc", true);
	register_method(vm, &roadsign_can_pass, "can_pass", true);
}

} // namespace script_api
