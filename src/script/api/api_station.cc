// Stations: the list of all stations and one station by its handle; renaming goes through the rename tool.
#include "bauer/goods_manager.h"
#include "boden/grund.h"
#include "script/api/api.h"
#include "script/api/api_descriptor.h"
#include "script/api_class.h"
#include "script/api_function.h"
#include "script/api_tool.h"
#include "velfab.h"
#include "velhalt.h"
#include "veltool.h"
#include "velworld.h"

using namespace script_api;

namespace {

/// The handle of the slot "id" at index, unchecked; numbers beyond the handle table are the empty handle.
halthandle_t get_halt_handle(HSQUIRRELVM vm, SQInteger index)
{
	sint64 id = 0;
	get_slot(vm, "id", id, index);
	halthandle_t halt;
	halt.set_id(uint16(id) < halthandle_t::get_size() ? uint16(id) : 0);
	return halt;
}

SQInteger world_get_next_halt(HSQUIRRELVM vm)
{
	return generic_get_next(vm, SQInteger(haltestelle_t::alle_haltestellen.get_count()));
}

SQInteger world_get_halt_by_index(HSQUIRRELVM vm)
{
	SQInteger index = -1;
	sq_getinteger(vm, 2, &index);
	const auto &all = haltestelle_t::alle_haltestellen;
	return param<halthandle_t>::push(
	    vm, index >= 0 && index < SQInteger(all.get_count()) ? all[uint32(index)] : halthandle_t());
}

SQInteger halt_is_valid(HSQUIRRELVM vm)
{
	sq_pushbool(vm, param<const haltestelle_t *>::get(vm, 1) != nullptr);
	return 1;
}

const char *halt_get_name(const haltestelle_t *halt)
{
	return halt->get_name();
}

SQInteger halt_set_name(HSQUIRRELVM vm)
{
	const halthandle_t halt = get_halt_handle(vm, 1);
	const char *name = param<const char *>::get(vm, 2);
	if (!halt.is_bound()) {
		return param<call_tool_init>::push(vm, call_tool_init("Invalid halt provided"));
	}
	return param<call_tool_init>::push(
	    vm, command_rename(halt->get_owner(), 'h', halt.get_id(), name).of_company(halt->get_owner()));
}

SQInteger halt_compare(HSQUIRRELVM vm)
{
	sq_pushinteger(vm, SQInteger(get_halt_handle(vm, 1).get_id()) - SQInteger(get_halt_handle(vm, 2).get_id()));
	return 1;
}

/// Reading an argument may run script code that removes a station: the station the call works on is resolved
/// after the arguments, the other one kept as a handle.
SQInteger is_halt_connected(HSQUIRRELVM vm)
{
	const halthandle_t other = get_halt_handle(vm, 2);
	const goods_desc_t *good = param<const goods_desc_t *>::get(vm, 3);
	const haltestelle_t *halt = param<const haltestelle_t *>::get(vm, 1);
	if (!halt) {
		return SQ_ERROR;
	}
	sq_pushinteger(vm, good && other.is_bound() ? halt->is_connected(other, good->get_catg_index()) : 0);
	return 1;
}

bool halt_accepts_good(const haltestelle_t *halt, const goods_desc_t *good)
{
	return halt->is_enabled(good);
}

template <int column>
vector_tpl<sint64> get_halt_stat(const haltestelle_t *halt)
{
	vector_tpl<sint64> values;
	for (int month = 0; month < 12; month++) {
		values.append(halt->get_finance_history(month, column));
	}
	return values;
}

/// A list instance of the class that iterates what is registered at the station of the slot "halt_id".
SQInteger export_halt_list(HSQUIRRELVM vm, const char *classname)
{
	const halthandle_t halt = get_halt_handle(vm, 1);
	if (!halt.is_bound()) {
		return sq_raise_error(vm, "Invalid halt id %d", int(halt.get_id()));
	}
	if (push_instance(vm, classname) < 0) {
		return SQ_ERROR;
	}
	sq_pushstring(vm, "halt_id", -1);
	sq_pushinteger(vm, halt.get_id());
	if (SQ_FAILED(sq_set(vm, -3))) {
		sq_poptop(vm);
		return sq_raise_error(vm, "%s has no slot halt_id", classname);
	}
	return 1;
}

SQInteger halt_export_convoy_list(HSQUIRRELVM vm)
{
	return export_halt_list(vm, "convoy_list_x");
}

SQInteger halt_export_line_list(HSQUIRRELVM vm)
{
	return export_halt_list(vm, "line_list_x");
}

/// The tiles by position, each looked up again when its turn comes: the class tile_x is the script's, and its
/// constructor may remove a bridge or tunnel under the tiles still to come (which are then null, as are tiles that
/// no longer belong to the station).
SQInteger halt_get_tile_list(HSQUIRRELVM vm)
{
	const halthandle_t handle = get_halt_handle(vm, 1);
	if (!handle.is_bound()) {
		return sq_raise_error(vm, "Invalid halt id %d", int(handle.get_id()));
	}
	vector_tpl<koord3d> positions;
	for (const haltestelle_t::tile_t &tile : handle->get_tiles()) {
		positions.append(tile.grund->get_pos());
	}
	sq_newarray(vm, 0);
	for (const koord3d &pos : positions) {
		const grund_t *gr = karte_t::world->lookup(pos);
		if (param<grund_t *>::push(vm, gr && handle.is_bound() && gr->get_halt() == handle ? gr : nullptr) < 0) {
			sq_poptop(vm);
			return SQ_ERROR;
		}
		sq_arrayappend(vm, -2);
	}
	return 1;
}

/// The factories by position, each looked up again when its turn comes: the class factory_x is the script's, and its
/// constructor may remove the factories still to come (which are then null).
SQInteger halt_get_factory_list(HSQUIRRELVM vm)
{
	const haltestelle_t *halt = param<const haltestelle_t *>::get(vm, 1);
	if (!halt) {
		return SQ_ERROR;
	}
	vector_tpl<koord> positions;
	for (const fabrik_t *fab : halt->get_fab_list()) {
		positions.append(fab->get_pos().get_2d());
	}
	sq_newarray(vm, 0);
	for (const koord k : positions) {
		if (param<fabrik_t *>::push(vm, fabrik_t::get_fab(k)) < 0) {
			sq_poptop(vm);
			return SQ_ERROR;
		}
		sq_arrayappend(vm, -2);
	}
	return 1;
}

uint32 halt_get_freight_to_dest(const haltestelle_t *halt, const goods_desc_t *good, koord pos)
{
	return good ? halt->get_ware_fuer_zielpos(good, pos) : 0;
}

SQInteger halt_get_freight_to_halt(HSQUIRRELVM vm)
{
	const halthandle_t via = get_halt_handle(vm, 3);
	const goods_desc_t *good = param<const goods_desc_t *>::get(vm, 2);
	const haltestelle_t *halt = param<const haltestelle_t *>::get(vm, 1);
	if (!halt) {
		return SQ_ERROR;
	}
	sq_pushinteger(vm, good ? halt->get_ware_fuer_zwischenziel(good, via) : 0);
	return 1;
}

uint32 halt_get_capacity(const haltestelle_t *halt, const goods_desc_t *good)
{
	return good ? halt->get_capacity(good->get_catg_index()) : 0;
}

player_t *halt_get_owner(const haltestelle_t *halt)
{
	return halt->get_owner();
}

} // namespace

void export_halt(HSQUIRRELVM vm)
{
	create_class(vm, "halt_list_x", nullptr);
	register_function(vm, world_get_next_halt, "_nexti", 2, "xo|i");
	register_function(vm, world_get_halt_by_index, "_get", 2, "xi");
	end_class(vm);

	begin_class(vm, "halt_x", "extend_get,ingame_object");
	register_function(vm, halt_is_valid, "is_valid", 1, "t|x|y");
	log_squirrel_type("halt_x", "is_valid", "bool()");
	register_method(vm, &halt_get_name, "get_name", true);
	register_function(vm, halt_set_name, "set_name", 2, "t|x|y.");
	log_squirrel_type("halt_x", "set_name", "bool(string)");
	register_method(vm, &halt_get_owner, "get_owner", true);
	register_function(vm, halt_compare, "_cmp", 2, "t|x|yt|x|y");
	log_squirrel_type("halt_x", "_cmp", "integer(halt_x)");
	register_function(vm, is_halt_connected, "is_connected", 3, "t|x|yt|x|yt|x|y");
	log_squirrel_type("halt_x", "is_connected", "integer(halt_x, good_desc_x)");
	register_method(vm, &halt_accepts_good, "accepts_good", true);
	register_method(vm, &get_halt_stat<haltestelle_t::HALT_STAT_ARRIVED>, "get_arrived", true);
	register_method(vm, &get_halt_stat<haltestelle_t::HALT_STAT_DEPARTED>, "get_departed", true);
	register_method(vm, &get_halt_stat<haltestelle_t::HALT_STAT_WAITING>, "get_waiting", true);
	register_method(vm, &get_halt_stat<haltestelle_t::HALT_STAT_HAPPY>, "get_happy", true);
	register_method(vm, &get_halt_stat<haltestelle_t::HALT_STAT_UNHAPPY>, "get_unhappy", true);
	register_method(vm, &get_halt_stat<haltestelle_t::HALT_STAT_NO_ROUTE>, "get_noroute", true);
	register_method(vm, &get_halt_stat<haltestelle_t::HALT_STAT_CONVOYS>, "get_convoys", true);
	register_method(vm, &get_halt_stat<haltestelle_t::HALT_STAT_WALKED>, "get_walked", true);
	register_function(vm, halt_export_convoy_list, "get_convoy_list", 1, "t|x|y");
	register_function(vm, halt_export_line_list, "get_line_list", 1, "t|x|y");
	register_function(vm, halt_get_tile_list, "get_tile_list", 1, param<const haltestelle_t *>::typemask());
	log_squirrel_type("halt_x", "get_tile_list", param<vector_tpl<grund_t *>>::squirrel_type() + "()");
	register_function(vm, halt_get_factory_list, "get_factory_list", 1, param<const haltestelle_t *>::typemask());
	log_squirrel_type("halt_x", "get_factory_list", param<vector_tpl<fabrik_t *>>::squirrel_type() + "()");
	register_method(vm, &halt_get_freight_to_dest, "get_freight_to_dest", true);
	register_function(vm, halt_get_freight_to_halt, "get_freight_to_halt", 3, "t|x|yt|x|yt|x|y");
	log_squirrel_type("halt_x", "get_freight_to_halt", "integer(good_desc_x, halt_x)");
	register_method(vm, &halt_get_capacity, "get_capacity", true);
	end_class(vm);
}
