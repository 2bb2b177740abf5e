// The stops of a convoy or line, with their loading and departure conditions.
#pragma once

#include <algorithm>

#include "dataobj/koord3d.h"
#include "tpl/minivec_tpl.h"
#include "tpl/quickstone_tpl.h"
#include "veltypes.h"

class cbuffer_t;
class grund_t;
class haltestelle_t;
class karte_t;
class loadsave_t;
class player_t;

typedef quickstone_tpl<haltestelle_t> halthandle_t;

/// One stop of a schedule.
struct schedule_entry_t {
	enum stop_flag_t : uint8 {
		NONE = 0,
		WAIT_FOR_COUPLING = 1,
		TRY_COUPLING = 2,
		NO_LOAD = 4,
		NO_UNLOAD = 8,
		/// Departs only in the slots of spacing, spacing_shift and delay_tolerance.
		WAIT_FOR_TIME = 16
	};
	static constexpr uint8 COUPLING_MASK = WAIT_FOR_COUPLING | TRY_COUPLING;

	koord3d pos = koord3d::invalid;
	/// Percent of the capacity waited for.
	uint8 minimum_loading = 0;
	/// Above 0 the wait for the minimum load ends after (ticks per month) >> (16 - shift) ticks.
	sint8 waiting_time_shift = 0;
	/// Departures per month.
	uint16 spacing = 1;
	/// Both in months divided by the setting spacing_shift_divisor.
	uint16 spacing_shift = 0;
	uint16 delay_tolerance = 0;
	uint8 stop_flags = NONE;

	bool is_flag_set(uint8 flag) const { return stop_flags & flag; }
	uint8 get_coupling_point() const { return stop_flags & COUPLING_MASK; }
	/// The longest wait for the minimum load in ticks, 0 for none. A shift above 16, which only a schedule text or
	/// a damaged file holds, waits the whole month.
	uint32 max_waiting_ticks(uint32 month_ticks) const
	{
		return waiting_time_shift > 0 ? month_ticks >> (16 - std::min<sint8>(waiting_time_shift, 16)) : 0;
	}

	bool operator==(const schedule_entry_t &) const = default;
};

/// The ordered stops of a convoy or line, at most 254, with the current one. One kind per transport type; the kinds
/// only answer their constants.
///
/// All editing keeps current_stop below the count (0 when empty). Only a text read by sscanf_schedule() may leave it
/// beyond, and then the current entry reads as dummy_entry.
class schedule_t {
public:
	enum schedule_type {
		schedule = 0,
		truck_schedule,
		train_schedule,
		ship_schedule,
		airplane_schedule,
		monorail_schedule,
		tram_schedule,
		maglev_schedule,
		narrowgauge_schedule
	};

	enum flag_t : uint8 {
		/// Left out of the stations' connections.
		TEMPORARY = 1,
		SAME_DEPARTURE_TIME = 2,
		/// Vehicles weigh as if fully loaded, so the convoy accelerates the same whatever it carries.
		FULL_LOAD_ACCELERATION = 4
	};

	static constexpr uint8 MAX_ENTRIES = 254;

	/// The stop without conditions at the invalid position, which every out-of-range read gives.
	static const schedule_entry_t dummy_entry;

	schedule_t() = default;
	virtual ~schedule_t() = default;
	schedule_t(const schedule_t &) = delete;
	schedule_t &operator=(const schedule_t &) = delete;

	/// A translator key, shown when a stop is refused.
	virtual const char *get_error_msg() const = 0;
	virtual schedule_type get_type() const = 0;
	virtual waytype_t get_waytype() const = 0;
	/// An independent copy of the same kind, owned by the caller.
	virtual schedule_t *copy() = 0;

	// Entries

	uint8 get_count() const { return entries.get_count(); }
	bool empty() const { return entries.empty(); }
	const schedule_entry_t &get_entry(uint8 index) const { return index < get_count() ? entries[index] : dummy_entry; }
	schedule_entry_t &access_entry(uint8 index) { return entries[index]; }
	const minivec_tpl<schedule_entry_t> &get_entries() const { return entries; }

	uint8 get_current_stop() const { return current_stop; }
	const schedule_entry_t &get_current_entry() const { return get_entry(current_stop); }
	/// Clamped to the last entry.
	void set_current_stop(uint8 index) { current_stop = clamped(index); }
	/// The entry after the current one, cyclically; dummy_entry when empty.
	const schedule_entry_t &get_next_entry() const;

	bool is_editing_finished() const { return editing_finished; }
	void finish_editing() { editing_finished = true; }
	void start_editing() { editing_finished = false; }

	uint8 get_flags() const { return flags; }
	bool has_flag(flag_t flag) const { return flags & flag; }
	void set_flags(uint8 f) { flags = f; }
	void set_flag(flag_t flag, bool on) { flags = on ? flags | flag : flags & ~flag; }

	/// Both refuse a 255th stop and a ground the kind cannot stop on, with a message window; insert() puts the
	/// stop before the current one, which stays current.
	bool append(const grund_t *gr, uint8 minimum_loading = 0, uint8 waiting_time_shift = 0, uint8 stop_flags = 0);
	bool insert(const grund_t *gr, uint8 minimum_loading = 0, uint8 waiting_time_shift = 0, uint8 stop_flags = 0);
	/// Removes the current entry; false when there is none.
	bool remove();
	/// Removes entries at the invalid position and entries at the position of the one before (cyclically).
	void cleanup();
	bool is_stop_allowed(const grund_t *gr) const;

	/// The first station after the current entry, for the player, other than `halt`.
	halthandle_t get_next_halt(const player_t *player, halthandle_t halt) const;
	/// The same positions in the same order, depots on either side skipped.
	bool matches(const karte_t *world, const schedule_t *other) const;
	/// Visits the same set of stations.
	bool similar(const schedule_t *other, const player_t *player) const;

	/// Takes every entry, the current stop, the flags and editing_finished.
	void copy_from(const schedule_t *other);
	/// A B C D becomes A B C D C B; only for 3 to 126 entries.
	void add_return_way();

	void set_spacing_for_all(uint16 spacing);
	void set_spacing_shift_for_all(uint16 shift);
	void set_delay_tolerance_for_all(uint16 tolerance);

	void rotate90(sint16 y_size);
	void rdwr(loadsave_t *file);

	/// "current + 256 * flags|type|" then "x,y,z,load,shift,flags,spacing,shift,tolerance|" per entry.
	void sprintf_schedule(cbuffer_t &buf) const;
	/// Replaces the entries by those of a text in the form above. False with a log line for a text of another kind
	/// or a malformed one, then the entries read so far stay: a caller discards the schedule.
	bool sscanf_schedule(const char *text);

	/// The label of an entry in windows; max_chars 0 or less for the long form with conditions and position.
	static void gimme_stop_name(
	    cbuffer_t &buf, const karte_t *world, const player_t *player, const schedule_entry_t &entry, int max_chars);

protected:
	uint8 clamped(uint8 index) const { return empty() ? 0 : std::min<uint8>(index, get_count() - 1); }
	/// The entry of a stop on the ground.
	static schedule_entry_t make_entry(
	    const grund_t *gr, uint8 minimum_loading, uint8 waiting_time_shift, uint8 stop_flags);
	/// Refuses the stop with a message window, telling why.
	bool refuses(const grund_t *gr) const;

	minivec_tpl<schedule_entry_t> entries;
	uint8 current_stop = 0;
	uint8 flags = 0;
	bool editing_finished = false;
};

/// Declares a kind: its type number, way type and error key.
#define VELU_SCHEDULE_KIND(name, base, type, waytype, message)                                                         \
	class name : public base {                                                                                         \
	public:                                                                                                            \
		const char *get_error_msg() const override { return message; }                                                 \
		schedule_type get_type() const override { return type; }                                                       \
		waytype_t get_waytype() const override { return waytype; }                                                     \
		schedule_t *copy() override                                                                                    \
		{                                                                                                              \
			auto *result = new name();                                                                                 \
			result->copy_from(this);                                                                                   \
			return result;                                                                                             \
		}                                                                                                              \
	}

VELU_SCHEDULE_KIND(truck_schedule_t, schedule_t, truck_schedule, road_wt, "Autohalt muss auf\nStrasse liegen!\n");
VELU_SCHEDULE_KIND(train_schedule_t, schedule_t, train_schedule, track_wt, "Zughalt muss auf\nSchiene liegen!\n");
VELU_SCHEDULE_KIND(ship_schedule_t, schedule_t, ship_schedule, water_wt, "Schiffhalt muss im\nWasser liegen!\n");
VELU_SCHEDULE_KIND(
    airplane_schedule_t, schedule_t, airplane_schedule, air_wt, "Flugzeughalt muss auf\nRunway liegen!\n");
VELU_SCHEDULE_KIND(
    monorail_schedule_t, schedule_t, monorail_schedule, monorail_wt, "Monorailhalt muss auf\nMonorail liegen!\n");
VELU_SCHEDULE_KIND(tram_schedule_t, train_schedule_t, tram_schedule, tram_wt, "Zughalt muss auf\nSchiene liegen!\n");
VELU_SCHEDULE_KIND(
    maglev_schedule_t, schedule_t, maglev_schedule, maglev_wt, "Maglevhalt muss auf\nMaglevschiene liegen!\n");
VELU_SCHEDULE_KIND(
    narrowgauge_schedule_t, schedule_t, narrowgauge_schedule, narrowgauge_wt, "On narrowgauge track only!\n");

#undef VELU_SCHEDULE_KIND
