// Font files for the tests.
#pragma once

#include <string>

constexpr const char *TRUETYPE_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

/// `box` is "w h x-offset y-offset"; `rows` are hexadecimal and separated by blanks.
std::string bdf_glyph(int code, int advance, const std::string &box, std::string rows);
std::string bdf_font(int height, int descent, int count, const std::string &glyphs);
