// Tile heights from an image: PPM ("P6") and BMP (8-bit palette, 8-bit run-length, 24-bit), one pixel a tile.
#pragma once

#include <memory>
#include <string>

#include "veltypes.h"

class height_map_loader_t {
public:
	/// The largest side and area of an image: a larger one would make a map that no game can hold.
	static constexpr sint32 MAX_SIDE = 16384 - 2;
	static constexpr sint64 MAX_TILES = sint64(1) << 26;

	/// new_scheme: the wider range of heights that a newer pak set's conversion gives each brightness.
	explicit height_map_loader_t(bool new_scheme) : new_scheme(new_scheme) {}

	/// True when the file was read whole; width and height are set then. Only unless size_only, heights gets
	/// width * height values, row by row from the top row of the image, with fill_height where the file gives
	/// none. On false heights is left as it was and get_error() tells why.
	bool get_height_data_from_file(const char *filename, sint8 fill_height, std::unique_ptr<sint8[]> &heights,
	    sint16 &width, sint16 &height, bool size_only);

	/// The height of one colour under this scheme and the pak set's height conversion factor.
	sint8 rgb_to_height(uint8 r, uint8 g, uint8 b) const;

	/// Why the last read failed, in English; empty after success.
	const std::string &get_error() const { return error; }

private:
	bool new_scheme;
	std::string error;
};
