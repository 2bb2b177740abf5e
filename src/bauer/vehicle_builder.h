#pragma once

#include "dataobj/koord3d.h"
#include "descriptor/vehicle_desc.h"
#include "tpl/slist_tpl.h"

class convoi_t;
class loadsave_t;
class player_t;
class vehicle_t;

/// Keeps the vehicle descriptors by name and, per way kind, in one sorted list for each order the vehicle windows
/// offer; finds engines and cars for computer players and replacements while loading; owns the speed bonus table.
///
class vehicle_builder_t {
public:
	enum sort_mode_t : uint8 {
		sb_freight,
		sb_name,
		sb_capacity,
		sb_price,
		sb_cost,
		sb_cost_per_unit,
		sb_speed,
		sb_power,
		sb_weight,
		sb_intro_date,
		sb_retire_date,
		sb_length
	};
	static constexpr uint8 LIST_COUNT = 9;

	/// The labels of the sort modes.
	static const char *const vehicle_sort_by[sb_length];
	/// The labels of the engine types, by engine type + 1 (0 is "unknown").
	static const char *const engine_type_names[9];

	static bool register_desc(const vehicle_desc_t *desc);
	/// Sorts the lists.
	static bool successfully_loaded();

	/// A new vehicle of the descriptor at the position for the player, who pays its price.
	static vehicle_t *build(koord3d k, player_t *player, convoi_t *cnv, const vehicle_desc_t *vb);

	/// Null for an unknown name.
	static const vehicle_desc_t *get_info(const char *name);
	/// The vehicles of a way kind in a sort order. Way types above 8 share list 0.
	static const slist_tpl<const vehicle_desc_t *> &get_info(waytype_t wt, sort_mode_t mode = sb_freight);

	/// True when a comes before b.
	static bool compare_vehicles(const vehicle_desc_t *a, const vehicle_desc_t *b, sort_mode_t mode);

	/// An engine (target_freight null) or a car for the computer players; null when none suits.
	static const vehicle_desc_t *vehikel_search(waytype_t wt, uint16 month, uint32 target_weight, sint32 target_speed,
	    const goods_desc_t *target_freight, bool include_electric, bool not_obsolete);
	/// A replacement for a vehicle that a saved game names but the pak set lacks.
	static const vehicle_desc_t *get_best_matching(waytype_t wt, uint16 month, uint32 target_weight,
	    uint32 target_power, sint32 target_speed, const goods_desc_t *target_freight, bool not_obsolete,
	    const vehicle_desc_t *prev_veh, bool is_last);

	/// The top speed of the fastest powered vehicle, km/h; 0 when there is none.
	static sint32 get_fastest_vehicle_speed(waytype_t wt, uint16 month, bool use_timeline, bool allow_obsolete);

	/// Reads "config/speedbonus.tab" of the pak set folder (ending in '/'). False, with a warning, without it.
	static bool speedbonus_init(const std::string &objfilename);
	/// The reference speed, km/h, of a way kind at a month count.
	static sint32 get_speedbonus(sint32 monthyear, waytype_t wt);
	static void rdwr_speedbonus(loadsave_t *file);

	/// Forgets every vehicle and the speed bonus tables, for the next pak set.
	static void reset();
};
