#pragma once

#include "tpl/vector_tpl.h"
#include "velware.h"

class cbuffer_t;

/// The sorted text of a list of packets, as station and convoy windows show it.
class freight_list_sorter_t {
public:
	enum sort_mode_t : uint8 { sort_by_target = 0, sort_by_via = 1, sort_by_via_sum = 2, sort_by_amount = 3 };

	/// Appends headings per goods or category and a line per packet. In sort_by_via_sum packets to the same next
	/// transfer are combined. With capacities (one packet per goods, its amount the capacity) the headings show
	/// them, in the list's order.
	static void sort_freight(const vector_tpl<ware_t> &packets, cbuffer_t &buf, sort_mode_t mode,
	    const vector_tpl<ware_t> *capacities, const char *what);

	/// Whether a comes before b in the current mode.
	static bool compare_ware(const ware_t &a, const ware_t &b);

	/// "total/capacity unit category what", the capacity left out when 0.
	static void add_ware_heading(cbuffer_t &buf, uint64 total, uint32 capacity, const ware_t *packet, const char *what);

private:
	static inline sort_mode_t sortby = sort_by_target;
};
