// Convoys: lists of convoys and one convoy by its handle; changes go through the convoy and rename tools.
#include <algorithm>

#include "dataobj/schedule.h"
#include "descriptor/vehicle_desc.h"
#include "script/api/api.h"
#include "script/api/api_descriptor.h"
#include "script/api/api_transport.h"
#include "script/api_class.h"
#include "script/api_function.h"
#include "script/api_tool.h"
#include "utils/velstring.h"
#include "vehicle/velvehicle.h"
#include "velconvoi.h"
#include "velhalt.h"
#include "velline.h"
#include "veltool.h"
#include "velworld.h"

namespace script_api {

// Offers scripts lists of convoys and a view of one convoy, with convoys passed to the script as
// ids. A list object holds no convoys: each step, lookup or count calls get_convoy_list again,
// which finds the native list from the slots of the instance, so a script sees the list as it is
// at that moment. The reading functions answer from the convoi_t, and the changing ones return a
// call for a tool, marked with the owner's company. The two speed calculations work without a
// convoy.
SQInteger param<convoihandle_t>::push(HSQUIRRELVM vm, convoihandle_t cnv)
{
	// An unbound handle has no convoy to show and becomes null in the script. convoy_list_get
	// calls push_instance itself and so doesn't pass through here.
	if (!cnv.is_bound()) {
		sq_pushnull(vm);
		return 1;
	}
	return push_instance(vm, "convoy_x", cnv.get_id());
}

} // namespace script_api

using namespace script_api;

namespace {

/// The list that the instance's slots name: a station's registered convoys, a line's, or the world's; null
/// with "Invalid convoy list." raised.
const vector_tpl<convoihandle_t> *get_convoy_list(HSQUIRRELVM vm)
{
	// The slots are tried in a fixed order: station, then line, then world. An instance that has
	// several of them gets the first that leads to a list.
	sint64 id = 0;
	if (get_slot(vm, "halt_id", id, 1)) {
		halthandle_t halt;
		// An id outside the handle table is replaced by 0 before set_id sees it.
		halt.set_id(uint16(id) < halthandle_t::get_size() ? uint16(id) : 0);
		// A station that is gone is not an error yet; the search goes on with the line and the
		// world, and the error is raised after all three have failed.
		if (halt.is_bound()) {
			return &halt->get_registered_convoys();
		}
	}
	if (get_slot(vm, "line_id", id, 1)) {
		linehandle_t line;
		line.set_id(uint16(id) < linehandle_t::get_size() ? uint16(id) : 0);
		if (line.is_bound()) {
			return &line->get_convoys();
		}
	}
	sq_pushstring(vm, "use_world", -1);
	if (SQ_SUCCEEDED(sq_get(vm, 1))) {
		SQBool use_world = SQFalse;
		sq_tobool(vm, -1, &use_world);
		// sq_get has replaced the key with the value, so one pop restores the stack, and it must
		// come before either way out.
		sq_poptop(vm);
		if (use_world) {
			return &karte_t::world->convoys();
		}
	}
	sq_raise_error(vm, "Invalid convoy list.");
	return nullptr;
}

SQInteger convoy_list_next(HSQUIRRELVM vm)
{
	const vector_tpl<convoihandle_t> *list = get_convoy_list(vm);
	// SQ_ERROR is enough here, because get_convoy_list has already raised the message when it
	// returns null.
	return list ? generic_get_next(vm, SQInteger(list->get_count())) : SQInteger(SQ_ERROR);
}

/// Out of range or stale: a convoy_x of id 0, not null.
SQInteger convoy_list_get(HSQUIRRELVM vm)
{
	const vector_tpl<convoihandle_t> *list = get_convoy_list(vm);
	if (!list) {
		return SQ_ERROR;
	}
	// Starts at -1 so that an index that can't be read counts as out of range.
	SQInteger index = -1;
	sq_getinteger(vm, 2, &index);
	convoihandle_t cnv;
	if (index >= 0 && index < SQInteger(list->get_count())) {
		cnv = (*list)[uint32(index)];
	}
	return push_instance(vm, "convoy_x", cnv.is_bound() ? cnv.get_id() : uint16(0));
}

SQInteger convoy_list_count(HSQUIRRELVM vm)
{
	const vector_tpl<convoihandle_t> *list = get_convoy_list(vm);
	if (!list) {
		return SQ_ERROR;
	}
	sq_pushinteger(vm, SQInteger(list->get_count()));
	return 1;
}

SQInteger convoy_is_valid(HSQUIRRELVM vm)
{
	sq_pushbool(vm, param<convoi_t *>::get(vm, 1) != nullptr);
	return 1;
}

bool convoy_needs_electrification(convoi_t *cnv)
{
	return cnv->needs_electrification();
}

const char *convoy_get_name(convoi_t *cnv)
{
	return cnv->get_name();
}

call_tool_init convoy_set_name(convoi_t *cnv, const char *name)
{
	// The letter names the kind of object to rename, 'c' here and 't' for cities, and the id picks
	// the convoy. The owner serves both as the acting player and as the company of the call.
	return command_rename(cnv->get_owner(), 'c', cnv->self_handle().get_id(), name).of_company(cnv->get_owner());
}

koord3d convoy_get_pos(convoi_t *cnv)
{
	return cnv->get_pos();
}

player_t *convoy_get_owner(convoi_t *cnv)
{
	return cnv->get_owner();
}

vector_tpl<uint8> convoy_get_goods_catg_index(convoi_t *cnv)
{
	vector_tpl<uint8> list;
	for (const uint8 catg : cnv->get_goods_catg_index()) {
		list.append(catg);
	}
	return list;
}

sint16 convoy_get_waytype(convoi_t *cnv)
{
	// A convoy without vehicles has no front vehicle to ask; it answers -1, the value of
	// wt_invalid.
	return cnv->front() ? sint16(cnv->front()->get_waytype()) : sint16(-1);
}

const schedule_t *convoy_get_schedule(convoi_t *cnv)
{
	return cnv->get_schedule();
}

template <int row>
vector_tpl<sint64> convoy_get_stat(convoi_t *cnv)
{
	// One value for each of twelve months, index 0 first. The row is fixed by the template
	// argument, so get_profit reads get_stat_converted(0..11, CONVOI_PROFIT).
	vector_tpl<sint64> values;
	for (int month = 0; month < 12; month++) {
		values.append(cnv->get_stat_converted(month, row));
	}
	return values;
}

sint64 convoy_get_distance_traveled_total(convoi_t *cnv)
{
	return cnv->get_total_distance_traveled();
}

linehandle_t convoy_get_line(convoi_t *cnv)
{
	return cnv->get_line();
}

call_tool_init convoy_set_line(convoi_t *cnv, player_t *player, linehandle_t line)
{
	// An unbound line is refused with a message before any command is built, so a convoy can't be
	// taken off its line by passing an empty one.
	if (!line.is_bound()) {
		return call_tool_init("Invalid line handle provided");
	}
	const std::string text = format_string("%c,%u,%i", 'l', unsigned(cnv->self_handle().get_id()), int(line.get_id()));
	// The player who asks and the company that owns the convoy are given separately, so the two
	// may differ in the call.
	return call_tool_init(tool_t::SIMPLE_TOOL | 24, text.c_str(), 0, player).of_company(cnv->get_owner());
}

vector_tpl<const vehicle_desc_t *> convoy_get_vehicles(convoi_t *cnv)
{
	vector_tpl<const vehicle_desc_t *> list;
	// One entry for each vehicle in convoy order, so a convoy with three equal wagons lists their
	// descriptor three times.
	for (uint16 i = 0; i < cnv->get_vehicle_count(); i++) {
		list.append(cnv->get_vehikel(i)->get_desc());
	}
	return list;
}

sint32 convoy_get_speed(convoi_t *cnv)
{
	return convoi_t::speed_to_kmh(cnv->get_akt_speed());
}

sint32 convoy_get_loading_limit(convoi_t *cnv)
{
	return cnv->get_loading_limit();
}

sint32 convoy_get_loading_level(convoi_t *cnv)
{
	return cnv->get_loading_level();
}

koord3d convoy_get_home_depot(convoi_t *cnv)
{
	return cnv->get_home_depot();
}

bool convoy_has_obsolete_vehicles(convoi_t *cnv)
{
	return cnv->has_obsolete_vehicles();
}

bool convoy_is_withdrawn(convoi_t *cnv)
{
	return cnv->get_withdraw();
}

bool convoy_is_in_depot(convoi_t *cnv)
{
	return cnv->in_depot();
}

bool convoy_is_schedule_editor_open(convoi_t *cnv)
{
	return cnv->get_state() == convoi_t::EDIT_SCHEDULE;
}

/// 'w' switches withdrawing, 'x' destroys.
template <char command>
call_tool_init convoy_command(convoi_t *cnv, player_t *player)
{
	// The letter is a template argument, so withdrawing and destroying share this code: for convoy
	// 17 the texts are "w,17" and "x,17".
	const std::string text = format_string("%c,%u", command, unsigned(cnv->self_handle().get_id()));
	return call_tool_init(tool_t::SIMPLE_TOOL | 24, text.c_str(), 0, player).of_company(cnv->get_owner());
}

/// Negative power and weight count as none; a limit beyond 100000 km/h as that, which no vehicle reaches and which
/// keeps the solver's arithmetic in range.
sint32 convoy_calc_max_speed(sint32 power, sint32 weight, sint32 speed_limit)
{
	const sint32 limit = std::clamp(speed_limit, -100000, 100000);
	// std::max has to come before the cast, because a negative number turned into uint64 would be
	// an enormous power or weight. The limit goes in as internal speed, and the result is turned
	// back into km/h.
	return convoi_t::speed_to_kmh(convoi_t::calc_max_speed(
	    uint64(std::max(power, 0)), uint64(std::max(weight, 0)), convoi_t::kmh_to_speed(limit)));
}

/// The nearest whole number of tiles, halves going up, for months shorter than 2^20 ticks.
uint32 convoy_speed_to_tiles_per_month(uint32 kmh)
{
	// Multiplying before dividing keeps the precision: 100 km/h gives 6400 / 5 = 1280, and 101
	// km/h gives 1292 with the fraction dropped.
	const uint32 speed = kmh * 64 / 5;
	const uint32 shift = karte_t::world->get_ticks_per_world_month_shift();
	// A month of 2^20 ticks or more only needs a left shift, which loses nothing to round: at
	// shift 21, 1280 becomes 2560. Taking this branch first also keeps the shift counts below from
	// going negative.
	if (shift >= 20) {
		return speed << (shift - 20);
	}
	// Adds half the divisor before shifting right. At shift 18 the divisor is 4 and the half is 2,
	// so 100 km/h gives (1280 + 2) >> 2 = 320.
	return (speed + (1u << (19 - shift))) >> (20 - shift);
}

} // namespace

void export_convoy(HSQUIRRELVM vm)
{
	begin_class(vm, "convoy_list_x");
	// The list functions are registered raw, since they read the slots of the instance themselves
	// and must be able to return SQ_ERROR.
	register_function(vm, convoy_list_next, "_nexti", 2, "xo|i");
	register_function(vm, convoy_list_get, "_get", 2, "xi");
	register_function(vm, convoy_list_count, "get_count", 1, "x");
	end_class(vm);

	begin_class(vm, "convoy_x", "extend_get,ingame_object");
	register_function(vm, convoy_is_valid, "is_valid", 1, "t|x|y");
	log_squirrel_type("convoy_x", "is_valid", "bool()");
	register_method(vm, &convoy_needs_electrification, "needs_electrification", true);
	register_method(vm, &convoy_get_name, "get_name", true);
	register_method(vm, &convoy_set_name, "set_name", true);
	register_method(vm, &convoy_get_pos, "get_pos", true);
	register_method(vm, &convoy_get_owner, "get_owner", true);
	register_method(vm, &convoy_get_goods_catg_index, "get_goods_catg_index", true);
	register_method(vm, &convoy_get_waytype, "get_waytype", true);
	register_method(vm, &convoy_get_schedule, "get_schedule", true);
	register_method(vm, &convoy_get_stat<CONVOI_CAPACITY>, "get_capacity", true);
	register_method(vm, &convoy_get_stat<CONVOI_TRANSPORTED_GOODS>, "get_transported_goods", true);
	register_method(vm, &convoy_get_stat<CONVOI_REVENUE>, "get_revenue", true);
	register_method(vm, &convoy_get_stat<CONVOI_OPERATIONS>, "get_cost", true);
	register_method(vm, &convoy_get_stat<CONVOI_PROFIT>, "get_profit", true);
	register_method(vm, &convoy_get_stat<CONVOI_DISTANCE>, "get_traveled_distance", true);
	register_method(vm, &convoy_get_stat<CONVOI_WAYTOLL>, "get_way_tolls", true);
	register_method(vm, &convoy_get_distance_traveled_total, "get_distance_traveled_total", true);
	register_method(vm, &convoy_get_line, "get_line", true);
	register_method(vm, &convoy_set_line, "set_line", true);
	register_method(vm, &convoy_get_vehicles, "get_vehicles", true);
	register_method(vm, &convoy_get_speed, "get_speed", true);
	register_method(vm, &convoy_get_loading_limit, "get_loading_limit", true);
	register_method(vm, &convoy_get_loading_level, "get_loading_level", true);
	register_method(vm, &convoy_get_home_depot, "get_home_depot", true);
	register_method(vm, &convoy_has_obsolete_vehicles, "has_obsolete_vehicles", true);
	register_method(vm, &convoy_command<'w'>, "toggle_withdraw", true);
	register_method(vm, &convoy_is_withdrawn, "is_withdrawn", true);
	register_method(vm, &convoy_is_in_depot, "is_in_depot", true);
	register_method(vm, &convoy_command<'x'>, "destroy", true);
	register_method(vm, &convoy_is_schedule_editor_open, "is_schedule_editor_open", true);
	// This and the next one are registered without true: they take plain numbers from the script
	// and no convoy.
	register_method(vm, &convoy_calc_max_speed, "calc_max_speed");
	register_method(vm, &convoy_speed_to_tiles_per_month, "speed_to_tiles_per_month");
	end_class(vm);
}
