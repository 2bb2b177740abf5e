#pragma once

#include <array>
#include <string>

#include "dataobj/koord3d.h"
#include "tpl/array_tpl.h"
#include "tpl/quickstone_tpl.h"
#include "tpl/slist_tpl.h"
#include "tpl/vector_tpl.h"
#include "veltypes.h"

class cbuffer_t;
class factory_desc_t;
class goods_desc_t;
class haltestelle_t;
class leitung_t;
class loadsave_t;
class player_t;
class stadt_t;
class ware_t;

// Amounts in a slot are production units: goods << 18 divided by the slot's factor (1/256), so 10 bits are
// fraction. Statistics of storage and consumption hold units × factor, goods with 18 fraction bits.
enum { GOODS_STAT_STORAGE, GOODS_STAT_RECEIVED, GOODS_STAT_CONSUMED, GOODS_STAT_TRANSIT, MAX_GOODS_STAT };
enum {
	FAB_STAT_PRODUCTION,
	FAB_STAT_POWER,
	FAB_STAT_BOOST_ELECTRIC,
	FAB_STAT_BOOST_PAX,
	FAB_STAT_BOOST_MAIL,
	FAB_STAT_PAX_GENERATED,
	FAB_STAT_PAX_DEPARTED,
	FAB_STAT_PAX_ARRIVED,
	FAB_STAT_MAIL_GENERATED,
	FAB_STAT_MAIL_DEPARTED,
	FAB_STAT_MAIL_ARRIVED,
	MAX_FAB_STAT
};
constexpr int MAX_MONTH = 12;

/// Goods with 18 fraction bits as whole goods, rounded.
constexpr sint64 convert_goods(sint64 x)
{
	return (x + (1 << 17)) >> 18;
}
/// Internal power in MW.
constexpr sint64 convert_power(sint64 x)
{
	return x >> 12;
}
/// A boost in 1/256 as a rounded percentage.
constexpr sint64 convert_boost(sint64 x)
{
	return (x * 100 + 128) >> 8;
}

/// One input or output of a factory.
class ware_production_t {
public:
	const goods_desc_t *type = nullptr;
	std::array<std::array<sint64, MAX_GOODS_STAT>, MAX_MONTH> statistics{};
	sint64 weighted_sum_storage = 0;
	sint32 stock = 0, capacity = 0;
	/// An input's in-transit limit (classic, 0 none) or its demand buffer (just in time); an output's shipment.
	sint32 shared = 0;
	uint8 wants_goods = 0;
	uint32 round_robin_offset = 0;

	sint32 &transit_limit() { return shared; }
	sint32 &demand_buffer() { return shared; }
	sint32 &min_shipment() { return shared; }
	sint32 get_transit_limit() const { return shared; }
	sint32 get_demand_buffer() const { return shared; }
	sint32 get_min_shipment() const { return shared; }

	void init_stats();
	void roll_stats(uint32 factor, sint64 aggregate_weight);
	void book_weighted_sum_storage(uint32 factor, sint64 delta_t);
	void book_stat(sint64 value, int type) { statistics[0][type] += value; }
	void set_stat(sint64 value, int type) { statistics[0][type] = value; }
	sint64 get_stat(int month, int type) const { return statistics[month][type]; }
	/// 16.16: full until the stock passes two shipments, down to 0 at capacity.
	sint32 calculate_output_production_rate() const;
	/// 16.16: full until the demand buffer passes half the capacity, down to 0 at capacity.
	sint32 calculate_demand_production_rate() const;
	/// False when the record is damaged.
	bool rdwr(loadsave_t *file);
};

/// A factory: an instance of its descriptor on the map, producing into its outputs from its inputs, shipping
/// through the stations near it to its consumers and drawing workers from its target cities.
class fabrik_t {
public:
	enum control_type_t : uint8 {
		CONTROL_NONE,
		CONTROL_PRODUCER_CLASSIC,
		CONTROL_PRODUCER_JIT,
		CONTROL_FACTORY_CLASSIC,
		CONTROL_FACTORY_JIT,
		CONTROL_CONSUMER_CLASSIC,
		CONTROL_CONSUMER_JIT,
		CONTROL_POWER_PLANT_JIT,
		CONTROL_POWER_PLANT_CLASSIC
	};
	enum demand_type_t : uint8 { DEMAND_NONE, DEMAND_PASS_ON, DEMAND_CONSUMER, DEMAND_CLASSIC };
	enum boost_type_t : uint8 { BOOST_NONE, BOOST_PAX_MAIL, BOOST_POWER, BOOST_CLASSIC };

	/// Arrivals of passengers or mail over 64 time slots.
	class arrival_statistics_t {
	public:
		static constexpr uint16 SLOT_COUNT = 64;
		std::array<uint16, SLOT_COUNT> slots{};
		uint16 current_slot = 0, active_slots = 0;
		uint32 aggregate_arrival = 0;
		/// Not saved: the factory recomputes it from its descriptor.
		uint32 scaled_demand = 0;

		void init() { *this = arrival_statistics_t(); }
		void book_arrival(uint16 amount);
		/// 1 when a slot was cleared, 2 when the slots that count grew, else 0.
		int advance_slot();
		void rdwr(loadsave_t *file);
	};

	struct field_data_t {
		koord location;
		uint16 field_class_index = 0;
		bool operator==(const field_data_t &other) const { return location == other.location; }
	};

	/// The five palette indices of the status colours 0 to 4.
	static const uint8 status_to_color[5];

	/// A negative initial_prod_base draws the base from the descriptor. A null descriptor makes an empty
	/// factory, which produces nothing.
	fabrik_t(koord3d pos, player_t *owner, const factory_desc_t *desc, sint32 initial_prod_base = -1);
	/// Reads the record; a factory that must not be built is left without descriptor.
	explicit fabrik_t(loadsave_t *file);
	~fabrik_t();
	fabrik_t(const fabrik_t &) = delete;
	fabrik_t &operator=(const fabrik_t &) = delete;

	/// Puts the buildings, and for a new factory its first fields, on the map and fixes the kind of work.
	void build(sint32 rotation, bool build_fields, bool force_initial_prodbase);
	/// False with the stream marked damaged when the record cannot be right.
	bool rdwr(loadsave_t *file);
	/// After the whole world was read: links, capacities and the caches.
	void finish_rd();

	// Map, name, rotation
	/// The factory whose building stands on the surface ground at pos, or null.
	static fabrik_t *get_fab(koord pos);
	/// The factories with a tile in the rectangle, each once, in the order found. The list is shared by every
	/// call.
	static const vector_tpl<fabrik_t *> &sind_da_welche(koord min_pos, koord max_pos);
	void get_tile_list(vector_tpl<koord> &list) const;
	koord3d get_pos() const { return pos; }
	const char *get_name() const;
	void set_name(const char *new_name);
	const factory_desc_t *get_desc() const { return desc; }
	player_t *get_owner() const { return owner; }
	/// The layout of its building: odd ones swap the building's sides.
	uint8 get_rotate() const { return rotation; }
	void set_rotate(uint8 r) { rotation = r; }
	/// The rectangle its buildings cover on the map, from `pos`.
	koord get_size() const;
	/// A building with no layout for the turned map stands across its layout until the next turn; the world can
	/// then be neither saved nor torn down, and is told so.
	void rotate90(sint16 y_size);
	/// Once every factory has turned: a link turned with the map names the tile that was the other factory's
	/// position, and takes the position that factory has now, as loading gives it.
	void finish_rotate90();

	// Work
	void step(uint32 delta_t);
	void new_month();
	void init_stats();
	/// Its buildings animate only while it produces.
	bool is_currently_producing() const { return is_producing; }
	void set_currently_producing(bool on) { is_producing = on; }
	uint8 get_status() const { return status; }
	uint8 get_control_type() const { return control_type; }
	uint8 get_demand_type() const { return demand_type; }
	uint8 get_boost_type() const { return boost_type; }
	sint32 get_base_production() const { return base_production; }
	void set_base_production(sint32 p);
	/// The same without a new split of the worker demands among the target cities, which change only monthly.
	void set_base_production_keeping_city_demands(sint32 p);
	sint32 get_prodfactor_electric() const { return prodfactor_electric; }
	sint32 get_prodfactor_pax() const { return prodfactor_pax; }
	sint32 get_prodfactor_mail() const { return prodfactor_mail; }
	sint64 get_stat(int month, int type) const { return statistics[month][type]; }
	/// The statistics as one table of MAX_MONTH rows of MAX_FAB_STAT values, for charts.
	const sint64 *get_stats_table() const { return statistics[0].data(); }
	void book_stat(sint64 value, int type) { statistics[0][type] += value; }
	uint32 get_total_input() const { return total_input; }
	uint32 get_total_transit() const { return total_transit; }
	uint32 get_total_output() const { return total_output; }
	array_tpl<ware_production_t> &get_input() { return input; }
	const array_tpl<ware_production_t> &get_input() const { return input; }
	array_tpl<ware_production_t> &get_output() { return output; }
	const array_tpl<ware_production_t> &get_output() const { return output; }
	uint32 get_scaled_electric_demand() const { return scaled_electric_demand; }
	uint32 get_scaled_pax_demand() const { return scaled_pax_demand; }
	uint32 get_scaled_mail_demand() const { return scaled_mail_demand; }
	const arrival_statistics_t &get_pax_arrivals() const { return pax_arrivals; }
	const arrival_statistics_t &get_mail_arrivals() const { return mail_arrivals; }
	uint8 get_activity_count() const { return activity_count; }
	uint16 get_expansion_count() const { return expansion_count; }

	static sint32 calculate_work_rate_ramp(sint32 amount, sint32 minimum, sint32 maximum, uint32 precision = 16);
	/// The classic amount that output i makes of p units.
	uint32 scale_output_production(uint32 product, uint32 amount) const;
	void rebuild_inactive_cache();
	void recalc_factory_status();

	// Goods
	/// Ships at most one packet from the output through one of the stations.
	void verteile_waren(uint32 product);
	/// The amount taken, or -1 for goods it does not use.
	sint32 liefere_an(const goods_desc_t *goods, sint32 amount);
	/// -1 for goods it does not use, else whether the input places orders.
	sint8 is_needed(const goods_desc_t *goods) const;
	bool is_active_lieferziel(koord k) const;
	/// The stock (>> 10) of the input or output of the goods, -1 for none.
	sint32 input_vorrat_an(const goods_desc_t *goods) const;
	sint32 vorrat_an(const goods_desc_t *goods) const;
	/// The caller owns the list.
	slist_tpl<const goods_desc_t *> *get_produced_goods() const;
	/// Adds or withdraws a freight packet's amount to or from its target factory's goods in transit.
	static void update_transit(const ware_t &packet, bool add);
	void update_transit_intern(const ware_t &packet, bool add);
	static void apply_transit(const ware_t &packet);

	// Links
	void add_lieferziel(koord k);
	void rem_lieferziel(koord k);
	const vector_tpl<koord> &get_lieferziele() const { return lieferziele; }
	void add_supplier(koord k);
	void rem_supplier(koord k);
	/// Makes f a supplier when it makes goods that this factory needs.
	bool add_supplier(fabrik_t *f);
	void add_all_suppliers();
	const vector_tpl<koord> &get_suppliers() const { return suppliers; }
	void add_target_city(stadt_t *city);
	void remove_target_city(stadt_t *city);
	void clear_target_cities();
	const vector_tpl<stadt_t *> &get_target_cities() const { return target_cities; }
	void recalc_demands_at_target_cities();
	void recalc_storage_capacities();
	void update_scaled_electric_demand();
	void update_scaled_pax_demand();
	void update_scaled_mail_demand();
	void update_prodfactor_pax();
	void update_prodfactor_mail();
	// Used by the stations.
	void link_halt(quickstone_tpl<haltestelle_t> halt);
	void unlink_halt(quickstone_tpl<haltestelle_t> halt);

	// Power
	void set_transformer_connected(leitung_t *t) { transformer = t; }
	leitung_t *get_transformer_connected() const { return transformer; }
	sint64 get_power() const;
	void set_power_supply(uint32 p);
	uint32 get_power_supply() const;
	uint32 get_power_consumption() const;
	void set_power_demand(uint32 p);
	uint32 get_power_demand() const;
	uint32 get_power_satisfaction() const;
	sint32 get_jit2_power_boost() const;

	// Fields
	const vector_tpl<field_data_t> &get_fields() const { return fields; }
	bool add_random_field(uint16 probability);
	/// Records a field of the first class at k, for a field object placed by hand.
	void add_field_at(koord k);
	/// Called by a field that goes away; a field it does not know changes nothing.
	void remove_field_at(koord k);

	// Smoke and texts
	void smoke() const;
	void info_prod(cbuffer_t &buf) const;
	void info_conn(cbuffer_t &buf) const;
	double get_production_per_second() const;
	/// Opens the factory window, or raises it when it is open.
	void open_info_window();

private:
	/// The kind's name in the game's name language, which every machine of a network game shares.
	const char *translated_name() const;
	/// A value that depends on the month length, for the world's ticks per month.
	static sint64 scale_by_month(sint64 v);
	void init_slots();
	void set_selectors();
	void book_weighted_sums(sint64 delta_t);
	void advance_arrivals();
	void production_step(uint32 p, uint32 boost, sint32 &work, uint32 &demand);
	void update_electric_boost(uint32 delta_t);
	void distribution_pass();
	void grow();
	bool rdwr_inputs(loadsave_t *file, uint32 v);
	bool rdwr_outputs(loadsave_t *file, uint32 v);
	void rdwr_owner(loadsave_t *file);
	void compute_production_statistics();
	uint32 supplier_consumption(uint32 i) const;
	uint32 product_factor(uint32 i) const;
	void insert_by_distance(vector_tpl<koord> &list, koord k) const;
	void raise_transit_limits(koord supplier);

	std::array<std::array<sint64, MAX_FAB_STAT>, MAX_MONTH> statistics{};
	sint64 weighted_sum_production = 0, weighted_sum_boost_electric = 0, weighted_sum_boost_pax = 0,
	       weighted_sum_boost_mail = 0, weighted_sum_power = 0, aggregate_weight = 0;
	uint8 control_type = CONTROL_NONE, demand_type = DEMAND_NONE, boost_type = BOOST_NONE;
	vector_tpl<koord> lieferziele;
	uint32 lieferziele_active = 0;
	vector_tpl<koord> suppliers;
	vector_tpl<field_data_t> fields;
	vector_tpl<stadt_t *> target_cities;
	player_t *owner = nullptr;
	const factory_desc_t *desc = nullptr;
	uint8 rotation = 0;
	/// The buildings stand across the layout `rotation`: a building without a turned layout after an odd number
	/// of quarter turns. Never saved, since a world is saved only in a rotation where no building does.
	bool across_layout = false;
	sint32 base_production = 0;
	sint32 prodfactor_electric = 0, prodfactor_pax = 0, prodfactor_mail = 0;
	array_tpl<ware_production_t> input, output;
	uint32 distribution_timer = 0;
	uint32 production_since_smoke = 0;
	uint32 production_remainder = 0;
	uint8 activity_count = 0;
	leitung_t *transformer = nullptr;
	uint8 is_producing = 0;
	uint32 last_sound_time = 0;
	uint32 total_input = 0, total_transit = 0, total_output = 0;
	uint8 status = 4;
	uint8 inactive_outputs = 0, empty_inputs = 0, inactive_inputs = 0;
	koord3d pos = koord3d::invalid, origin_pos;
	uint16 expansion_count = 0;
	uint32 scaled_electric_demand = 0, scaled_pax_demand = 0, scaled_mail_demand = 0;
	arrival_statistics_t pax_arrivals, mail_arrivals;
	/// Empty while it shows its descriptor's translated name.
	std::string name;
	sint32 arrival_timer = 0;
};
