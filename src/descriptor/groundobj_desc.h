#pragma once

#include "descriptor/image_list.h"
#include "network/checksum.h"

/// Scenery, which moves when it has a speed.
class groundobj_desc_t : public obj_named_desc_t {
public:
	static constexpr obj_type TYPE = obj_groundobj;
	groundobj_desc_t() : obj_named_desc_t(TYPE) {}

	climate_bits allowed_climates = 0;
	uint16 distribution_weight = 0;
	uint8 seasons = 0;
	uint32 speed = 0; ///< internal speed units
	bool trees_on_top = false;
	uint32 waytype = ignore_wt; ///< on which it moves
	sint32 price = 0;           ///< of removing it
	uint16 index = 0;           ///< in the list of its registry

	/// By slope or direction, and season.
	const image_array_t &get_images() const { return get_child_or_empty<image_array_t>(2); }

	void calc_checksum(checksum_t *checksum) const
	{
		checksum->input_all(static_cast<uint8>(allowed_climates), distribution_weight, seasons, speed, trees_on_top,
		    static_cast<uint8>(waytype), price);
	}
};
