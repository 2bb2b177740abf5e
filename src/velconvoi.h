#pragma once

#include <string>

#include "dataobj/koord3d.h"
#include "tpl/minivec_tpl.h"
#include "tpl/quickstone_tpl.h"
#include "veltypes.h"

class convoi_t;
class haltestelle_t;
class player_t;
class route_t;
class schedule_t;
class vehicle_t;

typedef quickstone_tpl<convoi_t> convoihandle_t;

/// A convoy: vehicles that travel together. What the world needs of it; vehicles, routes and schedules come with
/// the convoys.
class convoi_t {
public:
	/// Joins the world's convoy list.
	explicit convoi_t(player_t *owner);
	virtual ~convoi_t();
	convoi_t(const convoi_t &) = delete;
	convoi_t &operator=(const convoi_t &) = delete;

	convoihandle_t self_handle() const { return self; }
	player_t *get_owner() const { return owner; }
	const char *get_name() const { return name.c_str(); }
	void set_name(const char *new_name) { name = new_name; }
	/// The first vehicle's position; invalid without vehicles.
	koord3d get_pos() const { return koord3d::invalid; }

	/// The periodic work; a convoy may take itself out of the world during it.
	virtual void step() {}
	virtual void new_month() {}
	/// Leaves the world's list and is deleted.
	void destroy();

	// Driving. Speeds are internal units of km/h * 12.8; weights and powers are the sums over the vehicles.

	static constexpr sint32 kmh_to_speed(sint32 kmh) { return kmh * 64 / 5; }
	static constexpr sint32 speed_to_kmh(sint32 speed) { return (speed * 5 + 31) >> 6; }
	/// The allowed speed when the front vehicle has route index route_index and the stretch ends before
	/// next_stop_index: 25, 50, 100 and 200 km/h on the last four tiles, else no limit (INT32_MAX).
	static sint32 calc_brake_speed_limit(uint16 next_stop_index, uint16 route_index);
	/// One frame of acceleration toward the target speed: power against rolling resistance and air drag, then held
	/// to at most 256 above the target and brought down by 24 a frame. `speed_fraction` keeps what is below one unit.
	static sint32 calc_new_speed(sint32 speed, sint32 &speed_fraction, sint32 target_speed, sint64 total_weight,
	    sint64 friction_weight, sint32 gear_and_power, uint32 delta_t);
	/// The highest speed, at most speed_limit, that the power holds on level track; up to 6 below the balance.
	static sint32 calc_max_speed(uint64 total_power, uint64 total_weight, sint32 speed_limit);

	// Used by the stations and depots.
	enum states {
		INITIAL = 0,
		LOADING = 7,
		COUPLED_LOADING = 18,
		WAITING_FOR_LEAVING_DEPOT = 19
	};
	int get_state() const;
	void set_state(int new_state);
	schedule_t *get_schedule() const;
	/// Takes ownership of the schedule.
	void set_schedule(schedule_t *schedule);
	const minivec_tpl<uint8> &get_goods_catg_index() const;
	/// The stop work at a station, once per world step from the station's loading queue.
	void hat_gehalten(quickstone_tpl<haltestelle_t> halt);
	void check_freight();
	/// Whether both convoys serve one line.
	bool has_same_line(convoihandle_t other) const;
	/// Whether the convoy drives on the passing lane.
	bool is_overtaking() const;
	bool add_vehikel(vehicle_t *v, bool infront = false);
	vehicle_t *remove_vehikel_bei(uint16 i);
	vehicle_t *get_vehikel(uint16 i) const;
	uint8 get_vehicle_count() const;
	bool pruefe_alle();
	sint32 get_sum_power() const;
	sint32 get_min_top_speed() const;
	route_t *get_route();
	void set_home_depot(koord3d pos);
	koord3d get_home_depot() const;
	void set_name(const char *new_name, bool with_new_id);
	void start();
	void self_destruct();

private:
	convoihandle_t self;
	player_t *owner;
	std::string name;
};
