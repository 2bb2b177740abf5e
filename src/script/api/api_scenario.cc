// Text formatting for every script; the scenario's rules, its debug listing and its language files.
#include <string>

#include "dataobj/scenario.h"
#include "dataobj/translator.h"
#include "script/api/api.h"
#include "script/api_class.h"
#include "script/api_function.h"
#include "utils/velstring.h"
#include "velworld.h"

using namespace script_api;

namespace {

/// The formatted numbers share one buffer, of which the script receives a copy.
char number_buffer[128];

// A null text comes back as null and never reaches the translator.
const char *translate_text(const char *text)
{
	return text ? translator::translate(text) : nullptr;
}

// The returned pointer is good only until the next number or money is formatted, as that call
// overwrites the same buffer.
const char *double_to_string(double value, sint32 decimals)
{
	number_to_string(number_buffer, value, decimals);
	return number_buffer;
}

const char *integer_to_string(sint64 value)
{
	// The formatter takes a double, which holds whole numbers exactly up to 2^53. Beyond that
	// neighbours merge: 9007199254740993 arrives as 9007199254740992.
	number_to_string(number_buffer, double(value), 0);
	return number_buffer;
}

const char *money_text(sint64 value)
{
	money_to_string(number_buffer, double(value), false);
	return number_buffer;
}

const char *coord_to_string(koord k)
{
	return k.get_str();
}

const char *coord3d_to_string(koord3d k)
{
	return k.get_str();
}

const char *month_name(uint16 month)
{
	// The remainder keeps the index within 0 to 11, so a running count of months works as well:
	// 23167, which is 12 * 1930 + 7, gives the name at index 7.
	return translator::get_month_name(month % 12);
}

const char *load_language_file(const char *file)
{
	// The world is tested before it is asked for its scenario, so a call made without either reads
	// no file and still returns a string.
	scenario_t *scenario = karte_t::world ? karte_t::world->get_scenario() : nullptr;
	return scenario ? scenario->load_language_file(file) : "";
}

} // namespace

void export_string_methods(HSQUIRRELVM vm)
{
	register_method(vm, &translate_text, "translate");
	register_method(vm, &double_to_string, "double_to_string");
	register_method(vm, &integer_to_string, "integer_to_string");
	register_method(vm, &money_text, "money_to_string");
	register_method(vm, &coord_to_string, "coord_to_string");
	register_method(vm, &coord3d_to_string, "coord3d_to_string");
	register_method(vm, &month_name, "get_month_name");
}

void export_scenario(HSQUIRRELVM vm)
{
	// Registered before the first class is opened, so it belongs to neither rules nor debug.
	register_method(vm, &load_language_file, "load_language_file");

	// The rules are the scenario's own member functions, registered directly with no wrapper here.
	// Each forbid has an allow with the same suffix, and a new pair should keep to that. The
	// script's clear is call_clear_rules.
	begin_class(vm, "rules", nullptr);
	register_method(vm, &scenario_t::forbid_tool, "forbid_tool");
	register_method(vm, &scenario_t::allow_tool, "allow_tool");
	register_method(vm, &scenario_t::forbid_way_tool, "forbid_way_tool");
	register_method(vm, &scenario_t::allow_way_tool, "allow_way_tool");
	register_method(vm, &scenario_t::forbid_way_tool_rect, "forbid_way_tool_rect");
	register_method(vm, &scenario_t::allow_way_tool_rect, "allow_way_tool_rect");
	register_method(vm, &scenario_t::forbid_way_tool_cube, "forbid_way_tool_cube");
	register_method(vm, &scenario_t::allow_way_tool_cube, "allow_way_tool_cube");
	register_method(vm, &scenario_t::call_clear_rules, "clear");
	end_class(vm);

	begin_class(vm, "debug", nullptr);
	register_method(vm, &scenario_t::get_forbidden_text, "get_forbidden_text");
	end_class(vm);
}
