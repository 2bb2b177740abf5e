// The keys of veluconf.tab.

#include <algorithm>
#include <climits>
#include <cstdio>
#include <vector>

#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/settings.h"
#include "dataobj/tabfile.h"
#include "display/velcolor.h"
#include "network/network_cmd.h"
#include "utils/velstring.h"
#include "veldebug.h"

namespace {

constexpr const char *WHO = "settings_t::parse_veluconf()";

// Forces a value into min to max, both included, and warns only when that changed it. The key
// serves the message alone. As with std::clamp, min must not exceed max.
sint64 clamped(const std::string &key, sint64 value, sint64 min, sint64 max, const char *who = WHO)
{
	const sint64 result = std::clamp(value, min, max);
	if (result != value) {
		dbg->warning(who, "%s of %lld is out of range, set to %lld", key.c_str(), static_cast<long long>(value),
		    static_cast<long long>(result));
	}
	return result;
}

std::string indexed(const char *key, int index)
{
	return format_string("%s[%i]", key, index);
}

/// The first object of a file. The functions that take a target leave it alone when the key is absent.
class config_t : public tabfileobj_t {
public:
	explicit config_t(tabfile_t &file)
	{
		// Rewinding makes parse_veluconf() and parse_colours() each start at the beginning,
		// whatever was read from the file before.
		file.rewind();
		file.read(*this);
	}

	// Null is the default handed in, so a key counts as present whenever another pointer comes
	// back, even one to an empty text.
	bool has(const char *key) { return get_string(key, nullptr) != nullptr; }
	std::string get_text(const std::string &key) { return ltrim(get(key.c_str())); }

	template <class target_t>
	void number(const char *key, target_t &target)
	{
		// The current value doubles as the default, so an absent key writes back what was there.
		// There is no range check here; numbers that need one go through the overload with limits.
		target = static_cast<target_t>(get_int(key, static_cast<sint32>(target)));
	}

	template <class target_t>
	void number(const char *key, target_t &target, sint32 min, sint32 max)
	{
		// An absent key skips the clamping too: a current value that is already out of range stays
		// so until clamp_to_limits() deals with it.
		if (has(key)) {
			target = static_cast<target_t>(clamped(key, get_int(key, 0), min, max));
		}
	}

	/// The file gives a price in currency units; the target is an expense in hundredths.
	void cost(const char *key, sint64 &target)
	{
		if (has(key)) {
			// A price of 500 in the file becomes -50,000. The limits are a hundredth of the 64-bit
			// range, so the multiplication cannot overflow. A negative price turns into a positive
			// amount, an income.
			target = -100 * clamped(key, get_int64(key, 0), INT64_MIN / 100, INT64_MAX / 100);
		}
	}

	/// An empty value counts as absent.
	void text(const char *key, std::string &target)
	{
		if (const std::string value = get_text(key); !value.empty()) {
			target = value;
		}
	}

	void color(const char *key, uint16 &screen_color, uint32 &rgb)
	{
		// One key sets both forms of a colour: the returned screen colour and, through the
		// pointer, its RGB value.
		screen_color = get_color(key, screen_color, &rgb);
	}
};

/// Calls visit(key, target, min, max) for the numbers of the game settings that must stay in a range, mostly because
/// the game divides, shifts or allocates by them.
template <class visitor_t>
void visit_limited_game_numbers(settings_t &s, visitor_t visit)
{
	// A diagonal tile must have at most 255 steps, and a vehicle on it some length.
	visit("diagonal_multiplier", s.diagonal_multiplier, 513, 8192);
	// The month length is 2 to this power, so the range allows 65,536 to 16,777,216 ticks a month.
	visit("bits_per_month", s.bits_per_month, 16, 24);
	visit("factory_arrival_periods", s.factory_arrival_periods, 1, 16);
	visit("used_vehicle_reduction", s.used_vehicle_reduction, 0, 1000);
	visit("spacing_shift_divisor", s.spacing_shift_divisor, 1, UINT16_MAX);
	visit("forest_map_size_divisor", s.forest_map_size_divisor, 1, UINT8_MAX);
	visit("forest_count_divisor", s.forest_count_divisor, 1, UINT8_MAX);
	visit("growthfactor_villages", s.growthfactor_villages, 1, INT32_MAX);
	visit("growthfactor_cities", s.growthfactor_cities, 1, INT32_MAX);
	visit("growthfactor_capitals", s.growthfactor_capitals, 1, INT32_MAX);
	// Zero is accepted for this number and the next two; the limits only keep out negative ones.
	visit("max_route_steps", s.max_route_steps, 0, INT32_MAX);
	visit("max_hops", s.max_hops, 0, INT32_MAX);
	visit("station_coverage", s.station_coverage, 0, INT16_MAX);
	visit("max_rail_convoi_length", s.max_rail_convoi_length, 1, 254);
	visit("max_road_convoi_length", s.max_road_convoi_length, 1, 254);
	visit("max_ship_convoi_length", s.max_ship_convoi_length, 1, 254);
	visit("max_air_convoi_length", s.max_air_convoi_length, 1, 254);
	// The maximum has to be visited before the minimum, whose upper limit is computed from it: a
	// maximum of 10 allows a minimum of up to 9. It starts at INT8_MIN + 1 so that one less still
	// fits in 8 bits; with a maximum of -128 the limits of the minimum would be the wrong way
	// round for std::clamp.
	visit("world_maximum_height", s.world_maximum_height, INT8_MIN + 1, INT8_MAX);
	visit("world_minimum_height", s.world_minimum_height, INT8_MIN, s.world_maximum_height - 1);
}

/// The same for the user preferences.
template <class visitor_t>
void visit_limited_preferences(visitor_t visit)
{
	// This is the copy in env_t. The field of the same name in the settings is assigned from it by
	// parse_veluconf() and has its own check in keep_in_configured_bounds().
	visit("just_in_time", env_t::just_in_time, 0, 2);
	visit("threads", env_t::num_threads, 1, env_t::MAX_THREADS);
	visit("script_memory_limit", env_t::script_memory_limit, 1, 65536);
	visit("frames_per_second", env_t::fps, 1, 1000);
	visit("fast_forward", env_t::max_acceleration, 1, INT16_MAX);
	visit("tile_height", env_t::pak_tile_height_step, 1, INT8_MAX);
	visit("height_conversion_factor", env_t::pak_height_conversion_factor, 1, 2);
	visit("server_frames_per_step", env_t::network_frames_per_step, 1, INT32_MAX);
	visit("server_frames_between_checks", env_t::server_sync_steps_between_checks, 1, INT32_MAX);
	// Both spellings set the same variable, and the second one wins when a file has both. While
	// clamping, the second visit finds the number already in range and gives no second warning.
	visit("server_announce_intervall", env_t::server_announce_interval, 60, 86400);
	visit("server_announce_interval", env_t::server_announce_interval, 60, 86400);
}

// Numbers read here are stored as they come, and neither clamp_to_limits() nor
// keep_in_configured_bounds() looks at them later. A new number that the game divides, shifts or
// allocates by belongs in visit_limited_game_numbers() instead, which serves all three.
void parse_plain_game_keys(config_t &config, settings_t &s)
{
	config.number("max_choose_route_steps", s.max_choose_route_steps);
	config.number("max_transfers", s.max_transfers);
	config.number("bonus_basefactor", s.bonus_basefactor);
	config.number("special_building_distance", s.special_building_distance);
	config.number("minimum_city_distance", s.minimum_city_distance);
	config.number("industry_increase_every", s.industry_increase_every);
	config.number("passenger_factor", s.passenger_factor);
	config.number("factory_worker_percentage", s.factory_worker_percentage);
	config.number("factory_worker_radius", s.factory_worker_radius);
	config.number("factory_worker_minimum_towns", s.factory_worker_minimum_towns);
	config.number("factory_worker_maximum_towns", s.factory_worker_maximum_towns);
	config.number("maximum_intransit_percentage", s.maximum_intransit_percentage);
	config.number("tourist_percentage", s.tourist_percentage);
	config.number("pay_for_total_distance", s.pay_for_total_distance);
	config.number("passenger_multiplier", s.passenger_multiplier);
	config.number("mail_multiplier", s.mail_multiplier);
	config.number("goods_multiplier", s.goods_multiplier);
	config.number("electricity_multiplier", s.electricity_multiplier);
	config.number("citycar_level", s.citycar_level);
	config.number("default_citycar_life", s.default_citycar_life);
	config.number("remove_dummy_player_months", s.remove_dummy_player_months);
	config.number("maintenance_building", s.maintenance_building);
	config.number("use_timeline", s.use_timeline);
	config.number("starting_year", s.starting_year);
	config.number("river_number", s.river_number);
	config.number("river_min_length", s.river_min_length);
	config.number("river_max_length", s.river_max_length);
	config.number("forest_base_size", s.forest_base_size);
	config.number("forest_inverse_spare_tree_density", s.forest_inverse_spare_tree_density);
	config.number("max_no_of_trees_on_square", s.max_no_of_trees_on_square);
	config.number("tree_climates", s.tree_climates);
	config.number("no_tree_climates", s.no_tree_climates);
	config.number("max_factory_spacing", s.max_factory_spacing);
	config.number("max_factory_spacing_percentage", s.max_factory_spacing_percentage);
	config.number("crossconnect_factories_percentage", s.crossconnect_factories_percentage);
	config.number("electric_promille", s.electric_promille);
	config.number("beginner_price_factor", s.beginner_price_factor);
	config.number("toll_runningcost_percentage", s.toll_runningcost_percentage);
	config.number("toll_waycost_percentage", s.toll_waycost_percentage);
	config.number("allow_merge_distant_halt", s.allow_merge_distant_halt);
	config.number("way_straight", s.way_straight);
	config.number("way_curve", s.way_curve);
	config.number("way_double_curve", s.way_double_curve);
	config.number("way_90_curve", s.way_90_curve);
	config.number("way_slope", s.way_slope);
	config.number("way_tunnel", s.way_tunnel);
	config.number("way_max_bridge_len", s.way_max_bridge_len);
	config.number("way_leaving_road", s.way_leaving_road);
	config.number("citycar_max_look_forward", s.citycar_max_look_forward);
	config.number("citycar_route_weight_crowded", s.citycar_route_weight_crowded);
	config.number("citycar_route_weight_vacant", s.citycar_route_weight_vacant);
	config.number("citycar_route_weight_speed", s.citycar_route_weight_speed);
	config.number("routecost_wait", s.routecost_wait);
	config.number("routecost_halt", s.routecost_halt);
	// The targets from here to the end of this block are bool, so a 2 in the file is stored as
	// true just like a 1.
	config.number("drive_left", s.drive_left);
	config.number("signals_on_left", s.signals_on_left);
	config.number("allow_underground_transformers", s.allow_underground_transformers);
	config.number("disable_make_way_public", s.disable_make_way_public);
	config.number("factory_enforce_demand", s.factory_enforce_demand);
	config.number("avoid_overcrowding", s.avoid_overcrowding);
	config.number("no_routing_over_overcrowded", s.no_routing_over_overcrowded);
	config.number("random_pedestrians", s.random_pedestrians);
	config.number("allow_buying_obsolete_vehicles", s.allow_buying_obsolete_vehicles);
	config.number("random_player_colors", s.random_player_colors);
	config.number("numbered_stations", s.numbered_stations);
	config.number("no_trees", s.no_trees);
	config.number("crossconnect_factories", s.crossconnect_factories);
	config.number("first_beginner", s.first_beginner);
	config.number("with_private_paks", s.with_private_paks);
	config.number("stop_at_intersection_without_traffic_light", s.stop_at_intersection_without_traffic_light);
	config.number("advance_to_end", s.advance_to_end);

	// Of two spellings the later one wins.
	config.number("seperate_halt_capacities", s.separate_halt_capacities);
	// The result of the first call is the default of the second, so the other spelling still
	// counts when this one is absent.
	config.number("separate_halt_capacities", s.separate_halt_capacities);
	config.number("unprotect_abondoned_player_months", s.unprotect_abandoned_player_months);
	config.number("unprotect_abandoned_player_months", s.unprotect_abandoned_player_months);
	config.number("factory_spacing", s.min_factory_spacing);
	config.number("min_factory_spacing", s.min_factory_spacing);
}

// Reads the keys whose stored form differs from the one in the file: inverted, shifted by one, or
// replaced by a fallback that depends on the previous value.
void parse_converted_game_keys(config_t &config, settings_t &s)
{
	// Any non-zero number is stored as 1, since the field holds only 0 or 1.
	s.stop_pedestrians = config.get_int("stop_pedestrians", s.stop_pedestrians) != 0;
	// The key says the opposite of the field. The default is inverted as well, so an absent key
	// comes out as the old value after the second inversion.
	s.lakes = !config.get_int("no_lakes", !s.lakes);

	// The file counts months from 1 and the field from 0. Adding 1 first lets an absent key come
	// back unchanged; a 13 in the file is clamped to 12 and stored as 11.
	int month = s.starting_month + 1;
	config.number("starting_month", month, 1, 12);
	s.starting_month = month - 1;

	// Without this test an absent key would read as 0, count as illegal and overwrite the
	// clearance.
	if (config.has("way_height_clearance")) {
		const sint32 clearance = config.get_int("way_height_clearance", 0);
		const bool legal = clearance == 1 || clearance == 2;
		// A previous 0 means that the pak set's height conversion factor will decide.
		s.way_height_clearance = legal ? clearance : s.way_height_clearance != 0;
		// An illegal number does not keep the previous clearance as it was: after a 2 it gives 1,
		// after a 0 it gives 0.
		if (!legal) {
			dbg->warning(WHO, "Illegal way_height_clearance of %i set to %i", clearance, s.way_height_clearance);
		}
	}
}

void parse_costs(config_t &config, settings_t &s)
{
	config.cost("cost_multiply_dock", s.cost_multiply_dock);
	config.cost("cost_multiply_station", s.cost_multiply_station);
	config.cost("cost_multiply_roadstop", s.cost_multiply_roadstop);
	config.cost("cost_multiply_airterminal", s.cost_multiply_airterminal);
	config.cost("cost_multiply_post", s.cost_multiply_post);
	config.cost("cost_multiply_headquarter", s.cost_multiply_headquarter);
	config.cost("cost_depot_air", s.cost_depot_air);
	config.cost("cost_depot_rail", s.cost_depot_rail);
	config.cost("cost_depot_road", s.cost_depot_road);
	config.cost("cost_depot_ship", s.cost_depot_ship);
	config.cost("cost_multiply_merge_halt", s.cost_multiply_merge_halt);
	config.cost("cost_buy_land", s.cost_buy_land);
	config.cost("cost_alter_land", s.cost_alter_land);
	config.cost("cost_set_slope", s.cost_set_slope);
	config.cost("cost_alter_climate", s.cost_alter_climate);
	config.cost("cost_found_city", s.cost_found_city);
	config.cost("cost_multiply_found_industry", s.cost_multiply_found_industry);
	config.cost("cost_remove_tree", s.cost_remove_tree);
	config.cost("cost_multiply_remove_haus", s.cost_multiply_remove_haus);
	config.cost("cost_multiply_remove_field", s.cost_multiply_remove_field);
	config.cost("cost_transformer", s.cost_transformer);
	config.cost("cost_maintain_transformer", s.cost_maintain_transformer);
	// This is a number of months, so it goes in as written, without the change of sign and the
	// factor 100 that cost() applies.
	s.cost_make_public_months = config.get_int64("cost_make_public_months", s.cost_make_public_months);
}

/// Replaces a year table by the entries, if there are any.
template <class entry_t, size_t N>
void set_year_table(std::array<entry_t, N> &table, std::vector<entry_t> entries)
{
	// A file without usable entries leaves the table of an earlier file or of the defaults in
	// force.
	if (!entries.empty()) {
		// The lookup in the year tables expects ascending years, while the file may list them in
		// any order. The stable sort keeps entries of the same year in file order, and the lookup
		// then uses the last of them.
		std::ranges::stable_sort(entries, {}, &entry_t::year);
		// Clearing first leaves year 0 behind the copied entries, which ends the table; otherwise
		// remains of a longer old table would follow. The copy fits because callers collect at
		// most one entry for each slot.
		table = {};
		std::ranges::copy(entries, table.begin());
	}
}

void parse_starting_money(config_t &config, settings_t &s)
{
	s.starting_money = config.get_int64("starting_money", s.starting_money);

	std::vector<settings_t::year_money_t> entries;
	for (int i = 0; i < settings_t::YEAR_TABLE_SIZE; i++) {
		// The first element is how many numbers follow, so the numbers themselves start at index
		// 1.
		const std::vector<sint64> values = config.get_sint64s(indexed("starting_money", i).c_str());
		// An entry is a year and an amount, optionally followed by the interpolation flag.
		// "1930,200000" gives the count 2 and an entry without interpolation; the count is tested
		// before values[3] is touched. Entries with another count are skipped.
		if (values[0] == 2 || values[0] == 3) {
			entries.push_back({static_cast<sint16>(values[1]), values[2], values[0] == 3 && values[3] != 0});
		}
	}
	// The entries are passed by value, so the vector can still be tested afterwards.
	set_year_table(s.starting_money_table, entries);
	// A positive fixed amount takes precedence in get_starting_money(), so it has to be zeroed for
	// the table to have an effect. This happens only if the earliest entry, which is first after
	// sorting, has a positive amount.
	if (!entries.empty() && s.starting_money_table[0].money > 0) {
		s.starting_money = 0;
	}
}

void parse_locality_factors(config_t &config, settings_t &s)
{
	std::vector<settings_t::year_factor_t> entries;
	for (int i = 0; i < settings_t::YEAR_TABLE_SIZE; i++) {
		const std::vector<sint32> values = config.get_ints(indexed("locality_factor", i).c_str());
		// Exactly two numbers are expected, the year and the factor.
		if (values[0] != 2) {
			continue;
		}
		// A refused entry is dropped by itself; the other entries of the file still form the
		// table.
		if (values[2] < 1) {
			dbg->error("Parameter in veluconf.tab wrong!", "locality_factor second value must be larger than zero!");
			continue;
		}
		entries.push_back({static_cast<sint16>(values[1]), static_cast<uint32>(values[2])});
	}
	// Only a table that has no factor yet gets the default. Its year 0 makes the lookup return
	// this entry for every year.
	if (entries.empty() && s.locality_factor_table[0].factor == 0) {
		entries.push_back({0, settings_t::DEFAULT_LOCALITY_FACTOR});
	}
	set_year_table(s.locality_factor_table, entries);
}

void parse_player_colors(config_t &config, settings_t &s)
{
	for (int player = 0; player < settings_t::PLAYER_SLOTS; player++) {
		const std::string key = indexed("player_color", player);
		const std::vector<sint32> values = config.get_ints(key.c_str());
		// The count in values[0] must cover both colours. With fewer numbers, or without the key,
		// the slot keeps its colours.
		for (int i = 0; i < 2 && values[0] >= 2; i++) {
			const sint32 color = values[i + 1];
			// 255 passes unchanged because it means not set. Other numbers are clamped to a real
			// colour, for example 40 to 27.
			s.default_player_color[player][i] =
			    color == settings_t::NO_PLAYER_COLOR ? color : clamped(key, color, 0, settings_t::PLAYER_COLORS - 1);
		}
	}
}

/// "name[,intro year[,retire year]]"
settings_t::road_type_t parse_road_type(const std::string &key, const std::string &value)
{
	// Turns the year after a comma into a year-month: "name,1950,1990" gives 23400 and 23880.
	// Years stop at 5461, whose 65532 still fits in 16 bits. Without the comma the date is 0,
	// which find_road() later replaces by the way's own date.
	const auto date_after = [&](size_t comma) -> uint16 {
		return comma == value.npos ? 0 : 12 * clamped(key, strtoll(&value[comma + 1], nullptr, 10), 0, UINT16_MAX / 12);
	};
	const size_t first = value.find(',');
	// Without a first comma the search must not go on, as npos + 1 wraps round to 0 and would
	// start again at the beginning.
	const size_t second = first == value.npos ? first : value.find(',', first + 1);
	// If there is no comma, first is npos and the minimum is simply the length limit, so the whole
	// value becomes the name.
	return {value.substr(0, std::min(first, settings_t::MAX_ROAD_NAME)), date_after(first), date_after(second)};
}

// Fills a road table from the first source that has something: the indexed keys, then the single
// key ending in "_type", then the fallback name, which is used only while the table is empty.
void parse_road_table(config_t &config, const char *key, const char *fallback, settings_t::road_table_t &table)
{
	const auto use_only = [&](const std::string &name) {
		// The intro date is 1 because 0 would make find_road() put in the way's own date. Together
		// with NEVER_RETIRES this keeps the single road available regardless of the dates of its
		// way.
		table = {1, {}};
		table.entries[0] = {trim(name.substr(0, settings_t::MAX_ROAD_NAME)), 1, settings_t::NEVER_RETIRES};
	};

	// Index 0 decides whether the indexed form is used at all: a file that starts at index 1 falls
	// through to the other sources. If it is used, it replaces the whole table instead of adding
	// to it.
	if (!config.get_text(indexed(key, 0)).empty()) {
		table = {};
		for (int i = 0; i < settings_t::MAX_ROAD_TYPES; i++) {
			const std::string entry_key = indexed(key, i);
			if (const std::string value = config.get_text(entry_key); !value.empty()) {
				// Entries are packed, so indices 0 and 2 in the file end up at 0 and 1. Readers
				// depend on this, as they take the first count entries.
				table.entries[table.count++] = parse_road_type(entry_key, value);
			}
		}
	}
	else if (const std::string name = config.get_text(std::string(key) + "_type"); !name.empty()) {
		use_only(name);
	}
	else if (table.count == 0) {
		// Roads set by an earlier call stay when this file names none.
		use_only(fallback);
	}
}

// These keys go to env_t and so to the program as a whole, not to one settings object.
void parse_preferences(config_t &config)
{
	config.number("water_animation_ms", env_t::water_animation);
	config.number("random_grounds_probability", env_t::ground_object_probability);
	config.number("random_wildlife_probability", env_t::moving_object_probability);
	config.number("straight_way_without_control", env_t::straight_way_without_control);
	config.number("pedes_and_car_info", env_t::road_user_info);
	config.number("tree_info", env_t::tree_info);
	config.number("ground_info", env_t::ground_info);
	config.number("townhall_info", env_t::townhall_info);
	config.number("only_single_info", env_t::single_info);
	config.number("compass_map_position", env_t::compass_map_position);
	config.number("compass_screen_position", env_t::compass_screen_position);
	config.number("window_snap_distance", env_t::window_snap_distance);
	config.number("window_buttons_right", env_t::window_buttons_right);
	config.number("left_to_right_graphs", env_t::left_to_right_graphs);
	config.number("window_frame_active", env_t::window_frame_active);
	config.number("second_open_closes_win", env_t::second_open_closes_win);
	config.number("remember_window_positions", env_t::remember_window_positions);
	config.number("show_tooltips", env_t::show_tooltips);
	config.number("tooltip_delay", env_t::tooltip_delay);
	config.number("tooltip_duration", env_t::tooltip_duration);
	config.number("toolbar_max_width", env_t::toolbar_max_width);
	config.number("toolbar_max_height", env_t::toolbar_max_height);
	config.number("draw_earth_border", env_t::draw_earth_border);
	config.number("draw_outside_tile", env_t::draw_outside_tile);
	config.number("show_names", env_t::show_names);
	config.number("show_month", env_t::show_month);
	config.number("simple_drawing_tile_size", env_t::simple_drawing_default);
	config.number("simple_drawing_fast_forward", env_t::simple_drawing_fast_forward);
	config.number("visualize_schedule", env_t::visualize_schedule);
	config.number("show_vehicle_states", env_t::show_vehicle_states);
	config.number("follow_convoi_underground", env_t::follow_convoi_underground);
	config.number("hide_rail_return_ticket", env_t::hide_rail_return_ticket);
	config.number("show_delete_buttons", env_t::show_delete_buttons);
	config.number("chat_transparency", env_t::chat_window_transparency);
	config.number("hide_keyboard", env_t::hide_keyboard);
	config.number("player_finance_display_account", env_t::player_finance_display_account);
	config.number("reload_and_save_on_quit", env_t::reload_and_save_on_quit);
	config.number("autosave", env_t::autosave);
	config.number("new_height_map_conversion", env_t::new_height_map_conversion);
	// This sets the default for new settings. parse_veluconf() copies it into the settings being
	// read once this function has returned.
	config.number("ai_construction_speed", env_t::default_ai_construction_speed);

	// The font is taken over only if a file of that name can be opened for reading; otherwise the
	// earlier font stays. The opened file serves just this test.
	if (const std::string font = config.get_text("fontname"); unique_file_t(dr_fopen(font.c_str(), "r"))) {
		env_t::fontname = font;
	}
}

void parse_network_keys(config_t &config)
{
	config.number("server_frames_ahead", env_t::server_frames_ahead);
	config.number("additional_client_frames_behind", env_t::additional_client_frames_behind);
	config.number("pause_server_no_clients", env_t::pause_server_no_clients);
	config.number("server_max_connections", env_t::server_max_connections, 1, 960);
	config.number("server_max_connections_per_address", env_t::server_max_connections_per_address, 1, 960);
	config.number("server_commands_per_step", env_t::server_commands_per_step, 1, 1000);
	config.number("server_commands_per_second", env_t::server_commands_per_second, 1, 100000);
	config.number("server_command_queue", env_t::server_command_queue, 16, 1000000);
	config.number("server_send_queue_kib", env_t::server_send_queue_kib, 16, 1048576);
	config.number("server_send_timeout", env_t::server_send_timeout, 1, 3600);
	config.number("server_idle_timeout", env_t::server_idle_timeout, 1, 3600);
	config.number("server_packet_timeout", env_t::server_packet_timeout, 1, 3600);
	config.number("server_transfer_timeout", env_t::server_transfer_timeout, 1, 86400);
	config.number("server_join_interval", env_t::server_join_interval, 0, 3600);
	config.number("server_join_share", nwc_join_t::server_join_share, 1, 100);
	config.number("server_auth_attempts", env_t::server_auth_attempts, 1, 1000);
	config.number("server_auth_delay_ms", env_t::server_auth_delay_ms, 0, 60000);
	config.number("server_auth_lockout", env_t::server_auth_lockout, 0, 86400);
	config.number("network_max_game_file_mib", env_t::network_max_game_file_mib, 1, 65536);
	config.number("network_transfer_timeout", env_t::network_transfer_timeout, 1, 86400);
	config.number("server_save_game_on_quit", env_t::server_save_game_on_quit);
	config.number("announce_server", env_t::server_announce);
	config.number("server_announce", env_t::server_announce);
	// As text() ignores empty values, a file can replace one of these texts but not clear it.
	config.text("server_dns", env_t::server_dns);
	config.text("server_altdns", env_t::server_alt_dns);
	config.text("server_name", env_t::server_name);
	config.text("server_comments", env_t::server_comments);
	config.text("server_email", env_t::server_email);
	config.text("server_pakurl", env_t::server_pakurl);
	config.text("server_infurl", env_t::server_infurl);
	config.text("server_admin_pw", env_t::server_admin_pw);
	config.text("nickname", env_t::nickname);
	config.text("server_motd_filename", env_t::server_motd_filename);
	config.text("server_list_address", env_t::server_list_address);
	config.text("announce_address", env_t::announce_address);
	config.text("address_service", env_t::address_service);
	config.text("address_service_ipv4", env_t::address_service_ipv4);

	// A non-zero env_t::server is itself the port to use, and the server_port key is then not even
	// read.
	if (env_t::server) {
		env_t::server_port = env_t::server;
	}
	else {
		config.number("server_port", env_t::server_port, 1, UINT16_MAX);
	}

	if (const std::string addresses = config.get_text("listen"); !addresses.empty()) {
		// The addresses of the file replace the earlier list instead of extending it. Repeated
		// ones are added once, and the space after a comma is trimmed off.
		env_t::listen.clear();
		for (const std::string &address : split_at_commas(addresses)) {
			env_t::listen.append_unique(ltrim(address.c_str()));
		}
	}
}

void parse_river_types(config_t &config)
{
	for (int i = 0; i < env_t::MAX_RIVER_TYPES; i++) {
		if (const std::string name = config.get_text(indexed("river_type", i)); !name.empty()) {
			// An index within the known types replaces that type, a larger one appends, so the
			// list never has gaps. With two types known, river_type[1] replaces the second, while
			// river_type[5] is stored at index 2 and raises the count to 3. The index never
			// exceeds i and so stays within the array.
			const int index = std::min<int>(i, env_t::river_types);
			env_t::river_type[index] = name.c_str();
			// The comparison adds 1 only when the name was appended.
			env_t::river_types += index == env_t::river_types;
		}
	}
}

void parse_special_colors(config_t &config)
{
	for (int i = 0; i < LIGHT_COUNT; i++) {
		// Six numbers follow the count: red, green and blue by day, then the same by night.
		const std::vector<sint32> values = config.get_ints(indexed("special_color", i).c_str());
		const auto rgb_at = [&](int first) -> uint32 {
			// Packs three numbers into one, so 255, 128, 0 becomes 0xFF8000. The masks keep a
			// number above 255 from spilling into its neighbour.
			return (values[first] & 0xFF) << 16 | (values[first + 1] & 0xFF) << 8 | (values[first + 2] & 0xFF);
		};
		// With fewer than six numbers both colours of this light keep their values, and rgb_at()
		// is not called, so it reads only numbers that are there.
		if (values[0] >= 6) {
			display_day_lights[i] = rgb_at(1);
			display_night_lights[i] = rgb_at(4);
		}
	}
}

void parse_save_format(config_t &config, const char *key, loadsave_t::mode_t &mode)
{
	static constexpr std::pair<const char *, loadsave_t::mode_t> FORMATS[] = {{"binary", loadsave_t::binary},
	    {"xml", loadsave_t::xml}, {"zipped", loadsave_t::zipped}, {"xml_zipped", loadsave_t::xml_zipped},
	    {"bzip2", loadsave_t::bzip2}, {"xml_bzip2", loadsave_t::xml_bzip2}, {"zstd", loadsave_t::zstd},
	    {"xml_zstd", loadsave_t::xml_zstd}};
	const std::string value = config.get_text(key);
	// The name has to match exactly, including case. An absent key or an unknown name matches
	// nothing and leaves the mode as it was.
	for (const auto &[name, format] : FORMATS) {
		if (value == name) {
			mode = format;
		}
	}
}

} // namespace

void settings_t::parse_veluconf(
    tabfile_t &file, sint16 &display_width, sint16 &display_height, sint16 &fullscreen, std::string &pak_file_path)
{
	config_t config(file);

	const auto number = [&](const char *key, auto &target, sint32 min, sint32 max) {
		config.number(key, target, min, max);
	};
	// The same two lists of limits are used here to read keys, in clamp_to_limits() to correct
	// current values and, for the game numbers, in keep_in_configured_bounds(). A limit changed in
	// a list therefore applies in each of them.
	visit_limited_game_numbers(*this, number);
	visit_limited_preferences(number);
	// One limit depends on another number, which this file may have changed alone.
	world_minimum_height = std::min<sint8>(world_minimum_height, world_maximum_height - 1);

	parse_preferences(config);
	parse_network_keys(config);
	parse_river_types(config);
	parse_special_colors(config);
	// These two copies have to come after the preferences are read, or they would take the values
	// from before this file. They are made even if the file has neither key, so env_t always
	// overrides what these settings held.
	just_in_time = env_t::just_in_time;
	ai_construction_speed = env_t::default_ai_construction_speed;

	parse_plain_game_keys(config, *this);
	parse_converted_game_keys(config, *this);
	parse_costs(config, *this);
	parse_starting_money(config, *this);
	parse_locality_factors(config, *this);
	parse_player_colors(config, *this);
	parse_road_table(config, "city_road", "city_road", city_roads);
	parse_road_table(config, "intercity_road", "asphalt_road", intercity_roads);

	// Save formats and levels are static members of loadsave_t, so they apply to the program and
	// not to this object.
	parse_save_format(config, "saveformat", loadsave_t::save_mode);
	parse_save_format(config, "autosaveformat", loadsave_t::autosave_mode);
	config.number("save_level", loadsave_t::save_level);
	config.number("autosave_level", loadsave_t::autosave_level);

	config.number("display_width", display_width);
	config.number("display_height", display_height);
	config.number("fullscreen", fullscreen);
	pak_file_path = config.get_text("pak_file_path");

	puts("Reading veluconf.tab successful!");
}

void settings_t::parse_colours(tabfile_t &file)
{
	config_t config(file);
	config.color(
	    "default_window_title_color", env_t::default_window_title_color, env_t::default_window_title_color_rgb);
	config.color("front_window_text_color", env_t::front_window_text_color, env_t::front_window_text_color_rgb);
	config.color("bottom_window_text_color", env_t::bottom_window_text_color, env_t::bottom_window_text_color_rgb);
	config.color("tooltip_background_color", env_t::tooltip_color, env_t::tooltip_color_rgb);
	config.color("tooltip_text_color", env_t::tooltip_textcolor, env_t::tooltip_textcolor_rgb);
	config.color("cursor_overlay_color", env_t::cursor_overlay_color, env_t::cursor_overlay_color_rgb);
	config.color("background_color", env_t::background_color, env_t::background_color_rgb);
	// The key in the file is written with the env_t:: prefix too.
	config.number("env_t::bottom_window_darkness", env_t::bottom_window_darkness);
}

// Corrects values that are already stored, whatever their source, and needs no configuration file.
// Besides these settings it changes the preferences in env_t.
void settings_t::clamp_to_limits()
{
	const auto clamp = [](const char *key, auto &target, sint32 min, sint32 max) {
		// clamped() compares in 64 bits, so a large unsigned number counts as too high and is not
		// mistaken for a negative one. The cast then returns to the field's own type, which the
		// limits fit.
		target = static_cast<std::remove_reference_t<decltype(target)>>(clamped(key, target, min, max));
	};
	visit_limited_game_numbers(*this, clamp);
	visit_limited_preferences(clamp);
	// Adding 1 makes the warning show the month as the file counts it, from 1 to 12. A stored 12
	// becomes 13, is clamped to 12 and stored as 11.
	starting_month = clamped("starting_month", starting_month + 1, 1, 12) - 1;
}

void settings_t::keep_in_configured_bounds(const char *who, sint8 clearance_before)
{
	// Only the list of game numbers is visited: env_t belongs to the local program and must not
	// change because of settings that were read from elsewhere.
	visit_limited_game_numbers(*this, [who](const char *key, auto &target, sint32 min, sint32 max) {
		target = static_cast<std::remove_reference_t<decltype(target)>>(clamped(key, target, min, max, who));
	});
	starting_month = sint16(clamped("starting_month", starting_month + 1, 1, 12, who) - 1);
	just_in_time = uint8(clamped("just_in_time", just_in_time, 0, 2, who));
	for (int player = 0; player < PLAYER_SLOTS; player++) {
		for (uint8 &color : default_player_color[player]) {
			// Not set is a legal state and has to survive; clamping it would turn 255 into colour
			// 27.
			if (color != NO_PLAYER_COLOR) {
				color = uint8(clamped(indexed("player_color", player), color, 0, PLAYER_COLORS - 1, who));
			}
		}
	}
	if (way_height_clearance != 1 && way_height_clearance != 2) {
		// Kept for the warning, since the field is overwritten before the message is written.
		const sint8 illegal = way_height_clearance;
		// The same fallback as in parse_converted_game_keys(): an earlier clearance of 1 or 2
		// gives 1, and 0 stays 0.
		way_height_clearance = clearance_before != 0;
		dbg->warning(who, "Illegal way_height_clearance of %i set to %i", illegal, way_height_clearance);
	}
	// The factors divide the distances of destinations: an entry without one is dropped, as the configuration
	// drops it. A year 0 after the first entry ends the table.
	std::vector<year_factor_t> kept;
	bool refused = false;
	// The first entry is checked even with year 0, because the default table consists of just such
	// an entry and the lookup uses it.
	for (size_t i = 0; i < locality_factor_table.size() && (i == 0 || locality_factor_table[i].year != 0); i++) {
		const year_factor_t &entry = locality_factor_table[i];
		// The upper limit is there because get_locality_factor() returns a signed 32-bit number,
		// in which a larger factor would not fit.
		if (entry.factor < 1 || entry.factor > uint32(INT32_MAX)) {
			dbg->warning(who, "locality_factor[%zu] of %lld is refused", i, static_cast<long long>(sint32(entry.factor)));
			refused = true;
			continue;
		}
		kept.push_back(entry);
	}
	// The table is rewritten only after a refusal, so an acceptable one stays exactly as it was
	// read and still compares equal.
	if (refused) {
		// If no entry is left, the default factor with year 0 applies to every year, so the lookup
		// never returns a factor of 0.
		if (kept.empty()) {
			kept.push_back({0, DEFAULT_LOCALITY_FACTOR});
		}
		// The kept entries are fewer than before; clearing the rest to year 0 ends the table
		// behind them.
		locality_factor_table = {};
		std::ranges::copy(kept, locality_factor_table.begin());
	}
}
