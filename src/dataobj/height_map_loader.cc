/*
 * Turns a P6 pixmap or a BMP image into a field of tile heights. The whole file is first read into
 * memory, then the header is checked and the size limited before any field is allocated. Pixels,
 * or palette entries for 8-bit bitmaps, pass through one formula from colour to height. The
 * results are handed over at the very end, so a failure leaves the caller's field and size
 * untouched and only sets the error text. A caller may also ask for the size alone.
 */
#include "dataobj/height_map_loader.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "dataobj/environment.h"
#include "veldebug.h"
#include "velsys_base.h"

namespace {

const char *const TAG_LOAD = "height_map_loader_t::load_heightfield()";
const char *const TAG_READ = "height_map_loader_t::get_height_data_from_file()";

/// A whole image file; every read is checked against its end.
struct image_bytes_t {
	std::vector<uint8> data;
	size_t pos = 0;

	// Comparing pos first keeps the subtraction from wrapping when pos lies beyond the end, which
	// a data offset taken from a file can cause.
	bool has(size_t n) const { return pos <= data.size() && data.size() - pos >= n; }
	// Does not check the end itself; has() must have confirmed the byte.
	uint8 byte() { return data[pos++]; }
	// Reads a little-endian number from its highest byte down: 36 04 00 00 in hexadecimal gives
	// 0x436 = 1078. The range must have been checked by the caller, and pos does not move.
	uint32 le(size_t at, int bytes) const
	{
		uint32 v = 0;
		for (int i = bytes - 1; i >= 0; i--) {
			v = v << 8 | data[at + i];
		}
		return v;
	}
};

/// The whole file, unless it is longer than any image this reader takes.
bool read_whole(FILE *file, image_bytes_t &out)
{
	// Four bytes for each tile exceed the three of a 24-bit pixel, and the rest leaves room for
	// header, palette and padding.
	constexpr size_t LIMIT = size_t(height_map_loader_t::MAX_TILES) * 4 + 65536;
	uint8 buffer[65536];
	size_t got;
	while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0) {
		if (out.data.size() + got > LIMIT) {
			return false;
		}
		out.data.insert(out.data.end(), buffer, buffer + got);
	}
	return true;
}

// Takes 64-bit values so that sizes straight from a header can be tested before they are narrowed.
// The sides are limited first, which keeps the product small.
bool size_acceptable(sint64 w, sint64 h)
{
	return w > 0 && h > 0 && w <= height_map_loader_t::MAX_SIDE && h <= height_map_loader_t::MAX_SIDE &&
	    w * h <= height_map_loader_t::MAX_TILES;
}

} // namespace

// Weights green most and blue least, then scales the sum from 0 to 1530 onto the height levels. In
// the new scheme without factor 2, black gives -18 and white gives -18 + 1530 / 48 = 13; with
// factor 2 they give -34 and 29.
sint8 height_map_loader_t::rgb_to_height(uint8 r, uint8 g, uint8 b) const
{
	const bool factor2 = env_t::pak_height_conversion_factor == 2;
	const sint32 base = new_scheme ? (factor2 ? -34 : -18) : (factor2 ? -28 : -14);
	const sint32 divisor = new_scheme ? (factor2 ? 24 : 48) : (factor2 ? 32 : 64);
	return sint8(base + (2 * r + 3 * g + b) / divisor);
}

bool height_map_loader_t::get_height_data_from_file(const char *filename, sint8 fill_height,
    std::unique_ptr<sint8[]> &heights, sint16 &width, sint16 &height, bool size_only)
{
	error.clear();
	// Records and logs the reason and returns false, so that a check can fail in one statement.
	const auto fail = [this](const char *tag, std::string why) {
		error = std::move(why);
		dbg->error(tag, "%s", error.c_str());
		return false;
	};
	unique_file_t file(dr_fopen(filename, "rb"));
	if (!file) {
		return fail(TAG_LOAD, std::string("Cannot open heightfield '") + filename + "'");
	}
	image_bytes_t in;
	if (!read_whole(file.get(), in)) {
		return fail(TAG_LOAD, "Heightfield file is too large");
	}
	file.reset();
	if (in.data.size() < 2 || !((in.data[0] == 'P' && in.data[1] == '6') || (in.data[0] == 'B' && in.data[1] == 'M'))) {
		char magic[3] = {0, 0, 0};
		for (size_t i = 0; i < 2 && i < in.data.size(); i++) {
			// Unprintable bytes are replaced, as the text goes into the log and the error message.
			magic[i] = in.data[i] >= 32 && in.data[i] < 127 ? char(in.data[i]) : '?';
		}
		return fail(TAG_LOAD, std::string("Heightfield has wrong image type ") + magic + " instead P6/BM");
	}

	if (in.data[0] == 'P') {
		// The header line by line: comment lines are skipped, the pixels follow the line of the third number.
		in.pos = 2;
		sint64 numbers[3];
		int found = 0;
		while (found < 3) {
			if (!in.has(1)) {
				return fail(TAG_LOAD, "Heightfield header is incomplete");
			}
			const bool comment = in.data[in.pos] == '#';
			// -1 means that no number has been started, which tells a gap between numbers from the
			// number 0.
			sint64 value = -1;
			while (in.has(1) && in.data[in.pos] != '\n') {
				const uint8 c = in.byte();
				if (comment) {
					continue;
				}
				if (c >= '0' && c <= '9') {
					// Capped at 2 to the power of 40, so that a long row of digits cannot
					// overflow. Such a number still fails the later tests of size or colour depth.
					value = std::min<sint64>((value < 0 ? 0 : value) * 10 + (c - '0'), sint64(1) << 40);
				}
				else if (c == ' ' || c == '\t' || c == '\r') {
					// Further numbers on the line of the third one are ignored, as the array has
					// room for three.
					if (value >= 0 && found < 3) {
						numbers[found++] = value;
					}
					value = -1;
				}
				else {
					return fail(TAG_LOAD, "Heightfield header holds something other than numbers");
				}
			}
			// The line's end also ends a number: "640 480" stores 640 at the space and 480 here.
			if (value >= 0 && found < 3) {
				numbers[found++] = value;
			}
			if (in.has(1)) {
				in.pos++; // the line feed
			}
		}
		// With 255 as the highest value, each colour part takes exactly one byte.
		if (numbers[2] != 255) {
			return fail(TAG_LOAD, "Heightfield has wrong color depth " + std::to_string(numbers[2]));
		}
		if (!size_acceptable(numbers[0], numbers[1])) {
			return fail(TAG_READ,
			    "Heightfield size " + std::to_string(numbers[0]) + " x " + std::to_string(numbers[1]) +
			        " is outside 1 to " + std::to_string(MAX_SIDE) + " tiles a side");
		}
		const sint32 w = sint32(numbers[0]), h = sint32(numbers[1]);
		if (!size_only) {
			if (!in.has(size_t(w) * h * 3)) {
				return fail(TAG_LOAD, "Heightfield pixel data ends before the image is complete");
			}
			auto field = std::make_unique<sint8[]>(size_t(w) * h);
			for (size_t i = 0; i < size_t(w) * h; i++) {
				const uint8 r = in.byte(), g = in.byte(), b = in.byte();
				field[i] = rgb_to_height(r, g, b);
			}
			heights = std::move(field);
		}
		width = sint16(w);
		height = sint16(h);
		return true;
	}

	if (!in.has(54)) {
		return fail(TAG_LOAD, "Heightfield bitmap header is incomplete");
	}
	// The 54 bytes checked above cover the fixed offsets read here.
	const uint32 data_offset = in.le(10, 4);
	const sint32 w = sint32(in.le(18, 4));
	const sint32 h_signed = sint32(in.le(22, 4));
	const uint32 bits = in.le(28, 2);
	const uint32 compression = in.le(30, 4);
	const uint32 used_colours = in.le(46, 4);
	if ((bits != 8 && bits != 24) || compression > 1) {
		return fail(TAG_READ, "Can only use 8Bit (RLE or normal) or 24 bit bitmaps!");
	}
	// Widened before the sign is changed, because the lowest 32-bit number has no positive
	// counterpart in 32 bits.
	const sint64 h = h_signed < 0 ? -sint64(h_signed) : sint64(h_signed);
	if (!size_acceptable(w, h)) {
		return fail(TAG_READ,
		    "Heightfield size " + std::to_string(w) + " x " + std::to_string(h) + " is outside 1 to " +
		        std::to_string(MAX_SIDE) + " tiles a side");
	}
	const bool top_down = h_signed < 0;
	const bool rle = bits == 8 && compression == 1;
	if (rle && top_down) {
		return fail(TAG_READ, "Heightfield run-length bitmap cannot be stored top-down");
	}
	if (bits == 8 && used_colours > 256) {
		return fail(TAG_READ, "Heightfield palette has more than 256 colours");
	}
	if (size_only) {
		width = sint16(w);
		height = sint16(h);
		return true;
	}

	auto field = std::make_unique<sint8[]>(size_t(w) * size_t(h));
	// Run-length data may skip pixels or end early, and those keep this height.
	std::fill_n(field.get(), size_t(w) * size_t(h), fill_height);
	// Bitmaps normally start with the bottom row: of 100 rows, file row 0 goes to row 99. A
	// negative height in the header means top row first.
	const auto row_index = [&](sint64 file_row) { return size_t(top_down ? file_row : h - 1 - file_row); };
	if (bits == 8) {
		// A count of 0 stands for the full palette of 256.
		const uint32 colours = used_colours ? used_colours : 256;
		if (!in.has(54 + size_t(colours) * 4)) {
			return fail(TAG_LOAD, "Heightfield palette ends early");
		}
		sint8 palette[256];
		for (uint32 i = 0; i < colours; i++) {
			const size_t at = 54 + size_t(i) * 4;
			// Palette entries are stored as blue, green, red and an unused byte, hence the
			// reversed order. Converting them once saves the formula for each pixel.
			palette[i] = rgb_to_height(in.data[at + 2], in.data[at + 1], in.data[at]);
		}
		in.pos = data_offset;
		if (!rle) {
			// Rows are padded to a multiple of four bytes, so a width of 5 takes 8. The check
			// below does not demand the padding of the last row.
			const size_t stride = (size_t(w) + 3) & ~size_t(3);
			if (!in.has(stride * size_t(h - 1) + size_t(w))) {
				return fail(TAG_LOAD, "Heightfield pixel data ends before the image is complete");
			}
			for (sint64 row = 0; row < h; row++) {
				const size_t at = data_offset + stride * size_t(row);
				sint8 *out = &field[row_index(row) * size_t(w)];
				for (sint32 x = 0; x < w; x++) {
					const uint8 index = in.data[at + size_t(x)];
					// Entries from `colours` on were never filled, so they must not be read.
					if (index >= colours) {
						return fail(TAG_LOAD, "Heightfield pixel names a colour outside the palette");
					}
					out[x] = palette[index];
				}
			}
		}
		else {
			sint64 x = 0, row = 0;
			// Writes one pixel and moves right. It refuses positions outside the image, so the
			// moves below may change x and row freely.
			const auto put = [&](uint8 index) {
				if (index >= colours || x >= w || row >= h) {
					return false;
				}
				field[row_index(row) * size_t(w) + size_t(x)] = palette[index];
				x++;
				return true;
			};
			const char *const outside = "Heightfield run-length data reaches outside the image or the palette";
			// Running out of data without an end mark is accepted, and the remaining pixels keep
			// the fill height.
			while (in.has(2)) {
				const uint8 count = in.byte(), value = in.byte();
				// A count above 0 repeats one index, so 5, 7 writes index 7 five times. A count of
				// 0 makes the second byte a command.
				if (count > 0) {
					for (int i = 0; i < count; i++) {
						if (!put(value)) {
							return fail(TAG_LOAD, outside);
						}
					}
				}
				else if (value == 0) {
					x = 0;
					row++;
				}
				else if (value == 1) {
					break;
				}
				else if (value == 2) {
					if (!in.has(2)) {
						break;
					}
					// Moves right and on by whole rows without writing, so the pixels passed over
					// keep the fill height.
					x += in.byte();
					row += in.byte();
				}
				else {
					// From 3 upwards the byte is the number of indices that follow literally.
					for (int i = 0; i < value && in.has(1); i++) {
						if (!put(in.byte())) {
							return fail(TAG_LOAD, outside);
						}
					}
					// Literal data is padded to an even length. Three indices from position 1080
					// end at 1083, so one byte is skipped.
					if ((in.pos & 1) && in.has(1)) {
						in.pos++;
					}
				}
			}
		}
	}
	else {
		// The remainder of the width equals the padding: 5 pixels take 15 + 1 = 16 bytes, 6 take
		// 18 + 2 = 20.
		const size_t stride = size_t(w) * 3 + size_t(w % 4);
		// The offset is compared with the file size before the subtraction, which would otherwise
		// wrap around.
		if (!in.has(0) || data_offset > in.data.size() ||
		    in.data.size() - data_offset < stride * size_t(h - 1) + size_t(w) * 3) {
			return fail(TAG_LOAD, "Heightfield pixel data ends before the image is complete");
		}
		for (sint64 row = 0; row < h; row++) {
			const size_t at = data_offset + stride * size_t(row);
			sint8 *out = &field[row_index(row) * size_t(w)];
			for (sint32 x = 0; x < w; x++) {
				const size_t p = at + size_t(x) * 3;
				out[x] = rgb_to_height(in.data[p + 2], in.data[p + 1], in.data[p]);
			}
		}
	}
	heights = std::move(field);
	width = sint16(w);
	height = sint16(h);
	return true;
}
