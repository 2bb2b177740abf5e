/*
 * Loads small fonts in several formats and compares the resulting glyph bitmaps, metrics and
 * messages with values worked out by hand. Most tests build the font as text or bytes, hand it to
 * load(), which writes it to a temporary folder and keeps what the loader prints, and then check
 * single characters with expect_glyph(). The same font object serves all loads of a test, so a
 * refused file can be shown to leave the previous font intact. The last test goes through
 * display_load_font() instead, which changes the global current font and the configured font name.
 */
#include "display/font.h"

#include <gmock/gmock.h>
#include <map>
#include <random>

#include "dataobj/environment.h"
#include "support/test_fonts.h"
#include "support/test_support.h"

using testing::HasSubstr;
using testing::Not;

namespace {

/// The rows of a glyph that are not empty.
using rows_t = std::map<int, uint16>;

// The members old_name and old_size are initialised at construction, before SetUp() changes the
// size, so TearDown() can put the configuration back.
class FontLoading : public testing::Test {
protected:
	void SetUp() override { env_t::fontsize = 12; }

	void TearDown() override
	{
		// A font loaded by display_load_font() is global and would otherwise remain current for
		// later tests in the process.
		large_font = {};
		large_font_total_height = large_font_ascent = 0;
		env_t::fontname = old_name;
		env_t::fontsize = old_size;
	}

	// Replaces the messages of the previous call, so a test that loads several files sees only
	// those of the last one.
	bool load(const std::string &name, const std::string &content)
	{
		const std::string path = folder.write(name, content);
		testing::internal::CaptureStderr();
		const bool loaded = load_font(&font, path.c_str());
		messages = testing::internal::GetCapturedStderr();
		return loaded;
	}

	// The leftmost pixel is the highest bit of a row: 0xA000 sets columns 0 and 2. Rows left out
	// of the expected map must be empty, because every row of the glyph that has a pixel is
	// collected.
	void expect_glyph(int code, const rows_t &rows, int top, int width, int advance)
	{
		SCOPED_TRACE(code);
		ASSERT_TRUE(font.has_glyph(code));
		const glyph_t &glyph = font.char_data[code];
		rows_t found;
		for (int row = 0; row < glyph_t::ROWS; row++) {
			if (glyph.rows[row]) {
				found[row] = glyph.rows[row];
			}
		}
		EXPECT_EQ(found, rows);
		EXPECT_EQ(glyph.top, top);
		EXPECT_EQ(glyph.width, width);
		EXPECT_EQ(font.screen_width[code], advance);
	}

	const std::string old_name = env_t::fontname;
	const uint8 old_size = env_t::fontsize;
	temp_dir_t folder;
	font_t font;
	std::string messages;
};

TEST_F(FontLoading, BdfGlyphsArePlacedByTheirBoxes)
{
	// A box's first row lands at height + descent - box height - y offset. For A that is 8 - 2 - 3
	// - 0 = 3, and as its first bitmap row is blank, the glyph's top is 4. The x offset shifts the
	// bits right, so FFC0 becomes 0x7FE0 for B. C is 4 pixels wide, so the second byte of F0FF is
	// dropped.
	ASSERT_TRUE(load("a.bdf",
	    bdf_font(8, -2, 8,
	        bdf_glyph(0, 2, "1 1 0 0", "80") + bdf_glyph('A', 4, "3 3 0 0", "00 A0 e0") +
	            bdf_glyph('B', 12, "10 2 1 -1", "FFC0 8040") + bdf_glyph('C', 9, "4 1 6 0", "F0FF") +
	            bdf_glyph('D', 3, "3 1 -2 0", "A0") + bdf_glyph('E', 2, "2 3 0 5", "80 40 C0") +
	            bdf_glyph('F', 2, "2 3 0 -18", "80 40 C0") + bdf_glyph('G', 5, "4 1 0 0", "00") +
	            "STARTCHAR h\r\nENCODING 72\r\nBBX 5 1 0 0\r\nBITMAP\r\nF8\r\nENDCHAR\r\n")));
	EXPECT_EQ(font.height, 8);
	EXPECT_EQ(font.descent, -2);
	EXPECT_EQ(font.num_chars, 'H' + 1);

	// The file's own glyph 0, a single dot, is replaced by a box that stands for missing
	// characters.
	expect_glyph(0, {{1, 0x7E00}, {2, 0x4200}, {3, 0x4200}, {4, 0x4200}, {5, 0x4200}, {6, 0x7E00}}, 1, 7, 8);
	// The file has no space, yet one is present after loading, blank and 4 pixels wide.
	expect_glyph(' ', {}, 0, 0, 4);
	expect_glyph('A', {{4, 0xA000}, {5, 0xE000}}, 4, 3, 4);
	expect_glyph('B', {{5, 0x7FE0}, {6, 0x4020}}, 5, 10, 12);
	expect_glyph('C', {{5, 0x03C0}}, 5, 4, 9);
	expect_glyph('D', {{5, 0xA000}}, 5, 3, 3); // negative offset
	expect_glyph('E', {{0, 0xC000}}, 0, 2, 2); // reaches above the line
	// Placed at 8 - 2 - 3 + 18 = 21, so its third row falls below the last glyph row and is cut
	// off.
	expect_glyph('F', {{21, 0x8000}, {22, 0x4000}}, 21, 2, 2);
	expect_glyph('G', {}, 23, 0, 5);
	// Without a DWIDTH line the advance becomes the box width plus one, 5 + 1 = 6, and a warning
	// is printed. These lines also end in CR LF.
	expect_glyph('H', {{5, 0xF800}}, 5, 5, 6);
	EXPECT_THAT(messages, HasSubstr("BDF warning: 72 has no screen width assigned!\n"));
	EXPECT_FALSE(font.has_glyph('@'));
}

TEST_F(FontLoading, BdfCodesMustFitTheAnnouncedTable)
{
	const struct {
		int count, code, num_chars;
	} cases[] = {{256, 255, 256}, {256, 256, 1}, {257, 65533, 65534}, {300, 65534, 1}, {300, -1, 1}};
	// An announced count of 256 admits codes up to 255, while a larger count admits codes up to
	// 65533. A code outside the range is reported and skipped, but the load still succeeds with
	// glyph 0 alone, hence num_chars 1.
	for (const auto &c : cases) {
		SCOPED_TRACE(c.code);
		ASSERT_TRUE(load("a.bdf", bdf_font(3, 0, c.count, bdf_glyph(c.code, 2, "1 1 0 0", "80"))));
		EXPECT_EQ(font.num_chars, c.num_chars);
		EXPECT_EQ(
		    messages.find("Unexpected character (" + std::to_string(c.code)) != std::string::npos, c.num_chars == 1);
		expect_glyph(0, {{1, 0x7E00}, {2, 0x7E00}}, 1, 7, 8);
	}
}

TEST_F(FontLoading, ProportionalFont)
{
	// Two tables of 256 bytes come first, then ten row bytes for each code: 256 + 256 + 2560 =
	// 3072.
	std::string file(3072, '\0');
	file['A'] = 5;
	file[256 + 'A'] = 6;
	file[512 + 10 * 'A' + 2] = '\x70';
	file[512 + 10 * 'A' + 9] = '\x88';
	// This entry has no effect on the result: the space still comes out blank with an advance of
	// 4.
	file[' '] = 7;
	ASSERT_TRUE(load("a.fnt", file + "ignored"));
	EXPECT_EQ(font.height, 11);
	EXPECT_EQ(font.descent, -2);
	EXPECT_EQ(font.num_chars, 256);
	expect_glyph('A', {{2, 0x7000}, {9, 0x8800}}, 2, 5, 6);
	expect_glyph(' ', {}, 10, 0, 4);
	EXPECT_FALSE(font.has_glyph('B'));
	EXPECT_EQ(font.get_advance('B'), 0) << "this font has no sign for missing characters";

	// The same bytes are refused under another extension, because this format is recognised by the
	// name .fnt. Trailing bytes are tolerated above, but a file one byte short is not.
	EXPECT_FALSE(load("a.dat", file));
	EXPECT_FALSE(load("a.fnt", file.substr(0, 3071)));
	EXPECT_THAT(messages, HasSubstr("a.fnt wrong size for old format prop font!\n"));
}

TEST_F(FontLoading, HexFont)
{
	// Each byte is one row, so A has seven. Code 0x141 lies beyond the 256 entries and is dropped,
	// and the short line for 0xFF fills just its first row.
	ASSERT_TRUE(load("a.hex", "0041:40A0E0A0A00020\n0141:FFFFFFFFFFFFFF\n# comment\n\n00FF:80\n"));
	EXPECT_EQ(font.height, 7);
	EXPECT_EQ(font.descent, -1);
	EXPECT_EQ(font.num_chars, 256);
	expect_glyph('A', {{0, 0x4000}, {1, 0xA000}, {2, 0xE000}, {3, 0xA000}, {4, 0xA000}, {6, 0x2000}}, 0, 3, 4);
	// A code without a line still counts as present here, as a blank with the common width of 3.
	expect_glyph('B', {}, 0, 3, 4);
	expect_glyph(255, {{0, 0x8000}}, 0, 3, 4);
}

TEST_F(FontLoading, TruetypeFontIsRenderedAtThePreferredSize)
{
	env_t::fontsize = 18;
	ASSERT_TRUE(load_font(&font, TRUETYPE_FONT));
	// The tolerance of one pixel leaves room for differences in how FreeType rounds the metrics.
	EXPECT_NEAR(font.height, 21, 1);
	EXPECT_NEAR(font.descent, -5, 1);
	EXPECT_TRUE(font.has_glyph(0));
	EXPECT_TRUE(font.has_glyph(0x263A));
	EXPECT_FALSE(font.has_glyph(0x4E00));
	EXPECT_EQ(font.get_advance(' '), font.get_advance('n'));

	// An L: a stem on the left, and on the baseline a foot that is more than a byte wide.
	const glyph_t &letter = font.char_data['L'];
	const int baseline = 17;
	EXPECT_EQ(font.get_advance('L'), letter.width + 1);
	// The mask ignores columns 1 and 2, so the stem may be one to three pixels wide, with nothing
	// to its right.
	EXPECT_EQ(letter.rows[letter.top] & 0x9FFF, 0x8000);
	// Yields a row with exactly the first width bits set: for a width of 10, 0xFFFF0000 >> 10 ends
	// in 0xFFC0, ten ones and six zeros.
	EXPECT_EQ(letter.rows[baseline - 1], uint16(0xFFFF0000 >> letter.width));
	EXPECT_EQ(letter.rows[baseline], 0);
	EXPECT_NE(font.char_data['W'].rows[letter.top] & 0xFF, 0);

	// Far too large for a glyph's bitmap, so height and width must stop at its limits.
	ASSERT_TRUE(load_FT_font(&font, TRUETYPE_FONT, 60));
	EXPECT_EQ(font.height, glyph_t::ROWS);
	EXPECT_EQ(font.char_data['W'].width, glyph_t::COLUMNS);
}

TEST_F(FontLoading, EachFontIsAnnouncedByItsKind)
{
	const struct {
		const char *name;
		std::string content;
		const char *announced;
	} cases[] = {
	    {"a.bdf", bdf_font(8, -2, 1, bdf_glyph('A', 4, "3 2 0 0", "A0 E0")), "Loading BDF font '"},
	    {"b.ttf", read_file(TRUETYPE_FONT), "Loading font '"},
	};
	for (const auto &[name, content, announced] : cases) {
		EXPECT_TRUE(load(name, content)) << name;
		EXPECT_THAT(messages, HasSubstr(announced + folder.path(name) + "'")) << name;
	}
	// Holds only the output of the last case, the TrueType file.
	EXPECT_THAT(messages, Not(HasSubstr("BDF"))) << "TrueType is no BDF font";
}

TEST_F(FontLoading, FreetypeFontMustReachTheEndOfAscii)
{
	// FreeType reads BDF too, given a complete header.
	const auto load_with_code = [&](int code) {
		const std::string file = "STARTFONT 2.1\nFONT test\nSIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 -2\nSTARTPROPERTIES 2\n"
		                         "CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nENDPROPERTIES\nCHARS 1\n" +
		    bdf_glyph(code, 9, "3 2 0 0", "A0 E0") + "ENDFONT\n";
		return load_FT_font(&font, folder.write("a.bdf", file).c_str(), 11);
	};
	// The highest code must be at least 127, so a font ending at 126 is refused.
	EXPECT_FALSE(load_with_code(126));
	ASSERT_TRUE(load_with_code(127));
	EXPECT_EQ(font.num_chars, 128);
	// The advance of 9 in the file is not used on this path: it is the glyph's width plus one, 3 +
	// 1 = 4.
	expect_glyph(127, {{4, 0xA000}, {5, 0xE000}}, 4, 3, 4);
}

TEST_F(FontLoading, DamagedFilesAreRefused)
{
	const std::string glyph = bdf_glyph('A', 4, "3 2 0 0", "A0 E0");
	const std::string good = bdf_font(8, -2, 1, glyph);
	// In order: empty, two kinds of plain text, a glyph cut off within its bitmap, no glyphs, a
	// height of zero, a negative height, a glyph without the font header, and a truncated TrueType
	// file.
	const std::string files[] = {"", "0 is not a font\n", "plain text\n", good.substr(0, good.find("E0")),
	    bdf_font(8, -2, 1, ""), bdf_font(0, 0, 1, glyph), bdf_font(-9, 0, 1, glyph), glyph,
	    read_file(TRUETYPE_FONT).substr(0, 2000)};
	ASSERT_TRUE(load("a.bdf", good));
	for (const std::string &file : files) {
		EXPECT_FALSE(load("damaged", file)) << file;
		// The font loaded before the loop is still there, so a failed load must not touch its
		// target.
		EXPECT_EQ(font.num_chars, 'A' + 1);
	}
	EXPECT_FALSE(load_font(&font, folder.path().c_str()));
}

TEST_F(FontLoading, AbsurdBdfNumbersStayInsideTheTables)
{
	const char *const numbers[] = {
	    "0", "-1", "9", "17", "255", "-32769", "2147483647", "-99999999999999999999", "x", ""};
	// The fixed seed makes each run try the same files, so a failure can be repeated.
	std::mt19937 random(1);
	for (int round = 0; round < 300; round++) {
		std::string file;
		for (const char c : std::string_view("S\nFONTBOUNDINGBOX 1 ? 1 ?\nCHARS ?\nSTARTCHAR\nENCODING ?\nDWIDTH ?\n"
		                                     "BBX ? ? ? ?\nBITMAP\nFFFF\n?\nENDCHAR\n")) {
			// Each of the ten question marks gets its own pick; the empty string leaves a number
			// out altogether.
			file += c == '?' ? numbers[random() % std::size(numbers)] : std::string(1, c);
		}
		// Either outcome is allowed. A font that does load must have a height, a table as long as
		// its count, and a glyph at its last code.
		if (load("a.bdf", file)) {
			EXPECT_GT(font.height, 0) << file;
			EXPECT_EQ(font.char_data.size(), font.num_chars) << file;
			EXPECT_TRUE(font.has_glyph(font.num_chars - 1)) << file;
		}
	}
}

TEST_F(FontLoading, CurrentFontChangesOnlyWhenAFileLoads)
{
	const std::string path = folder.write("a.bdf", bdf_font(9, -2, 1, bdf_glyph('A', 4, "1 1 0 0", "80")));
	const log_capture_t log;
	EXPECT_EQ(display_load_font(path.c_str()), 'A' + 1);
	EXPECT_THAT(log.text(), HasSubstr("char A: width 1, top 6\n \n \n \n \n \n \n*\n"));

	folder.write("a.bdf", "0041:40A0E0A0A00000\n");
	// The file now holds another font, but its name is that of the current one, so it is not read
	// again and the old count of 66 is returned.
	EXPECT_EQ(display_load_font(path.c_str()), 'A' + 1);
	EXPECT_EQ(display_load_font(nullptr), 0);
	EXPECT_EQ(display_load_font(folder.path("missing").c_str()), 0);
	EXPECT_EQ(env_t::fontname, path);
	EXPECT_EQ(large_font_total_height, 9);
	EXPECT_EQ(large_font_ascent, 7);

	// The second argument forces a new read, which now finds 256 characters. The name passed
	// belongs to the very font being replaced. That hex data loads from a file called a.bdf shows
	// that the content decides here.
	EXPECT_EQ(display_load_font(large_font.fname.c_str(), true), 256);
	EXPECT_EQ(env_t::fontname, path);
	EXPECT_EQ(large_font_total_height, 7);
}

} // namespace
