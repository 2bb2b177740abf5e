#pragma once

#include <mutex>
#include <vector>

#include "veltypes.h"

/// The balance of one connected group of power lines: the power fed in and asked for, in 1/4096 MW, and the shares
/// (16.16, 65536 all) of the supply used and of the demand met.
class powernet_t {
public:
	static constexpr uint8 POWER_TO_MW = 12;
	static constexpr uint8 FRACTION_PRECISION = 16;
	/// The most a net counts of its supply or demand: 4,000,000 MW.
	static constexpr uint64 max_capacity = uint64(4000000) << POWER_TO_MW;

	powernet_t();
	~powernet_t();
	powernet_t(const powernet_t &) = delete;
	powernet_t &operator=(const powernet_t &) = delete;

	/// Computes the shares of every net.
	static void step_all(uint32 delta_t);
	/// Deletes every net, for a game being loaded.
	static void new_world();
	static const std::vector<powernet_t *> &get_list() { return powernet_list; }

	uint64 get_supply() const { return supply < max_capacity ? supply : max_capacity; }
	uint64 get_demand() const { return demand < max_capacity ? demand : max_capacity; }
	void add_supply(sint64 change) { supply += change; }
	void add_demand(sint64 change) { demand += change; }
	uint32 get_supply_use() const { return supply_use; }
	uint32 get_demand_met() const { return demand_met; }

	/// A number that tells nets apart in texts.
	uint32 get_id() const { return id; }

private:
	void step();

	static inline std::vector<powernet_t *> powernet_list;
	static inline std::mutex netlist_mutex;
	static inline uint32 next_id = 1;

	uint64 supply = 0;
	uint64 demand = 0;
	uint32 supply_use = 1 << FRACTION_PRECISION;
	uint32 demand_met = 1 << FRACTION_PRECISION;
	uint32 id;
};
