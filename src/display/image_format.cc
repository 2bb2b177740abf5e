#include "display/image_format.h"

const char *check_image_data(const PIXVAL *data, size_t len, sint32 w, sint32 h)
{
	if (w < 0 || h < 0 || w > RUN_LENGTH_MASK || h > RUN_LENGTH_MASK) {
		return "impossible size";
	}
	const char *const cut_short = "a line passes the end of the data";
	size_t pos = 0;
	for (sint32 line = 0; line < h; line++) {
		sint64 column = 0;
		do {
			if (len - pos < 2) {
				return cut_short;
			}
			const size_t count = data[pos + 1] & RUN_LENGTH_MASK;
			column += (data[pos] & RUN_LENGTH_MASK) + count;
			// An empty run draws nothing, wherever it lies.
			if (column > (count > 0 ? w : 2 * RUN_LENGTH_MASK)) {
				return "a run passes the width of the image";
			}
			pos += 2 + count;
			if (pos >= len) {
				return cut_short;
			}
		} while (data[pos] != 0);
		pos++;
	}
	return nullptr;
}
