// Images in one and in two dimensions. An index out of range gives null or IMG_EMPTY.
#pragma once

#include "descriptor/image.h"

class image_list_t : public obj_desc_t {
public:
	static constexpr obj_type TYPE = obj_imagelist;
	image_list_t() : obj_desc_t(TYPE) {}

	uint16 count = 0;

	uint16 get_count() const { return count; }
	const image_t *get_image(uint32 i) const { return i < count ? get_child<image_t>(i) : nullptr; }

	image_id get_image_id(uint32 i) const
	{
		const image_t *image = get_image(i);
		return image ? image->imageid : IMG_EMPTY;
	}

	/// Whether there is something to draw.
	bool has_image(uint32 i) const { return get_image_id(i) != IMG_EMPTY; }
};

class image_array_t : public obj_desc_t {
public:
	static constexpr obj_type TYPE = obj_imagelist2d;
	image_array_t() : obj_desc_t(TYPE) {}

	uint16 count = 0; ///< of lists

	uint16 get_count() const { return count; }
	const image_list_t &get_list(uint32 i) const { return get_child_or_empty<image_list_t>(i < count ? i : SIZE_MAX); }
	const image_t *get_image(uint32 i, uint32 j) const { return get_list(i).get_image(j); }
	image_id get_image_id(uint32 i, uint32 j) const { return get_list(i).get_image_id(j); }
};
