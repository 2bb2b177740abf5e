#pragma once

#include "vehicle/velvehicle.h"

/// A ship: sails on open water and on canals, with no stop reservations, signals or lanes; only water and level
/// crossings decide where it may go.
class water_vehicle_t : public vehicle_t {
public:
	water_vehicle_t(koord3d pos, const vehicle_desc_t *desc, player_t *owner, convoi_t *cnv);
	/// A missing descriptor is replaced by the best matching ship, the ship read before as context; none leaves it
	/// null for the convoy to drop.
	water_vehicle_t(loadsave_t *file, bool is_first, bool is_last);

	typ get_typ() const override { return water_vehicle; }
	waytype_t get_waytype() const override { return water_wt; }
	void enter_tile(grund_t *gr) override;
	void calc_friction(const grund_t *gr) override;
	bool check_next_tile(const grund_t *gr) const override;
	bool can_enter_tile(const grund_t *gr, sint32 &restart_speed, uint8 second_check_count) override;
	using vehicle_t::can_enter_tile;
	schedule_t *generate_new_schedule() const override;
	int get_cost(const grund_t *, const weg_t *, int, ribi_t::ribi) const override { return 1; }
	bool is_target(const grund_t *, const grund_t *) const override { return false; }

	/// The canal (or river) on the ground; null on open water without a way and on dry land.
	static weg_t *water_way_of(const grund_t *gr);
};
