#pragma once

#include <memory>

#include "descriptor/obj_desc.h"
#include "display/velcolor.h"
#include "display/velimg.h"

/// A picture in the run-length format of display/image_format.h.
class image_t : public obj_desc_t {
public:
	static constexpr obj_type TYPE = obj_image;

	size_t len = 0; ///< words in data
	sint32 x = 0;   ///< offset of the box from the drawing position
	sint32 y = 0;
	sint32 w = 0;
	sint32 h = 0;
	image_id imageid = IMG_EMPTY; ///< set by register_image()
	uint8 zoomable = 0;
	/// Owned. The renderer points to it for as long as the image is registered.
	PIXVAL *data = nullptr;

	image_t() : obj_desc_t(TYPE) {}
	~image_t() override { delete[] data; }

	/// Replaces the data by `words` zero words.
	void alloc(size_t words)
	{
		delete[] data;
		data = new PIXVAL[words]();
		len = words;
	}

	/// Equal in everything but the image number.
	bool has_same_content(const image_t &other) const;

	// None of the new images is registered.

	static std::unique_ptr<image_t> copy_image(const image_t &other);
	/// One transparent pixel.
	static std::unique_ptr<image_t> create_single_pixel();

	// These need a square image without offset whose rows are each one full run.

	/// Turns anticlockwise by 90, 180 or 270 degrees. Other angles give a plain copy, of any image.
	std::unique_ptr<image_t> copy_rotate(sint16 angle) const;
	std::unique_ptr<image_t> copy_flipvertical() const;
	std::unique_ptr<image_t> copy_fliphorizontal() const;
};
