#pragma once

#include <array>

#include "dataobj/koord.h"
#include "veltypes.h"

class message_t;

/// The world's speed records, one per group of way types.
class records_t {
public:
	explicit records_t(message_t *msg) : msg(msg) {}

	void clear_speed_records() { speeds.fill(0); }
	/// 0 for a way type without record.
	sint32 get_record_speed(waytype_t type) const
	{
		const int slot = slot_of(type);
		return slot < 0 ? 0 : speeds[slot];
	}

private:
	static int slot_of(waytype_t type)
	{
		switch (type) {
			case track_wt:
			case tram_wt:
				return 0;
			case monorail_wt:
				return 1;
			case maglev_wt:
				return 2;
			case narrowgauge_wt:
				return 3;
			case road_wt:
				return 4;
			case water_wt:
				return 5;
			case air_wt:
				return 6;
			default:
				return -1;
		}
	}

	message_t *msg;
	std::array<sint32, 7> speeds = {};
};
