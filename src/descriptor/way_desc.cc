/*
 * Finds the image lists of ways and way objects by child position, and feeds their properties to a
 * checksum.
 */
#include "descriptor/way_desc.h"

#include "network/checksum.h"

const image_list_t &way_desc_t::get_images(way_images_t list, bool snow, bool front) const
{
	// No child has the index children.size(), so this gives the empty list.
	if (front && !front_images) {
		return get_child_or_empty<image_list_t>(children.size());
	}
	// The child of the flat list, by [has seasons][front][snow].
	static constexpr uint8 first_child[2][2][2] = {{{2, 2}, {6, 6}}, {{2, 6}, {9, 12}}};
	// With seasons, the front slope list in snow is child 12 + 1 = 13. Without seasons, both
	// values of `snow` pick the same child.
	return get_child_or_empty<image_list_t>(first_child[seasons != 0][front][snow] + static_cast<size_t>(list));
}

bool way_desc_t::has_double_slopes() const
{
	constexpr uint16 SINGLE_SLOPES = 4;
	return get_images(way_images_t::slope, false, false).get_count() > SINGLE_SLOPES ||
	    get_images(way_images_t::slope, false, true).get_count() > SINGLE_SLOPES;
}

void way_desc_t::calc_checksum(checksum_t *checksum) const
{
	obj_desc_transport_related_t::calc_checksum(checksum);
	checksum->input_all(max_weight, styp, has_double_slopes());
}

const image_list_t &way_obj_desc_t::get_images(way_images_t list, bool front) const
{
	// Front and back lists alternate: the front diagonals are child 2 + 2 * 2 = 6, the back ones
	// child 7.
	return get_child_or_empty<image_list_t>((front ? 2 : 3) + 2 * static_cast<size_t>(list));
}

void way_obj_desc_t::calc_checksum(checksum_t *checksum) const
{
	obj_desc_transport_related_t::calc_checksum(checksum);
	checksum->input(own_wtype);
}

// Entry i + 4 belongs to the slope with twice the value of entry i: slope 4 has entry 0, slope 8
// has entry 4. A list of more than four images therefore has double slopes.
int way_slope_index(slope_t::type slope)
{
	switch (slope) {
		case 4: return 0;
		case 12: return 1;
		case 28: return 2;
		case 36: return 3;
		case 8: return 4;
		case 24: return 5;
		case 56: return 6;
		case 72: return 7;
		default: return -1;
	}
}
