#pragma once

#include <cassert>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include "dataobj/koord3d.h"
#include "dataobj/ribi.h"
#include "dataobj/route.h"
#include "tpl/minivec_tpl.h"
#include "tpl/quickstone_tpl.h"
#include "tpl/vector_tpl.h"
#include "vehicle/velvehicle.h"
#include "velline.h"
#include "velsync.h"
#include "veltypes.h"

class cbuffer_t;
class grund_t;
class depot_t;
class haltestelle_t;
class karte_t;
class loadsave_t;
class player_t;
class schedule_t;
class signal_t;
class weg_t;

typedef quickstone_tpl<convoi_t> convoihandle_t;
typedef quickstone_tpl<haltestelle_t> halthandle_t;

/// Kinds of a convoy's monthly statistics.
enum convoi_cost_t {
	CONVOI_CAPACITY = 0,
	CONVOI_TRANSPORTED_GOODS,
	CONVOI_REVENUE,
	CONVOI_OPERATIONS,
	CONVOI_PROFIT,
	CONVOI_DISTANCE,
	CONVOI_MAXSPEED,
	CONVOI_WAYTOLL,
	MAX_CONVOI_COST
};

/// Vehicles that travel together: a train, a road convoy, a ship or an aircraft of up to 255 vehicles. It owns
/// its vehicles, its route and its schedule; the world steps it every frame (sync_step) and every world step
/// (step). Everything else refers to it by handle.
class convoi_t : public sync_steppable, public overtaker_t {
public:
	enum states {
		INITIAL,
		EDIT_SCHEDULE,
		ROUTING_1,
		DUMMY4,
		DUMMY5,
		NO_ROUTE,
		DRIVING,
		LOADING,
		WAITING_FOR_CLEARANCE,
		WAITING_FOR_CLEARANCE_ONE_MONTH,
		CAN_START,
		CAN_START_ONE_MONTH,
		SELF_DESTRUCT,
		WAITING_FOR_CLEARANCE_TWO_MONTHS,
		CAN_START_TWO_MONTHS,
		LEAVING_DEPOT,
		ENTERING_DEPOT,
		COUPLED,
		COUPLED_LOADING,
		WAITING_FOR_LEAVING_DEPOT,
		MAX_STATES
	};
	static const char *const state_names[MAX_STATES];
	/// A route index that stands for none.
	static constexpr uint16 INVALID_INDEX = 65530;
	static constexpr sint32 SPEED_UNLIMITED = 2147483647;
	/// Internal speeds held at 0, 1, 2 and 3 tiles before a stop.
	static constexpr sint32 brake_speed_countdown[4] = {320, 640, 1280, 2560};

	/// A new empty convoy of the player, in the world's convoy list.
	explicit convoi_t(player_t *owner);
	/// A convoy of no player, whose costs go nowhere.
	explicit convoi_t(std::nullptr_t) : convoi_t(static_cast<player_t *>(nullptr)) {}
	/// Reads the record; the world's loader lists the convoy. The stream reports a damaged record.
	explicit convoi_t(loadsave_t *file);
	~convoi_t() override;
	convoi_t(const convoi_t &) = delete;
	convoi_t &operator=(const convoi_t &) = delete;
	/// Convoys lie side by side in memory of their own, so that the frame step over all of them stays in few pages.
	static void *operator new(size_t size);
	static void operator delete(void *p, size_t size);

	// Life cycle and vehicles

	/// Destroyed now in a depot, else at the next world step.
	void self_destruct();
	/// Removes and deletes the vehicles, then the convoy.
	void destroy();
	/// False only when the array cannot take it; callers keep within 255 vehicles.
	bool add_vehikel(vehicle_t *v, bool infront = false);
	/// Null for an index at or beyond the count.
	vehicle_t *remove_vehikel_bei(uint16 i);
	vehicle_t *get_vehikel(uint16 i) const { return i < anz_vehikel ? vehicles[i] : nullptr; }
	vehicle_t *front() const
	{
#ifdef __SANITIZE_ADDRESS__
		// The checked build tests the copy; the released game reads only the copy's cache line.
		assert(front_vehicle == (anz_vehikel ? vehicles[0] : nullptr));
#endif
		return front_vehicle;
	}
	vehicle_t *back() const { return anz_vehikel ? vehicles[anz_vehikel - 1] : nullptr; }
	uint8 get_vehicle_count() const { return anz_vehikel; }
	void set_erstes_letztes();
	void recalc_catg_index();
	/// Whether the order of the vehicles is allowed by their coupling lists.
	bool pruefe_alle() const;
	/// In 1/16 tile.
	uint32 get_length() const;
	/// With the convoys coupled behind.
	uint32 get_entire_convoy_length() const;
	uint16 get_tile_length(bool entire = false) const;
	void check_freight();
	bool check_electrification();

	// Names and queries

	/// With with_new_id the name is translated and gets the prefix of the handle; without it is kept as given.
	void set_name(const char *name, bool with_new_id = false);
	const char *get_name() const { return cold->name_and_id; }
	uint8 get_name_offset() const { return cold->name_offset; }
	convoihandle_t self_handle() const { return self; }
	player_t *get_owner() const { return owner; }
	/// The front vehicle's position; home_depot in a depot; invalid without vehicles.
	koord3d get_pos() const;
	schedule_t *get_schedule() const { return schedule; }
	route_t *get_route() { return &route; }
	const route_t *get_route() const { return &route; }
	sint32 get_loading_level() const { return loading_level; }
	sint32 get_loading_limit() const { return loading_limit; }
	const minivec_tpl<uint8> &get_goods_catg_index() const { return goods_catg_index; }
	bool get_withdraw() const { return withdraw; }
	bool get_no_load() const { return no_load; }
	bool has_obsolete_vehicles() const { return has_obsolete; }
	bool needs_electrification() const { return is_electric; }
	sint64 get_total_distance_traveled() const { return total_distance_traveled; }
	koord3d get_home_depot() const { return home_depot; }
	void set_home_depot(koord3d pos) { home_depot = pos; }
	bool in_depot() const { return state == INITIAL; }
	states get_state() const { return states(state); }
	void set_state(states s) { state = s; }
	sint32 get_wait_lock() const { return wait_lock; }
	void set_wait_lock(sint32 w) { wait_lock = w; }
	sint32 get_akt_speed() const { return akt_speed; }
	void set_akt_speed(sint32 v) { akt_speed = v; }
	sint32 get_akt_speed_soll() const { return akt_speed_soll; }
	sint32 get_speed_limit() const { return speed_limit; }
	void set_speed_limit(sint32 v) { speed_limit = v; }
	sint32 get_min_top_speed() const { return min_top_speed; }
	sint32 get_brake_speed_limit() const { return brake_speed_limit; }
	sint32 get_sum_power() const { return sum_power; }
	sint32 get_sum_gear_and_power() const { return sum_gear_and_power; }
	sint64 get_sum_weight() const { return sum_weight; }
	sint64 get_sum_total_weight() const { return sum_total_weight; }
	void add_sum_friction_weight(sint64 w)
	{
		sum_friction_weight += w;
		note_friction();
	}
	sint32 get_sum_running_costs() const { return sum_running_costs; }
	uint16 get_next_stop_index() const { return next_stop_index; }
	koord3d get_schedule_target() const { return schedule_target; }
	void set_schedule_target(koord3d t) { schedule_target = t; }
	uint16 get_coupling_point_index() const { return coupling_point_index; }
	uint8 get_coupling_steps() const { return coupling_steps; }
	convoihandle_t get_coupling_convoi() const { return coupling_convoi; }
	sint32 get_yield_until_index() const { return yield_until_index; }
	void set_yield_until_index(sint32 i) { yield_until_index = i; }
	sint8 get_lane_affinity() const { return lane_affinity; }
	/// A request older than 8000 ticks at normal speed has run out and is cleared.
	bool get_next_cross_lane();
	/// A new request is taken only 10000 ticks at normal speed after the last one; false clears it.
	void set_next_cross_lane(bool on);
	uint32 get_arrived_time() const { return arrived_time; }
	uint32 get_departure_ticks() const { return departure_ticks; }
	sint32 get_max_record_speed() const { return max_record_speed; }
	void request_speed_limit_recalc() { recalc_speed_limit = true; }
	void request_brake_speed_recalc() { recalc_brake_speed = true; }
	void request_data_recalc() { recalc_data = true; }
	ribi_t::ribi get_alte_richtung() const { return alte_richtung; }

	void register_stops();
	void unregister_stops();
	bool is_waypoint(koord3d pos) const;
	bool matches_halt(koord3d a, koord3d b) const;
	void rotate90(sint16 y_size);
	void dump() const;

	// State machine

	/// The world-step work; a convoy may destroy itself here.
	virtual void step();
	void suche_neue_route();
	/// A vehicle cannot enter its next tile.
	void warten_bis_weg_frei(sint32 restart_speed);
	bool drive_to();
	/// Starts a convoy standing in a depot.
	void start();
	/// The front vehicle reached the end of the route.
	void ziel_erreicht();
	void betrete_depot(depot_t *dep);
	void laden();
	bool can_go_alte_richtung();

	// Driving

	sync_result sync_step(uint32 delta_t) override;
	void calc_acceleration(uint32 delta_t);
	/// The highest internal speed the power holds on the level, at most speed_limit.
	static constexpr sint32 kmh_to_speed(sint32 kmh) { return kmh * 64 / 5; }
	static constexpr sint32 speed_to_kmh(sint32 speed) { return (speed * 5 + 31) >> 6; }
	/// The allowed speed when the front vehicle has route index route_index and the stretch ends before
	/// next_stop_index: 25, 50, 100 and 200 km/h on the last four tiles, else unlimited.
	static sint32 calc_brake_speed_limit(uint16 next_stop_index, uint16 route_index);
	/// One frame of acceleration toward the target speed: power against rolling resistance and air drag, then held
	/// to at most 256 above the target and brought down by 24 a frame. speed_fraction keeps what is below one unit.
	static sint32 calc_new_speed(sint32 speed, sint32 &speed_fraction, sint32 target_speed, sint64 total_weight,
	    sint64 friction_weight, sint32 gear_and_power, uint32 delta_t);
	static sint32 calc_max_speed(uint64 total_power, uint64 total_weight, sint32 speed_limit);
	sint32 calc_min_top_speed();
	uint16 get_vehicle_at_length(uint16 length) const;
	/// Places the vehicles at the start of a new route.
	void vorfahren();
	void set_next_stop_index(uint16 n);
	void set_next_reservation_index(uint16 n);

	// Track reservation of rail convoys

	uint16 get_next_reservation_index() const { return next_reservation_index; }
	/// Tiles a long-block signal reserved, on or beyond the route.
	const vector_tpl<koord3d> &get_reserved_tiles() const { return reserved_tiles; }
	void add_reserved_tile(koord3d k) { reserved_tiles.append_unique(k); }
	void remove_reserved_tile(koord3d k) { reserved_tiles.remove(k); }
	/// For each level crossing ahead: the route index at which to ask it to close, and its own route index.
	const vector_tpl<std::pair<uint16, uint16>> &get_crossing_reservations() const
	{
		return crossing_reservation_index;
	}
	vector_tpl<std::pair<uint16, uint16>> &access_crossing_reservations() { return crossing_reservation_index; }
	/// Puts every vehicle on route tile start_index; the length (1/16 tile) of all vehicles but the last.
	uint16 move_to(uint16 start_index);
	/// Restores the track reservation of a convoy just loaded.
	void reserve_route();
	/// Turns green every signal on the route that the convoy holds together with the tile after it: the signals
	/// it has passed or cleared, which loading left red (a reservation redone from the front skips its own tile).
	void show_held_signals();
	/// Releases everything the convoy holds ahead of its last vehicle, and the long-block tiles.
	void unreserve_route();
	/// Gives back the long-block tiles off the route; those on it stay, covered by next_reservation_index.
	void clear_reserved_tiles();
	/// Gives back every long-block tile that none of the convoy's vehicles stands on.
	void release_reserved_tiles();
	void calc_crossing_reservation();
	/// Leaves a long-block decision to the next step while the convoy drives.
	void request_longblock_signal_judge(signal_t *signal, uint16 index);
	bool has_longblock_request() const { return longblock_request; }
	void clear_longblock_request()
	{
		longblock_request = false;
		longblock_signal = nullptr;
	}
	/// Whether one of the convoy's vehicles stands on the tile.
	bool occupies(koord3d pos) const;

	// At a stop

	/// One pass of stop work at the station.
	void hat_gehalten(halthandle_t halt);
	sint32 calc_loading();

	// Accounts

	void book(sint64 amount, int cost_type);
	void add_running_cost(const weg_t *way);
	/// Books the revenue since the last stop of every vehicle.
	void calc_gewinn();
	virtual void new_month();
	void new_year() { cold->jahresgewinn = 0; }
	void calc_speedbonus_kmh();
	sint32 get_speedbonus_kmh() const;
	sint32 get_average_kmh() const;
	sint64 calc_restwert() const;
	sint64 get_purchase_cost() const;
	uint32 get_running_cost() const;
	uint32 get_fix_cost() const;
	sint64 get_stat_converted(int month, int cost_type) const;
	sint64 get_financial_history(int month, int cost_type) const { return cold->financial_history[month][cost_type]; }
	/// 12 months of MAX_CONVOI_COST values, the current month first.
	const sint64 *get_financial_history_table() const { return &cold->financial_history[0][0]; }
	/// The freight of all vehicles in the order of set_sortby().
	void get_freight_info(cbuffer_t &buf);
	void set_sortby(uint8 order);
	uint8 get_sortby() const { return freight_info_order; }
	sint64 get_jahresgewinn() const { return cold->jahresgewinn; }
	uint32 get_distance_since_last_stop() const { return cold->distance_since_last_stop; }
	void info(cbuffer_t &buf) const;

	// Commands

	/// f must not be null and becomes the convoy's; in SELF_DESTRUCT the convoy deletes it and returns false.
	bool set_schedule(schedule_t *f);
	schedule_t *create_schedule();
	/// The convoy window, or the depot window for a convoy standing in its depot.
	void open_info_window();
	/// Run on the machine that asked for the depot: its convoy windows may send the next request.
	void depot_search_done();
	/// The message to show.
	const char *send_to_depot(bool local);
	void set_withdraw(bool w);
	void set_no_load(bool on) { no_load = on; }
	/// Runs a command text "letter,id[,argument]" of the convoy tool for the player: d to a depot, f the schedule
	/// window, g a schedule text, l a line to join, n no loading, r uncouple, s a state, w withdraw, x sell or
	/// remove. A malformed command, an id without a convoy or an
	/// argument out of range is refused with a log line (false); in a network game so is another company's convoy.
	static bool execute_command(player_t *player, const char *param, bool shown = false);
	/// Stops the convoy for editing its schedule; refused while an edit or a line change is pending.
	void open_schedule_window(bool show);
	/// Sends a command through the world's tool queue, so that a network game runs it everywhere.
	void call_convoi_tool(char letter, const char *argument = nullptr) const;

	// Saving

	void rdwr(loadsave_t *file);
	void finish_rd();
	static void rdwr_convoihandle_t(loadsave_t *file, convoihandle_t &cnv);
	/// The vehicle's kind for its saved object type; null for an unknown type.
	static vehicle_t *read_vehicle(loadsave_t *file, uint8 type, bool first, bool last);
	/// Whether both convoys serve one line.
	bool has_same_line(convoihandle_t other) const
	{
		return line.is_bound() && other.is_bound() && other->line == line;
	}

	// Lines

	linehandle_t get_line() const { return line; }
	/// Joins the line and takes a copy of its schedule; nothing for an unbound handle.
	void set_line(linehandle_t new_line);
	void unset_line();
	linehandle_t get_line_update_pending() const { return line_update_pending; }
	/// The line whose changed schedule the convoy takes over at its next step.
	void set_line_update_pending(linehandle_t pending) { line_update_pending = pending; }
	/// Takes over the pending line's schedule, keeping the present target where the new schedule has it.
	void check_pending_updates();
	/// Separates the convoy coupled behind and returns it; none when there was none.
	convoihandle_t uncouple_convoi();

	// Road lanes

	/// Whether a passing run around other may start now; starts it (and marks other as being overtaken on a
	/// two-way road). steps_other: other's length in steps plus what its front drove on its tile.
	bool can_overtake(overtaker_t *other, sint32 other_speed, sint16 steps_other) override;
	void refresh(sint8 prev, sint8 current) override;
	/// Slows for three tiles so that a mover on the other lane gets by.
	void yield_lane_space();
	/// The lane wanted before the next junction by the sign's turn lanes (1 left, 2 right, 3 both).
	bool calc_lane_affinity(uint8 lane_affinity_sign);
	bool get_faster_vehicle_behind() const { return faster_vehicle_behind; }
	void set_faster_vehicle_behind(bool on) { faster_vehicle_behind = on; }
	/// Route index of the junction where the wanted lane stops mattering.
	uint32 get_lane_affinity_end_index() const { return lane_affinity_end_index; }
	void clear_lane_affinity() { lane_affinity = 0; }

	// Coupling

	/// Whether this convoy, heading for a stop that tries coupling, may couple to other waiting there; both
	/// schedules must go on to the same place.
	bool can_start_coupling(const convoi_t *other) const;
	/// Couples other behind this convoy; refused when this convoy already holds one or the chain would close.
	bool couple_convoi(convoihandle_t other);
	/// Whether the convoy coupled behind goes on to the same next stop.
	bool can_continue_coupling() const;
	/// Whether the last convoy of the chain stands at an entry that waits for coupling.
	bool is_waiting_for_coupling() const;
	bool get_coupling_done() const { return coupling_done; }
	/// Whether the next entry that is a stop for the convoy tries coupling.
	bool next_stop_tries_coupling() const;
	void set_coupling_point(uint16 index, uint8 steps)
	{
		coupling_point_index = index;
		coupling_steps = steps;
	}
	ribi_t::ribi get_coupling_heading() const { return coupling_heading; }

private:
	void init(player_t *owner);
	void close_info_window();
	/// The open convoy window shows the new name in its field.
	void info_window_renamed();
	/// The deferred long-block decision of the signal still standing on its route tile.
	void judge_longblock_signal();
	void release_track_under_front();
	/// A rail convoy about to take a new route gives back the tiles between its vehicles.
	void release_track_between_vehicles();
	/// The rail part of vorfahren(): the tracks under the vehicles.
	void reserve_track_under_vehicles();
	/// A vehicle taken off gr leaves its level crossing and the rail track there free.
	void release_rail_ground(vehicle_t *v, grund_t *gr);
	void recalc_sums_after_remove(vehicle_t *v);
	void set_wait_lock_by_state();
	void advance_schedule();
	/// Takes the saved line, or the one whose schedule matches after an old save lost the id.
	void join_loaded_line();
	void fold_average_speed();
	/// A loaded train whose vehicles do not stand one length apart, or stand on diagonal steps of another
	/// multiplier.
	bool needs_realignment() const;
	/// Puts the vehicles of a loaded train back in line behind the last one; false when the state's own
	/// loading treatment no longer applies.
	bool realign_loaded();
	/// The first entry from the current one that is a stop for the convoy.
	bool next_stop_entry(uint8 &index) const;
	/// A convoy on gr, waiting at its stop, that this convoy may couple to.
	convoi_t *find_coupling_partner(const grund_t *gr) const;
	/// At the coupling point: couples with the partner found there, in front of or behind it.
	bool couple_at_coupling_point(halthandle_t halt);
	/// A damaged game's coupling link back into its own chain is dropped.
	void check_coupling_chain();
	convoi_t *coupled_behind() const { return coupling_convoi.is_bound() ? coupling_convoi.get_rep() : nullptr; }
	bool vorfahren_leave_depot();
	/// After a change of the vehicles' order or count.
	void note_front() { front_vehicle = anz_vehikel ? vehicles[0] : nullptr; }
	/// Counts a frame's ticks; true when the vehicles puff, every 500 ticks.
	bool tick_smoke(uint32 delta_t)
	{
		const uint32 t = smoke_timer + delta_t;
		smoke_timer = t > 500 ? 0 : uint16(t);
		return t > 500;
	}
	/// After a change of either weight sum.
	void note_friction()
	{
		friction_sign = sint8((sum_friction_weight > sum_total_weight) - (sum_friction_weight < sum_total_weight));
	}

	/// What the frame step does not read: the name and the statistics, kept apart so that the frame step of many
	/// convoys touches fewer cache lines.
	struct cold_t {
		static void *operator new(size_t size);
		static void operator delete(void *p, size_t size);

		// What a hop books shares the first cache line with the current month's figures up to the distance.
		sint64 jahresgewinn = 0;
		uint32 distance_since_last_stop = 0;
		uint32 sum_speed_limit = 0;
		sint64 financial_history[12][MAX_CONVOI_COST] = {};
		uint8 name_offset = 0;
		char name_and_id[128] = {};
		sint32 speedbonus_kmh = SPEED_UNLIMITED;
		sint32 maxspeed_average_count = 0;
		koord max_record_pos = koord(0, 0);
	};

	// What the frame step reads comes first: the first cache line holds all that the frame step of a waiting convoy
	// and of one driving at its settled speed read and the world step of a driving one; the second line the rest of
	// the frame step of an accelerating one.
	sint32 wait_lock = 0;
	sint32 state = INITIAL;
	sint32 akt_speed = 0;
	sint32 akt_speed_soll = 0;
	sint32 sp_soll = 0;
	/// Ticks since the last puff, up to 500.
	uint16 smoke_timer = 0;
	convoihandle_t coupling_convoi;
	linehandle_t line_update_pending;
	bool recalc_brake_speed = true, recalc_data = true, recalc_speed_limit = true, recalc_min_top_speed = true;
	uint8 anz_vehikel = 0;
	/// The sign of sum_friction_weight - sum_total_weight, for the settled speed's test without the sums' line.
	sint8 friction_sign = 0;
	/// vehicles[0] while there are vehicles, else null.
	vehicle_t *front_vehicle = nullptr;
	convoihandle_t self;
	uint16 next_stop_index = 65535;
	sint32 yield_until_index = -1;
	sint64 sum_friction_weight = 0;
	sint64 sum_total_weight = 0;
	vector_tpl<vehicle_t *> vehicles;
	sint32 speed_fraction = 0;
	sint32 speed_limit = SPEED_UNLIMITED;
	sint32 min_top_speed = SPEED_UNLIMITED;
	sint32 brake_speed_limit = SPEED_UNLIMITED;
	sint32 sum_gear_and_power = 0;
	sint32 max_record_speed = 0;

	// The third cache line holds most of what a hop reads and books here; the statistics it books lie in the first
	// line of the cold part.
	std::unique_ptr<cold_t> cold = std::make_unique<cold_t>();
	route_t route;
	linehandle_t line;
	koord3d schedule_target = koord3d::invalid;
	schedule_t *schedule = nullptr;
	player_t *owner = nullptr;
	sint32 sum_running_costs = 0;
	bool is_electric = false;
	bool longblock_request = false;
	sint64 total_distance_traveled = 0;
	minivec_tpl<uint8> goods_catg_index;
	bool withdraw = false, no_load = false, freight_info_resort = true, has_obsolete = false;
	uint8 freight_info_order = 0;
	sint32 loading_limit = 0;
	sint32 sum_power = 0;
	sint64 sum_weight = 0;
	uint16 next_reservation_index = 0;
	sint16 steps_driven = -1;
	sint32 loading_level = 0;
	vector_tpl<koord3d> reserved_tiles;
	vector_tpl<std::pair<uint16, uint16>> crossing_reservation_index;
	signal_t *longblock_signal = nullptr;
	uint16 longblock_index = INVALID_INDEX;
	uint16 coupling_point_index = INVALID_INDEX;
	uint8 coupling_steps = 0;
	bool coupling_done = false;
	ribi_t::ribi coupling_heading = 0;
	uint32 arrived_time = 0;
	uint32 departure_ticks = 0;
	bool faster_vehicle_behind = false;
	ribi_t::ribi alte_richtung = 0;
	koord3d home_depot = koord3d::invalid;
	sint8 lane_affinity = 0;
	uint32 lane_affinity_end_index = 0;
	bool next_cross_lane = false;
	uint32 cross_lane_request_ticks = 0;
};

/// Whether the partner coupled behind stands on the tile ahead of the front vehicle, facing it.
bool was_coupling_with_heading(const convoi_t *cnv);

/// Whether a convoy at a stop, with the convoys coupled behind it, may leave now; books a timed departure slot.
bool can_depart(convoihandle_t cnv, halthandle_t halt, uint32 arrived_time, uint32 loading_time, bool &coupling_pending,
    uint32 &departure_ticks);
