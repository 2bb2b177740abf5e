// The Economy, Routing and Costs tabs.

#include "dataobj/environment.h"
#include "dataobj/settings.h"
#include "gui/settings_stats.h"

namespace {

constexpr sint32 MAX_SINT32 = 2147483647;
// Limits the amount as shown; the stored price can be 100 times as large.
constexpr sint32 MAX_PRICE = 100'000'000;

} // namespace

// Economy tab

void settings_economy_stats_t::rows(rows_t &r, settings_t *s)
{
	r.number("remove_dummy_player_months", s->remove_dummy_player_months, 0, 300, 12);
	r.number("unprotect_abandoned_player_months", s->unprotect_abandoned_player_months, 0, 300, 12);
	r.number("ai_construction_speed", s->ai_construction_speed, 0, 1'000'000'000, 1000);
	r.divider();
	// An amount like that of the year table for the starting year, which the General tab may have changed, leaves
	// the table in force.
	if (sint32 money = 0; r.number_converted("starting_money", s->get_starting_money(s->starting_year) / 100, 1,
	                          MAX_SINT32, 10000, false, money) &&
	    sint64(money) * 100 != s->get_starting_money(s->starting_year)) {
		// The field counts in hundreds: a record of 2000050 shows 20000, and the 50 is kept until
		// an edit. An entry of 30000 is stored as 3000000. The product is formed in 64 bits, as
		// the largest entry times 100 does not fit in 32.
		s->starting_money = sint64(money) * 100;
	}
	r.number("pay_for_total_distance", s->pay_for_total_distance, 0, 2, STEP_AUTO, true);
	r.number("bonus_basefactor", s->bonus_basefactor, 0, 1000);
	// Depends on the state fixed by begin_init(), so both walks take or skip this box together.
	if (for_new_world) {
		r.check("first_beginner", s->first_beginner);
	}
	r.number("beginner_price_factor", s->beginner_price_factor, 1, 25000);
	r.divider();
	r.check("allow_buying_obsolete_vehicles", s->allow_buying_obsolete_vehicles);
	r.number("used_vehicle_reduction", s->used_vehicle_reduction, 1, 1000);
	// Limits must fit the type of the record's field, since number() narrows an edited value to
	// that type without a check. Raising a limit such as 254 calls for a look at the type first.
	r.number("max_rail_convoi_length", s->max_rail_convoi_length, 1, 254);
	r.number("max_road_convoi_length", s->max_road_convoi_length, 1, 254);
	r.number("max_ship_convoi_length", s->max_ship_convoi_length, 1, 254);
	r.number("max_air_convoi_length", s->max_air_convoi_length, 1, 254);
	r.divider();
	r.check("stop_at_intersection_without_traffic_light", s->stop_at_intersection_without_traffic_light);
	r.number("toll_runningcost_percentage", s->toll_runningcost_percentage, 0, 100);
	r.number("toll_waycost_percentage", s->toll_waycost_percentage, 0, 100);
	r.check("disable_make_way_public", s->disable_make_way_public);
	r.divider();
	r.number("just_in_time", s->just_in_time, 0, 2);
	r.number("maximum_intransit_percentage", s->maximum_intransit_percentage, 0, 32767);
	r.check("crossconnect_factories", s->crossconnect_factories);
	r.number("crossconnect_factories_percentage", s->crossconnect_factories_percentage, 0, 100);
	r.number("industry_increase_every", s->industry_increase_every, 0, 100000, 100);
	r.number("min_factory_spacing", s->min_factory_spacing, 1, 32767);
	r.number("max_factory_spacing_percent", s->max_factory_spacing_percentage, 0, 100);
	r.number("max_factory_spacing", s->max_factory_spacing, 1, 32767);
	r.number("electric_promille", s->electric_promille, 0, 1000);
	r.check("allow_underground_transformers", s->allow_underground_transformers);
	r.number("way_height_clearance", s->way_height_clearance, 1, 2, STEP_AUTO, true);
	r.divider();
	r.number("passenger_factor", s->passenger_factor, 0, 16);
	r.number("minimum_city_distance", s->minimum_city_distance, 1, 20000, 10);
	r.number("special_building_distance", s->special_building_distance, 1, 150, 1);
	r.number("factory_worker_radius", s->factory_worker_radius, 0, 32767);
	r.number("factory_worker_minimum_towns", s->factory_worker_minimum_towns, 0, 32767);
	r.number("factory_worker_maximum_towns", s->factory_worker_maximum_towns, 0, 32767);
	r.number("factory_arrival_periods", s->factory_arrival_periods, 1, 16);
	r.check("factory_enforce_demand", s->factory_enforce_demand);
	r.number("factory_worker_percentage", s->factory_worker_percentage, 0, 100);
	r.number("tourist_percentage", s->tourist_percentage, 0, 100);
	r.divider();
	// Two keys for each entry of the year table. number() takes a plain pointer, and literals stay
	// valid for the whole run. The list must grow with YEAR_TABLE_SIZE, as pairs left out would be
	// null pointers.
	static const char *const locality_keys[settings_t::YEAR_TABLE_SIZE][2] = {
	    {"locality_factor[0].year", "locality_factor[0].factor"},
	    {"locality_factor[1].year", "locality_factor[1].factor"},
	    {"locality_factor[2].year", "locality_factor[2].factor"},
	    {"locality_factor[3].year", "locality_factor[3].factor"},
	    {"locality_factor[4].year", "locality_factor[4].factor"},
	    {"locality_factor[5].year", "locality_factor[5].factor"},
	    {"locality_factor[6].year", "locality_factor[6].factor"},
	    {"locality_factor[7].year", "locality_factor[7].factor"},
	    {"locality_factor[8].year", "locality_factor[8].factor"},
	    {"locality_factor[9].year", "locality_factor[9].factor"},
	};
	// Each entry takes two number fields in a row, year then factor, so entry 3 uses the seventh
	// and eighth fields made by this loop.
	for (int i = 0; i < settings_t::YEAR_TABLE_SIZE; i++) {
		// A reference, because number() writes through it into the table; a copy would lose the
		// edits.
		settings_t::year_factor_t &entry = s->locality_factor_table[size_t(i)];
		r.number(locality_keys[i][0], entry.year, 0, 2999, 10);
		r.number(locality_keys[i][1], entry.factor, 1, MAX_SINT32, STEP_POWER2);
	}
	r.divider();
	r.number("passenger_multiplier", s->passenger_multiplier, 0, 100);
	r.number("mail_multiplier", s->mail_multiplier, 0, 100);
	r.number("goods_multiplier", s->goods_multiplier, 0, 100);
	r.divider();
	r.number("growthfactor_villages", s->growthfactor_villages, 1, 10000, 10);
	r.number("growthfactor_cities", s->growthfactor_cities, 1, 10000, 10);
	r.number("growthfactor_capitals", s->growthfactor_capitals, 1, 10000, 10);
	r.divider();
	r.check("random_pedestrians", s->random_pedestrians);
	// The record holds a number here, not a flag: any value but 0 shows a pressed box, and reading
	// stores 1 or 0.
	if (bool stop = false; r.check_converted("stop_pedestrians", s->stop_pedestrians != 0, stop)) {
		s->stop_pedestrians = stop ? 1 : 0;
	}
	r.number("citycar_level", s->citycar_level, 0, 16, 1);
	r.number("default_citycar_life", s->default_citycar_life, 1, 1200, 12);
}

void settings_economy_stats_t::init(const settings_t *settings)
{
	begin_init(*this);
	// rows() takes a writable record, so the const one is copied. The copy may vanish after the
	// walk, since the fields are given values, not references to it.
	settings_t copy = *settings;
	rows_t r(*this, *this, true);
	rows(r, &copy);
	end_init(*this);
}

// The starting money is compared with the table at the record's starting year, so an edit of that
// year counts here only if the General tab has been read first.
void settings_economy_stats_t::read(settings_t *settings)
{
	{
		// The block ends the walk, and so runs the row count check in the destructor, before the
		// preferences are set.
		rows_t r(*this, *this, false);
		rows(r, settings);
	}
	// These two values double as preferences. They are copied at every read(), edited or not, and
	// after the rows, so that the record already holds the edits.
	env_t::default_ai_construction_speed = settings->ai_construction_speed;
	env_t::just_in_time = settings->just_in_time;
}

// Routing tab

void settings_routing_stats_t::rows(rows_t &r, settings_t *s)
{
	// No row of this tab depends on for_new_world or other state of the tab, so the method can be
	// static.
	r.check("separate_halt_capacities", s->separate_halt_capacities);
	r.check("avoid_overcrowding", s->avoid_overcrowding);
	r.check("no_routing_over_overcrowded", s->no_routing_over_overcrowded);
	r.number("station_coverage", s->station_coverage, 1, 8);
	r.number("allow_merge_distant_halt", s->allow_merge_distant_halt, 0, MAX_SINT32, STEP_POWER2);
	r.divider();
	// A limit of MAX_SINT32 means that only the width of the field bounds the entry.
	r.number("max_route_steps", s->max_route_steps, 0, MAX_SINT32, STEP_POWER2);
	r.number("max_choose_route_steps", s->max_choose_route_steps, 0, MAX_SINT32, STEP_POWER2);
	r.number("max_hops", s->max_hops, 100, 65000, STEP_POWER2);
	r.number("max_transfers", s->max_transfers, 1, 100);
	r.divider();
	r.number("way_straight", s->way_straight, 1, 1000);
	r.number("way_curve", s->way_curve, 1, 1000);
	r.number("way_double_curve", s->way_double_curve, 1, 1000);
	r.number("way_90_curve", s->way_90_curve, 1, 1000);
	r.number("way_slope", s->way_slope, 1, 1000);
	r.number("way_tunnel", s->way_tunnel, 1, 1000);
	r.number("way_max_bridge_len", s->way_max_bridge_len, 1, 1000);
	r.number("way_leaving_road", s->way_leaving_road, 1, 1000);
	r.divider();
	r.number("citycar_max_look_forward", s->citycar_max_look_forward, 5, 250);
	r.number("citycar_route_weight_crowded", s->citycar_route_weight_crowded, 0, 1000);
	r.number("citycar_route_weight_vacant", s->citycar_route_weight_vacant, 0, 1000);
	r.number("citycar_route_weight_speed", s->citycar_route_weight_speed, -100, 100);
	r.divider();
	r.number("routecost_wait", s->routecost_wait, 1, 250, 1);
	r.number("routecost_halt", s->routecost_halt, 1, 250, 1);
	r.divider();
	r.check("advance_to_end", s->advance_to_end);
}

void settings_routing_stats_t::init(const settings_t *settings)
{
	begin_init(*this);
	settings_t copy = *settings;
	rows_t r(*this, *this, true);
	rows(r, &copy);
	end_init(*this);
}

void settings_routing_stats_t::read(settings_t *settings)
{
	rows_t r(*this, *this, false);
	rows(r, settings);
}

// Costs tab

void settings_costs_stats_t::rows(rows_t &r, settings_t *s)
{
	// Stored as shown, positive and without the factor of the prices below.
	r.number("maintenance_building", s->maintenance_building, 1, MAX_PRICE, 100);
	// Prices are negative hundredths in the record and positive whole amounts in the field: -50000
	// shows 500, and an edit to 600 stores -60000. The division truncates, so -12345 shows 123 and
	// keeps its 45 until edited. A value above -100, zero and positive ones included, shows the
	// lower limit of 1 and is likewise kept.
	const auto price = [&r](const char *key, sint64 &value) {
		if (sint32 shown = 0; r.number_converted(key, value / -100, 1, MAX_PRICE, 10, false, shown)) {
			// Widened first, because 100000000 times 100 does not fit in 32 bits.
			value = sint64(shown) * -100;
		}
	};
	// Each call makes one row, so the order of these calls is also the order in which the fields
	// are read back.
	price("cost_multiply_dock", s->cost_multiply_dock);
	price("cost_multiply_station", s->cost_multiply_station);
	price("cost_multiply_roadstop", s->cost_multiply_roadstop);
	price("cost_multiply_airterminal", s->cost_multiply_airterminal);
	price("cost_multiply_post", s->cost_multiply_post);
	price("cost_multiply_headquarter", s->cost_multiply_headquarter);
	price("cost_depot_air", s->cost_depot_air);
	price("cost_depot_rail", s->cost_depot_rail);
	price("cost_depot_road", s->cost_depot_road);
	price("cost_depot_ship", s->cost_depot_ship);
	price("cost_buy_land", s->cost_buy_land);
	price("cost_alter_land", s->cost_alter_land);
	price("cost_set_slope", s->cost_set_slope);
	price("cost_alter_climate", s->cost_alter_climate);
	price("cost_found_city", s->cost_found_city);
	price("cost_multiply_found_industry", s->cost_multiply_found_industry);
	price("cost_remove_tree", s->cost_remove_tree);
	price("cost_multiply_remove_haus", s->cost_multiply_remove_haus);
	price("cost_multiply_remove_field", s->cost_multiply_remove_field);
	price("cost_transformer", s->cost_transformer);
	price("cost_maintain_transformer", s->cost_maintain_transformer);
	// A plain count: neither sign nor scale changes on the way, and 0 is allowed, unlike for the
	// prices above.
	if (sint32 months = 0; r.number_converted(
	        "cost_make_public_months", sint32(s->cost_make_public_months), 0, 36000, STEP_AUTO, false, months)) {
		s->cost_make_public_months = months;
	}
}

void settings_costs_stats_t::init(const settings_t *settings)
{
	begin_init(*this);
	settings_t copy = *settings;
	rows_t r(*this, *this, true);
	rows(r, &copy);
	end_init(*this);
}

void settings_costs_stats_t::read(settings_t *settings)
{
	rows_t r(*this, *this, false);
	rows(r, settings);
}
