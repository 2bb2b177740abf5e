/*
 * Loads fonts of several file formats into one table that gives a glyph and an advance for each
 * character code. load_font() opens the file, and read_font() picks a reader by the first byte and
 * the name: hex, proportional or BDF, with FreeType as the fallback when the BDF reader finds no
 * glyph table. The font is built in a local object that replaces the caller's only on success, so
 * a failed load leaves the old font in use. Glyph rows are 16-bit words whose highest bit is the
 * leftmost pixel.
 */
#include "display/font.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <ft2build.h>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include FT_FREETYPE_H

#include "dataobj/environment.h"
#include "utils/velstring.h"
#include "veldebug.h"
#include "velsys.h"

font_t large_font;
// This and the ascent are derived from large_font; display_load_font() must set them whenever it
// replaces the font.
sint32 large_font_total_height = 0;
sint32 large_font_ascent = 0;

namespace {

/// The number of codes in the fonts with one byte per character.
constexpr int BYTE_CODES = 256;
// Advances are limited to this, so that a very wide glyph is not taken for a missing one.
constexpr int MAX_ADVANCE = font_t::NO_GLYPH - 1;

/// New slots are without glyph.
void set_slot_count(font_t &font, int count)
{
	// num_chars and the two vectors must keep the same length, because codes are checked against
	// num_chars alone before they index the vectors. Slots below `count` keep their content.
	font.num_chars = count;
	font.screen_width.resize(count, font_t::NO_GLYPH);
	font.char_data.resize(count);
	font.screen_width.shrink_to_fit();
	font.char_data.shrink_to_fit();
}

/// `limit` when the rows before it are all empty.
uint8 first_used_row(const glyph_t &glyph, int limit)
{
	return std::find_if(glyph.rows, glyph.rows + limit, [](uint16 row) { return row != 0; }) - glyph.rows;
}

/// The number made of exactly `digits` hexadecimal digits from column `first` on.
std::optional<unsigned> hex_field(std::string_view line, size_t first, size_t digits)
{
	if (line.size() < first + digits) {
		return std::nullopt;
	}
	unsigned value = 0;
	const char *const end = line.data() + first + digits;
	// from_chars() stops at the first character that is no digit, so "4G" ends before `end` and
	// gives no value instead of 4.
	return std::from_chars(end - digits, end, value, 16).ptr == end ? std::optional(value) : std::nullopt;
}

bool cannot_parse(const char *name)
{
	fprintf(stderr, "Error: Cannot parse font '%s'\n", name);
	return false;
}

/// Lines such as "0041:40A0E0A0A00000": the code and seven rows.
bool read_hex_font(font_t &font, FILE *file, const char *name)
{
	constexpr int ROW_COUNT = 7;
	constexpr int FIRST_ROW_COLUMN = 5;

	fprintf(stderr, "Reading hex-font %s.\n", name);
	font.height = ROW_COUNT;
	font.descent = -1;
	font.num_chars = BYTE_CODES;
	// Codes without a line in the file keep this advance and an empty picture, so no slot of a hex
	// font counts as missing.
	font.screen_width.assign(BYTE_CODES, 4);
	font.char_data.assign(BYTE_CODES, {.width = 3});

	bool found_glyph = false;
	char line[80];
	while (fgets(line, sizeof(line), file)) {
		// A line without a valid code gets BYTE_CODES, which fails the loop condition just as a
		// code above 255 does, and is skipped.
		const unsigned code = hex_field(line, 0, 4).value_or(BYTE_CODES);
		for (int row = 0; code < BYTE_CODES && row < ROW_COUNT; row++) {
			const auto bits = hex_field(line, FIRST_ROW_COLUMN + 2 * row, 2);
			// In the example line, row 0 is columns 5 and 6, "40". It becomes 0x4000, a single
			// pixel in column 1. Rows missing at the end of a line are left empty.
			font.char_data[code].rows[row] = bits.value_or(0) << 8;
			found_glyph |= bits.has_value();
		}
	}
	if (!found_glyph) {
		return cannot_parse(name);
	}
	fprintf(stderr, "%s successfully loaded as old format hex font!\n", name);
	return true;
}

bool read_proportional_font(font_t &font, FILE *file, const char *name)
{
	constexpr int ROW_COUNT = 10;
	struct {
		uint8 widths[BYTE_CODES];
		uint8 advances[BYTE_CODES]; ///< 0 for no glyph
		uint8 rows[BYTE_CODES][ROW_COUNT];
	} content;
	// The file is read straight into the struct, so there must be no padding: 256 widths + 256
	// advances + 256 * 10 rows = 3072 bytes.
	static_assert(sizeof(content) == 3072);

	printf("Loading font '%s'\n", name);
	if (fread(&content, sizeof(content), 1, file) != 1) {
		fprintf(stderr, "Error: %s wrong size for old format prop font!\n", name);
		return false;
	}
	font.height = 11;
	font.descent = -2;
	set_slot_count(font, BYTE_CODES);
	for (int code = 0; code < BYTE_CODES; code++) {
		glyph_t &glyph = font.char_data[code];
		std::ranges::transform(content.rows[code], glyph.rows, [](uint8 bits) { return bits << 8; });
		glyph.top = first_used_row(glyph, ROW_COUNT);
		glyph.width = content.widths[code];
		font.screen_width[code] = content.advances[code] ? content.advances[code] : font_t::NO_GLYPH;
	}
	// Set after the loop, because it overrides what the file says about the space.
	font.screen_width[' '] = 4;
	font.char_data[' '].width = 0;
	fprintf(stderr, "%s successfully loaded as old format prop font!\n", name);
	return true;
}

// Reads a BDF font line by line into `font`. The bounding box has to come before the glyphs, as
// their rows are placed by its height and descent, and glyphs ahead of the CHARS line are skipped
// because there are no slots yet. The table starts large and is cut down to the highest code at
// the end.
class bdf_reader_t {
public:
	bdf_reader_t(font_t &font, FILE *file) : font(font), file(file) {}

	/// False for a damaged font, and for a file of another kind: that one leaves the font without slots.
	bool read()
	{
		while (next_line()) {
			if (is_key("FONTBOUNDINGBOX")) {
				font.height = number(1);
				font.descent = number(3);
			}
			else if (is_key("CHARS")) {
				start_glyph_table();
			}
			else if (is_key("STARTCHAR") && font.num_chars > 0 && !read_glyph()) {
				return false;
			}
		}
		// Without a CHARS line num_chars is still 0, which tells read_font() to try FreeType. With
		// one, the slots remain and the font counts as damaged.
		if (highest_code < 0 || font.height <= 0) {
			return false;
		}
		set_slot_count(font, highest_code + 1);
		// Comes last, because glyphs with an unusable code were stored in slot 0 and are replaced
		// here.
		make_missing_sign();
		return true;
	}

private:
	static constexpr int LARGE_SLOT_COUNT = 65534;

	struct box_t {
		int w = 0, h = 0, x_offset = 0, y_offset = 0;
	};

	bool next_line() { return fgets(line, sizeof(line), file) != nullptr; }

	bool is_key(const char *key) const
	{
		const char *rest = strstart(line, key);
		// The key must end at a blank, a control character or the end of the line; otherwise
		// "CHARSET_REGISTRY" would pass for "CHARS". The cast keeps bytes above 127 from turning
		// negative and passing as blanks.
		return rest && static_cast<uint8>(*rest) <= ' ';
	}

	/// The n-th (from 0) number after the key; 0 when it is missing.
	int wide_number(int n) const
	{
		const char *position = line + strcspn(line, " \t");
		long value = 0;
		// Where no number is left, strtol() returns 0 and does not advance, so all further rounds
		// give 0 too. For "BBX 6 9 0 -2", n = 3 gives -2.
		for (char *end; n >= 0; n--, position = end) {
			value = strtol(position, &end, 10);
		}
		return std::clamp<long>(value, INT32_MIN, INT32_MAX);
	}

	/// The same for a size or an offset, limited so that sums of them cannot overflow.
	sint16 number(int n) const { return std::clamp(wide_number(n), INT16_MIN, INT16_MAX); }

	void start_glyph_table()
	{
		// Emptying the table first makes all slots new, so nothing stays from an earlier CHARS
		// line.
		set_slot_count(font, 0);
		set_slot_count(font, wide_number(0) <= BYTE_CODES ? BYTE_CODES : LARGE_SLOT_COUNT);
		// A default for fonts without a space glyph; a space in the file overwrites it. Height 7
		// gives 3.
		font.screen_width[' '] = font.height < 8 ? 3 : std::min(font.height / 2, glyph_t::ROWS);
		highest_code = -1;
	}

	/// False when the file ends inside the glyph.
	bool read_glyph()
	{
		glyph_t glyph;
		box_t box;
		int code = 0;
		std::optional<int> advance;
		int row = 0;
		int rows_left = 0;
		while (next_line()) {
			if (is_key("ENDCHAR")) {
				store_glyph(code, glyph, box.w, advance);
				return true;
			}
			// Tested ahead of the other keys, so that bitmap lines are only read as pixels.
			// ENDCHAR goes even before this, so a glyph with fewer rows than its box still ends
			// properly.
			if (rows_left > 0) {
				// Rows above or below the cell are counted but not stored; `row` starts negative
				// when the glyph rises above the cell.
				if (row >= 0 && row < glyph_t::ROWS) {
					glyph.rows[row] = read_row(box);
				}
				row++;
				rows_left--;
			}
			else if (is_key("ENCODING")) {
				code = read_code();
			}
			else if (is_key("BBX")) {
				box = {number(0), number(1), number(2), number(3)};
			}
			else if (is_key("DWIDTH")) {
				advance = number(0);
			}
			else if (is_key("BITMAP")) {
				// height + descent is the baseline's row, and h + y_offset is how far the box
				// reaches above it. With height 12, descent -3 and a box 7 high at offset 0, the
				// first row is 12 - 3 - 7 = 2.
				row = font.height + font.descent - (box.h + box.y_offset);
				rows_left = box.h;
			}
		}
		return false;
	}

	int read_code() const
	{
		const int code = wide_number(0);
		// Code 0 and codes outside the table all end in slot 0, so store_glyph() always gets a
		// valid index.
		if (code > 0 && code < font.num_chars) {
			return code;
		}
		fprintf(stderr, "Unexpected character (%i) for %i character font!\n", code, font.num_chars);
		return 0;
	}

	uint16 read_row(const box_t &box) const
	{
		// The first byte holds columns 0 to 7, the second columns 8 to 15; wider glyphs lose the
		// rest. With offset 2, a row "F0" becomes 0xF000 >> 2 = 0x3C00.
		const unsigned left = hex_field(line, 0, 2).value_or(0);
		const unsigned right = box.w > 8 ? hex_field(line, 2, 2).value_or(0) : 0;
		// A glyph that starts left of its cell is moved into it, so that it keeps all its pixels.
		return (left << 8 | right) >> std::clamp(box.x_offset, 0, glyph_t::COLUMNS);
	}

	void store_glyph(int code, glyph_t glyph, int width, std::optional<int> advance)
	{
		glyph.top = first_used_row(glyph, glyph_t::ROWS);
		// A glyph without pixels gets width 0, but keeps its advance.
		glyph.width = glyph.top < glyph_t::ROWS ? std::clamp(width, 0, UINT8_MAX) : 0;
		if (!advance) {
			fprintf(stderr, "BDF warning: %i has no screen width assigned!\n", code);
		}
		font.char_data[code] = glyph;
		// Without a DWIDTH line the advance is the box width plus one column of space.
		font.screen_width[code] = std::clamp(advance.value_or(width + 1), 0, MAX_ADVANCE);
		highest_code = std::max(highest_code, code);
	}

	/// Glyph 0 becomes an empty box.
	void make_missing_sign()
	{
		// For height 12 the bottom edge is row 10: rows 1 and 10 fill columns 1 to 6 (0x7E00), and
		// rows 2 to 9 have only columns 1 and 6 (0x4200). The lower limit 2 keeps the range of the
		// fill from running backwards.
		const int bottom = std::clamp(font.height - 2, 2, glyph_t::ROWS - 2);
		glyph_t box = {.top = 1, .width = 7};
		std::fill(box.rows + 2, box.rows + bottom, 0x4200);
		box.rows[1] = box.rows[bottom] = 0x7E00;
		font.char_data[0] = box;
		font.screen_width[0] = 8;
	}

	font_t &font;
	FILE *file;
	char line[256] = {};
	int highest_code = -1;
};

/// FreeType's sizes are in 64ths of a pixel.
sint16 whole_pixels(FT_Pos size)
{
	// The division rounds towards zero: 640 gives 10, and -200 gives -3.
	return std::clamp<FT_Pos>(size / 64, INT16_MIN, INT16_MAX);
}

/// Leaves the character's one-bit picture in the face's glyph slot. False when it has none.
bool render_character(FT_Face face, int code)
{
	const FT_UInt index = FT_Get_Char_Index(face, code);
	// Index 0 is the face's sign for missing characters. It is accepted for code 0 only, or each
	// unknown code would get a copy of it.
	if ((index == 0 && code != 0) || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_MONOCHROME) != 0 ||
	    FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0) {
		return false;
	}
	// copy_glyph() needs one bit per pixel and rows stored from the top down, which a positive
	// pitch stands for.
	return face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_MONO && face->glyph->bitmap.pitch > 0;
}

glyph_t copy_glyph(const FT_GlyphSlotRec &slot, int ascent)
{
	const FT_Bitmap &bitmap = slot.bitmap;
	// bitmap_top counts upwards from the baseline: ascent 12 and bitmap_top 9 put the first row at
	// 3. With ascent 10 and bitmap_top 12 it is -2, so the copy starts at row 0 with the bitmap's
	// third row.
	const sint64 first_row = sint64(ascent) - slot.bitmap_top;
	glyph_t glyph;
	glyph.top = std::clamp<sint64>(first_row, 0, glyph_t::ROWS);
	glyph.width = std::min<unsigned>(bitmap.width, glyph_t::COLUMNS);
	for (int row = glyph.top; row < glyph_t::ROWS && row - first_row < bitmap.rows; row++) {
		const uint8 *source = bitmap.buffer + (row - first_row) * bitmap.pitch;
		// The second byte is read only for glyphs wider than 8, since a narrow row may have just
		// one.
		glyph.rows[row] = source[0] << 8 | (bitmap.width > 8 ? source[1] : 0);
	}
	return glyph;
}

bool render_face(font_t &font, FT_Face face, int pixel_height)
{
	constexpr int CODE_COUNT = 65535;
	constexpr int LATIN_CODES = 128;

	// A bitmap font may not have the wanted size.
	if (FT_Set_Pixel_Sizes(face, 0, pixel_height) != 0 && FT_Select_Size(face, 0) != 0) {
		return false;
	}
	const FT_Size_Metrics &metrics = face->size->metrics;
	const int ascent = whole_pixels(metrics.ascender);
	font.height = std::min<int>(whole_pixels(metrics.height), glyph_t::ROWS);
	font.descent = whole_pixels(metrics.descender);

	set_slot_count(font, CODE_COUNT);
	int used_slots = 0;
	for (int code = 0; code < CODE_COUNT; code++) {
		if (render_character(face, code)) {
			font.char_data[code] = copy_glyph(*face->glyph, ascent);
			// The advance comes from the width of the picture plus one column, not from the face's
			// own metrics.
			font.screen_width[code] = std::min<unsigned>(face->glyph->bitmap.width + 1, MAX_ADVANCE);
			used_slots = code + 1;
		}
	}
	// used_slots is one more than the highest code with a glyph, so a face without any glyph from
	// code 127 on is refused. This also guarantees the slots of ' ' and 'n' used below.
	if (used_slots < LATIN_CODES || font.height <= 0) {
		return false;
	}
	set_slot_count(font, used_slots);
	// The space has no picture to measure, so it takes the advance of 'n'.
	font.screen_width[' '] = font.screen_width['n'];
	return true;
}

/// BDF files begin with their version line; other files reach the BDF reader only to be handed to FreeType.
bool has_bdf_header(FILE *file)
{
	constexpr char HEADER[] = "STARTFONT";
	char start[sizeof(HEADER) - 1];
	const bool bdf = fread(start, 1, sizeof(start), file) == sizeof(start) && memcmp(start, HEADER, sizeof(start)) == 0;
	// The BDF reader must see the file from its start again.
	rewind(file);
	return bdf;
}

bool read_font(font_t &font, FILE *file, const char *name)
{
	// Looks at the first byte without consuming it. An empty file gives EOF, which ungetc() passes
	// through.
	const int first = ungetc(getc(file), file);
	if (first == EOF) {
		return cannot_parse(name);
	}
	if (first == '0') {
		return read_hex_font(font, file, name);
	}
	if (first < ' ' && strstr(name, ".fnt")) {
		return read_proportional_font(font, file, name);
	}

	fprintf(stderr, has_bdf_header(file) ? "Loading BDF font '%s'\n" : "Loading font '%s' with FreeType\n", name);
	if (!bdf_reader_t(font, file).read()) {
		// Slots are left only after a CHARS line, so this is a damaged BDF font and not a file for
		// FreeType.
		if (font.num_chars > 0) {
			return cannot_parse(name);
		}
		if (!load_FT_font(&font, name, env_t::fontsize)) {
			return false;
		}
	}
	debug_font(&font);
	return true;
}

} // namespace

bool load_FT_font(font_t *font, const char *name, int pixel_height)
{
	font_t loaded;
	loaded.fname = name;
	FT_Library library = nullptr;
	FT_Face face = nullptr;
	// Each step needs the one before it, and && stops at the first failure.
	const bool usable = FT_Init_FreeType(&library) == 0 && FT_New_Face(library, name, 0, &face) == 0 &&
	    render_face(loaded, face, pixel_height);
	FT_Done_FreeType(library); // with its face
	if (usable) {
		*font = std::move(loaded);
	}
	else {
		dbg->error("load_FT_font", "Cannot load %s", name);
	}
	return usable;
}

bool load_font(font_t *font, const char *name)
{
	FILE *file = dr_fopen(name, "rb");
	if (!file) {
		fprintf(stderr, "Error: Cannot open '%s'\n", name);
		return false;
	}
	// `name` may belong to the font being replaced, so `*font` stays untouched until reading is
	// over.
	font_t loaded;
	loaded.fname = name;
	const bool usable = read_font(loaded, file, name);
	fclose(file);
	if (usable) {
		*font = std::move(loaded);
	}
	return usable;
}

// Returns the number of character slots, or 0 on failure, when large_font and the values derived
// from it stay as they were. A font that is already loaded is read again only with `reload`.
uint16 display_load_font(const char *name, bool reload)
{
	if (!name) {
		dbg->error("display_load_font", "NULL filename");
		return 0;
	}
	if (large_font.num_chars > 0 && !reload && large_font.fname == name) {
		return large_font.num_chars;
	}
	if (!load_font(&large_font, name)) {
		return 0;
	}
	large_font_total_height = large_font.height;
	// The descent is negative: height 12 and descent -3 give an ascent of 9.
	large_font_ascent = large_font.height + large_font.descent;
	// Not `name`, which may have pointed into the old font.
	env_t::fontname = large_font.fname;
	return large_font.num_chars;
}

void debug_font(const font_t *font)
{
	dbg->debug("debug_font", "Loaded font %s with %i characters\n", font->fname.c_str(), font->num_chars);
	dbg->debug("debug_font", "height: %i, descent: %i", font->height, font->descent);
	// Starts at the space, as control characters would garble the log, and stops early for fonts
	// with fewer than 128 slots.
	for (int code = ' '; code < std::min<int>(font->num_chars, 128); code++) {
		const glyph_t &glyph = font->char_data[code];
		std::string picture;
		for (const uint16 row : glyph.rows) {
			for (int column = 0; column < std::min<int>(glyph.width, 8); column++) {
				// Shifting left by the column brings its pixel to the highest bit. Only the first
				// eight columns are drawn.
				picture += (row << column) & 0x8000 ? '*' : ' ';
			}
			picture += '\n';
		}
		dbg->debug("character data", "char %c: width %i, top %i\n%s", code, glyph.width, glyph.top, picture.c_str());
	}
}
