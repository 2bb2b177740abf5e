/*
 * Walks the words of run-length image data to check them, and writes such words from a row of
 * pixel codes. The header's walkers follow the counts without knowing a length, so data has to
 * pass the check first.
 */
#include "display/image_format.h"

#include <algorithm>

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
			// pos is at most len here, so the unsigned difference cannot wrap.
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

void encode_image_line(std::span<const PIXVAL> row, PIXVAL clear, PIXVAL blank_skip, std::vector<PIXVAL> &words)
{
	const auto is_visible = [=](PIXVAL code) { return code != clear; };
	auto done = row.begin();
	for (auto run = done; (run = std::find_if(done, row.end(), is_visible)) != row.end();) {
		const bool alpha = *run >= ALPHA_CODE_BASE;
		const auto run_end = std::find_if(
		    run, row.end(), [=](PIXVAL code) { return code == clear || (code >= ALPHA_CODE_BASE) != alpha; });
		// A 0 here would read as the end of the line, so a run that touches the one before gets
		// NO_GAP. With clear 0, the row 5, 5, 0x8020 becomes 0, 2, 5, 5, 0x8000, 0x8001, 0x8020,
		// 0.
		words.push_back(run == done && done != row.begin() ? NO_GAP : run - done);
		words.push_back((run_end - run) | (alpha ? SPECIAL_RUN : 0));
		words.insert(words.end(), run, run_end);
		done = run_end;
	}
	if (done == row.begin()) {
		words.insert(words.end(), {blank_skip, 0});
	}
	words.push_back(0);
}
