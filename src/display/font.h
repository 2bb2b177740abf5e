// Bitmap fonts and their loading. Fonts are loaded on the main thread while nothing is being drawn.
#pragma once

#include <string>
#include <vector>

#include "unicode.h"
#include "veltypes.h"

/// One character's pixels. Rows count from the top of the line.
struct glyph_t {
	static constexpr int ROWS = 23;
	static constexpr int COLUMNS = 16;

	uint16 rows[ROWS] = {}; ///< the highest bit is the leftmost pixel
	uint8 top = 0;          ///< the rows above are empty
	uint8 width = 0;
};

struct font_t {
	/// The advance that marks a code without glyph.
	static constexpr uint8 NO_GLYPH = 255;

	std::string fname;
	sint16 height = 0;               ///< of a line
	sint16 descent = 0;              ///< from the baseline to the bottom of the line, usually negative
	uint16 num_chars = 0;            ///< the size of both tables; 0 for no font
	std::vector<uint8> screen_width; ///< the advance of each code
	std::vector<glyph_t> char_data;

	bool has_glyph(utf32 c) const { return c < num_chars && screen_width[c] != NO_GLYPH; }

	/// A character without glyph is shown as glyph 0. Null when that is missing too.
	const glyph_t *get_glyph(utf32 c) const
	{
		return has_glyph(c) ? &char_data[c] : has_glyph(0) ? &char_data[0] : nullptr;
	}

	/// The advance that goes with get_glyph().
	uint8 get_advance(utf32 c) const { return has_glyph(c) ? screen_width[c] : has_glyph(0) ? screen_width[0] : 0; }
};

/// The font all text is drawn with. Until one is loaded, texts have no width and draw nothing.
extern font_t large_font;
extern sint32 large_font_total_height;
extern sint32 large_font_ascent;

/// Makes a font file the current font and records its name in env_t::fontname. The current font's file is
/// only read again with `reload`. Returns the number of glyph slots, or 0 when the old font stays.
uint16 display_load_font(const char *name, bool reload = false);

/// Reads a BDF, ".fnt" or hex font, or anything FreeType opens (at env_t::fontsize).
/// A failure leaves `font` as it was.
bool load_font(font_t *font, const char *name);
bool load_FT_font(font_t *font, const char *name, int pixel_height);

/// Describes the font in the debug log.
void debug_font(const font_t *font);
