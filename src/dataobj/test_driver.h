// What a route search asks about tiles; vehicles and the way checks of other parts answer it.
#pragma once

#include "dataobj/ribi.h"
#include "veltypes.h"

class grund_t;
class weg_t;

/// The driver of a route search: which grounds it may be on, which ways lead on, what entering costs and, for the
/// nearest-target search, what counts as arrived.
class test_driver_t {
public:
	virtual ~test_driver_t() = default;

	/// Whether the driver may be on the ground at all.
	virtual bool check_next_tile(const grund_t *gr) const = 0;
	/// The same; the flag tells that the nearest-target search asks.
	virtual bool check_next_tile(const grund_t *gr, bool nearest_target) const
	{
		(void)nearest_target;
		return check_next_tile(gr);
	}
	/// The directions in which the driver may leave the ground.
	virtual ribi_t::ribi get_ribi(const grund_t *gr) const = 0;
	/// any_wt follows every way; air_wt reaches every neighbouring surface ground, with or without a way.
	virtual waytype_t get_waytype() const = 0;
	/// The cost of entering the ground, whose way of the driver's kind may be null, in the direction of the step.
	virtual int get_cost(const grund_t *gr, const weg_t *way, int max_speed, ribi_t::ribi from) const = 0;
	/// Whether the nearest-target search may end on the ground, reached from `previous` (null at the start).
	virtual bool is_target(const grund_t *gr, const grund_t *previous) const = 0;
	/// The same when the search looks for a convoy to couple with; the search clears `value` first.
	virtual bool is_coupling_target(const grund_t *gr, const grund_t *previous, sint16 &value) const
	{
		(void)gr, (void)previous, (void)value;
		return false;
	}
	/// The cost of one height step up, which the heuristic adds; 0 for none.
	virtual int get_cost_upslope() const { return 0; }
};
