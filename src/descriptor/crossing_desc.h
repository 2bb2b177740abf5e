#pragma once

#include "descriptor/image_list.h"
#include "descriptor/sound_desc.h"
#include "network/checksum.h"

/// A level crossing of two way types.
class crossing_desc_t : public obj_desc_timelined_t {
public:
	static constexpr obj_type TYPE = obj_crossing;
	crossing_desc_t() : obj_desc_timelined_t(TYPE) {}

	sint32 waytype1 = ignore_wt;
	sint32 waytype2 = ignore_wt;
	sint16 sound = NO_SOUND;
	stored_sound_t stored_sound;
	uint32 close_time = 0; ///< of the animation
	uint32 open_time = 0;
	sint32 topspeed1 = 0; ///< km/h; 0 makes the crossing unusable
	sint32 topspeed2 = 0;

	/// The direction is 0 or 1.
	const image_list_t &get_images(uint8 direction, bool open, bool front) const
	{
		return get_child_or_empty<image_list_t>((open ? 2 : 6) + (front ? 0 : 2) + direction);
	}

	void calc_checksum(checksum_t *checksum) const
	{
		checksum->input_all(waytype1, waytype2, close_time, open_time, topspeed1, topspeed2, intro_date, retire_date);
	}
};
