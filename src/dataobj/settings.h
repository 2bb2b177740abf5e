#pragma once

#include <array>
#include <optional>
#include <string>

#include "veltypes.h"

class loadsave_t;
class tabfile_t;
class way_desc_t;

/// Everything that defines one game apart from its map. Most fields are named after their configuration key.
/// Money is in hundredths, and costs are negative. A year-month is year * 12 + month.
class settings_t {
public:
	static constexpr int PLAYER_SLOTS = 16;
	static constexpr int PLAYER_COLORS = 28;
	static constexpr uint8 NO_PLAYER_COLOR = 255;
	static constexpr int YEAR_TABLE_SIZE = 10;
	static constexpr int MAX_ROAD_TYPES = 10;
	static constexpr size_t MAX_ROAD_NAME = 63;
	static constexpr uint16 NEVER_RETIRES = 0xFFFF;
	static constexpr sint64 DEFAULT_STARTING_MONEY = 20'000'000;
	static constexpr uint32 DEFAULT_LOCALITY_FACTOR = 100;

	/// The year tables are sorted by year; the year 0 ends them.
	struct year_money_t {
		sint16 year = 0;
		sint64 money = 0;
		bool interpolate = false;
		bool operator==(const year_money_t &) const = default;
	};

	struct year_factor_t {
		sint16 year = 0;
		uint32 factor = 0;
		bool operator==(const year_factor_t &) const = default;
	};

	struct road_type_t {
		std::string name;
		/// Year-months; 0 stands for the way's own date.
		uint16 intro = 0, retire = 0;
		bool operator==(const road_type_t &) const = default;
	};

	struct road_table_t {
		uint16 count = 0;
		std::array<road_type_t, MAX_ROAD_TYPES> entries;
		bool operator==(const road_table_t &) const = default;
	};

	/// A player's two colour indices, each below PLAYER_COLORS.
	using color_pair_t = std::array<uint8, 2>;
	/// By player slot: the colours of its player, when it has one.
	using colors_in_use_t = std::array<std::optional<color_pair_t>, PLAYER_SLOTS>;

	settings_t();
	bool operator==(const settings_t &) const = default;

	/// After a read error the fields are unusable, so read into a copy what has to survive one.
	void rdwr(loadsave_t *file);

	/// Applies a configuration file to these settings, env_t, the save formats and the special colours. An absent key
	/// changes nothing, except that pak_file_path is always assigned.
	void parse_veluconf(
	    tabfile_t &file, sint16 &display_width, sint16 &display_height, sint16 &fullscreen, std::string &pak_file_path);
	/// Applies the interface colours of a configuration file to env_t.
	static void parse_colours(tabfile_t &file);

	/// Brings the numbers of these settings and of env_t that the game cannot run with into range, with a warning.
	void clamp_to_limits();
	/// What a configuration file may not set, for settings read from a file: each number within the range that the
	/// configuration keeps it in, and refused entries of the tables dropped, each with a warning from `who`.
	/// `clearance_before` is the way height clearance that an illegal one falls back from.
	void keep_in_configured_bounds(const char *who, sint8 clearance_before);

	/// Calls visit(field of each record) for every field that a running game may change and every machine of a
	/// network game must share, always in the same order: all but those of the built map, of the company slots
	/// and of the local pace. A new field belongs here unless it is one of those.
	template <class visitor_t, class... records_t>
	static void visit_shared(visitor_t &&visit, records_t &...r);

	/// Restores the climate borders and the snowline.
	void set_default_climates();

	sint64 get_starting_money(sint16 year) const;
	sint32 get_locality_factor(sint16 year) const;

	/// The road to build at a date (0 without timeline), or null. Fills in the table's missing dates.
	const way_desc_t *get_city_road_type(uint16 year_month);
	const way_desc_t *get_intercity_road_type(uint16 year_month);
	void copy_city_road(const settings_t &other) { city_roads = other.city_roads; }

	/// An index that is no colour is stored as not set.
	void set_default_player_color(uint8 player, uint8 color1, uint8 color2);
	/// The colours that a new player starts with. Random ones come from velrand().
	color_pair_t choose_player_colors(uint8 player, const colors_in_use_t &in_use) const;

	/// The language of generated names, which all machines of a network game must share.
	int get_name_language_id() const;
	/// The route weights of city cars, 16 bits each from the lowest: crowded, vacant, speed.
	uint64 get_citycar_routing_param() const;

	// Map and generation

	sint32 size_x = 256, size_y = 256;
	/// The seed of the landscape.
	sint32 map_number = 33;
	/// Where the map lies in the landscape's noise field.
	sint16 origin_x = 0, origin_y = 0;
	sint16 groundwater = -2;
	double max_mountain_height = 160.0;
	double map_roughness = 0.6;
	std::array<sint16, MAX_CLIMATES> climate_borders;
	sint16 winter_snowline;
	sint8 world_maximum_height = 32, world_minimum_height = -12;
	uint8 rotation = 0;
	sint16 river_number = 16, river_min_length = 16, river_max_length = 256;
	bool lakes = true;
	uint8 forest_base_size = 36, forest_map_size_divisor = 38, forest_count_divisor = 16;
	uint16 forest_inverse_spare_tree_density = 5;
	uint8 max_no_of_trees_on_square = 3;
	climate_bits tree_climates = 0, no_tree_climates = 0;
	bool no_trees = false;
	/// The file that the player last saved the game to. Not stored, and emptied by reading.
	std::string filename;
	/// The height map chosen for generation. Not stored.
	std::string heightfield;

	// Cities, industry and traffic

	sint32 city_count = 16;
	sint32 mean_citizen_count = 1600;
	sint32 factory_count = 12;
	sint32 tourist_attractions = 16;
	sint32 electric_promille = 330;
	sint32 citycar_level = 5;
	/// 0 or 1.
	sint32 stop_pedestrians = 1;
	bool random_pedestrians = true;
	sint32 default_citycar_life = 36;
	sint32 passenger_multiplier = 40, mail_multiplier = 20, goods_multiplier = 20, electricity_multiplier = 0;
	sint32 growthfactor_villages = 400, growthfactor_cities = 200, growthfactor_capitals = 100;
	sint32 passenger_factor = 16;
	sint16 special_building_distance = 3;
	uint32 minimum_city_distance = 16;
	uint32 industry_increase_every = 2000;
	sint16 factory_worker_percentage = 33, tourist_percentage = 16;
	sint16 factory_worker_radius = 77;
	sint32 factory_worker_minimum_towns = 1, factory_worker_maximum_towns = 4;
	uint16 factory_arrival_periods = 4;
	bool factory_enforce_demand = true;
	sint16 min_factory_spacing = 6, max_factory_spacing = 40, max_factory_spacing_percentage = 0;
	uint16 maximum_intransit_percentage = 0;
	bool crossconnect_factories = false;
	sint16 crossconnect_factories_percentage = 33;
	std::array<year_factor_t, YEAR_TABLE_SIZE> locality_factor_table;
	road_table_t city_roads, intercity_roads;
	bool stop_at_intersection_without_traffic_light = false;
	uint16 citycar_max_look_forward = 15;
	uint16 citycar_route_weight_crowded = 20, citycar_route_weight_vacant = 100;
	sint16 citycar_route_weight_speed = 0;

	// Timeline and economy

	/// Bit 0: the timeline is on.
	uint8 use_timeline = 2;
	sint16 starting_year = 1930;
	/// 0 to 11.
	sint16 starting_month = 0;
	/// A month has 2 ^ bits_per_month ticks.
	sint16 bits_per_month = 20;
	bool freeplay = false;
	bool first_beginner = false;
	sint32 beginner_price_factor = 1500;
	/// 0 to 2.
	uint8 just_in_time;
	/// 0 when the table is used.
	sint64 starting_money = DEFAULT_STARTING_MONEY;
	std::array<year_money_t, YEAR_TABLE_SIZE> starting_money_table;
	sint32 maintenance_building = 5000;
	sint32 bonus_basefactor = 125;
	uint8 pay_for_total_distance = 0;
	bool separate_halt_capacities = false, avoid_overcrowding = false, no_routing_over_overcrowded = false;
	bool allow_buying_obsolete_vehicles = true;
	/// 0 to 1000.
	sint16 used_vehicle_reduction = 0;
	sint32 toll_runningcost_percentage = 0, toll_waycost_percentage = 0;
	bool allow_underground_transformers = true;
	bool disable_make_way_public = false;
	uint32 allow_merge_distant_halt = 2;
	bool numbered_stations = false;
	sint16 station_coverage = 2;
	uint8 max_rail_convoi_length = 24, max_road_convoi_length = 4;
	uint8 max_ship_convoi_length = 4, max_air_convoi_length = 1;
	bool drive_left = false, signals_on_left = false;
	/// Height steps between a way and one above it.
	sint8 way_height_clearance = 1;
	/// Load the pak set's add-ons.
	bool with_private_paks = true;
	char name_language_iso[4] = "en";

	// Costs

	sint64 cost_multiply_dock = -50'000;
	sint64 cost_multiply_station = -60'000;
	sint64 cost_multiply_roadstop = -40'000;
	sint64 cost_multiply_airterminal = -300'000;
	sint64 cost_multiply_post = -30'000;
	sint64 cost_multiply_headquarter = -100'000;
	sint64 cost_depot_rail = -100'000;
	sint64 cost_depot_road = -130'000;
	sint64 cost_depot_ship = -250'000;
	sint64 cost_depot_air = -500'000;
	sint64 cost_multiply_merge_halt = -50'000;
	sint64 cost_buy_land = -10'000;
	sint64 cost_alter_land = -100'000;
	sint64 cost_alter_climate = -100'000;
	sint64 cost_set_slope = -250'000;
	sint64 cost_found_city = -500'000'000;
	sint64 cost_multiply_found_industry = -2'000'000;
	sint64 cost_remove_tree = -10'000;
	sint64 cost_multiply_remove_haus = -100'000;
	sint64 cost_multiply_remove_field = -500'000;
	sint64 cost_transformer = -250'000;
	sint64 cost_maintain_transformer = -2'000;
	/// A number of months, not money.
	sint64 cost_make_public_months = 60;

	// Players

	uint8 allow_player_change = 1;
	std::array<bool, PLAYER_SLOTS> player_active = {true, true, false, true, false, false, true};
	/// 0 none, 1 human, 2 freight computer player, 3 passenger computer player, 4 scripted player.
	std::array<uint8, PLAYER_SLOTS> player_type = {1, 1, 0, 3, 0, 0, 2};
	bool random_player_colors = false;
	/// NO_PLAYER_COLOR where none is set.
	std::array<color_pair_t, PLAYER_SLOTS> default_player_color;
	uint16 remove_dummy_player_months = 6, unprotect_abandoned_player_months = 0;
	uint32 ai_construction_speed;

	// Routing and simulation

	sint32 max_route_steps = 1'000'000, max_choose_route_steps = 200, max_hops = 2000, max_transfers = 9;
	/// The way builder's route weights.
	sint32 way_straight = 1, way_curve = 2, way_double_curve = 6, way_90_curve = 15;
	sint32 way_slope = 10, way_tunnel = 8, way_leaving_road = 25;
	uint32 way_max_bridge_len = 15;
	uint8 routecost_halt = 1, routecost_wait = 8;
	bool advance_to_end = true;
	uint16 spacing_shift_divisor = 1440;
	/// Belongs to the pak set, so reading a record does not change it.
	uint16 diagonal_multiplier = 724;
	uint32 random_seed = 0;
	uint32 frames_per_second = 20, frames_per_step = 4, server_frames_ahead = 4;
};

template <class visitor_t, class... records_t>
void settings_t::visit_shared(visitor_t &&visit, records_t &...r)
{
	visit(r.groundwater...);
	visit(r.max_mountain_height...);
	visit(r.map_roughness...);
	visit(r.climate_borders...);
	visit(r.winter_snowline...);
	visit(r.world_maximum_height...);
	visit(r.world_minimum_height...);
	visit(r.river_number...);
	visit(r.river_min_length...);
	visit(r.river_max_length...);
	visit(r.lakes...);
	visit(r.forest_base_size...);
	visit(r.forest_map_size_divisor...);
	visit(r.forest_count_divisor...);
	visit(r.forest_inverse_spare_tree_density...);
	visit(r.max_no_of_trees_on_square...);
	visit(r.tree_climates...);
	visit(r.no_tree_climates...);
	visit(r.no_trees...);

	visit(r.city_count...);
	visit(r.mean_citizen_count...);
	visit(r.factory_count...);
	visit(r.tourist_attractions...);
	visit(r.electric_promille...);
	visit(r.citycar_level...);
	visit(r.stop_pedestrians...);
	visit(r.random_pedestrians...);
	visit(r.default_citycar_life...);
	visit(r.passenger_multiplier...);
	visit(r.mail_multiplier...);
	visit(r.goods_multiplier...);
	visit(r.electricity_multiplier...);
	visit(r.growthfactor_villages...);
	visit(r.growthfactor_cities...);
	visit(r.growthfactor_capitals...);
	visit(r.passenger_factor...);
	visit(r.special_building_distance...);
	visit(r.minimum_city_distance...);
	visit(r.industry_increase_every...);
	visit(r.factory_worker_percentage...);
	visit(r.tourist_percentage...);
	visit(r.factory_worker_radius...);
	visit(r.factory_worker_minimum_towns...);
	visit(r.factory_worker_maximum_towns...);
	visit(r.factory_arrival_periods...);
	visit(r.factory_enforce_demand...);
	visit(r.min_factory_spacing...);
	visit(r.max_factory_spacing...);
	visit(r.max_factory_spacing_percentage...);
	visit(r.maximum_intransit_percentage...);
	visit(r.crossconnect_factories...);
	visit(r.crossconnect_factories_percentage...);
	visit(r.locality_factor_table...);
	visit(r.city_roads...);
	visit(r.intercity_roads...);
	visit(r.stop_at_intersection_without_traffic_light...);
	visit(r.citycar_max_look_forward...);
	visit(r.citycar_route_weight_crowded...);
	visit(r.citycar_route_weight_vacant...);
	visit(r.citycar_route_weight_speed...);

	visit(r.use_timeline...);
	visit(r.starting_year...);
	visit(r.starting_month...);
	visit(r.bits_per_month...);
	visit(r.freeplay...);
	visit(r.first_beginner...);
	visit(r.beginner_price_factor...);
	visit(r.just_in_time...);
	visit(r.starting_money...);
	visit(r.starting_money_table...);
	visit(r.maintenance_building...);
	visit(r.bonus_basefactor...);
	visit(r.pay_for_total_distance...);
	visit(r.separate_halt_capacities...);
	visit(r.avoid_overcrowding...);
	visit(r.no_routing_over_overcrowded...);
	visit(r.allow_buying_obsolete_vehicles...);
	visit(r.used_vehicle_reduction...);
	visit(r.toll_runningcost_percentage...);
	visit(r.toll_waycost_percentage...);
	visit(r.allow_underground_transformers...);
	visit(r.disable_make_way_public...);
	visit(r.allow_merge_distant_halt...);
	visit(r.numbered_stations...);
	visit(r.station_coverage...);
	visit(r.max_rail_convoi_length...);
	visit(r.max_road_convoi_length...);
	visit(r.max_ship_convoi_length...);
	visit(r.max_air_convoi_length...);
	visit(r.drive_left...);
	visit(r.signals_on_left...);
	visit(r.way_height_clearance...);
	visit(r.with_private_paks...);
	visit(r.name_language_iso...);

	visit(r.cost_multiply_dock...);
	visit(r.cost_multiply_station...);
	visit(r.cost_multiply_roadstop...);
	visit(r.cost_multiply_airterminal...);
	visit(r.cost_multiply_post...);
	visit(r.cost_multiply_headquarter...);
	visit(r.cost_depot_rail...);
	visit(r.cost_depot_road...);
	visit(r.cost_depot_ship...);
	visit(r.cost_depot_air...);
	visit(r.cost_multiply_merge_halt...);
	visit(r.cost_buy_land...);
	visit(r.cost_alter_land...);
	visit(r.cost_alter_climate...);
	visit(r.cost_set_slope...);
	visit(r.cost_found_city...);
	visit(r.cost_multiply_found_industry...);
	visit(r.cost_remove_tree...);
	visit(r.cost_multiply_remove_haus...);
	visit(r.cost_multiply_remove_field...);
	visit(r.cost_transformer...);
	visit(r.cost_maintain_transformer...);
	visit(r.cost_make_public_months...);

	visit(r.allow_player_change...);
	visit(r.random_player_colors...);
	visit(r.default_player_color...);
	visit(r.remove_dummy_player_months...);
	visit(r.unprotect_abandoned_player_months...);
	visit(r.ai_construction_speed...);

	visit(r.max_route_steps...);
	visit(r.max_choose_route_steps...);
	visit(r.max_hops...);
	visit(r.max_transfers...);
	visit(r.way_straight...);
	visit(r.way_curve...);
	visit(r.way_double_curve...);
	visit(r.way_90_curve...);
	visit(r.way_slope...);
	visit(r.way_tunnel...);
	visit(r.way_leaving_road...);
	visit(r.way_max_bridge_len...);
	visit(r.routecost_halt...);
	visit(r.routecost_wait...);
	visit(r.advance_to_end...);
	visit(r.spacing_shift_divisor...);
}
