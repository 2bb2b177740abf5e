// City cars and the base they share with pedestrians: movers on roads that belong to nobody's service.
#pragma once

#include "dataobj/koord3d.h"
#include "descriptor/citycar_desc.h"
#include "tpl/stringhashtable_tpl.h"
#include "tpl/vector_tpl.h"
#include "tpl/weighted_vector_tpl.h"
#include "vehicle/velvehicle.h"
#include "velsync.h"

class cbuffer_t;
class grund_t;
class karte_t;
class loadsave_t;
class strasse_t;

/// A mover of the public service on the roads, stepped in the world's sync list until its time to live is used up.
class road_user_t : public vehicle_base_t, public sync_steppable {
public:
	/// Leaves from the edge of gr in a direction drawn from random that its road continues in.
	road_user_t(grund_t *gr, uint16 random);
	/// The empty state that a record fills.
	road_user_t();

	void rdwr(loadsave_t *file) override;
	void finish_rd() override;
	/// Opens the information window only when the user asked for road users' windows.
	void show_info() override;

	sint32 get_time_to_life() const { return time_to_life; }
	void set_time_to_life(sint32 t) { time_to_life = t; }

protected:
	/// Distance units gathered but not yet driven.
	uint32 weg_next = 0;
	/// World ticks left; at 0 or below the sync list deletes the mover.
	sint32 time_to_life = 0;
};

/// A city car: no schedule, a ring of tiles ahead chosen by weighted chance, lanes and overtaking like road
/// convoys, and a life of a few months.
class private_car_t : public road_user_t, public overtaker_t {
public:
	static inline stringhashtable_tpl<const citycar_desc_t *> table;

	static bool register_desc(const citycar_desc_t *desc);
	static bool successfully_loaded();
	/// The kinds available at the world's date, by introduction, top speed and name.
	static void build_timeline_list(karte_t *world);
	/// Nobody creates city cars while this holds.
	static bool list_empty() { return liste_timeline.empty(); }
	static const weighted_vector_tpl<const citycar_desc_t *> &get_timeline() { return liste_timeline; }
	/// Forgets every kind, for the next pak set.
	static void reset();

	/// The caller adds the car to the ground's object list and to the world's sync list; target is unused.
	private_car_t(grund_t *gr, koord target);
	/// Joins the sync list only with a descriptor; the object list drops a car without one.
	explicit private_car_t(loadsave_t *file);
	~private_car_t() override;

	const char *get_name() const override { return "Verkehrsteilnehmer"; }
	typ get_typ() const override { return private_car; }
	waytype_t get_waytype() const override { return road_wt; }
	const citycar_desc_t *get_desc() const { return desc; }
	void rotate90() override;
	void rdwr(loadsave_t *file) override;
	void info(cbuffer_t &buf) const override;
	void calc_image() override;
	grund_t *hop_check() override;
	void hop(grund_t *gr) override;
	void get_screen_offset(int &xoff, int &yoff, sint16 raster_width) const override;
	void get_screen_offset(int &xoff, int &yoff, sint16 raster_width, bool prev_based) const;
	bool is_stuck() override { return current_speed == 0; }
	void enter_tile(grund_t *gr) override;
	void leave_tile() override;
	overtaker_t *get_overtaker() override { return this; }
	sync_result sync_step(uint32 delta_t) override;
	bool can_overtake(overtaker_t *other, sint32 other_speed, sint16 steps_other) override;
	/// The mover in the other lane ahead, beside or just behind; with only_search_top, on next_pos only.
	virtual const vehicle_base_t *other_lane_blocked(bool only_search_top = false) const;
	void refresh(sint8 prev, sint8 current) override;

	/// The lower of the top speed and the road's limit on the car's tile; 0 off the road.
	uint16 get_speed_limit() const;
	uint16 get_current_speed() const { return current_speed; }
	/// Slows a fast car three tiles long so that a mover on the other lane finds room.
	void yield_lane_space();
	void set_next_cross_lane(bool on);
	bool get_next_cross_lane();
	void unreserve_all_tiles();
	const vector_tpl<koord3d> &get_reserved_tiles() const { return reserved_tiles; }
	uint32 get_ms_traffic_jam() const { return ms_traffic_jam; }
	koord3d get_pos_prev() const { return pos_prev; }
	/// Ring slot k after slot i.
	uint8 idx_in_scope(uint8 i, sint32 k) const;
	koord3d get_route_slot(uint8 slot) const { return route[slot]; }
	uint8 get_route_index() const { return route_index; }
	uint8 get_ring_length() const;

	void calc_current_speed(const grund_t *gr, uint32 delta_t);
	bool is_rerouting_needed() const;
	koord3d find_destination(uint8 slot);
	/// The check of the next tile; may reserve junction quarters and start or end a passing run.
	bool ist_weg_frei(grund_t *gr);
	/// The first mover on gr in the other lane than this car.
	const vehicle_base_t *is_there_car(const grund_t *gr) const;
	bool calc_lane_affinity(uint8 lane_affinity_sign);

	sint8 lane_affinity = 0;
	uint8 lane_affinity_end_index = 255;
	sint8 yield_until_index = -1;
	bool faster_vehicle_behind = false;

private:
	static inline weighted_vector_tpl<const citycar_desc_t *> liste_timeline;

	/// 255 slots of the invalid position, so that the ring never reallocates while the car drives.
	void init_ring();
	void calc_disp_lane();
	/// The sync list deletes the car at its next step; the answer of a failed check.
	bool die()
	{
		time_to_life = 0;
		return false;
	}
	/// Waits without counting the time as a jam.
	bool hold()
	{
		ms_traffic_jam = 0;
		return false;
	}

	const citycar_desc_t *desc = nullptr;
	vector_tpl<koord3d> route;
	uint8 route_index = 0;
	uint16 current_speed = 48;
	uint32 ms_traffic_jam = 0;
	bool next_cross_lane = false;
	uint32 cross_lane_request_ticks = 0;
	vector_tpl<koord3d> reserved_tiles;
	koord3d pos_prev = koord3d::invalid;
};
