/*
 * Renders glyphs with FreeType and builds the small images of the user interface from them and
 * from plain shapes. A glyph_painter_t has to be opened first, because draw and bdf both work on
 * the face that open stores in impl. draw turns smoothed glyph coverage into pixels of a single
 * code, while bdf loads the same face at one bit per pixel and writes it out as text. icon_image
 * sets a glyph on a plate, and cursor_image reuses that icon beside an arrow. theme_image splits
 * its index into piece, state and group in a way that depends on the skin, so its ranges must
 * agree with theme_image_count.
 */
#include "gui_images.h"

#include <algorithm>
#include <cmath>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "unicode.h"
#include "utils/velstring.h"

// Owns the two FreeType handles. Null means not created, which lets the destructor clean up after
// an open that failed halfway.
struct glyph_painter_t::impl_t {
	FT_Library library = nullptr;
	FT_Face face = nullptr;
	~impl_t()
	{
		// The face goes first: closing the library also destroys its faces, and releasing the face
		// afterwards would touch freed memory.
		if (face) {
			FT_Done_Face(face);
		}
		if (library) {
			FT_Done_FreeType(library);
		}
	}
};

glyph_painter_t::glyph_painter_t() = default;
// Defined here and not in the header, because unique_ptr can delete impl_t only where the type is
// complete.
glyph_painter_t::~glyph_painter_t() = default;

// The face is created only if the library started. A second call replaces impl and so closes the
// earlier font. Callers must see true before they use draw or bdf.
bool glyph_painter_t::open(const std::string &path)
{
	impl = std::make_unique<impl_t>();
	return FT_Init_FreeType(&impl->library) == 0 && FT_New_Face(impl->library, path.c_str(), 0, &impl->face) == 0;
}

// Works in two passes: the first loads the glyphs and measures the whole text, the second places
// them, since the centre is known only once the total width is.
void glyph_painter_t::draw(canvas_t &canvas, std::string_view text, double cx, double cy, int size, PIXVAL code) const
{
	FT_Face face = impl->face;
	FT_Set_Pixel_Sizes(face, 0, size);
	struct placed_t {
		std::vector<uint8> coverage;
		int w, h, left, top, pen;
	};
	std::vector<placed_t> glyphs;
	int pen = 0, top = 0, bottom = 0;
	// The decoder reads a zero-terminated string, which a string_view does not promise to be.
	const std::string copy(text);
	utf8_decoder_t decoder(copy.c_str());
	while (decoder.has_next()) {
		const utf32 c = decoder.next();
		if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) {
			continue;
		}
		const FT_GlyphSlot slot = face->glyph;
		placed_t g{{}, int(slot->bitmap.width), int(slot->bitmap.rows), slot->bitmap_left, slot->bitmap_top, pen};
		for (int y = 0; y < g.h; y++) {
			for (int x = 0; x < g.w; x++) {
				// The face has one glyph slot that the next load overwrites, hence the copy. It
				// drops the padding that pitch may add to a row, so the second pass can index by y
				// * w + x.
				g.coverage.push_back(slot->bitmap.buffer[y * slot->bitmap.pitch + x]);
			}
		}
		top = std::max(top, g.top);
		bottom = std::min(bottom, g.top - g.h);
		// FreeType gives the advance in 64ths of a pixel.
		pen += int(slot->advance.x >> 6);
		glyphs.push_back(std::move(g));
	}
	// y0 is the baseline. With top 8, bottom -2 and cy 8 it becomes 11, so the text covers rows 3
	// to 12 around the centre.
	const int x0 = int(std::lround(cx - pen / 2.0)), y0 = int(std::lround(cy + (top + bottom) / 2.0));
	for (const placed_t &g : glyphs) {
		for (int y = 0; y < g.h; y++) {
			for (int x = 0; x < g.w; x++) {
				// Coverage goes up to 255, so a pixel is drawn from about 44 percent on; the
				// others keep what the canvas already shows.
				if (g.coverage[y * g.w + x] >= 112) {
					canvas.set(x0 + g.pen + g.left + x, y0 - g.top + y, code);
				}
			}
		}
	}
}

// Collects the glyph text before the header, because the CHARS line must state how many glyphs
// were really written.
std::string glyph_painter_t::bdf(int size) const
{
	FT_Face face = impl->face;
	if (FT_Set_Pixel_Sizes(face, 0, size) != 0) {
		return {};
	}
	// The descender is negative below the baseline, so ascent - descent is the full height: 19 and
	// -5 give 24, which the next line caps at 23.
	const int ascent = int(face->size->metrics.ascender >> 6), descent = int(face->size->metrics.descender >> 6);
	const int height = std::min(ascent - descent, 23);
	static constexpr std::pair<utf32, utf32> ranges[] = {
	    {32, 126}, {160, 383}, {0x2013, 0x2026}, {0x20AC, 0x20AC}, {0x2190, 0x2193}};
	std::string glyphs;
	int count = 0;
	for (const auto &[first, last] : ranges) {
		for (utf32 c = first; c <= last; c++) {
			// Index 0 is the font's placeholder for a missing character; skipping it keeps empty
			// boxes out of the result.
			if (FT_Get_Char_Index(face, c) == 0 || FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
				continue;
			}
			const FT_GlyphSlot slot = face->glyph;
			const FT_Bitmap &bitmap = slot->bitmap;
			// The reader takes at most 16 columns and starts at column 0 of the advance.
			const int left = std::max(0, int(slot->bitmap_left)), w = std::min<int>(bitmap.width, 16 - left);
			const int h = int(bitmap.rows);
			// The left bearing is counted into the box width, so the x offset stays 0. A blank
			// such as the space becomes a box one pixel high with an empty row.
			glyphs += format_string("STARTCHAR U+%04X\nENCODING %u\nDWIDTH %d 0\nBBX %d %d %d %d\nBITMAP\n", c, c,
			    int(slot->advance.x >> 6), std::max(w, 1) + left, std::max(h, 1), 0, int(slot->bitmap_top) - h);
			for (int y = 0; y < std::max(h, 1); y++) {
				uint32 row = 0;
				for (int x = 0; x < w && y < h; x++) {
					if (bitmap.buffer[y * bitmap.pitch + x / 8] & (0x80 >> (x % 8))) {
						// Bit 15 is column 0: with left 2, the glyph's column 3 sets 0x8000 >> 5,
						// which is 0x0400.
						row |= 0x8000 >> (x + left);
					}
				}
				glyphs += format_string("%04X\n", row);
			}
			glyphs += "ENDCHAR\n";
			count++;
		}
	}
	return format_string("STARTFONT 2.1\nFONT DejaVuSans-%d\nSIZE %d 75 75\nFONTBOUNDINGBOX 16 %d 0 %d\nCHARS %d\n",
	           size, size, height, descent, count) +
	    glyphs + "ENDFONT\n";
}

canvas_t icon_image(const glyph_painter_t &font, std::string_view glyph, rgb_t color, int size)
{
	canvas_t canvas(size, size);
	const int r = size / 6;
	for (int y = 1; y < size - 1; y++) {
		for (int x = 1; x < size - 1; x++) {
			// Distance beyond the centre of the nearest rounded corner, 0 along the straight
			// parts. For size 32 the radius is 5 and columns 6 to 25 give 0.
			const int dx = std::max({r + 1 - x, x - (size - 2 - r), 0}),
			          dy = std::max({r + 1 - y, y - (size - 2 - r), 0});
			if (dx * dx + dy * dy <= r * r) {
				const double light = 1.1 - 0.35 * y / size;
				canvas.set(x, y, pixel(color * light));
			}
		}
	}
	canvas.line({2, double(size - 2)}, {double(size - 3), double(size - 2)}, pixel(color * 0.5));
	// The dark copy, one pixel right and down, has to come first so that the light glyph covers it
	// and leaves a shadow.
	font.draw(canvas, glyph, size / 2.0 + 1, size / 2.0 + 1, size * 5 / 8, pixel(color * 0.3));
	font.draw(canvas, glyph, size / 2.0, size / 2.0, size * 5 / 8, pixel({250, 250, 245}));
	return canvas;
}

canvas_t cursor_image(const glyph_painter_t &font, std::string_view glyph, rgb_t color)
{
	canvas_t canvas(32, 32);
	const std::vector<point_t> arrow = {{0, 0}, {0, 14}, {4, 10}, {7, 16}, {9, 15}, {6, 9}, {11, 9}};
	canvas.polygon(arrow, pixel({250, 250, 250}));
	for (size_t i = 0; i < arrow.size(); i++) {
		canvas.line(arrow[i], arrow[(i + 1) % arrow.size()], pixel({10, 10, 10}));
	}
	if (!glyph.empty()) {
		canvas.paste(icon_image(font, glyph, color, 16), 14, 14);
	}
	return canvas;
}

canvas_t shrink(const canvas_t &image, int factor)
{
	canvas_t small(image.w / factor, image.h / factor);
	for (int y = 0; y < small.h; y++) {
		for (int x = 0; x < small.w; x++) {
			PIXVAL code = image.get(x * factor + factor / 2, y * factor + factor / 2);
			// Looks through the block row by row when its centre is clear, so a thin line that
			// misses the centres is not lost.
			for (int k = 0; k < factor * factor && code == CLEAR_PIXEL; k++) {
				code = image.get(x * factor + k % factor, y * factor + k / factor);
			}
			small.set(x, y, code);
		}
	}
	return small;
}

namespace {

constexpr int PIECE = 4;

/// One of the nine pieces of a bevelled frame: column i and row j, 0 to 2 each.
canvas_t frame_piece(int i, int j, rgb_t face, rgb_t light, rgb_t dark, int w = PIECE, int h = PIECE)
{
	canvas_t canvas(w, h);
	for (int y = 0; y < h; y++) {
		for (int x = 0; x < w; x++) {
			rgb_t c = face;
			if ((j == 0 && y == 0) || (i == 0 && x == 0)) {
				c = light;
			}
			// Tested after the light edge, so dark wins where both meet, as in the top right
			// corner of a frame.
			if ((j == 2 && y == h - 1) || (i == 2 && x == w - 1)) {
				c = dark;
			}
			canvas.set(x, y, pixel(c));
		}
	}
	return canvas;
}

canvas_t arrow_button(const glyph_painter_t &font, const char *glyph, int state, rgb_t color)
{
	canvas_t canvas(14, 14);
	const rgb_t face = state == 1 ? color * 0.8 : color;
	for (int y = 0; y < 14; y++) {
		for (int x = 0; x < 14; x++) {
			const bool light = x == 0 || y == 0, dark = x == 13 || y == 13;
			canvas.set(x, y,
			    pixel(state == 1 ? (light         ? face * 0.6
			                               : dark ? face * 1.2
			                                      : face)
			                     : (light         ? face * 1.25
			                               : dark ? face * 0.55
			                                      : face)));
		}
	}
	font.draw(canvas, glyph, 7, 7, 10, pixel(state == 2 ? color * 0.7 : rgb_t{20, 20, 20}));
	return canvas;
}

} // namespace

// Button has three states of nine pieces and two more sets for colour buttons; Scrollbar has eight
// groups of three. Names not listed count as nine-piece frames.
int theme_image_count(std::string_view skin)
{
	if (skin == "Button") {
		return 45;
	}
	if (skin == "Roundbutton") {
		return 27;
	}
	if (skin == "Scrollbar") {
		return 24;
	}
	if (skin == "Checkbutton" || skin == "Posbutton" || skin == "Divider") {
		return 3;
	}
	return 9;
}

canvas_t theme_image(const glyph_painter_t &font, std::string_view skin, int index, rgb_t color)
{
	const rgb_t light = color * 1.3, dark = color * 0.5;
	if (skin == "Button" || skin == "Roundbutton") {
		// Index 40 is coloured: 40 % 27 = 13 gives state 1, and 40 % 9 = 4 gives column 1 and row
		// 1, the middle piece.
		const bool colored = index >= 27;
		const int state = (index % 27) / 9, i = index % 3, j = index % 9 / 3;
		const rgb_t face = colored ? rgb_t{200, 200, 200}
		    : state == 1           ? color * 0.85
		    : state == 2           ? color.mix({200, 200, 200}, 0.5)
		                           : color;
		// Swapping light and dark in state 1 makes the button look pushed in.
		canvas_t piece = state == 1 ? frame_piece(i, j, face, dark, light) : frame_piece(i, j, face, light, dark);
		if (skin == "Roundbutton" && i != 1 && j != 1) {
			piece.set(i == 0 ? 0 : PIECE - 1, j == 0 ? 0 : PIECE - 1, CLEAR_PIXEL);
		}
		if (colored) {
			// The player's colour shows through the middle of a colour button.
			if (i == 1 && j == 1) {
				piece.fill(player_pixel(state == 1 ? 3 : 5));
			}
		}
		return piece;
	}
	if (skin == "Checkbutton") {
		canvas_t canvas(10, 10);
		canvas.rect(0, 0, 10, 10, pixel(dark));
		canvas.rect(1, 1, 8, 8, pixel(index == 2 ? rgb_t{180, 180, 180} : rgb_t{245, 245, 245}));
		if (index == 1) {
			canvas.line({2, 5}, {4, 7}, pixel({20, 120, 20}), 2);
			canvas.line({4, 7}, {8, 2}, pixel({20, 120, 20}), 2);
		}
		return canvas;
	}
	if (skin == "Posbutton") {
		canvas_t canvas(14, 14);
		canvas.ellipse({7, 7}, 6, 6, pixel(index == 1 ? color * 0.8 : color));
		canvas.ellipse({7, 7}, 2, 2, pixel(index == 2 ? rgb_t{150, 150, 150} : rgb_t{200, 40, 30}));
		return canvas;
	}
	if (skin == "Scrollbar") {
		// For the arrow groups state is the button's state, but for knobs and troughs it is the
		// piece along the bar. Index 21 is group 7, state 0: the top end of the vertical knob.
		const int group = index / 3, state = index % 3;
		static const char *const arrows[] = {"◀", "▶", "", "", "▲", "▼", "", ""};
		if (group == 0 || group == 1 || group == 4 || group == 5) {
			return arrow_button(font, arrows[group], state, color);
		}
		const bool vertical = group >= 6, knob = group == 3 || group == 7;
		const int w = vertical ? 14 : (state == 1 ? 4 : 4), h = vertical ? 4 : 14;
		const rgb_t face = knob ? color : color * 0.7;
		const int i = vertical ? 1 : state, j = vertical ? state : 1;
		return knob ? frame_piece(i, j, face, light, dark, w, h) : frame_piece(i, j, face, dark, light, w, h);
	}
	if (skin == "Divider") {
		canvas_t canvas(index == 1 ? 4 : 2, 2);
		canvas.rect(0, 0, canvas.w, 1, pixel(dark));
		canvas.rect(0, 1, canvas.w, 1, pixel(light));
		return canvas;
	}
	if (skin == "Editfield" || skin == "Listbox") {
		return frame_piece(index % 3, index / 3, {250, 250, 245}, dark, light);
	}
	if (skin == "Back") {
		canvas_t canvas(PIECE * 2, PIECE * 2);
		for (int y = 0; y < canvas.h; y++) {
			for (int x = 0; x < canvas.w; x++) {
				canvas.set(x, y, pixel(color * (0.97 + 0.04 * ((x + y) % 2))));
			}
		}
		return canvas;
	}
	if (skin == "Gadget") {
		static const char *const glyphs[] = {"✕", "?", "□", "◀", "▶", "○", "●", "◢", "⌖"};
		canvas_t canvas(16, 16);
		if (index == 7) {
			for (int k = 0; k < 3; k++) {
				canvas.line({15.0 - 4 * k, 15}, {15, 15.0 - 4 * k}, pixel(dark));
			}
			return canvas;
		}
		canvas.rect(1, 1, 14, 14, pixel(color * 0.9));
		canvas.frame(1, 1, 14, 14, pixel(dark));
		font.draw(canvas, glyphs[index % 9], 8, 8, 11, pixel({250, 250, 250}));
		return canvas;
	}
	// An unknown skin gives a single undrawn pixel.
	return canvas_t(1, 1);
}
