#pragma once

#include "player/velplayer.h"

/// The base of the computer players: which transport kinds a strategy may use and how fast it builds.
class ai_t : public player_t {
public:
	using player_t::player_t;

	bool has_road_transport() const { return road_transport; }
	bool has_rail_transport() const { return rail_transport; }
	bool has_ship_transport() const { return ship_transport; }
	bool has_air_transport() const { return air_transport; }
	/// A strategy may refuse a value and keep its flag.
	virtual void set_road_transport(bool yes) { road_transport = yes; }
	virtual void set_rail_transport(bool yes) { rail_transport = yes; }
	virtual void set_ship_transport(bool yes) { ship_transport = yes; }
	virtual void set_air_transport(bool yes) { air_transport = yes; }

	sint32 get_construction_speed() const { return construction_speed; }
	void set_construction_speed(sint32 speed) { construction_speed = speed; }

protected:
	bool road_transport = false, rail_transport = false, ship_transport = false, air_transport = false;
	sint32 construction_speed = 0;
};
