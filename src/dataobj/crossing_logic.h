#pragma once

#include "descriptor/crossing_desc.h"
#include "tpl/minivec_tpl.h"
#include "tpl/vector_tpl.h"

class cbuffer_t;
class crossing_t;
class vehicle_base_t;

/// The shared state of the level crossings that lie side by side across one pair of ways: the vehicles of each
/// way on them and whether they are open. Vehicles of the descriptor's second way close them. Also keeps the kinds
/// of level crossings.
class crossing_logic_t {
public:
	using desc_list_t = vector_tpl<const crossing_desc_t *>;

	enum crossing_state_t : uint8 {
		crossing_invalid = 0,
		crossing_open = 1,
		crossing_closing_vehicle = 2,
		crossing_closed = 3,
		NUM_CROSSING_STATES = 4
	};

	explicit crossing_logic_t(const crossing_desc_t *desc) : desc(desc) {}

	/// Ignores a crossing of way types that cannot cross.
	static void register_desc(const crossing_desc_t *desc);

	/// The crossings of two way types in either order, fastest first; null when the two cannot cross.
	static const desc_list_t *get_crossings(sint32 waytype1, sint32 waytype2) { return find_list(waytype1, waytype2); }

	/// The kind that fits the wanted speeds best among those available at the date (0 any date); null for none.
	static const crossing_desc_t *get_crossing(waytype_t a, waytype_t b, sint32 speed_a, sint32 speed_b,
	    uint16 date);

	/// Forgets every kind, for the next pak set.
	static void reset();

	/// Puts the crossing into the group of the crossings in its line, creating or merging groups.
	static void add(crossing_t *cr, crossing_state_t state);
	/// Takes the crossing out, splits its group where it leaves a gap, and deletes the logic with its last crossing.
	void remove(crossing_t *cr);

	/// May the vehicle enter now? A vehicle of the second way that must wait asks the first way to clear.
	bool request_crossing(const vehicle_base_t *v);
	void add_to_crossing(const vehicle_base_t *v);
	void release_crossing(const vehicle_base_t *v);
	/// Counts the vehicles on the crossings again and settles an invalid state.
	void recalc_state();
	void set_state(crossing_state_t new_state);
	crossing_state_t get_state() const { return state; }
	const crossing_desc_t *get_desc() const { return desc; }
	const minivec_tpl<crossing_t *> &get_crossings_of_group() const { return crossings; }
	uint8 get_count_way1() const { return vehicles_way1.get_count(); }
	uint8 get_count_way2() const { return vehicles_way2.get_count(); }

	void info(cbuffer_t &buf) const;

private:
	static desc_list_t *find_list(sint32 waytype1, sint32 waytype2);
	void tell_crossings();
	void set_state_quiet(crossing_state_t new_state);

	/// One list for each pair of the way types up to narrow gauge.
	static inline desc_list_t can_cross_array[36];

	const vehicle_base_t *closing_vehicle = nullptr;
	crossing_state_t state = crossing_invalid;
	const crossing_desc_t *desc;
	minivec_tpl<crossing_t *> crossings;
	minivec_tpl<const vehicle_base_t *> vehicles_way1;
	minivec_tpl<const vehicle_base_t *> vehicles_way2;
};
