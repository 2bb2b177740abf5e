#pragma once

#include <string>

#include "dataobj/koord3d.h"
#include "tpl/quickstone_tpl.h"
#include "veltypes.h"

class convoi_t;
class player_t;

typedef quickstone_tpl<convoi_t> convoihandle_t;

/// A convoy: vehicles that travel together. What the world needs of it; vehicles, routes and schedules come with
/// the convoys.
class convoi_t {
public:
	/// Joins the world's convoy list.
	explicit convoi_t(player_t *owner);
	virtual ~convoi_t();
	convoi_t(const convoi_t &) = delete;
	convoi_t &operator=(const convoi_t &) = delete;

	convoihandle_t self_handle() const { return self; }
	player_t *get_owner() const { return owner; }
	const char *get_name() const { return name.c_str(); }
	void set_name(const char *new_name) { name = new_name; }
	/// The first vehicle's position; invalid without vehicles.
	koord3d get_pos() const { return koord3d::invalid; }

	/// The periodic work; a convoy may take itself out of the world during it.
	virtual void step() {}
	virtual void new_month() {}
	/// Leaves the world's list and is deleted.
	void destroy();

private:
	convoihandle_t self;
	player_t *owner;
	std::string name;
};
