#pragma once

#include <string>

#include "display/velgraph16_internal.h"

/// An area of the screen as text, each row followed by '|': '.' for black, the digit for the colours 1 to 9, else '?'.
inline std::string screen_picture(scr_rect area)
{
	std::string picture;
	for (scr_coord_val y = area.y; y < area.get_bottom(); y++) {
		for (scr_coord_val x = area.x; x < area.get_right(); x++) {
			const PIXVAL color = *pixel_address(x, y);
			picture += color < 10 ? ".123456789"[color] : '?';
		}
		picture += '|';
	}
	return picture;
}
