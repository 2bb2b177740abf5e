/*
 * Registers each net in a shared list for its lifetime and turns its supply and demand into two
 * shares per step.
 */
#include "dataobj/powernet.h"

#include <algorithm>

powernet_t::powernet_t()
{
	std::lock_guard<std::mutex> lock(netlist_mutex);
	id = next_id++;
	powernet_list.push_back(this);
}

powernet_t::~powernet_t()
{
	std::lock_guard<std::mutex> lock(netlist_mutex);
	if (auto it = std::ranges::find(powernet_list, this); it != powernet_list.end()) {
		*it = powernet_list.back();
		powernet_list.pop_back();
	}
}

void powernet_t::step()
{
	const uint64 s = get_supply(), d = get_demand();
	// The comparison also keeps the divisor above zero: supply 200 and demand 50 give 16384, a
	// quarter.
	supply_use = d < s ? static_cast<uint32>((d << FRACTION_PRECISION) / s) : 1 << FRACTION_PRECISION;
	demand_met = s < d ? static_cast<uint32>((s << FRACTION_PRECISION) / d) : 1 << FRACTION_PRECISION;
}

void powernet_t::step_all(uint32 delta_t)
{
	if (delta_t == 0) {
		return;
	}
	for (powernet_t *net : powernet_list) {
		net->step();
	}
}

void powernet_t::new_world()
{
	// The destructor itself takes the net off the list, which ends this loop.
	while (!powernet_list.empty()) {
		delete powernet_list.back();
	}
}
