#pragma once

#include "vehicle/velvehicle.h"

class schiene_t;
class signal_t;

/// A vehicle of track-bound transport: trains and trams, and the monorail, maglev and narrow-gauge kinds. Its
/// leading vehicle reserves the track ahead block by block, from signal to signal; its last vehicle releases
/// every tile it leaves.
class rail_vehicle_t : public vehicle_t {
public:
	rail_vehicle_t(koord3d pos, const vehicle_desc_t *desc, player_t *owner, convoi_t *cnv);
	/// A missing descriptor is replaced by the best matching one of the way type; none leaves it null.
	rail_vehicle_t(loadsave_t *file, bool is_first, bool is_last, waytype_t wt = track_wt);
	/// The leading vehicle gives back what its convoy holds ahead; every vehicle the track under it.
	~rail_vehicle_t() override;

	typ get_typ() const override { return rail_vehicle; }
	waytype_t get_waytype() const override { return track_wt; }
	void enter_tile(grund_t *gr) override;
	void leave_tile() override;
	bool check_next_tile(const grund_t *gr) const override { return check_next_tile(gr, false); }
	/// With coupling, a tile held by a loading convoy that this one may couple to stays passable.
	bool check_next_tile(const grund_t *gr, bool coupling) const override;
	bool can_enter_tile(const grund_t *gr, sint32 &restart_speed, uint8 second_check_count) override;
	using vehicle_t::can_enter_tile;
	bool calc_route(koord3d start, koord3d target, sint32 max_speed, route_t *route) override;
	void set_convoi(convoi_t *c) override;
	schedule_t *generate_new_schedule() const override;
	int get_cost(const grund_t *gr, const weg_t *way, int max_speed, ribi_t::ribi from) const override;
	int get_cost_upslope() const override { return 25; }
	/// A free platform end of target_halt, long enough for the convoy: the end a choose signal looks for.
	bool is_target(const grund_t *gr, const grund_t *prev_gr) const override;
	/// A partner waiting on a platform of target_halt that this convoy may couple to, with room behind it for
	/// the whole arriving chain; coupling_steps_out: the step in the tile at which the partner's end stands.
	bool is_coupling_target(const grund_t *gr, const grund_t *prev_gr, sint16 &coupling_steps_out) const override;

	/// Reserves (or releases) the track along the route from start; count signals are passed, 0 ends at the next
	/// one. Sets the route indices of the block's end signal and of its first level crossing (65530 for none).
	/// A refused reservation is rolled back whole. Always false when releasing.
	bool block_reserver(const route_t *route, uint16 start, uint16 &next_signal, uint16 &next_crossing, uint32 count,
	    bool reserve, bool force_unreserve, bool record_tiles = false) const;
	/// Whether the signal on route tile signal_index lets the convoy into the block behind it.
	bool is_signal_clear(uint16 signal_index, sint32 &restart_speed);
	bool is_pre_signal_clear(signal_t *sig, uint16 signal_index, sint32 &restart_speed);
	bool is_priority_signal_clear(signal_t *sig, uint16 signal_index, sint32 &restart_speed);
	bool is_choose_signal_clear(signal_t *sig, uint16 signal_index, sint32 &restart_speed);
	bool is_longblock_signal_clear(signal_t *sig, uint16 signal_index, sint32 &restart_speed);
	/// The long-block decision, taken only while the convoy waits or drives: reserves through the station at the
	/// route's end and the legs beyond it up to their first signal.
	bool check_longblock_signal(signal_t *sig, uint16 signal_index, sint32 &restart_speed);

	/// The track of this vehicle's way type on the ground, or null.
	schiene_t *track_of(const grund_t *gr) const;

protected:
	/// The walk along the route to a convoy waiting to be coupled to: the route index and the step within that
	/// tile at which the partner's end stands.
	bool can_couple(
	    const route_t *route, uint16 start, uint16 &coupling_index, uint8 &coupling_steps_out, bool from_choose);

private:
	/// The simple-signal rule for the signal on route tile i: the next block, or a red signal and a stop.
	bool reserve_simple(signal_t *sig, uint16 i, sint32 &restart_speed);
	/// Whether v belongs to another convoy, loading, that this one may couple to.
	bool may_couple_to(const rail_vehicle_t *v) const;
	/// The first vehicle at an end of such a convoy on the ground, or null.
	const rail_vehicle_t *coupling_partner_on(const grund_t *gr) const;
	/// The convoy's length in tiles as the platform extension asks for it.
	int stop_length() const;
};

class monorail_vehicle_t : public rail_vehicle_t {
public:
	monorail_vehicle_t(koord3d pos, const vehicle_desc_t *desc, player_t *owner, convoi_t *c)
	    : rail_vehicle_t(pos, desc, owner, c)
	{
	}
	monorail_vehicle_t(loadsave_t *file, bool is_first, bool is_last)
	    : rail_vehicle_t(file, is_first, is_last, monorail_wt)
	{
	}
	typ get_typ() const override { return monorail_vehicle; }
	waytype_t get_waytype() const override { return monorail_wt; }
	schedule_t *generate_new_schedule() const override;
};

class maglev_vehicle_t : public rail_vehicle_t {
public:
	maglev_vehicle_t(koord3d pos, const vehicle_desc_t *desc, player_t *owner, convoi_t *c)
	    : rail_vehicle_t(pos, desc, owner, c)
	{
	}
	maglev_vehicle_t(loadsave_t *file, bool is_first, bool is_last) : rail_vehicle_t(file, is_first, is_last, maglev_wt)
	{
	}
	typ get_typ() const override { return maglev_vehicle; }
	waytype_t get_waytype() const override { return maglev_wt; }
	schedule_t *generate_new_schedule() const override;
};

class narrowgauge_vehicle_t : public rail_vehicle_t {
public:
	narrowgauge_vehicle_t(koord3d pos, const vehicle_desc_t *desc, player_t *owner, convoi_t *c)
	    : rail_vehicle_t(pos, desc, owner, c)
	{
	}
	narrowgauge_vehicle_t(loadsave_t *file, bool is_first, bool is_last)
	    : rail_vehicle_t(file, is_first, is_last, narrowgauge_wt)
	{
	}
	typ get_typ() const override { return narrowgauge_vehicle; }
	waytype_t get_waytype() const override { return narrowgauge_wt; }
	schedule_t *generate_new_schedule() const override;
};
