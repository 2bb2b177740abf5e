// Measuring and drawing text in the current font.
#include "display/velgraph16_internal.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "dataobj/translator.h"
#include "display/font.h"
#include "display/text_observer.h"
#include "unicode.h"

namespace {

// Measures and draws UTF-8 text in the global large_font, one line at a time. Measuring, fitting
// and drawing share the same end-of-line test and the same advances, so a width computed
// beforehand places the text that is drawn later. The shadowed, outlined, shortened, multi-line
// and boxed variants work out positions and then go through
// display_text_proportional_len_clip_rgb, which aligns, clips, informs the observer and marks the
// changed area. That function masks glyph rows against the clip rectangle and writes pixels
// straight into the screen buffer.
constexpr int LEFT_CLIPPED = align_left | text_clip;

/// Labels and outlined texts are placed for a line of this height, and other fonts centred on it.
constexpr int NOMINAL_LINE_HEIGHT = 12;

// Half the height difference is added, rounded toward zero: a total height of 16 moves y up by 2,
// one of 10 moves it down by 1.
scr_coord_val centre_on_nominal_line(scr_coord_val y)
{
	return y + (NOMINAL_LINE_HEIGHT - large_font_total_height) / 2;
}

bool is_line_end(char c)
{
	return c == '\0' || c == '\n';
}

/// Calls visit(code) for the characters of the first line that start within len bytes; returns where they end.
template <class visit_t>
const char *for_each_character(const char *text, size_t len, visit_t visit)
{
	const char *position = text;
	// Just the start of a character is checked against len, so a multi-byte character that begins
	// inside the limit is visited whole and the returned pointer can lie beyond text + len.
	while (size_t(position - text) < len && !is_line_end(*position)) {
		visit(utf8_decoder_t::decode(position));
	}
	return position;
}

// bytes ends on a character boundary, and width leaves out the ellipsis even when needs_ellipsis
// is set.
struct fit_t {
	size_t bytes = 0;
	scr_coord_val width = 0;
	bool needs_ellipsis = false;
};

/// The whole first line when it is at most max_width wide, else as much as leaves room for the ellipsis.
fit_t fit_line(const char *text, scr_coord_val max_width, scr_coord_val ellipsis_width)
{
	fit_t fit;
	const char *position = text;
	while (!is_line_end(*position)) {
		const int advance = large_font.get_advance(utf8_decoder_t::decode(position));
		// Room for the ellipsis is reserved from the start, so the fit never has to be taken back.
		// With a limit of 50, an ellipsis of 9 and characters 10 wide, four characters pass (49)
		// and the fifth does not (59).
		if (fit.width + advance + ellipsis_width > max_width) {
			if (ellipsis_width == 0 || advance == 0) {
				return fit;
			}
			// The reserve may have stopped a line that fits without an ellipsis, so the rest is
			// measured from position, which decoding has already moved past the current character.
			// In the example above, five characters make 50 and are returned whole; six make 60
			// and are cut to four.
			const scr_coord_val whole_width =
			    fit.width + advance + display_calc_proportional_string_len_width(position);
			fit.needs_ellipsis = whole_width > max_width;
			return fit.needs_ellipsis ? fit : fit_t{strcspn(text, "\n"), whole_width};
		}
		fit.bytes = position - text;
		fit.width += advance;
	}
	return fit;
}

/// The bits of a glyph row from a column on.
uint16 columns_from(sint64 column)
{
	return 0xFFFF >> std::clamp<sint64>(column, 0, glyph_t::COLUMNS);
}

void draw_glyph(const glyph_t &glyph, scr_coord_val x, scr_coord_val y, PIXVAL color, const clip_dimension &bounds)
{
	// Keeps the columns from the left clip edge up to, but not including, the right one. With x =
	// 10 and a clip from 13 to 20 the mask is 0x1FFF & ~0x003F = 0x1FC0, columns 3 to 9.
	// Subtracting in 64 bits keeps distant coordinates from overflowing.
	const uint16 visible = columns_from(sint64(bounds.x) - x) & ~columns_from(sint64(bounds.xx) - x);
	if (!visible) {
		return;
	}
	const int end_row = std::min({int(large_font.height), glyph_t::ROWS, bounds.yy - y});
	for (int row = std::max<int>(glyph.top, bounds.y - y); row < end_row; row++) {
		PIXVAL *const line = pixel_address(0, y + row);
		// Clears the lowest set bit in each pass, so blank columns cost nothing. The highest bit
		// is the leftmost column, hence the reversed index.
		for (unsigned bits = glyph.rows[row] & visible; bits != 0; bits &= bits - 1) {
			line[x + glyph_t::COLUMNS - 1 - std::countr_zero(bits)] = color;
		}
	}
}

scr_coord_val draw_in_clip(scr_coord_val x, scr_coord_val y, const char *text, PIXVAL color, bool dirty, sint32 len)
{
	return display_text_proportional_len_clip_rgb(x, y, text, LEFT_CLIPPED, color, dirty, len);
}

} // namespace

// Null when nobody listens. It is called per drawing pass, so a shadowed text is reported twice
// and an outlined one three times.
text_observer_t display_text_observer = nullptr;

size_t get_next_char(const char *text, size_t pos)
{
	return utf8_get_next_char(text, pos);
}

sint32 get_prev_char(const char *text, sint32 pos)
{
	return pos < 1 ? 0 : utf8_get_prev_char(text, pos);
}

bool has_character(uint32 c)
{
	return large_font.has_glyph(c);
}

scr_coord_val display_get_char_width(uint32 c)
{
	return large_font.get_advance(c);
}

// Works on bytes: those from 128 up are measured as character 0. A len of 0 means up to the
// terminator, and line breaks do not end the scan.
scr_coord_val display_get_char_max_width(const char *text, size_t len)
{
	scr_coord_val widest = 0;
	for (size_t i = 0; (len == 0 || i < len) && text[i] != '\0'; i++) {
		const uint8 byte = text[i];
		widest = std::max(widest, display_get_char_width(byte < 128 ? byte : 0));
	}
	return widest;
}

// At a line break or the terminator it returns 0 with both metrics 0 and leaves text where it is,
// so a loop must step over breaks itself.
uint32 get_next_char_with_metrics(const char *&text, uint8 &byte_length, uint8 &pixel_width)
{
	byte_length = pixel_width = 0;
	if (is_line_end(*text)) {
		return 0;
	}
	const char *const first = text;
	const utf32 code = utf8_decoder_t::decode(text);
	byte_length = text - first;
	pixel_width = large_font.get_advance(code);
	return code;
}

// Unlike its forward counterpart it does not stop at line breaks, only at start, where it returns
// 0.
uint32 get_prev_char_with_metrics(const char *&text, const char *start, uint8 &byte_length, uint8 &pixel_width)
{
	byte_length = pixel_width = 0;
	if (text <= start) {
		return 0;
	}
	text = start + utf8_get_prev_char(start, text - start);
	size_t length;
	const utf32 code = utf8_decoder_t::decode(text, length);
	byte_length = length;
	pixel_width = large_font.get_advance(code);
	return code;
}

scr_coord_val display_calc_proportional_string_len_width(const char *text, size_t len)
{
	scr_coord_val width = 0;
	for_each_character(text, len, [&](utf32 code) { width += large_font.get_advance(code); });
	return width;
}

void display_calc_proportional_multiline_string_len_width(int &w, int &h, const char *text, size_t len)
{
	w = h = 0;
	// A line after a break starts with the break's own advance.
	for (size_t pos = 0, width = 0;; width = large_font.get_advance('\n'), pos++) {
		pos = for_each_character(text + pos, len - pos, [&](utf32 code) { width += large_font.get_advance(code); }) -
		    text;
		w = std::max(w, int(width));
		h += large_font_total_height;
		// Leaving here when pos has reached len also keeps len - pos from wrapping in the next
		// round. A text ending in a break still counts the empty line after it, and an empty text
		// is one line high.
		if (pos >= len || text[pos] == '\0') {
			return;
		}
	}
}

size_t display_fit_proportional(const char *text, scr_coord_val max_width, scr_coord_val ellipsis_width)
{
	// The limit is lowered by one, so the result stays strictly narrower than max_width.
	return fit_line(text, max_width - 1, ellipsis_width).bytes;
}

scr_coord_val display_text_proportional_len_clip_rgb(
    scr_coord_val x, scr_coord_val y, const char *text, int flags, PIXVAL color, bool dirty, sint32 len, sint8 clip_num)
{
	const clip_dimension bounds = flags & text_clip ? clips[clip_num].rect : screen_bounds();
	const size_t bytes = len < 0 ? SIZE_MAX : len;
	if (flags & align_center_h) { // or align_right
		const scr_coord_val width = display_calc_proportional_string_len_width(text, bytes);
		// Turns x into the left edge: for x = 100 and a width of 31, centred text starts at 85 and
		// right-aligned text at 69.
		x -= (flags & align_mask_h) == align_right ? width : width / 2;
	}
	// Comes after alignment, since x must be the left edge here. Text rejected at this point
	// returns 0 and is not reported to the observer.
	if (y >= bounds.yy || x >= bounds.xx || y + large_font.height <= bounds.y || !textur) {
		return 0;
	}

	if (display_text_observer) {
		size_t line = 0;
		while (line < bytes && !is_line_end(text[line])) {
			line++;
		}
		display_text_observer(text, line);
	}
	const scr_coord_val start_x = x;
	for_each_character(text, bytes, [&](utf32 code) {
		// A character without a glyph neither draws nor moves x.
		if (const glyph_t *glyph = large_font.get_glyph(code)) {
			draw_glyph(*glyph, x, y, color, bounds);
			x += large_font.get_advance(code);
		}
	});
	if (dirty && x > start_x) {
		mark_rect_dirty_clip(start_x, y, x - 1, y + large_font_total_height - 1, clip_num);
	}
	return x - start_x;
}

scr_coord_val display_proportional_ellipsis_rgb(
    scr_rect area, const char *text, int align, PIXVAL color, bool dirty, bool shadowed, PIXVAL shadow_color)
{
	// Measured here, since the font may have changed after the language was chosen.
	const char *const dots = translator::translate("...");
	const scr_coord_val dots_width = display_calc_proportional_string_len_width(dots);
	const fit_t fit = fit_line(text, area.w, dots_width);

	scr_coord_val x = area.x;
	const scr_coord_val y = area.y + (align & align_center_v ? (area.h - large_font_total_height) / 2 : 0);
	if (align & align_center_h) { // or align_right, which centres a cut text too
		// The dots count as part of a cut text, so both are centred together. An uncut text 40
		// wide in an area of 50 moves by 10 when right-aligned and by 5 when centred.
		const scr_coord_val spare = area.w - fit.width - (fit.needs_ellipsis ? dots_width : 0);
		x += (align & align_mask_h) == align_right && !fit.needs_ellipsis ? spare : spare / 2;
	}

	const auto draw = [&](scr_coord_val at, const char *part, sint32 len) {
		if (shadowed) {
			draw_in_clip(at + 1, y + 1, part, shadow_color, dirty, len);
		}
		return draw_in_clip(at, y, part, color, dirty, len);
	};
	if (!fit.needs_ellipsis) {
		return draw(x, text, -1);
	}
	const scr_coord_val drawn = draw(x, text, fit.bytes);
	// The dots start where the drawn part ended, and the result includes the indent from area.x.
	return x - area.x + drawn + draw(x + drawn, dots, -1);
}

scr_coord_val display_outline_proportional_rgb(
    scr_coord_val x, scr_coord_val y, PIXVAL text_color, PIXVAL shadow_color, const char *text, bool dirty, sint32 len)
{
	// The upper left copy goes first, because the call below draws the lower right copy and then
	// the text over both. That call centres y itself, so it gets the original value.
	draw_in_clip(x - 1, centre_on_nominal_line(y) - 1, text, shadow_color, dirty, len);
	return display_shadow_proportional_rgb(x, y, text_color, shadow_color, text, dirty, len);
}

scr_coord_val display_shadow_proportional_rgb(
    scr_coord_val x, scr_coord_val y, PIXVAL text_color, PIXVAL shadow_color, const char *text, bool dirty, sint32 len)
{
	const scr_coord_val top = centre_on_nominal_line(y);
	draw_in_clip(x + 1, top + 1, text, shadow_color, dirty, len);
	return draw_in_clip(x, top, text, text_color, dirty, len);
}

scr_coord_val display_multiline_text_rgb(scr_coord_val x, scr_coord_val y, const char *text, PIXVAL color)
{
	scr_coord_val widest = 0;
	// Drawing stops at a break by itself, so the remaining text can be passed unsplit. A null text
	// draws nothing and returns 0.
	for (; text; y += large_font_total_height) {
		widest = std::max(widest, draw_in_clip(x, y, text, color, true, -1));
		const char *line_break = strchr(text, '\n');
		text = line_break ? line_break + 1 : nullptr;
	}
	return widest;
}

scr_coord_val display_ddd_proportional_clip(scr_coord_val x, scr_coord_val y, scr_coord_val width, scr_coord_val hgt,
    PIXVAL box_color, PIXVAL text_color, const char *text, bool dirty, sint8 clip_num)
{
	const scr_coord_val half = large_font_total_height / 2;
	const scr_rect box(x - 2, y - hgt - half - 2, width, 2 * half + 4);
	const PIXVAL light = display_blend_colors(box_color, color_idx_to_rgb(COL_WHITE), 25);
	const PIXVAL dark = display_blend_colors(box_color, color_idx_to_rgb(COL_BLACK), 25);

	display_fillbox_wh_clip_rgb(box.x, box.y, box.w, box.h, box_color, dirty, clip_num);
	// The horizontal edges lie inside the box just filled, so they need not mark it dirty again;
	// they leave the corners to the vertical edges.
	display_fillbox_wh_clip_rgb(box.x + 1, box.y, box.w - 2, 1, light, false, clip_num);
	display_fillbox_wh_clip_rgb(box.x + 1, box.get_bottom() - 1, box.w - 2, 1, dark, false, clip_num);
	display_vline_wh_clip_rgb(box.x, box.y, box.h, light, dirty, clip_num);
	display_vline_wh_clip_rgb(box.get_right() - 1, box.y, box.h, dark, dirty, clip_num);
	return display_text_proportional_len_clip_rgb(
	    x + 2, centre_on_nominal_line(y) - 5, text, LEFT_CLIPPED, text_color, dirty, -1, clip_num);
}
