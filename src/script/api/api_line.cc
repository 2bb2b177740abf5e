// Lines: lists of lines and one line by its handle; changes go through the line and rename tools.
#include "dataobj/schedule.h"
#include "player/velplayer.h"
#include "script/api/api.h"
#include "script/api/api_transport.h"
#include "script/api_class.h"
#include "script/api_function.h"
#include "script/api_tool.h"
#include "utils/cbuffer_t.h"
#include "utils/velstring.h"
#include "velhalt.h"
#include "velline.h"
#include "vellinemgmt.h"
#include "veltool.h"
#include "velworld.h"

namespace script_api {

// Hands the handle on unchecked and raises nothing; the caller has to test is_bound itself, unlike
// with the pointer conversion below.
linehandle_t param<linehandle_t>::get(HSQUIRRELVM vm, SQInteger index)
{
	return handle_of_slot<velline_t>(vm, index);
}

SQInteger param<linehandle_t>::push(HSQUIRRELVM vm, linehandle_t line)
{
	if (!line.is_bound()) {
		sq_pushnull(vm);
		return 1;
	}
	return push_instance(vm, "line_x", line.get_id());
}

// Raises the error for an unbound handle but still returns, so a caller has to test the pointer
// for null, as line_is_valid does.
velline_t *param<velline_t *>::get(HSQUIRRELVM vm, SQInteger index)
{
	const linehandle_t line = handle_of_slot<velline_t>(vm, index);
	if (!line.is_bound()) {
		sq_raise_error(vm, "Invalid line id %d", int(line.get_id()));
	}
	return line.get_rep();
}

} // namespace script_api

using namespace script_api;

namespace {

/// The lines of the station of "halt_id" or of the player of "player_id"; null with "Invalid line list." raised.
const vector_tpl<linehandle_t> *get_line_list(HSQUIRRELVM vm)
{
	sint64 id = 0;
	if (get_slot(vm, "halt_id", id, 1)) {
		halthandle_t halt;
		// A number at or above the size of the handle table becomes 0, so that set_id is not given
		// an index outside the table.
		halt.set_id(uint16(id) < halthandle_t::get_size() ? uint16(id) : 0);
		if (halt.is_bound()) {
			return &halt->get_registered_lines();
		}
	}
	// Reached also when "halt_id" exists but names no live station. The range is tested on the
	// wide value, before the cast: 256 is refused here, whereas uint8(256) would select player 0.
	if (get_slot(vm, "player_id", id, 1) && id >= 0 && id <= 14) {
		if (const player_t *player = karte_t::world->get_player(uint8(id))) {
			// Points at the manager's own list, not at a copy, so callers read it at once and keep
			// nothing between script calls.
			return &player->get_line_management().get_line_list();
		}
	}
	sq_raise_error(vm, "Invalid line list.");
	return nullptr;
}

SQInteger line_list_next(HSQUIRRELVM vm)
{
	const vector_tpl<linehandle_t> *list = get_line_list(vm);
	// The count is fetched anew at every step of a foreach, so the end follows a list that grows
	// or shrinks during the loop.
	return list ? generic_get_next(vm, SQInteger(list->get_count())) : SQInteger(SQ_ERROR);
}

/// Out of range or stale: a line_x of id 0, not null.
SQInteger line_list_get(HSQUIRRELVM vm)
{
	const vector_tpl<linehandle_t> *list = get_line_list(vm);
	if (!list) {
		return SQ_ERROR;
	}
	// Stays -1 if the argument cannot be read as an integer, which then takes the same path as an
	// index out of range.
	SQInteger index = -1;
	sq_getinteger(vm, 2, &index);
	linehandle_t line;
	if (index >= 0 && index < SQInteger(list->get_count())) {
		line = (*list)[uint32(index)];
	}
	// Pushes the instance directly, because param<linehandle_t>::push would turn the unbound
	// handle into null.
	return push_instance(vm, "line_x", line.is_bound() ? line.get_id() : uint16(0));
}

/// A list that names nothing counts 0; its error stays recorded.
SQInteger line_list_count(HSQUIRRELVM vm)
{
	const vector_tpl<linehandle_t> *list = get_line_list(vm);
	sq_pushinteger(vm, list ? SQInteger(list->get_count()) : 0);
	return 1;
}

SQInteger line_is_valid(HSQUIRRELVM vm)
{
	// A dead line makes this push false and return normally, although the conversion has already
	// raised its error.
	sq_pushbool(vm, param<velline_t *>::get(vm, 1) != nullptr);
	return 1;
}

const char *line_get_name(velline_t *line)
{
	return line->get_name();
}

call_tool_init line_set_name(velline_t *line, const char *name)
{
	// The line is named by its handle id, not by its pointer, and the command is issued in the
	// name of the line's own owner, so the script passes no player.
	return command_rename(line->get_owner(), 'l', line->get_handle().get_id(), name).of_company(line->get_owner());
}

player_t *line_get_owner(velline_t *line)
{
	return line->get_owner();
}

const schedule_t *line_get_schedule(velline_t *line)
{
	return line->get_schedule();
}

vector_tpl<uint8> line_get_goods_catg_index(velline_t *line)
{
	vector_tpl<uint8> list;
	for (const uint8 catg : line->get_goods_catg_index()) {
		list.append(catg);
	}
	return list;
}

// The row is a template argument, so that export_line can register one function per statistic,
// each with the same plain signature. The result has 12 values, with month 0 first.
template <int row>
vector_tpl<sint64> line_get_stat(velline_t *line)
{
	vector_tpl<sint64> values;
	for (int month = 0; month < 12; month++) {
		values.append(line->get_stat_converted(month, row));
	}
	return values;
}

SQInteger line_export_convoy_list(HSQUIRRELVM vm)
{
	const linehandle_t line = handle_of_slot<velline_t>(vm, 1);
	if (!line.is_bound()) {
		return sq_raise_error(vm, "Invalid line id %d", int(line.get_id()));
	}
	if (push_instance(vm, "convoy_list_x") < 0) {
		return SQ_ERROR;
	}
	// The new instance is tied to this line through a slot: with key and value pushed, the
	// instance lies at -3. sq_set only assigns to a slot that exists, so the script class has to
	// declare "line_id" itself.
	sq_pushstring(vm, "line_id", -1);
	sq_pushinteger(vm, line.get_id());
	if (SQ_FAILED(sq_set(vm, -3))) {
		sq_poptop(vm);
		return sq_raise_error(vm, "convoy_list_x has no slot line_id");
	}
	return 1;
}

/// Tram and maglev swap places between line types and way types.
sint16 line_get_waytype(velline_t *line)
{
	switch (line->get_linetype()) {
	case velline_t::truckline:
		return road_wt;
	case velline_t::trainline:
		return track_wt;
	case velline_t::shipline:
		return water_wt;
	case velline_t::airline:
		return air_wt;
	case velline_t::monorailline:
		return monorail_wt;
	case velline_t::tramline:
		return tram_wt;
	case velline_t::maglevline:
		return maglev_wt;
	case velline_t::narrowgaugeline:
		return narrowgauge_wt;
	// Any other line type has no single way type and is reported as -1.
	default:
		return -1;
	}
}

/// Reading the schedule and the player may run script code, which may remove the line or construct the schedule
/// again: the line is kept as a handle and tested last, the schedule written out as soon as it is read.
SQInteger line_change_schedule(HSQUIRRELVM vm)
{
	const linehandle_t line = handle_of_slot<velline_t>(vm, 1);
	if (!line.is_bound()) {
		return sq_raise_error(vm, "Invalid line id %d", int(line.get_id()));
	}
	cbuffer_t text;
	const schedule_t *schedule = get_script_schedule(vm, 3);
	// From here on the pointer serves only as a flag for "a schedule was given"; its contents are
	// not read again once the player argument has been converted.
	if (schedule) {
		schedule->sprintf_schedule(text);
	}
	player_t *player = param<player_t *>::get(vm, 2);
	// Repeats the test from the start, since converting the arguments may have removed the line;
	// get_owner below needs a live one.
	if (!line.is_bound()) {
		return sq_raise_error(vm, "Invalid line id %d", int(line.get_id()));
	}
	// A bad schedule does not raise an error: the script gets a tool call that carries the message
	// instead.
	if (!schedule) {
		return param<call_tool_init>::push(vm, call_tool_init("Invalid schedule provided"));
	}
	cbuffer_t buf;
	buf.printf("g,%i,%s", int(line.get_id()), text.get_str());
	return param<call_tool_init>::push(
	    vm, call_tool_init(tool_t::SIMPLE_TOOL | 25, buf.get_str(), 0, player).of_company(line->get_owner()));
}

call_tool_init line_destroy(velline_t *line, player_t *player)
{
	// Checked before the tool call is built, so a line still in use yields only the message and no
	// delete command.
	if (line->count_convoys() > 0) {
		return call_tool_init("Cannot delete lines with associated convoys");
	}
	const std::string text = format_string("d,%i", int(line->get_handle().get_id()));
	// The acting player comes from the script, while the company is taken from the line, so the
	// two may differ.
	return call_tool_init(tool_t::SIMPLE_TOOL | 25, text.c_str(), 0, player).of_company(line->get_owner());
}

} // namespace

void export_line(HSQUIRRELVM vm)
{
	begin_class(vm, "line_list_x");
	// The mask takes null or an integer as second argument, because a foreach starts by passing
	// null and then hands back the previous index.
	register_function(vm, line_list_next, "_nexti", 2, "xo|i");
	register_function(vm, line_list_get, "_get", 2, "xi");
	register_function(vm, line_list_count, "get_count", 1, "x");
	end_class(vm);

	begin_class(vm, "line_x", "extend_get,ingame_object");
	register_function(vm, line_is_valid, "is_valid", 1, "t|x|y");
	log_squirrel_type("line_x", "is_valid", "bool()");
	register_method(vm, &line_get_name, "get_name", true);
	register_method(vm, &line_set_name, "set_name", true);
	register_method(vm, &line_get_owner, "get_owner", true);
	register_method(vm, &line_get_schedule, "get_schedule", true);
	register_method(vm, &line_get_goods_catg_index, "get_goods_catg_index", true);
	register_method(vm, &line_get_stat<LINE_CAPACITY>, "get_capacity", true);
	register_method(vm, &line_get_stat<LINE_TRANSPORTED_GOODS>, "get_transported_goods", true);
	register_method(vm, &line_get_stat<LINE_CONVOIS>, "get_convoy_count", true);
	register_method(vm, &line_get_stat<LINE_REVENUE>, "get_revenue", true);
	register_method(vm, &line_get_stat<LINE_OPERATIONS>, "get_cost", true);
	register_method(vm, &line_get_stat<LINE_PROFIT>, "get_profit", true);
	register_method(vm, &line_get_stat<LINE_DISTANCE>, "get_traveled_distance", true);
	register_method(vm, &line_get_stat<LINE_WAYTOLL>, "get_way_tolls", true);
	register_function(vm, line_export_convoy_list, "get_convoy_list", 1, "t|x|y");
	register_method(vm, &line_get_waytype, "get_waytype", true);
	// The mask has no separators: it reads as three groups of "t|x|y", for the line, the player
	// and the schedule, each a table, an instance or a class.
	register_function(vm, line_change_schedule, "change_schedule", 3, "t|x|yt|x|yt|x|y");
	log_squirrel_type("line_x", "change_schedule", "bool(player_x, schedule_x)");
	register_method(vm, &line_destroy, "destroy", true);
	end_class(vm);
}
