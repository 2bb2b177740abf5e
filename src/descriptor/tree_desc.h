/*
 * Describes a kind of tree by its climates, its weight and its images, which are child 2 of its
 * node.
 */
#pragma once

#include "descriptor/image_list.h"
#include "network/checksum.h"

class tree_desc_t : public obj_named_desc_t {
public:
	static constexpr obj_type TYPE = obj_tree;
	tree_desc_t() : obj_named_desc_t(TYPE) {}

	climate_bits allowed_climates = ALL_CLIMATES & ~(1 << arctic_climate);
	uint8 distribution_weight = 3;
	uint8 seasons = 0;

	/// By age and season.
	const image_array_t &get_images() const { return get_child_or_empty<image_array_t>(2); }

	void calc_checksum(checksum_t *checksum) const
	{
		// The cast makes the climate mask count as one byte, whatever type climate_bits is.
		checksum->input_all(static_cast<uint8>(allowed_climates), distribution_weight);
	}
};
