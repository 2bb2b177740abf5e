#pragma once

#include <array>

#include "dataobj/koord.h"
#include "tpl/quickstone_tpl.h"
#include "veltypes.h"

class convoi_t;
class loadsave_t;
class message_t;
class player_t;

/// The world's speed records, one per group of way types. A faster convoy is first a candidate; its record is
/// announced once it still holds in a later month.
class records_t {
public:
	explicit records_t(message_t *msg) : msg(msg) {}

	/// Forgets every record and candidate.
	void clear_speed_records();
	/// The records and candidates as they stand: a load that began them afresh would announce other ones.
	void rdwr(loadsave_t *file);
	/// The stored speed (the record minus one, in internal units); 0 for a way type without record.
	sint32 get_record_speed(waytype_t type) const;
	/// A convoy of the way type reports its speed at a place. Convoys name their way type themselves until their
	/// vehicles tell it.
	void notify_record(quickstone_tpl<convoi_t> cnv, waytype_t type, sint32 speed, koord pos, uint32 current_month);
	/// Null until the record is announced.
	const player_t *get_record_owner(waytype_t type) const;

private:
	struct speed_record_t {
		quickstone_tpl<convoi_t> cnv;
		sint32 speed = 0;
		koord pos = koord::invalid;
		player_t *owner = nullptr;
		uint32 year_month = 0;
	};

	/// -1 for a way type without record.
	static int slot_of(waytype_t type);

	message_t *msg;
	std::array<speed_record_t, 7> records;
};
