#pragma once

#include <filesystem>
#include <string>

#include "display/velgraph16.h"
#include "display/velgraph16_internal.h"
#include "support/test_support.h"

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

/// Writes the screen's top left w x h pixels as the picture `bmp`; the snapshot is taken in a folder of its own
/// beside it, where it takes the first free number. False when no picture came out.
inline bool save_screen_picture(const std::string &bmp, scr_coord_val w, scr_coord_val h)
{
	const std::string work = bmp + ".shot/";
	std::error_code error;
	std::filesystem::remove_all(work, error);
	std::filesystem::create_directories(work + "screenshot", error);
	bool taken = false;
	{
		const scoped_chdir_t in(work);
		taken = display_snapshot(0, 0, w, h);
	}
	for (const auto &entry : std::filesystem::directory_iterator(work + "screenshot", error)) {
		std::filesystem::rename(entry.path(), bmp, error);
	}
	std::filesystem::remove_all(work, error);
	return taken && std::filesystem::exists(bmp);
}
