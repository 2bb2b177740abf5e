#pragma once

#include "dataobj/koord3d.h"
#include "dataobj/ribi.h"
#include "dataobj/test_driver.h"
#include "tpl/quickstone_tpl.h"
#include "tpl/slist_tpl.h"
#include "tpl/vector_tpl.h"
#include "velobj.h"
#include "veltypes.h"
#include "velware.h"

class convoi_t;
class grund_t;
class haltestelle_t;
class loadsave_t;
class private_car_t;
class route_t;
class schedule_t;
class strasse_t;
class vehicle_desc_t;

typedef quickstone_tpl<haltestelle_t> halthandle_t;

/// What every road mover that can leave its lane shares: how many tiles it still spends on the passing lane.
class overtaker_t {
public:
	virtual ~overtaker_t() = default;

	/// Whether a passing run around `other` may start; movers without a passing rule answer no.
	virtual bool can_overtake(overtaker_t *other, sint32 other_speed, sint16 steps_other)
	{
		(void)other, (void)other_speed, (void)steps_other;
		return false;
	}
	/// Redraws the mover after its lane changed from prev to current.
	virtual void refresh(sint8 prev, sint8 current) { (void)prev, (void)current; }

	bool is_overtaking() const { return overtaking_diff < 0; }
	sint8 get_tiles_overtaking() const { return tiles_overtaking; }
	/// A passing run of `tiles` tiles (counting down; negative counts up to 0, for one that is being passed).
	void start_passing(sint8 tiles)
	{
		const sint8 prev = tiles_overtaking;
		prev_tiles_overtaking = prev;
		tiles_overtaking = tiles;
		overtaking_diff = tiles > 0 ? -1 : tiles < 0 ? 1 : 0;
		refresh(prev, tiles);
	}
	/// Back on the traffic lane with no passing run: the old count is kept as the previous one.
	void set_tiles_overtaking_zero()
	{
		const sint8 old = tiles_overtaking;
		prev_tiles_overtaking = old;
		tiles_overtaking = 0;
		overtaking_diff = 0;
		refresh(old, 0);
	}

	sint8 tiles_overtaking = 0;
	sint8 prev_tiles_overtaking = 0;
	/// Added to tiles_overtaking at each tile entry: -1 while a passing run counts down.
	sint8 overtaking_diff = 0;
	/// Internal units; the speed a road convoy can hold with its power.
	sint32 max_power_speed = 2147483647;
};

/// What all moving objects share: a map object that moves in steps along tiles. A straight tile has 256 steps, a
/// diagonal one diagonal_vehicle_steps_per_tile; a step is 4096 units of distance.
class vehicle_base_t : public obj_t {
public:
	vehicle_base_t();
	explicit vehicle_base_t(koord3d pos);

	/// 0 and 4 the pavements, 1 and 3 the road lanes, 2 every other mover.
	uint8 get_disp_lane() const { return disp_lane; }
	void set_disp_lane(uint8 lane) { disp_lane = lane & 7; }
	ribi_t::ribi get_direction() const { return direction; }
	void set_direction(ribi_t::ribi dir) { direction = dir; }
	koord3d get_pos_next() const { return next_pos; }
	uint8 get_steps() const { return steps; }
	uint8 get_last_step() const { return last_step; }
	sint8 get_screen_dx() const { return screen_dx; }
	sint8 get_screen_dy() const { return screen_dy; }
	image_id get_image() const override { return image; }
	void rotate90() override;

	/// The ground to enter next, or null when the mover may not go on.
	virtual grund_t *hop_check() { return nullptr; }
	/// Moves onto the ground that hop_check() gave.
	virtual void hop(grund_t *gr) { (void)gr; }
	/// Drives whole steps of the distance and returns the part used, a multiple of 4096.
	virtual uint32 do_drive(uint32 distance);
	/// Adds the drawing offset within its tile.
	virtual void get_screen_offset(int &xoff, int &yoff, sint16 raster_width) const;
	/// Marks the screen area of the image dirty where it stands drawn with the screen offset (x, y) of the current
	/// raster width, such as the place of a lane it has just left.
	void mark_image_dirty_at(image_id image, int x, int y) const;
	virtual bool is_stuck() { return true; }
	/// Joins the object list of the ground; without one, of the surface ground of its square.
	virtual void enter_tile(grund_t *gr);
	/// Takes the vehicle out of the object list of its ground, searching the map when it is not there.
	virtual void leave_tile();
	virtual overtaker_t *get_overtaker() { return nullptr; }
	/// An aircraft in the air is not drawn with the vehicles of the ground.
	virtual bool is_flying() const { return false; }

	/// Sets direction, screen deltas and last_step for a move between the two tiles.
	ribi_t::ribi calc_set_direction(const koord3d &from, const koord3d &to);
	/// The height offset along the tile, in 1/64 pixel at that raster width.
	sint16 get_hoff(sint16 raster_width) const;
	void calc_height(grund_t *gr = nullptr);
	/// After loading under another diagonal multiplier, a diagonal mover stands on a wrong step.
	bool need_realignment() const;
	/// Whether an old record's pixel offsets lie past the tile edge.
	static bool is_about_to_hop(sint8 x_offset, sint8 y_offset);

	/// The first mover on gr that blocks a convoy or city car driving from current_dir over gr (next_dir) out in
	/// exit_dir (0 where its route ends on gr).
	static const vehicle_base_t *no_cars_blocking(const grund_t *gr, const convoi_t *cnv, uint8 current_dir,
	    uint8 next_dir, uint8 exit_dir, const private_car_t *own_car, sint8 lane_affinity);
	/// Whether a mover turning next_dir yields to another turning other_next_dir at a lane crossing.
	bool judge_lane_crossing(
	    uint8 current_dir, uint8 next_dir, uint8 other_next_dir, bool is_passing, bool forced) const;

	/// The screen length of a diagonal step, in 1/1024 of a straight one.
	static inline uint16 diagonal_multiplier = 724;
	static inline uint8 diagonal_vehicle_steps_per_tile = 181;
	/// The same in the game being loaded, whose positions have to be converted.
	static inline uint8 old_diagonal_vehicle_steps_per_tile = 128;
	/// Passing-lane offsets by direction index.
	static inline sint8 overtaking_base_offsets[8][2] = {
	    {12, 6}, {-12, 6}, {0, 6}, {12, 0}, {-12, -6}, {12, -6}, {0, -6}, {-18, 0}};

	/// Neither may be 0.
	static void set_diagonal_multiplier(uint32 multiplier, uint32 old_multiplier)
	{
		diagonal_multiplier = multiplier;
		diagonal_vehicle_steps_per_tile = diagonal_steps(multiplier);
		old_diagonal_vehicle_steps_per_tile = diagonal_steps(old_multiplier);
	}
	static void set_overtaking_offsets(bool drive_left);
	/// Screen deltas by direction index, as calc_set_direction() sets them.
	static constexpr sint8 dxdy[8][2] = {{-2, 1}, {-2, -1}, {-4, 0}, {0, 2}, {2, -1}, {2, 1}, {4, 0}, {0, -2}};

protected:
	ribi_t::ribi direction = ribi_t::none;
	uint8 disp_lane = 2;
	bool recalc_height = true;
	sint8 screen_dx = 0, screen_dy = 0;
	uint8 steps = 0;
	uint8 last_step = 255;
	koord3d next_pos = koord3d::invalid;
	uint8 height_in = 0, height_out = 0;
	image_id image = IMG_EMPTY;
	/// 1 move to the passing lane, -1 back, 0 none.
	sint8 next_lane = 0;

private:
	static uint8 diagonal_steps(uint32 multiplier) { return uint8(130560 / multiplier + 1); }
};

/// One vehicle of a player's convoy: follows the convoy's route, carries goods packets and books revenue.
class vehicle_t : public vehicle_base_t, public test_driver_t {
public:
	/// The cnv value of a loaded vehicle that held stop positions, until its convoy attaches it.
	static convoi_t *const reserved_placeholder;

	vehicle_t(koord3d pos, const vehicle_desc_t *desc, player_t *owner);
	/// The defaults for the record that the kind reads.
	vehicle_t();
	~vehicle_t() override;

	const vehicle_desc_t *get_desc() const { return desc; }
	convoi_t *get_convoi() const { return cnv; }
	/// Opens the window of the vehicle's convoy.
	void show_info() override;
	/// The convoy's information; nothing without a convoy.
	void info(cbuffer_t &buf) const override;
	virtual void set_convoi(convoi_t *c);
	const slist_tpl<ware_t> &get_cargo() const { return cargo; }
	uint16 get_total_freight() const { return total_freight; }
	uint32 get_cargo_weight() const;
	/// The mass unit of the descriptor's freight, untranslated.
	const char *get_cargo_mass() const;
	/// One line per packet: amount, unit, goods and target station; "leer" without cargo.
	void get_cargo_info(cbuffer_t &buf) const;
	/// The image facing south for the current load.
	image_id get_loaded_image() const;
	uint32 get_total_weight() const;
	sint32 get_speed_limit() const { return tile_speed_limit; }
	sint16 get_frictionfactor() const { return current_friction; }
	uint16 get_route_index() const { return route_index; }
	ribi_t::ribi get_last_direction() const { return last_direction; }
	koord3d get_last_stop_pos() const { return last_stop_pos; }
	void set_last_stop_pos(koord3d p) { last_stop_pos = p; }
	sint32 get_purchase_month() const { return purchase_month; }
	void set_purchase_month(sint32 m) { purchase_month = m; }
	halthandle_t get_target_halt() const { return target_halt; }
	void set_target_halt(halthandle_t h) { target_halt = h; }
	bool is_leading() const { return leading; }
	bool is_last() const { return last; }
	void set_leading(bool on) { leading = on; }
	void set_last(bool on) { last = on; }
	void set_smoke(bool on) { smoke = on; }
	bool get_has_driven() const { return has_driven; }
	void set_driven() { has_driven = true; }
	bool is_at_route_end() const { return at_route_end; }

	void calc_image() override;
	void rotate90() override;
	const char *is_deletable(const player_t *) override;
	grund_t *hop_check() override;
	void hop(grund_t *gr) override;
	bool is_stuck() override;
	void enter_tile(grund_t *gr) override;
	void leave_tile() override;
	void rdwr(loadsave_t *file) override;
	/// The leading vehicle's state text in a box over it, as env_t::show_vehicle_states asks.
	void display_overlay(int xpos, int ypos) const override;

	/// Friction on the tile: 1 straight on, 8 in a turn, more uphill.
	virtual void calc_friction(const grund_t *gr);
	bool check_next_tile(const grund_t *gr) const override
	{
		(void)gr;
		return false;
	}
	ribi_t::ribi get_ribi(const grund_t *gr) const override;
	waytype_t get_waytype() const override;
	/// Whether the leading vehicle may enter gr, and the speed to go on with (-1 none, 0 a stop).
	virtual bool can_enter_tile(const grund_t *gr, sint32 &restart_speed, uint8 second_check_count) = 0;
	/// The check for next_pos; without a ground there the convoy searches a new route.
	bool can_enter_tile(sint32 &restart_speed, uint8 second_check_count);
	virtual bool calc_route(koord3d start, koord3d target, sint32 max_speed, route_t *route);
	/// An empty schedule of the vehicle's kind, owned by the caller.
	virtual schedule_t *generate_new_schedule() const = 0;
	virtual void rdwr_from_convoi(loadsave_t *file);

	/// Puts the vehicle at the start of the convoy's route from start_route_index; with recalc it takes that
	/// position, else it must stand there already.
	void initialise_journey(uint16 start_route_index, bool recalc);

	uint16 load_cargo(halthandle_t halt, const vector_tpl<halthandle_t> &destinations);
	uint16 unload_cargo(halthandle_t halt, bool unload_all);
	/// Drops or re-targets packets whose stations left the schedule.
	void remove_stale_cargo();
	void discard_cargo();
	/// In 1/100 currency units: the leg from one position to another for every packet carried.
	sint64 calc_revenue(const koord3d &from, const koord3d &to) const;
	sint64 calc_sale_value() const;
	static uint32 calc_full_load_weight(const vehicle_desc_t *desc);
	void rotate90_freight_destinations(sint16 y_size);
	void make_smoke() const;
	void play_sound() const;
	ribi_t::ribi get_next_90direction() const;

protected:
	/// The hop checks' ground lookup at next_pos.
	grund_t *ground_at_next() const;
	/// Finds the descriptor of a loaded vehicle by its name; null with a warning when none is known.
	static const vehicle_desc_t *find_desc(const char *name);
	/// The convoy while it is a real one, not the loading placeholder.
	convoi_t *own_convoi() const { return cnv && cnv != reserved_placeholder ? cnv : nullptr; }
	/// The convoy waits or may start (the states in which a stop or a route may be chosen anew).
	bool in_waiting_state() const;

	const vehicle_desc_t *desc = nullptr;
	convoi_t *cnv = nullptr;
	slist_tpl<ware_t> cargo;
	uint16 total_freight = 0;
	uint32 current_weight = 0;
	sint32 purchase_month = 0;
	sint32 tile_speed_limit = 2147483647;
	sint16 current_friction = 4;
	uint16 route_index = 1;
	ribi_t::ribi last_direction = ribi_t::none;
	halthandle_t target_halt;
	koord3d last_stop_pos = koord3d(0, 0, 0);
	bool leading = false, last = false, smoke = true, at_route_end = false, has_driven = false;
};

/// A bus, lorry or other vehicle of the roads.
class road_vehicle_t : public vehicle_t {
public:
	road_vehicle_t(koord3d pos, const vehicle_desc_t *desc, player_t *owner, convoi_t *cnv);
	road_vehicle_t(loadsave_t *file, bool is_first, bool is_last);
	~road_vehicle_t() override;

	typ get_typ() const override { return road_vehicle; }
	waytype_t get_waytype() const override { return road_wt; }
	void rotate90() override;
	void get_screen_offset(int &xoff, int &yoff, sint16 raster_width) const override;
	void get_screen_offset(int &xoff, int &yoff, sint16 raster_width, bool prev_based) const;
	void enter_tile(grund_t *gr) override;
	void leave_tile() override;
	overtaker_t *get_overtaker() override;
	bool check_next_tile(const grund_t *gr) const override;
	bool can_enter_tile(const grund_t *gr, sint32 &restart_speed, uint8 second_check_count) override;
	using vehicle_t::can_enter_tile;
	bool calc_route(koord3d start, koord3d target, sint32 max_speed, route_t *route) override;
	void set_convoi(convoi_t *c) override;
	schedule_t *generate_new_schedule() const override;
	void rdwr_from_convoi(loadsave_t *file) override;
	int get_cost(const grund_t *gr, const weg_t *way, int max_speed, ribi_t::ribi from) const override;
	int get_cost_upslope() const override { return 15; }
	bool is_target(const grund_t *gr, const grund_t *prev_gr) const override;

	/// Frees every junction quarter the vehicle holds.
	void unreserve_all_tiles();
	koord3d get_last_entered_pos() const { return last_entered_pos; }
	const vector_tpl<koord3d> &get_reserved_tiles() const { return reserved_tiles; }
	void refresh();
	sint8 get_next_lane() const { return next_lane; }

	/// The road mover on the other lane (of one-way and halt-mode roads) from offset tiles past the route index
	/// down to the convoy's tail, or on the top tile only; none for a trailing vehicle. A missing ground ahead
	/// makes the convoy search a new route.
	const vehicle_base_t *other_lane_blocked(bool only_search_top = false, sint8 offset = 0);
	const vehicle_base_t *other_lane_blocked_offset() { return other_lane_blocked(false, 1); }
	/// At a choose sign: reserves a free stop at the route's end or routes to another one of the target halt.
	bool choose_route(sint32 &restart_speed, ribi_t::ribi start_direction, uint16 index);

private:
	/// 3 on the northbound and eastbound lane of right-hand traffic, else 1.
	void calc_disp_lane();
	/// Releases the stop positions at the end of the route that the leading vehicle reserved.
	void unreserve_stop_positions();
	void reserve_stop_positions();
	/// At the last tile of a passing run on a one-way road: three more tiles while the traffic lane is taken.
	void extend_passing_run(const strasse_t *road);
	/// Stops the convoy until the way is clear: restart speed 0 and WAITING_FOR_CLEARANCE.
	void wait_for_clearance(sint32 &restart_speed);
	/// Waits for a stuck blocker, else follows it at three quarters of the speed.
	void wait_or_follow(const vehicle_base_t *blocker, sint32 &restart_speed);
	/// The convoy's own answer to a blocker found on the tile `found_at` tiles past the route index: may pass it
	/// (true), or waits or follows it (false).
	bool blocked_by(vehicle_base_t *blocker, const strasse_t *road, uint32 found_at, sint32 &restart_speed);
	/// The lane rules on one-way roads that may still stop the convoy or move it over; road is the last road
	/// examined, k tiles past the route index.
	bool final_lane_checks(const strasse_t *road, uint32 k, bool answer, sint32 &restart_speed);

	koord3d junction_stop_pos = koord3d::invalid;
	vector_tpl<koord3d> reserved_tiles;
	koord3d last_entered_pos = koord3d::invalid;
};
