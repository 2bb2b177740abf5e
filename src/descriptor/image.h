#pragma once

#include "display/velcolor.h"
#include "display/velimg.h"

/// A picture in the run-length format of display/image_format.h.
class image_t {
public:
	size_t len = 0; ///< words in data
	sint32 x = 0;   ///< offset of the box from the drawing position
	sint32 y = 0;
	sint32 w = 0;
	sint32 h = 0;
	image_id imageid = IMG_EMPTY; ///< set by register_image()
	uint8 zoomable = 0;
	/// Owned. The renderer points to it for as long as the image is registered.
	PIXVAL *data = nullptr;

	image_t() = default;
	~image_t() { delete[] data; }
	image_t(const image_t &) = delete;
	image_t &operator=(const image_t &) = delete;

	/// Replaces the data by `words` zero words.
	void alloc(size_t words)
	{
		delete[] data;
		data = new PIXVAL[words]();
		len = words;
	}
};
