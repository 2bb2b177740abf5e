// The script class settings: a few settings of the running world, and the traffic level through its tool.
#include <algorithm>
#include <string>

#include "dataobj/environment.h"
#include "dataobj/settings.h"
#include "network/network_cmd_settings.h"
#include "script/api/api.h"
#include "script/api_class.h"
#include "script/api_function.h"
#include "script/api_tool.h"
#include "veldebug.h"
#include "velworld.h"

using namespace script_api;

namespace {

constexpr uint16 TOOL_SET_TRAFFIC_LEVEL = 0x2017;

// Reads the live setting. In a network game it keeps returning the old value after a set until the
// requested change has been carried out.
uint32 get_industry_increase_every(settings_t *s)
{
	return s->industry_increase_every;
}

/// At once in a game of one machine; a network server changes it on every machine at the next sync step, as
/// cities that found industries by it must stay alike.
void set_industry_increase_every(settings_t *s, uint32 every)
{
	if (!env_t::networkmode) {
		s->industry_increase_every = every;
		return;
	}
	// A client leaves the setting alone and logs a warning. The script gets no error and can
	// notice the refusal only by reading the value again.
	if (!env_t::server) {
		dbg->warning("settings.set_industry_increase_every", "only the server changes the settings of a network game");
		return;
	}
	// The edit is made on a copy, since writing to the live settings here would put the server
	// ahead of its clients. The request is built from both the present and the edited state, so
	// the copy must differ in nothing but the intended field.
	settings_t edited = *s;
	edited.industry_increase_every = every;
	nwc_settings_t::request(karte_t::world, nwc_settings_t::make(*s, edited));
}

sint32 get_traffic_level(settings_t *s)
{
	return s->citycar_level;
}

/// Through the tool, so that every machine of a network game changes it at one step.
call_tool_init set_traffic_level(settings_t *, sint16 level)
{
	// The level travels as decimal text, so 7 is sent as "7". It is not checked against any range
	// here. The settings object is not touched, and get_traffic_level shows the new level only
	// once the tool has run.
	return call_tool_init(
	    TOOL_SET_TRAFFIC_LEVEL, std::to_string(level).c_str(), 0, karte_t::world->get_public_player());
}

mytime_t get_start_time(settings_t *s)
{
	// Counts months from year 0: year 1930 with month 3 gives 12 * 1930 + 3 = 23163. Year and
	// month are each raised to at least 0 before the conversion to unsigned, as a negative sum
	// would turn into a huge date. Year -1 with month 5 therefore gives 5.
	return mytime_t(uint32(12 * std::max<sint32>(s->starting_year, 0) + std::max<sint32>(s->starting_month, 0)));
}

uint16 get_station_coverage(settings_t *s)
{
	// The script sees 16 bits: a coverage above 65535 would lose its upper part.
	return uint16(s->station_coverage);
}

sint32 get_passenger_factor(settings_t *s)
{
	return s->passenger_factor;
}

uint16 get_factory_worker_radius(settings_t *s)
{
	return uint16(s->factory_worker_radius);
}

uint32 get_factory_worker_minimum_towns(settings_t *s)
{
	return uint32(s->factory_worker_minimum_towns);
}

uint32 get_factory_worker_maximum_towns(settings_t *s)
{
	return uint32(s->factory_worker_maximum_towns);
}

bool avoid_overcrowding(settings_t *s)
{
	return s->avoid_overcrowding;
}

bool no_routing_over_overcrowding(settings_t *s)
{
	return s->no_routing_over_overcrowded;
}

bool separate_halt_capacities(settings_t *s)
{
	return s->separate_halt_capacities;
}

// Covers the buying of obsolete vehicles, as that is the setting it reads.
bool obsolete_vehicles_allowed(settings_t *s)
{
	return s->allow_buying_obsolete_vehicles;
}

} // namespace

void export_settings(HSQUIRRELVM vm)
{
	// Every function below takes the settings object as its first parameter, which goes with the
	// true at the end of each registration. Only the industry interval and the traffic level have
	// setters; the other settings are read-only for scripts. A new setter needs a path that keeps
	// network games alike, as those two have.
	begin_class(vm, "settings");
	register_method(vm, &get_industry_increase_every, "get_industry_increase_every", true);
	register_method(vm, &set_industry_increase_every, "set_industry_increase_every", true);
	register_method(vm, &get_traffic_level, "get_traffic_level", true);
	register_method(vm, &set_traffic_level, "set_traffic_level", true);
	register_method(vm, &get_start_time, "get_start_time", true);
	register_method(vm, &get_station_coverage, "get_station_coverage", true);
	register_method(vm, &get_passenger_factor, "get_passenger_factor", true);
	register_method(vm, &get_factory_worker_radius, "get_factory_worker_radius", true);
	register_method(vm, &get_factory_worker_minimum_towns, "get_factory_worker_minimum_towns", true);
	register_method(vm, &get_factory_worker_maximum_towns, "get_factory_worker_maximum_towns", true);
	register_method(vm, &avoid_overcrowding, "avoid_overcrowding", true);
	register_method(vm, &no_routing_over_overcrowding, "no_routing_over_overcrowding", true);
	register_method(vm, &separate_halt_capacities, "separate_halt_capacities", true);
	register_method(vm, &obsolete_vehicles_allowed, "obsolete_vehicles_allowed", true);
	end_class(vm);
}
