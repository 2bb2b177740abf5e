/*
 * Answers which vehicles may be coupled, which image shows a load and what goes into the checksum.
 * The lists are found by position: from child 6 on come `prev` leaders, then `next` trailers, then
 * one goods entry for each kind with its own images. With prev 2 and next 1, the leaders are
 * children 6 and 7, the trailer is 8 and the goods begin at 9.
 */
#include "descriptor/vehicle_desc.h"

#include "network/checksum.h"

namespace {

/// Symmetric vehicles have images of the first four directions only.
template <class lookup_t>
image_id image_of_direction(uint8 direction, lookup_t lookup)
{
	const image_id image = lookup(direction);
	return image == IMG_EMPTY && direction >= 4 ? lookup(direction - 4) : image;
}

} // namespace

const vehicle_desc_t *vehicle_desc_t::get_leader(uint8 i) const
{
	return i < prev ? get_child<vehicle_desc_t>(FIRST_COUPLING + i) : nullptr;
}

const vehicle_desc_t *vehicle_desc_t::get_trailer(uint8 i) const
{
	return i < next ? get_child<vehicle_desc_t>(FIRST_COUPLING + prev + i) : nullptr;
}

bool vehicle_desc_t::list_allows(size_t first_child, uint8 count, const vehicle_desc_t *other) const
{
	for (size_t child = first_child; child < first_child + count; child++) {
		const vehicle_desc_t *entry = get_child<vehicle_desc_t>(child);
		// A null entry matches a null `other`, the end of the convoy. The test of `entry` keeps
		// such an entry from allowing everything while any_vehicle is still null.
		if (entry == other || (entry && entry == any_vehicle)) {
			return true;
		}
	}
	return count == 0;
}

// Goods without an entry get kind 0, so they are drawn with the images of the first kind.
uint8 vehicle_desc_t::get_freight_kind(const goods_desc_t *goods) const
{
	for (uint8 kind = 0; kind < freight_image_type; kind++) {
		if (get_child<goods_desc_t>(FIRST_COUPLING + prev + next + kind) == goods) {
			return kind;
		}
	}
	return 0;
}

image_id vehicle_desc_t::get_image_id(uint8 direction, const goods_desc_t *goods) const
{
	if (goods && freight_image_type > 0) {
		const image_array_t &images = get_child_or_empty<image_array_t>(LOADED_IMAGES);
		const uint8 kind = get_freight_kind(goods);
		const image_id image = image_of_direction(direction, [&](uint8 dir) { return images.get_image_id(dir, kind); });
		if (image != IMG_EMPTY) {
			return image;
		}
	}
	// A vehicle with images by kind gets here with a load only when the wanted image is missing,
	// and then looks empty.
	const bool loaded = goods && freight_image_type == 0 && get_child<image_list_t>(LOADED_IMAGES);
	const image_list_t &images = get_child_or_empty<image_list_t>(loaded ? LOADED_IMAGES : EMPTY_IMAGES);
	return image_of_direction(direction, [&](uint8 dir) { return images.get_image_id(dir); });
}

void vehicle_desc_t::calc_checksum(checksum_t *checksum) const
{
	// The names are summed, not the pointers, so the result is the same in each run.
	const auto input_reference = [&](size_t child) {
		const xref_desc_t *reference = get_child<xref_desc_t>(child);
		checksum->input(reference ? reference->name.c_str() : "NULL");
	};
	obj_desc_transport_related_t::calc_checksum(checksum);
	checksum->input_all(
	    capacity, loading_time, weight, power, running_cost, fixed_cost, gear, len, prev, next, engine_type);
	input_reference(FREIGHT);
	for (int i = 0; i < prev + next; i++) {
		input_reference(FIRST_COUPLING + i);
	}
}
