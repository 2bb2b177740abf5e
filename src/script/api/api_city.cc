// Cities: the list of all cities, and one city by a position; changes go through the public player's tools.
#include "boden/grund.h"
#include "script/api/api.h"
#include "script/api_class.h"
#include "script/api_function.h"
#include "script/api_tool.h"
#include "utils/velstring.h"
#include "velcity.h"
#include "veltool.h"
#include "velworld.h"

using namespace script_api;

namespace {

// Gives scripts a list of cities and a view of one city, and turns scripted changes into tool
// calls. The list is walked and indexed by position in the world's city array, and the rename tool
// is given that same position. The reading functions answer straight from the stadt_t resolved for
// the instance. The changing ones don't touch the city themselves: they return a call object with
// tool, parameter text and the public player. export_city binds each native function to its script
// name.
SQInteger world_get_next_city(HSQUIRRELVM vm)
{
	return generic_get_next(vm, SQInteger(karte_t::world->get_cities().get_count()));
}

/// A negative index counts as a large unsigned one: no city.
stadt_t *world_get_city_by_index(sint64 index)
{
	// Both bounds are checked in sint64 before the cast to uint32, so 4294967296 is refused and
	// can't wrap round to city 0.
	const auto &cities = karte_t::world->get_cities();
	return index >= 0 && index < sint64(cities.get_count()) ? cities[uint32(index)] : nullptr;
}

SQInteger city_is_valid(HSQUIRRELVM vm)
{
	// Stack slot 1 is the object the method is called on. If no city can be resolved from it, the
	// answer is false and the script goes on.
	sq_pushbool(vm, param<stadt_t *>::get(vm, 1) != nullptr);
	return 1;
}

const char *city_get_name(stadt_t *city)
{
	return city->get_name();
}

/// Twelve values of the column, the current month (year) first.
template <bool monthly, int column>
vector_tpl<sint64> get_city_stat(stadt_t *city)
{
	vector_tpl<sint64> values;
	for (int row = 0; row < 12; row++) {
		// Both choices are template arguments, so each registered getter has a fixed source:
		// get_year_growth reads get_finance_history_year(0..11, COL_GROWTH).
		values.append(
		    monthly ? city->get_finance_history_month(row, column) : city->get_finance_history_year(row, column));
	}
	return values;
}

bool city_get_citygrowth(stadt_t *city)
{
	return city->get_citygrowth();
}

koord city_get_pos(stadt_t *city)
{
	return city->get_pos();
}

koord city_get_pos_nw(stadt_t *city)
{
	return city->get_linksoben();
}

koord city_get_pos_se(stadt_t *city)
{
	return city->get_rechtsunten();
}

call_tool_init city_set_name(stadt_t *city, const char *name)
{
	// The position is looked up anew for each call, because the command names the city by its
	// index in the list and not by a pointer.
	const uint32 index = karte_t::world->get_cities().index_of(city);
	return command_rename(karte_t::world->get_public_player(), 't', index, name);
}

call_tool_work city_change_size(stadt_t *city, sint32 delta)
{
	// A city knows its place as a two-dimensional koord, but the tool needs a koord3d, so the
	// height comes from the ground tile there.
	const grund_t *gr = karte_t::world->lookup_kartenboden(city->get_pos());
	if (!gr) {
		// Without ground there is no tool to run, so an empty call carries the message back in its
		// error field.
		call_tool_work call(0, nullptr, 0, nullptr, koord3d::invalid);
		call.error = "Invalid coordinate.";
		return call;
	}
	const std::string text = format_string("%i", int(delta));
	player_t *pub = karte_t::world->get_public_player();
	// The tool itself lets anybody resize a city, which belongs to the public service.
	return call_tool_work(tool_t::GENERAL_TOOL | 10, text.c_str(), 0, pub, gr->get_pos()).of_company(pub);
}

call_tool_init set_citygrowth(stadt_t *city, bool enabled)
{
	const koord pos = city->get_pos();
	// The position tells the tool which city is meant: switching growth on for a city at 12,34
	// gives "g12,34,1", switching it off "g12,34,0".
	const std::string text = format_string("g%hi,%hi,%hi", pos.x, pos.y, short(enabled ? 1 : 0));
	return call_tool_init(tool_t::SIMPLE_TOOL | 30, text.c_str(), 0, karte_t::world->get_public_player());
}

} // namespace

void export_city(HSQUIRRELVM vm)
{
	begin_class(vm, "city_list_x");
	// The mask wants an instance, then null or an integer, since Squirrel passes null as the
	// previous index when a foreach loop starts.
	register_function(vm, world_get_next_city, "_nexti", 2, "xo|i");
	// Registered without the trailing true, so the function's first parameter is the script's
	// index. The city_x functions below pass true and get the city of the instance there.
	register_method(vm, &world_get_city_by_index, "_get");
	end_class(vm);

	begin_class(vm, "city_x", "extend_get,coord,ingame_object");
	register_function(vm, city_is_valid, "is_valid", 1, "t|x|y");
	log_squirrel_type("city_x", "is_valid", "bool()");
	register_method(vm, &city_get_name, "get_name", true);
	register_method(vm, &city_set_name, "set_name", true);
	register_method(vm, &get_city_stat<true, stadt_t::COL_CITIZENS>, "get_citizens", true);
	register_method(vm, &get_city_stat<true, stadt_t::COL_GROWTH>, "get_growth", true);
	register_method(vm, &get_city_stat<true, stadt_t::COL_BUILDINGS>, "get_buildings", true);
	register_method(vm, &get_city_stat<true, stadt_t::COL_CITYCARS>, "get_citycars", true);
	register_method(vm, &get_city_stat<true, stadt_t::COL_PAX_TRANSPORTED>, "get_transported_pax", true);
	register_method(vm, &get_city_stat<true, stadt_t::COL_PAX_GENERATED>, "get_generated_pax", true);
	register_method(vm, &get_city_stat<true, stadt_t::COL_MAIL_TRANSPORTED>, "get_transported_mail", true);
	register_method(vm, &get_city_stat<true, stadt_t::COL_MAIL_GENERATED>, "get_generated_mail", true);
	register_method(vm, &get_city_stat<false, stadt_t::COL_CITIZENS>, "get_year_citizens", true);
	register_method(vm, &get_city_stat<false, stadt_t::COL_GROWTH>, "get_year_growth", true);
	register_method(vm, &get_city_stat<false, stadt_t::COL_BUILDINGS>, "get_year_buildings", true);
	register_method(vm, &get_city_stat<false, stadt_t::COL_CITYCARS>, "get_year_citycars", true);
	register_method(vm, &get_city_stat<false, stadt_t::COL_PAX_TRANSPORTED>, "get_year_transported_pax", true);
	register_method(vm, &get_city_stat<false, stadt_t::COL_PAX_GENERATED>, "get_year_generated_pax", true);
	register_method(vm, &get_city_stat<false, stadt_t::COL_MAIL_TRANSPORTED>, "get_year_transported_mail", true);
	register_method(vm, &get_city_stat<false, stadt_t::COL_MAIL_GENERATED>, "get_year_generated_mail", true);
	register_method(vm, &city_get_citygrowth, "get_citygrowth_enabled", true);
	register_method(vm, &city_get_pos, "get_pos", true);
	register_method(vm, &city_get_pos_nw, "get_pos_nw", true);
	register_method(vm, &city_get_pos_se, "get_pos_se", true);
	register_method(vm, &city_change_size, "change_size", true);
	register_method(vm, &set_citygrowth, "set_citygrowth_enabled", true);
	end_class(vm);
}
