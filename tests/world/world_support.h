// Map objects and worlds for the world tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "boden/boden.h"
#include "dataobj/environment.h"
#include "support/flat_world.h"
#include "vehicle/velvehicle.h"
#include "velobj.h"
#include "velworld.h"

/// A map object of any type, with its offsets, way type and season answer.
class test_obj_t : public obj_t {
public:
	test_obj_t(typ type, sint8 xoff = 0, sint8 yoff = 0, waytype_t waytype = invalid_wt) :
	    type(type), waytype(waytype)
	{
		set_xoff(xoff);
		set_yoff(yoff);
	}

	typ get_typ() const override { return type; }
	waytype_t get_waytype() const override { return waytype; }
	image_id get_image() const override { return image; }
	bool check_season(bool) override { return keep_in_season; }
	void cleanup(player_t *) override { cleaned_up = true; }

	typ type;
	waytype_t waytype;
	image_id image = IMG_EMPTY;
	bool keep_in_season = true;
	bool cleaned_up = false;
};

/// A moving object on a lane, heading one way.
class test_vehicle_t : public vehicle_base_t {
public:
	test_vehicle_t(typ type, uint8 lane, ribi_t::ribi direction) : type(type)
	{
		set_flag(is_vehicle);
		set_disp_lane(lane);
		set_direction(direction);
	}

	typ get_typ() const override { return type; }
	image_id get_image() const override { return IMG_EMPTY; }
	void leave_tile() override
	{
		left_tile = true;
		vehicle_base_t::leave_tile();
	}

	typ type;
	bool left_tile = false;
};

/// Climate borders under which land up to six steps above the sea is temperate, as the flat test worlds assume.
inline void use_temperate_lowland(settings_t &sets)
{
	sets.climate_borders[mediterran_climate] = sets.climate_borders[tropic_climate];
}

/// A flat temperate world of the given size, torn down with the fixture.
class world_test_t : public ::testing::Test {
protected:
	explicit world_test_t(sint16 w = 16, sint16 h = 16) { make_world(w, h); }
	~world_test_t() override { world.reset(); }

	void make_world(sint16 w, sint16 h)
	{
		world.reset();
		settings_t sets = env_t::default_settings;
		sets.size_x = w;
		sets.size_y = h;
		use_temperate_lowland(sets);
		world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
	}

	/// The surface ground of a tile.
	grund_t *surface(sint16 x, sint16 y) const { return world->lookup_surface(koord(x, y)); }

	std::unique_ptr<karte_t> world;
};
