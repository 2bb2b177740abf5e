#pragma once

#include "vehicle/velvehicle.h"

class runway_t;

/// An aircraft: taxis over taxiways and runways on reserved tiles, takes off, flies a straight line, a holding
/// circle and a straight approach to the landing runway, and taxis to a free stop position. Its route marks the
/// take-off, touchdown and stop-search indices.
class air_vehicle_t : public vehicle_t {
public:
	enum flight_state_t {
		taxiing = 0,
		departing = 1,
		flying = 2,
		landing = 3,
		looking_for_parking = 4,
		circling = 5,
		runway_search = 6
	};
	/// A route index that is not set.
	static constexpr uint32 UNSET = 2147483647;

	air_vehicle_t(koord3d pos, const vehicle_desc_t *desc, player_t *owner, convoi_t *cnv);
	/// A missing descriptor is replaced by the best matching aircraft; none leaves it null.
	air_vehicle_t(loadsave_t *file, bool is_first, bool is_last);
	/// Marks both places it may be drawn at, in the air and on the ground.
	~air_vehicle_t() override;

	typ get_typ() const override { return air_vehicle; }
	waytype_t get_waytype() const override { return air_wt; }
	image_id get_image() const override { return is_flying() ? IMG_EMPTY : image; }
	/// In the air the image at ground level is the shadow.
	FLAGGED_PIXVAL get_outline_colour() const override;
	image_id get_outline_image() const override { return is_flying() ? image : IMG_EMPTY; }
	const char *is_deletable(const player_t *player) override;
	void display_after(int xpos, int ypos, sint8 clip_num) const override;
	void hop(grund_t *gr) override;
	void enter_tile(grund_t *gr) override;
	bool is_flying() const override;
	void calc_friction(const grund_t *gr) override;
	bool check_next_tile(const grund_t *gr) const override;
	bool can_enter_tile(const grund_t *gr, sint32 &restart_speed, uint8 second_check_count) override;
	using vehicle_t::can_enter_tile;
	ribi_t::ribi get_ribi(const grund_t *gr) const override;
	bool calc_route(koord3d start, koord3d target, sint32 max_speed, route_t *route) override;
	void set_convoi(convoi_t *c) override;
	schedule_t *generate_new_schedule() const override;
	void rdwr_from_convoi(loadsave_t *file) override;
	bool is_target(const grund_t *gr, const grund_t *prev_gr) const override;
	int get_cost(const grund_t *gr, const weg_t *way, int max_speed, ribi_t::ribi from) const override;

	/// Reserves (or releases) the runway along the convoy's route from start to before end, one runway at a time.
	/// A refused reservation is rolled back; false then, and for a route of fewer than two positions.
	bool block_reserver(uint32 start, uint32 end, bool reserve) const;
	/// Reserves a free stop position of the target station and routes to it from the landing runway's end.
	bool find_route_to_stop_position();

	flight_state_t get_flight_state() const { return flight_state; }
	sint16 get_flying_height() const { return flying_height; }
	sint16 get_target_height() const { return target_height; }
	uint32 get_takeoff() const { return takeoff; }
	uint32 get_touchdown() const { return touchdown; }
	uint32 get_search_for_stop() const { return search_for_stop; }
	/// The waypoint extension of a route keeps the indices of its first part.
	void set_flight_data(flight_state_t state, uint32 stop, uint32 down, uint32 off)
	{
		flight_state = state;
		search_for_stop = stop;
		touchdown = down;
		takeoff = off;
	}

	/// The air way on the ground, or null.
	static runway_t *air_way_of(const grund_t *gr);
	/// The height of one height level, in the units of flying_height.
	static sint16 height_step();

private:
	/// Another aircraft stands on the ground of gr.
	bool aircraft_standing_on(const grund_t *gr) const;
	/// The take-off runway for the position, else the landing runway.
	void reserve_for_position(bool reserve, uint32 takeoff_margin);
	/// Takes again the runway that the aircraft held where it stands on its route, as after loading.
	void reserve_held_runway();

	ribi_t::ribi approach_dir = ribi_t::northeast;
	koord3d search_start = koord3d(0, 0, 0), search_end = koord3d(0, 0, 0);
	flight_state_t flight_state = taxiing;
	sint16 flying_height = 0;
	sint16 target_height = 0;
	uint32 search_for_stop = UNSET, touchdown = UNSET, takeoff = UNSET;
	/// The runway that a loaded aircraft held when it was saved: 1 the take-off one, 2 the landing one, 0 none; -1
	/// for a file that does not say, whose holds are told from the flight state.
	sint8 loaded_hold = -1;
	/// The friction that hop() chose for the tile being entered.
	sint16 hop_friction = 16;
};
