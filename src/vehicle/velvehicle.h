#pragma once

#include "dataobj/ribi.h"
#include "velobj.h"
#include "veltypes.h"

/// What all moving objects share: a map object that moves in steps along tiles.
class vehicle_base_t : public obj_t {
public:
	using obj_t::obj_t;

	/// 0 and 4 the pavements, 1 and 3 the road lanes, 2 every other mover.
	uint8 get_disp_lane() const { return disp_lane; }
	void set_disp_lane(uint8 lane) { disp_lane = lane & 7; }
	ribi_t::ribi get_direction() const { return direction; }
	void set_direction(ribi_t::ribi dir) { direction = dir; }
	/// Adds the drawing offset within its tile.
	virtual void get_screen_offset(int &xoff, int &yoff, sint16 raster_width) const
	{
		(void)xoff, (void)yoff, (void)raster_width;
	}
	/// Takes the vehicle out of the object list of its ground.
	virtual void leave_tile();
	/// An aircraft in the air is not drawn with the vehicles of the ground.
	virtual bool is_flying() const { return false; }

	/// The screen length of a diagonal step, in 1/1024 of a straight one.
	static inline uint16 diagonal_multiplier = 724;
	static inline uint8 diagonal_vehicle_steps_per_tile = 181;
	/// The same in the game being loaded, whose positions have to be converted.
	static inline uint8 old_diagonal_vehicle_steps_per_tile = 181;

	/// Neither may be 0.
	static void set_diagonal_multiplier(uint32 multiplier, uint32 old_multiplier)
	{
		diagonal_multiplier = multiplier;
		diagonal_vehicle_steps_per_tile = diagonal_steps(multiplier);
		old_diagonal_vehicle_steps_per_tile = diagonal_steps(old_multiplier);
	}

protected:
	ribi_t::ribi direction = ribi_t::none;
	uint8 disp_lane = 2;

private:
	static uint8 diagonal_steps(uint32 multiplier) { return 130560 / multiplier + 1; }
};

class convoi_t;
class loadsave_t;
class player_t;
class route_t;
class vehicle_desc_t;

/// One vehicle of a player's convoy. What the stations and depots use of it.
class vehicle_t : public vehicle_base_t {
public:
	vehicle_t(koord3d pos, const vehicle_desc_t *desc, player_t *owner);
	/// Reads the record of a vehicle stored in a depot or a convoy.
	vehicle_t(loadsave_t *file, bool is_leading, bool is_last);

	typ get_typ() const override;
	waytype_t get_waytype() const override;
	image_id get_image() const override;
	const vehicle_desc_t *get_desc() const;
	convoi_t *get_convoi() const;
	void set_convoi(convoi_t *c);
	void set_leading(bool on);
	void set_last(bool on);
	sint32 get_purchase_time() const;
	sint64 calc_sale_value() const;
	void discard_cargo();
	void remove_stale_cargo();
	/// True unless no route was found.
	virtual bool calc_route(koord3d start, koord3d target, sint32 max_speed, route_t *route);
	void rdwr_from_convoi(loadsave_t *file);

private:
	const vehicle_desc_t *desc = nullptr;
	convoi_t *cnv = nullptr;
	sint32 purchase_month = 0;
	bool leading = false, last = false;
};
