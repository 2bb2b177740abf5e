// The record of the game settings in all its versions.

#include <algorithm>

#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/settings.h"
#include "dataobj/translator.h"
#include "utils/velrandom.h"
#include "utils/velstring.h"
#include "vehicle/velvehicle.h"
#include "veldebug.h"

namespace {

constexpr const char *WHO = "settings_t::rdwr()";
/// Early versions store heights in pixels.
constexpr int PIXELS_PER_LEVEL = 16;

/// One pass over the record, cut into its sections.
class settings_record_t {
public:
	settings_record_t(settings_t &settings, loadsave_t *file)
	    : s(settings), file(file), version(file->get_version_number()), edition(file->get_edition_number()),
	      clearance_before(settings.way_height_clearance)
	{
	}

	void rdwr()
	{
		const xml_tag_t tag(file, "einstellungen_t");
		if (file->is_loading()) {
			s.filename.clear();
		}
		if (version < 86000) {
			earliest_form();
			return;
		}
		map();
		timeline();
		heights();
		diagonal_multiplier();
		if (version >= 101000) {
			cities();
			players();
			starting_money();
			costs();
		}
		else if (file->is_loading()) {
			assume_fixed_players();
		}
		additions_to_102003();
		additions_to_120006();
		edition_additions();
		// A saved game holds nothing that the configuration would refuse.
		if (file->is_loading() && !file->has_error()) {
			s.keep_in_configured_bounds(WHO, clearance_before);
		}
	}

private:
	/// True when the stream has what came with this version.
	bool since(uint32 first) const { return version >= first; }

	/// The value of a field in files that do not store it.
	template <class field_t>
	void assume(field_t &field, std::type_identity_t<field_t> value)
	{
		if (file->is_loading()) {
			field = value;
		}
	}

	/// A field that is stored from a version on and has the value `before` in older files.
	template <class field_t>
	void rdwr_since(uint32 first, field_t &field, std::type_identity_t<field_t> before)
	{
		if (since(first)) {
			file->rdwr(field);
		}
		else {
			assume(field, before);
		}
	}

	void earliest_form()
	{
		file->rdwr(s.size_x, s.map_number);
		file->rdwr_placeholder<sint32>();
		file->rdwr(s.city_count);
		file->rdwr_placeholder<sint32>();
		sint32 water = s.groundwater * PIXELS_PER_LEVEL;
		file->rdwr(s.citycar_level, s.stop_pedestrians, water, s.max_mountain_height, s.map_roughness);
		if (file->is_saving()) {
			return;
		}

		s.size_y = s.size_x;
		s.city_count &= 127;
		if (s.city_count > 63) {
			dbg->warning(WHO, "This game was saved with too many cities! (%i of maximum 63). Velmardon may crash!",
			    s.city_count);
		}
		s.groundwater = water >> 4;
		s.factory_count = s.tourist_attractions = 12;
		s.mean_citizen_count = 1600;
		s.station_coverage = 3;
		s.first_beginner = false;
		s.rotation = 0;
	}

	void map()
	{
		file->rdwr(s.size_x, s.map_number, s.factory_count);
		if (since(99018)) {
			file->rdwr(s.electric_promille);
		}
		else {
			file->rdwr_placeholder<sint32>();
		}
		file->rdwr(s.tourist_attractions, s.mean_citizen_count, s.city_count);
		if (!since(101000)) {
			file->rdwr_placeholder<sint32>();
		}

		const int scale = since(99005) ? 1 : PIXELS_PER_LEVEL;
		sint32 water = s.groundwater * scale;
		file->rdwr(s.citycar_level, s.stop_pedestrians, water, s.max_mountain_height, s.map_roughness);
		s.groundwater = water / scale;

		if (since(86003)) {
			file->rdwr_as<sint32>(s.station_coverage);
		}
		rdwr_since(86006, s.size_y, s.size_x);
	}

	void timeline()
	{
		rdwr_since(86011, s.allow_player_change, 1);
		rdwr_since(86011, s.use_timeline, 1);
		rdwr_since(86011, s.starting_year, 1930);
		rdwr_since(88005, s.bits_per_month, 18);
		rdwr_since(89003, s.first_beginner, false);
		if (since(120001)) {
			file->rdwr(s.just_in_time);
		}
		else if (since(89004)) {
			bool on = s.just_in_time != 0;
			file->rdwr(on);
			assume(s.just_in_time, on ? std::max<uint8>(env_t::just_in_time, 1) : 0);
		}
		rdwr_since(99015, s.rotation, 0);
	}

	void heights()
	{
		if (since(91000)) {
			const int arctic_base = since(120006) ? 0 : s.groundwater;
			s.climate_borders[arctic_climate] -= arctic_base;
			file->rdwr(s.climate_borders, s.winter_snowline);
			s.climate_borders[arctic_climate] += arctic_base;
		}
		if (file->is_loading() && !since(112007)) {
			const uint8 factor = env_t::pak_height_conversion_factor;
			s.groundwater *= factor;
			for (sint16 &border : s.climate_borders) {
				border *= factor;
			}
			s.winter_snowline *= factor;
			s.way_height_clearance = factor;
		}
	}

	void diagonal_multiplier()
	{
		uint16 stored = 1024;
		if (since(99019)) {
			stored = s.diagonal_multiplier;
			file->rdwr(stored);
		}
		if (stored == 0 || s.diagonal_multiplier == 0) {
			file->report_corrupt(WHO, "The diagonal multiplier is 0!");
			return;
		}
		// The steps of a diagonal must fit their byte, as for the configured multiplier.
		if (file->is_loading() && (stored < 513 || stored > 8192)) {
			dbg->warning(WHO, "diagonal_multiplier of %u is out of range", stored);
			stored = std::clamp<uint16>(stored, 513, 8192);
		}
		vehicle_base_t::set_diagonal_multiplier(s.diagonal_multiplier, stored);
	}

	void assume_fixed_players()
	{
		tstrncpy(s.name_language_iso, translator::get_lang()->iso_short.c_str(), sizeof(s.name_language_iso));
		s.player_active = {};
		s.player_type = {1, 1, 2, 3, 2, 2, 2, 2};
	}

	void road_name(std::string &name)
	{
		char buffer[settings_t::MAX_ROAD_NAME + 1];
		tstrncpy(buffer, name.c_str(), sizeof(buffer));
		file->rdwr_str(buffer, sizeof(buffer));
		assume(name, buffer);
	}

	void road_table(settings_t::road_table_t &table, const char *kind)
	{
		uint16 count = table.count;
		file->rdwr(count);
		if (count > settings_t::MAX_ROAD_TYPES) {
			file->report_corrupt(WHO, "Too many (%i) %s roads!", count, kind);
			return;
		}
		assume(table, {count, {}});
		for (settings_t::road_type_t &road : table.entries | std::views::take(count)) {
			road_name(road.name);
			file->rdwr(road.intro, road.retire);
		}
	}

	void cities()
	{
		file->rdwr(s.origin_x, s.origin_y, s.passenger_factor);
		if (since(102002)) {
			file->rdwr(s.passenger_multiplier, s.mail_multiplier, s.goods_multiplier, s.electricity_multiplier);
			file->rdwr(s.growthfactor_villages, s.growthfactor_cities, s.growthfactor_capitals);
			file->rdwr(s.factory_worker_percentage, s.tourist_percentage, s.factory_worker_radius);
		}
		file->rdwr(s.electric_promille, s.min_factory_spacing);
		file->rdwr(s.crossconnect_factories, s.crossconnect_factories_percentage);
		file->rdwr(s.random_pedestrians, s.default_citycar_life, s.numbered_stations);

		if (since(102003)) {
			road_table(s.city_roads, "city");
			road_table(s.intercity_roads, "intercity");
		}
		else {
			assume(s.city_roads, {1, {}});
			assume(s.intercity_roads, {});
			road_name(s.city_roads.entries[0].name);
		}
		file->rdwr(s.max_route_steps, s.max_transfers, s.max_hops, s.beginner_price_factor);
		file->rdwr_str(s.name_language_iso, sizeof(s.name_language_iso));
	}

	void players()
	{
		// The last slot stands for nobody.
		for (int slot = 0; slot < settings_t::PLAYER_SLOTS - 1; slot++) {
			file->rdwr(s.player_active[slot], s.player_type[slot]);
			if (!since(102003)) {
				file->rdwr_placeholder<std::string>();
			}
		}
		file->rdwr(s.freeplay);
	}

	/// Starting money that no game can have marks the file as damaged: the accounts sum and multiply it.
	void check_money(sint64 money)
	{
		if (file->is_loading() && !loadsave_t::is_possible_amount(money)) {
			file->report_corrupt(WHO, "Impossible starting money of %lld!", static_cast<long long>(money));
		}
	}

	void starting_money()
	{
		if (since(102003)) {
			file->rdwr(s.starting_money);
			check_money(s.starting_money);
			for (settings_t::year_money_t &entry : s.starting_money_table) {
				file->rdwr(entry.year, entry.money, entry.interpolate);
				check_money(entry.money);
			}
			return;
		}

		const sint64 configured = env_t::default_settings.get_starting_money(s.starting_year);
		const sint64 fallback = configured != 0 ? configured : settings_t::DEFAULT_STARTING_MONEY;
		sint64 money = s.starting_money != 0 ? s.starting_money : s.get_starting_money(s.starting_year);
		money = money != 0 ? money : fallback;
		file->rdwr(money);
		check_money(money);
		assume(s.starting_money, money != 0 ? money : fallback);
	}

	void costs()
	{
		file->rdwr(s.maintenance_building, s.cost_multiply_dock, s.cost_multiply_station, s.cost_multiply_roadstop);
		file->rdwr(s.cost_multiply_airterminal, s.cost_multiply_post, s.cost_multiply_headquarter);
		file->rdwr(s.cost_depot_rail, s.cost_depot_road, s.cost_depot_ship, s.cost_depot_air);
		for (int obsolete = since(102002) ? 0 : 3; obsolete > 0; obsolete--) {
			file->rdwr_placeholder<sint64>(100000);
		}
		file->rdwr(s.cost_buy_land, s.cost_alter_land, s.cost_set_slope, s.cost_found_city);
		file->rdwr(s.cost_multiply_found_industry, s.cost_remove_tree, s.cost_multiply_remove_haus);
		file->rdwr(s.cost_multiply_remove_field, s.cost_transformer, s.cost_maintain_transformer);
		if (since(120003)) {
			file->rdwr(s.cost_make_public_months);
		}
		if (since(120009) || edition > 20) {
			file->rdwr(s.cost_multiply_merge_halt);
		}
		file->rdwr(s.way_straight, s.way_curve, s.way_double_curve, s.way_90_curve, s.way_slope, s.way_tunnel);
		file->rdwr(s.way_max_bridge_len, s.way_leaving_road);
	}

	/// Only a network client runs at the pace stored in the game, within the range that its server writes;
	/// everybody else uses the own preference.
	void timing(const char *key, uint32 &field, uint32 to_store, uint32 preference, uint32 least, uint32 most)
	{
		const bool is_client = env_t::networkmode && !env_t::server;
		uint32 value = is_client ? field : to_store;
		file->rdwr(value);
		if (is_client && file->is_loading() && (value < least || value > most)) {
			dbg->warning(WHO, "%s of %u is out of range", key, value);
			value = std::clamp(value, least, most);
		}
		field = is_client ? value : preference;
	}

	void additions_to_102003()
	{
		if (since(101001)) {
			file->rdwr(s.separate_halt_capacities, s.pay_for_total_distance, s.starting_month);
			file->rdwr(s.river_number, s.river_min_length, s.river_max_length);
		}
		if (since(102001)) {
			file->rdwr(s.avoid_overcrowding);
		}
		if (since(102002)) {
			file->rdwr(s.no_routing_over_overcrowded, s.with_private_paks);
		}
		if (since(102003)) {
			s.random_seed = get_random_seed();
			file->rdwr(s.random_seed);
			timing("frames_per_second", s.frames_per_second, std::clamp<uint32>(env_t::fps, 5, 100), env_t::fps, 5, 100);
			timing("server_frames_per_step", s.frames_per_step, env_t::network_frames_per_step,
			    env_t::network_frames_per_step, 1, INT32_MAX);
			file->rdwr(
			    s.allow_buying_obsolete_vehicles, s.factory_worker_minimum_towns, s.factory_worker_maximum_towns);
			file->rdwr(s.forest_base_size, s.forest_map_size_divisor, s.forest_count_divisor);
			file->rdwr(s.forest_inverse_spare_tree_density, s.max_no_of_trees_on_square);
			file->rdwr(s.tree_climates, s.no_tree_climates, s.no_trees);
			file->rdwr(s.minimum_city_distance, s.industry_increase_every);
		}
	}

	void additions_to_120006()
	{
		if (since(110000)) {
			timing("server_frames_ahead", s.server_frames_ahead, env_t::server_frames_ahead, env_t::server_frames_ahead,
			    0, UINT32_MAX);
			file->rdwr(s.used_vehicle_reduction);
		}
		rdwr_since(110001, s.random_player_colors, false);
		for (settings_t::color_pair_t &colors : s.default_player_color) {
			rdwr_since(110001, colors, {settings_t::NO_PLAYER_COLOR, settings_t::NO_PLAYER_COLOR});
		}
		if (since(110005)) {
			file->rdwr(s.factory_arrival_periods, s.factory_enforce_demand);
		}
		if (since(110007)) {
			for (settings_t::year_factor_t &entry : s.locality_factor_table) {
				file->rdwr(entry.year, entry.factor);
			}
			file->rdwr(s.drive_left, s.signals_on_left, s.toll_runningcost_percentage, s.toll_waycost_percentage);
		}
		rdwr_since(111002, s.bonus_basefactor, 125);
		if (since(111004)) {
			file->rdwr(s.allow_underground_transformers);
		}
		if (since(111005)) {
			file->rdwr(s.special_building_distance);
		}
		if (since(112001)) {
			file->rdwr(s.maximum_intransit_percentage);
		}
		if (since(112002)) {
			file->rdwr(s.remove_dummy_player_months, s.unprotect_abandoned_player_months);
		}
		if (since(112003)) {
			file->rdwr(s.max_factory_spacing, s.max_factory_spacing_percentage);
		}
		if (since(112008)) {
			file->rdwr(s.cost_alter_climate, s.way_height_clearance);
		}
		rdwr_since(120002, s.ai_construction_speed, env_t::default_ai_construction_speed);
		if (since(120002)) {
			file->rdwr(s.lakes, s.no_trees, s.max_choose_route_steps);
		}
		if (since(120004)) {
			file->rdwr(s.disable_make_way_public);
		}
		if (since(120006)) {
			file->rdwr(s.max_rail_convoi_length, s.max_road_convoi_length);
			file->rdwr(s.max_ship_convoi_length, s.max_air_convoi_length);
		}
	}

	/// From here on the fields of the edition and of later versions alternate.
	void edition_additions()
	{
		if (edition >= 14) {
			file->rdwr(s.stop_at_intersection_without_traffic_light);
		}
		if (edition >= 16) {
			file->rdwr(s.citycar_max_look_forward, s.citycar_route_weight_crowded);
			file->rdwr(s.citycar_route_weight_vacant, s.citycar_route_weight_speed);
		}
		if (since(120007)) {
			file->rdwr(s.world_maximum_height, s.world_minimum_height);
		}
		else if (edition >= 15) {
			assume(s.world_maximum_height, 64);
		}
		if (edition >= 19) {
			file->rdwr(s.advance_to_end);
		}
		if (since(120009)) {
			file->rdwr(s.allow_merge_distant_halt);
		}
		else if (edition >= 21) {
			bool allowed = s.allow_merge_distant_halt != 0;
			file->rdwr(allowed);
			assume(s.allow_merge_distant_halt, allowed ? 10000 : 0);
		}
		if (edition >= 23) {
			file->rdwr(s.routecost_wait, s.routecost_halt, s.spacing_shift_divisor);
		}
	}

	settings_t &s;
	loadsave_t *file;
	const uint32 version;
	const uint8 edition;
	const sint8 clearance_before;
};

} // namespace

void settings_t::rdwr(loadsave_t *file)
{
	settings_record_t(*this, file).rdwr();
}
