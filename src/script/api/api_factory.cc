// Factories: the list of all factories, one factory by a tile of it, and its input and output slots.
#include <string>

#include "descriptor/factory_desc.h"
#include "script/api/api.h"
#include "script/api_class.h"
#include "script/api_function.h"
#include "script/api_tool.h"
#include "velfab.h"
#include "velplan.h"
#include "veltool.h"
#include "velworld.h"

using namespace script_api;

namespace {

SQInteger world_get_next_factory(HSQUIRRELVM vm)
{
	// The count is read from the world at each step of the iteration, so the end moves along when
	// factories are added or removed inside a loop.
	return generic_get_next(vm, SQInteger(karte_t::world->get_fab_list().get_count()));
}

/// Walks the linked list from its head.
fabrik_t *world_get_factory_by_index(sint32 index)
{
	// The countdown below starts at the index and stops at 0, which a negative start does not
	// reach.
	if (index < 0) {
		return nullptr;
	}
	for (fabrik_t *fab : karte_t::world->get_fab_list()) {
		// The index is compared before it is lowered: 2 lets two factories pass and returns the
		// third. An index at or beyond the count runs out of the loop and gives null.
		if (index-- == 0) {
			return fab;
		}
	}
	return nullptr;
}

SQInteger world_get_factory_count(HSQUIRRELVM vm)
{
	sq_pushinteger(vm, SQInteger(karte_t::world->get_fab_list().get_count()));
	return 1;
}

void set_integer_slot(HSQUIRRELVM vm, SQInteger index, const char *key, sint64 value)
{
	sq_pushstring(vm, key, -1);
	sq_pushinteger(vm, SQInteger(value));
	// Key and value now lie above the target, so a relative index has moved by two: -1 becomes -3.
	// An absolute index such as 1 is unaffected. sq_set takes both off again.
	sq_set(vm, index < 0 ? index - 2 : index);
}

/// What a factory_production_x is made from.
struct slot_record_t {
	// A string of its own, so the record needs nothing of the factory once it is filled.
	std::string name;
	sint64 index, max_storage, scaling;
};

/// The slots of one direction, taken before any of them is handed to the script: the class's constructor is the
/// script's and may remove the factory.
vector_tpl<slot_record_t> get_slot_records(const fabrik_t *fab, bool input)
{
	vector_tpl<slot_record_t> records;
	const factory_desc_t *desc = fab->get_desc();
	const array_tpl<ware_production_t> &slots = input ? fab->get_input() : fab->get_output();
	// Inputs and outputs share one numbering, with the outputs behind the inputs: with two inputs,
	// the first output has index 2. get_production_slot and get_production_factor take this apart
	// again.
	const uint32 first = input ? 0 : fab->get_input().get_count();
	for (uint32 j = 0; j < slots.get_count(); j++) {
		const ware_production_t &slot = slots[j];
		// Stays 0 for a slot that the description has no entry for; the base production of such a
		// slot is then 0 as well.
		sint64 scaling = 0;
		if (input && j < desc->supplier_count) {
			scaling = desc->get_supplier(uint16(j))->consumption;
		}
		else if (!input && j < desc->product_count) {
			scaling = desc->get_product(uint16(j))->factor;
		}
		// The capacity carries ten fractional bits, dropped here: 2048 becomes 2, and 3000 also
		// becomes 2.
		records.append({slot.type ? slot.type->get_name() : "", sint64(first + j), sint64(slot.capacity >> 10), scaling});
	}
	return records;
}

/// A table of the slots of one direction: goods name to factory_production_x.
void push_production_table(HSQUIRRELVM vm, sint64 x, sint64 y, const vector_tpl<slot_record_t> &records)
{
	// The table stays on top of the stack for the caller, which has pushed the member name below
	// it.
	sq_newtable(vm);
	for (const slot_record_t &record : records) {
		sq_pushstring(vm, record.name.c_str(), -1);
		// Runs the script's constructor with the coordinates as the script knows them, the goods
		// name and the shared slot index.
		if (push_instance(vm, "factory_production_x", x, y, record.name.c_str(), record.index) < 0) {
			// The key is already on the stack and sq_newslot needs a value with it, so an empty
			// table takes the place of the instance that could not be made. The remaining goods
			// are still entered.
			sq_newtable(vm);
		}
		else {
			set_integer_slot(vm, -1, "max_storage", record.max_storage);
			set_integer_slot(vm, -1, "scaling", record.scaling);
		}
		// The table is at -3 below key and value, and both are removed, so each round starts with
		// the table on top. Two slots with the same goods name share one key, and the later one
		// remains.
		sq_newslot(vm, -3, SQFalse);
	}
}

SQInteger exp_factory_constructor(HSQUIRRELVM vm)
{
	SQInteger x = 0, y = 0;
	sq_getinteger(vm, 2, &x);
	sq_getinteger(vm, 3, &y);
	// The members keep the coordinates as the script gave them, before the transformation below.
	// They are set ahead of the lookup, so the instance has them even when no factory is found.
	set_integer_slot(vm, 1, "x", x);
	set_integer_slot(vm, 1, "y", y);
	koord k{sint16(x), sint16(y)};
	coordinate_transform_t::koord_sq2w(k);
	// The limits are tested first, so a position off the map takes the same path as a tile without
	// a factory.
	const fabrik_t *fab = karte_t::world->is_within_limits(k) ? fabrik_t::get_fab(k) : nullptr;
	if (!fab) {
		return sq_raise_error(vm, "No factory found at (%s)", k.get_str());
	}
	// Both directions are recorded before the first instance is made; fab is not touched after
	// this line.
	const vector_tpl<slot_record_t> inputs = get_slot_records(fab, true), outputs = get_slot_records(fab, false);
	sq_pushstring(vm, "input", -1);
	push_production_table(vm, x, y, inputs);
	// Takes the table and the name below it and stores them in the instance at index 1. An
	// instance cannot gain members at run time, so this fails when the script's class does not
	// declare the slot.
	if (SQ_FAILED(sq_set(vm, 1))) {
		return sq_raise_error(vm, "factory_x has no member input");
	}
	sq_pushstring(vm, "output", -1);
	push_production_table(vm, x, y, outputs);
	if (SQ_FAILED(sq_set(vm, 1))) {
		return sq_raise_error(vm, "factory_x has no member output");
	}
	return 0;
}

SQInteger factory_is_valid(HSQUIRRELVM vm)
{
	// Looks the factory up again from the instance's coordinates, so an instance kept by a script
	// turns invalid once its factory is gone.
	koord k = param<koord>::get(vm, 1);
	sq_pushbool(vm, karte_t::world->is_within_limits(k) && fabrik_t::get_fab(k));
	return 1;
}

vector_tpl<koord> factory_get_consumers(fabrik_t *fab)
{
	return fab->get_lieferziele();
}

vector_tpl<koord> factory_get_suppliers(fabrik_t *fab)
{
	return fab->get_suppliers();
}

const char *factory_get_name(fabrik_t *fab)
{
	return fab->get_name();
}

call_tool_init factory_set_name(fabrik_t *fab, const char *name)
{
	// Nothing is renamed at this point. The returned command carries the new name, issued for the
	// public player, and finds its target by the kind 'f' and the factory's position.
	return command_rename(karte_t::world->get_public_player(), 'f', fab->get_pos(), name);
}

// One function for each statistics column, so that each can be registered under its own name. The
// result has MAX_MONTH values in the order of the factory's month index.
template <int column>
vector_tpl<sint64> get_factory_stat(fabrik_t *fab)
{
	vector_tpl<sint64> values;
	for (int month = 0; month < MAX_MONTH; month++) {
		const sint64 value = fab->get_stat(month, column);
		// Power and the three boosts are held in internal units and are converted; the passenger,
		// mail and production columns go out as stored.
		switch (column) {
		case FAB_STAT_POWER:
			values.append(convert_power(value));
			break;
		case FAB_STAT_BOOST_ELECTRIC:
		case FAB_STAT_BOOST_PAX:
		case FAB_STAT_BOOST_MAIL:
			values.append(convert_boost(value));
			break;
		default:
			values.append(value);
		}
	}
	return values;
}

vector_tpl<koord> factory_get_tile_list(fabrik_t *fab)
{
	vector_tpl<koord> list;
	fab->get_tile_list(list);
	return list;
}

vector_tpl<halthandle_t> factory_get_halt_list(fabrik_t *fab)
{
	vector_tpl<halthandle_t> list;
	// The halts are those listed at the one tile of the factory's position; halts listed just at
	// other tiles of it do not appear. The handles are copied into the result.
	if (const planquadrat_t *plan = karte_t::world->access(fab->get_pos().get_2d())) {
		const halthandle_t *halts = plan->get_halt_list();
		for (uint8 i = 0; i < plan->get_halt_list_count(); i++) {
			list.append(halts[i]);
		}
	}
	return list;
}

/// The slot that the instance's "index" names, with its factory; null with the error raised.
/// The members are read before the factory: reading one may run script code that removes it.
const ware_production_t *get_production_slot(HSQUIRRELVM vm, fabrik_t *&fab)
{
	sint64 index = -1;
	// The result need not be checked: if the member cannot be read, index keeps -1, fails both
	// range tests and ends in the error below.
	get_slot(vm, "index", index, 1);
	fab = param<fabrik_t *>::get(vm, 1);
	if (!fab) {
		return nullptr;
	}
	const sint64 inputs = fab->get_input().get_count();
	// With two inputs and one output, index 1 is the second input, 2 the first output, and 3 an
	// error. The pointer returned leads into the factory's own array, so it must be used before
	// any script code can run again.
	if (index >= 0 && index < inputs) {
		return &fab->get_input()[uint32(index)];
	}
	if (index >= inputs && index - inputs < sint64(fab->get_output().get_count())) {
		return &fab->get_output()[uint32(index - inputs)];
	}
	sq_raise_error(vm, "No production slot [%d] in factory at (%s)", int(index), fab->get_pos().get_str());
	return nullptr;
}

template <int column>
SQInteger get_factory_production_stat(HSQUIRRELVM vm)
{
	fabrik_t *fab = nullptr;
	const ware_production_t *slot = get_production_slot(vm, fab);
	if (!slot) {
		return SQ_ERROR;
	}
	vector_tpl<sint64> values;
	for (int month = 0; month < MAX_MONTH; month++) {
		const sint64 value = slot->get_stat(month, column);
		// Stored and consumed amounts are converted from internal units; received amounts and
		// those in transit are returned as they are.
		const bool goods = column == GOODS_STAT_STORAGE || column == GOODS_STAT_CONSUMED;
		values.append(goods ? convert_goods(value) : value);
	}
	return param<vector_tpl<sint64>>::push(vm, values);
}

/// The factory's base production for the month length, scaled by the slot's "scaling"; 0 when either is missing.
SQInteger ware_production_get_production(HSQUIRRELVM vm)
{
	sint64 scaling = 0;
	// Read ahead of the factory for the same reason as in get_production_slot: access to a member
	// may run script code.
	const bool scaled_slot = get_slot(vm, "scaling", scaling, 1);
	const koord k = param<koord>::get(vm, 1);
	const fabrik_t *fab = karte_t::world->is_within_limits(k) ? fabrik_t::get_fab(k) : nullptr;
	if (!fab || !scaled_slot) {
		sq_pushinteger(vm, 0);
		return 1;
	}
	const sint64 base = fab->get_base_production();
	const int shift = int(karte_t::world->get_ticks_per_world_month_shift()) - 18;
	// Base 100 at a month shift of 20 gives 400, and a scaling of 128 then makes it 200, since the
	// scaling counts in 1/256.
	const sint64 scaled = shift > 0 ? base << shift : base >> -shift;
	// "scaling" is the script's to change: the product wraps in 64 bits instead of overflowing.
	sq_pushinteger(vm, SQInteger(sint64(uint64(scaling) * uint64(scaled)) >> 8));
	return 1;
}

/// A factor of the description in 1/256 as a rounded percentage.
SQInteger push_percent(HSQUIRRELVM vm, sint64 factor)
{
	// Adding 128, half of the divisor, rounds to the nearest percent: 256 gives 100, 85 gives 33
	// and 86 gives 34.
	sq_pushinteger(vm, SQInteger((factor * 100 + 128) >> 8));
	return 1;
}

SQInteger get_consumption_factor(HSQUIRRELVM vm)
{
	sint64 index = -1;
	get_slot(vm, "index", index, 1);
	fabrik_t *fab = param<fabrik_t *>::get(vm, 1);
	if (!fab) {
		return SQ_ERROR;
	}
	const factory_desc_t *desc = fab->get_desc();
	// The index has to fit the factory's slots as well as the description, whose lengths are
	// separate counts. An output slot has an index at or above the input count and so ends in the
	// error.
	if (index >= 0 && index < sint64(fab->get_input().get_count()) && index < desc->supplier_count) {
		const factory_supplier_desc_t *supplier = desc->get_supplier(uint16(index));
		// The position alone is not enough: the goods of the description must be those of the
		// slot, or the factor would belong to something else.
		if (supplier && supplier->get_goods() == fab->get_input()[uint32(index)].type) {
			return push_percent(vm, supplier->consumption);
		}
	}
	return sq_raise_error(vm, "No input slot [%d] in factory at (%s)", int(index), fab->get_pos().get_str());
}

SQInteger get_production_factor(HSQUIRRELVM vm)
{
	sint64 index = -1;
	const bool has_index = get_slot(vm, "index", index, 1);
	fabrik_t *fab = param<fabrik_t *>::get(vm, 1);
	if (!fab) {
		return SQ_ERROR;
	}
	// Wrapping, for an "index" the script set near the limits of its integers.
	const sint64 j = has_index ? sint64(uint64(index) - fab->get_input().get_count()) : -1;
	const factory_desc_t *desc = fab->get_desc();
	// j is the place among the outputs: with two inputs, index 3 becomes 1, while the input index
	// 1 becomes -1 and is refused.
	if (j >= 0 && j < sint64(fab->get_output().get_count()) && j < desc->product_count) {
		const factory_product_desc_t *product = desc->get_product(uint16(j));
		if (product && product->get_goods() == fab->get_output()[uint32(j)].type) {
			return push_percent(vm, product->factor);
		}
	}
	// The number in the message is j, the place among the outputs, not the "index" of the
	// instance.
	return sq_raise_error(vm, "No output slot [%d] in factory at (%s)", int(j), fab->get_pos().get_str());
}

} // namespace

void export_factory(HSQUIRRELVM vm)
{
	// The list class has no state of its own: iteration, access by index and count all go to the
	// world's factory list at the time of the call.
	begin_class(vm, "factory_list_x", "extend_get");
	register_function(vm, world_get_next_factory, "_nexti", 2, "xo|i");
	register_method(vm, &world_get_factory_by_index, "_get");
	register_function(vm, world_get_factory_count, "get_count", 1, "x");
	log_squirrel_type("factory_list_x", "get_count", "integer()");
	end_class(vm);

	begin_class(vm, "factory_x", "extend_get,coord,ingame_object");
	register_function(vm, exp_factory_constructor, "constructor", 3, "xii");
	register_function(vm, factory_is_valid, "is_valid", 1, "t|x|y");
	log_squirrel_type("factory_x", "is_valid", "bool()");
	register_method(vm, &factory_get_consumers, "get_consumers", true);
	register_method(vm, &factory_get_suppliers, "get_suppliers", true);
	register_method(vm, &factory_get_name, "get_name", true);
	register_method(vm, &factory_set_name, "set_name", true);
	register_method(vm, &get_factory_stat<FAB_STAT_PRODUCTION>, "get_production", true);
	register_method(vm, &get_factory_stat<FAB_STAT_POWER>, "get_power", true);
	register_method(vm, &get_factory_stat<FAB_STAT_BOOST_ELECTRIC>, "get_boost_electric", true);
	register_method(vm, &get_factory_stat<FAB_STAT_BOOST_PAX>, "get_boost_pax", true);
	register_method(vm, &get_factory_stat<FAB_STAT_BOOST_MAIL>, "get_boost_mail", true);
	register_method(vm, &get_factory_stat<FAB_STAT_PAX_GENERATED>, "get_pax_generated", true);
	register_method(vm, &get_factory_stat<FAB_STAT_PAX_DEPARTED>, "get_pax_departed", true);
	register_method(vm, &get_factory_stat<FAB_STAT_PAX_ARRIVED>, "get_pax_arrived", true);
	register_method(vm, &get_factory_stat<FAB_STAT_MAIL_GENERATED>, "get_mail_generated", true);
	register_method(vm, &get_factory_stat<FAB_STAT_MAIL_DEPARTED>, "get_mail_departed", true);
	register_method(vm, &get_factory_stat<FAB_STAT_MAIL_ARRIVED>, "get_mail_arrived", true);
	register_method(vm, &factory_get_tile_list, "get_tile_list", true);
	register_method(vm, &factory_get_halt_list, "get_halt_list", true);
	end_class(vm);

	begin_class(vm, "factory_production_x", "extend_get");
	// Two columns appear under two names each: get_delivered returns the same numbers as
	// get_received, and get_produced the same as get_consumed, whichever direction the slot has.
	const std::pair<SQFUNCTION, const char *> stats[] = {
	    {get_factory_production_stat<GOODS_STAT_STORAGE>, "get_storage"},
	    {get_factory_production_stat<GOODS_STAT_RECEIVED>, "get_received"},
	    {get_factory_production_stat<GOODS_STAT_CONSUMED>, "get_consumed"},
	    {get_factory_production_stat<GOODS_STAT_TRANSIT>, "get_in_transit"},
	    {get_factory_production_stat<GOODS_STAT_RECEIVED>, "get_delivered"},
	    {get_factory_production_stat<GOODS_STAT_CONSUMED>, "get_produced"},
	};
	for (const auto &[function, name] : stats) {
		register_function(vm, function, name, 1, "x");
		log_squirrel_type("factory_production_x", name, "array<integer>()");
	}
	// One function serves both names because the instance's "scaling" already holds the right
	// factor: consumption for an input slot, the product's factor for an output slot.
	register_function(vm, ware_production_get_production, "get_base_production", 1, "x");
	log_squirrel_type("factory_production_x", "get_base_production", "integer()");
	register_function(vm, ware_production_get_production, "get_base_consumption", 1, "x");
	log_squirrel_type("factory_production_x", "get_base_consumption", "integer()");
	register_function(vm, get_consumption_factor, "get_consumption_factor", 1, "x", true);
	log_squirrel_type("factory_production_x", "get_consumption_factor", "integer()");
	register_function(vm, get_production_factor, "get_production_factor", 1, "x", true);
	log_squirrel_type("factory_production_x", "get_production_factor", "integer()");
	end_class(vm);
}
