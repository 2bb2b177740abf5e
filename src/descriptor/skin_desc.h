#pragma once

#include "descriptor/image_list.h"

/// A named list of images: interface elements, cursors, symbols, smoke and fields.
class skin_desc_t : public obj_named_desc_t {
public:
	static constexpr obj_type TYPE = obj_skin;
	skin_desc_t() : obj_named_desc_t(TYPE) {}

	const image_list_t &get_images() const { return get_child_or_empty<image_list_t>(2); }
	uint16 get_count() const { return get_images().get_count(); }
	const image_t *get_image(uint32 i) const { return get_images().get_image(i); }
	image_id get_image_id(uint32 i) const { return get_images().get_image_id(i); }
};
