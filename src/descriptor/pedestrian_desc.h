#pragma once

#include "descriptor/image_list.h"
#include "network/checksum.h"

class pedestrian_desc_t : public obj_desc_timelined_t {
public:
	static constexpr obj_type TYPE = obj_pedestrian;
	pedestrian_desc_t() : obj_desc_timelined_t(TYPE) {}

	uint16 distribution_weight = 0;
	uint16 steps_per_frame = 0; ///< 0 for no animation
	uint16 offset = 20;

	/// Animated figures have a list of frames for each direction, still ones may have a single image instead.
	image_id get_image_id(uint8 direction, uint16 frame = 0) const
	{
		const image_list_t *still = get_child<image_list_t>(2);
		return still ? still->get_image_id(direction) : get_frames(direction).get_image_id(frame);
	}

	const image_list_t &get_frames(uint8 direction) const
	{
		return get_child_or_empty<image_array_t>(2).get_list(direction);
	}

	void calc_checksum(checksum_t *checksum) const { checksum->input(distribution_weight); }
};
