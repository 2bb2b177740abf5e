/*
 * Builds small BDF bitmap fonts as text: bdf_glyph() makes the glyph blocks that bdf_font() wraps
 * in a header.
 */
#include "support/test_fonts.h"

#include <algorithm>

#include "utils/velstring.h"

std::string bdf_glyph(int code, int advance, const std::string &box, std::string rows)
{
	// BDF wants one bitmap row per line, so "80 C0" becomes two lines.
	std::ranges::replace(rows, ' ', '\n');
	return format_string("STARTCHAR c\nENCODING %d\nSWIDTH 500 0\nDWIDTH %d 0\nBBX %s\nBITMAP\n%s\nENDCHAR\n", code,
	    advance, box.c_str(), rows.c_str());
}

std::string bdf_font(int height, int descent, int count, const std::string &glyphs)
{
	return format_string(
	    "STARTFONT 2.1\nFONTBOUNDINGBOX 16 %d 0 %d\nCHARSET_REGISTRY \"ISO10646\"\nCHARS %d\n%sENDFONT\n", height,
	    descent, count, glyphs.c_str());
}
