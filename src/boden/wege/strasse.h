#pragma once

#include "boden/wege/weg.h"

class vehicle_base_t;

/// A road: a way with a sidewalk, a one-way mask, an overtaking mode, counts by axis and four quarters of the
/// tile that road vehicles reserve.
class strasse_t : public weg_t {
public:
	enum overtaking_mode_t : sint32 {
		overtaking_halt = -1,
		overtaking_oneway = 0,
		overtaking_twoway = 1,
		overtaking_loading_only = 2,
		overtaking_prohibited = 3,
		overtaking_inverted = 4
	};
	enum street_flag_t : uint8 { AVOID_CITYROAD = 0x01, CITYCAR_NO_ENTRY = 0x02 };

	static inline const way_desc_t *default_strasse = nullptr;
	/// Draw reserved roads with an outline.
	static inline bool show_reservations = false;
	/// Draw the open directions as arrows and colour roads with street flags.
	static inline bool show_masked_ribi = false;

	strasse_t();
	explicit strasse_t(loadsave_t *file);

	waytype_t get_waytype() const override { return road_wt; }
	void rotate90() override;
	image_id get_front_image() const override;
	FLAGGED_PIXVAL get_outline_colour() const override;
	image_id get_outline_image() const override { return get_image(); }
	void rdwr(loadsave_t *file) override;
	void init_statistics() override;
	/// A one-way mask closes its directions only in the one-way and halt modes.
	ribi_t::ribi get_ribi() const override;
	void new_month() override;

	/// Setting it limits a fast road to 50 km/h; clearing it keeps the limit.
	void set_gehweg(bool on);

	/// mask closes a direction, allow opens one; on a straight road either also sets the opposite direction.
	void update_ribi_mask_oneway(ribi_t::ribi mask, ribi_t::ribi allow);

	overtaking_mode_t get_overtaking_mode() const { return overtaking_mode; }
	void set_overtaking_mode(overtaking_mode_t mode) { overtaking_mode = mode; }
	ribi_t::ribi get_ribi_mask_oneway() const { return ribi_mask_oneway; }
	void set_ribi_mask_oneway(ribi_t::ribi m) { ribi_mask_oneway = m & 15; }
	uint8 get_street_flags() const { return street_flags; }
	void set_street_flags(uint8 f) { street_flags = f; }

	/// Counts by axis too: north-south when dir holds north or south.
	void book(int amount, way_statistics kind, ribi_t::ribi dir);
	sint16 get_axis_statistics(int month, way_statistics kind, int axis) const
	{
		return axis_statistics[month][kind][axis];
	}
	/// 5 north-south, 10 east-west or 15: the axis with more convoys, last month first.
	ribi_t::ribi get_prior_direction() const;

	/// The quarters (1 north-west, 2 north-east, 4 south-west, 8 south-east) that a vehicle driving from one
	/// neighbour to another needs with right-hand traffic; 0 for a pair that needs none.
	static uint8 calc_reservation_flag(ribi_t::ribi from, ribi_t::ribi to);
	bool is_reserved_by_others(const vehicle_base_t *v, bool other_lane, koord3d from, koord3d to) const;
	/// All needed quarters or none.
	bool reserve(vehicle_base_t *v, bool other_lane, koord3d from, koord3d to);
	/// Whether the vehicle held a quarter.
	bool unreserve(const vehicle_base_t *v);
	/// Frees every quarter without telling the holders.
	void unreserve_all();
	const vehicle_base_t *get_reserved_by(int quarter) const { return reserved_by[quarter]; }

	/// The road's lines of the ground's window.
	void info_road(cbuffer_t &buf) const;

private:
	uint8 needed_quarters(bool other_lane, koord3d from, koord3d to) const;

	overtaking_mode_t overtaking_mode = overtaking_twoway;
	uint8 ribi_mask_oneway = 0;
	uint8 street_flags = 0;
	uint8 reserved_byte = 0;
	sint16 axis_statistics[MAX_WAY_STAT_MONTHS][MAX_WAY_STATISTICS][2];
	vehicle_base_t *reserved_by[4] = {};
};
