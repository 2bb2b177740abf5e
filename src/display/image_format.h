// The run-length format of images.
//
// The lines follow one another. A line is one or more segments and the end word 0; a segment is a clear word (the
// number of transparent pixels to skip), a run word (the number of pixels) and those pixels. Only the first clear
// word of a line may be 0; NO_GAP separates runs that touch.
#pragma once

#include <span>
#include <vector>

#include "display/velcolor.h"

/// The count in a clear word or a run word.
constexpr PIXVAL RUN_LENGTH_MASK = 0x7FFF;
/// In a run word: the pixels are alpha codes.
constexpr PIXVAL SPECIAL_RUN = 0x8000;
constexpr PIXVAL NO_GAP = 0x8000;

// Pixel codes. Those below PLAYER_CODE_BASE are 5-5-5 colours.

/// Eight shades of the player's first colour, then eight of the second.
constexpr PIXVAL PLAYER_CODE_BASE = 0x8000;
constexpr int PLAYER_CODE_COUNT = 2 * SHADE_COUNT;
constexpr PIXVAL LIGHT_CODE_BASE = 0x8010;
constexpr PIXVAL ALPHA_CODE_BASE = 0x8020;
constexpr int ALPHA_LEVELS = 31;
/// The colour numbers of alpha codes are the player shades, the lights and, from here on, 1024 colours of 3-4-3 bits.
constexpr int FIRST_ALPHA_COLOR = PLAYER_CODE_COUNT + LIGHT_COUNT;
constexpr int ALPHA_COLOR_COUNT = 1024;

/// The code of a colour number that covers the background by opacity / 32 (1 to ALPHA_LEVELS).
constexpr PIXVAL alpha_code(int color_number, int opacity)
{
	return ALPHA_CODE_BASE + color_number * ALPHA_LEVELS + opacity - 1;
}

/// Null when the `len` words start with `h` whole lines whose pixels stay within `w` columns, else what is wrong.
/// Words after the last line are allowed.
const char *check_image_data(const PIXVAL *data, size_t len, sint32 w, sint32 h);

/// Appends the line for a row of pixel codes in which `clear` stands for no pixel. A row without pixels becomes one
/// empty run after `blank_skip` columns.
void encode_image_line(std::span<const PIXVAL> row, PIXVAL clear, PIXVAL blank_skip, std::vector<PIXVAL> &words);

/// The start of the line `count` lines further down. The data must have been checked.
inline const PIXVAL *skip_image_lines(const PIXVAL *line, int count)
{
	for (; count > 0; count--) {
		do {
			line += 2 + (line[1] & RUN_LENGTH_MASK);
		} while (*line != 0);
		line++;
	}
	return line;
}

/// Calls visit(column, codes, count) for every run of a line of checked data and returns the start of the next line.
template <class Visitor>
const PIXVAL *for_each_run(const PIXVAL *line, Visitor visit)
{
	int column = 0;
	do {
		column += line[0] & RUN_LENGTH_MASK;
		const int count = line[1] & RUN_LENGTH_MASK;
		if (count > 0) {
			visit(column, line + 2, count);
		}
		column += count;
		line += 2 + count;
	} while (*line != 0);
	return line + 1;
}
