#pragma once

#include "dataobj/koord3d.h"
#include "tpl/quickstone_tpl.h"
#include "tpl/slist_tpl.h"
#include "veltypes.h"

class convoi_t;
class player_t;

typedef quickstone_tpl<convoi_t> convoihandle_t;

/// A depot: keeps, buys, assembles and starts convoys. What the convoys ask of it.
class depot_t {
public:
	/// Every depot of the world, in the order of building.
	static inline slist_tpl<depot_t *> all_depots;

	virtual ~depot_t() = default;

	koord3d get_pos() const { return pos; }
	player_t *get_owner() const { return owner; }
	waytype_t get_waytype() const { return waytype; }

	/// A convoy entered the depot; schedule_adjust when it has a schedule.
	void convoi_arrived(convoihandle_t cnv, bool schedule_adjust);
	/// True when the convoy left the depot.
	bool start_convoi(convoihandle_t cnv, bool local_execution);

protected:
	koord3d pos = koord3d::invalid;
	player_t *owner = nullptr;
	waytype_t waytype = invalid_wt;
};
