/*
 * Holds the weight, the speed and the direction images of a city car, and adds the first two to
 * the checksum after the values of the base class.
 */
#pragma once

#include "descriptor/image_list.h"
#include "network/checksum.h"

class citycar_desc_t : public obj_desc_timelined_t {
public:
	static constexpr obj_type TYPE = obj_citycar;
	citycar_desc_t() : obj_desc_timelined_t(TYPE) {}

	uint16 distribution_weight = 0;
	uint16 topspeed = 1024; ///< internal speed units

	image_id get_image_id(uint8 direction) const { return get_child_or_empty<image_list_t>(2).get_image_id(direction); }

	void calc_checksum(checksum_t *checksum) const
	{
		obj_desc_timelined_t::calc_checksum(checksum);
		checksum->input_all(distribution_weight, topspeed);
	}
};
