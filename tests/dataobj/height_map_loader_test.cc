// Height maps from images written byte by byte here: each form that is read, and damaged files that are refused.
#include "dataobj/height_map_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dataobj/environment.h"
#include "support/test_support.h"

namespace {

struct rgb_t {
	uint8 r, g, b;
};

// Gives the lowest bytes of the value, lowest first, as bitmap headers store them: le(54, 4) is
// 0x36 followed by three zero bytes. A negative height cast to uint32 keeps its two's complement
// form, so -2 becomes FE FF FF FF.
std::string le(uint32 value, int bytes)
{
	std::string out;
	for (int i = 0; i < bytes; i++) {
		out += char((value >> (8 * i)) & 0xFF);
	}
	return out;
}

// The size in the header is not compared with the number of pixels, so a test can announce an
// image without supplying its data. The extra text goes between the magic and the size, a place
// where the format allows comments.
std::string ppm(int w, int h, const std::vector<rgb_t> &pixels, const std::string &header_extra = "")
{
	std::string out = "P6\n" + header_extra + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
	for (const rgb_t &p : pixels) {
		out += char(p.r);
		out += char(p.g);
		out += char(p.b);
	}
	return out;
}

/// The 54-byte header of a bitmap and its palette; pixel data follows at the returned offset.
std::string bmp_header(
    sint32 w, sint32 h, uint16 bits, uint32 compression, const std::vector<rgb_t> &palette, uint32 palette_field)
{
	// Counted from the entries really written, 4 bytes each, and not from palette_field, so a test
	// can make the field disagree with the palette. Four entries put the pixels at 54 + 16 = 70.
	const uint32 offset = 54 + uint32(palette.size()) * 4;
	// 14 bytes of file header, then 40 bytes that begin with their own length. The file size and
	// image size fields stay 0, so the loader has to manage without them. A negative h marks rows
	// stored from the top down.
	std::string out = "BM" + le(0, 4) + le(0, 4) + le(offset, 4) + le(40, 4) + le(uint32(w), 4) + le(uint32(h), 4) +
	    le(1, 2) + le(bits, 2) + le(compression, 4) + le(0, 4) + le(2835, 4) + le(2835, 4) + le(palette_field, 4) +
	    le(0, 4);
	// Palette entries are stored as blue, green, red and a fourth byte of 0, the reverse of the
	// order in rgb_t.
	for (const rgb_t &p : palette) {
		out += char(p.b);
		out += char(p.g);
		out += char(p.r);
		out += char(0);
	}
	return out;
}

// Sets the global height factor to 2 for each test and puts the old value back afterwards, so a
// test may change it without affecting those that follow. The expected heights in these tests,
// apart from the table of schemes and factors, hold for factor 2 only.
class HeightMapLoaderTest : public ::testing::Test {
protected:
	HeightMapLoaderTest() : old_factor(env_t::pak_height_conversion_factor) { env_t::pak_height_conversion_factor = 2; }
	~HeightMapLoaderTest() override { env_t::pak_height_conversion_factor = old_factor; }

	/// Reads the image whole with the new scheme; the field, or empty after a refusal.
	std::vector<sint8> read(const std::string &bytes, sint16 &w, sint16 &h, std::string *error = nullptr)
	{
		const std::string name = dir.write("map.img", bytes);
		height_map_loader_t loader(true);
		std::unique_ptr<sint8[]> field;
		// A refusal must leave the field null and give a reason, and a success must leave the
		// reason empty; both are checked here for all callers. The error argument is written only
		// on a refusal.
		if (!loader.get_height_data_from_file(name.c_str(), FILL, field, w, h, false)) {
			if (error) {
				*error = loader.get_error();
			}
			EXPECT_FALSE(field);
			EXPECT_FALSE(loader.get_error().empty());
			return {};
		}
		EXPECT_TRUE(loader.get_error().empty());
		return std::vector<sint8>(field.get(), field.get() + size_t(w) * h);
	}

	// Differs from the heights that the test images give (29, -34, -2 and -13), so a pixel that
	// was never written can be told from one that was.
	static constexpr sint8 FILL = -5;
	temp_dir_t dir;
	uint8 old_factor;
};

// Heights by hand: base + (2R + 3G + B) / divisor.
TEST_F(HeightMapLoaderTest, ColoursGiveTheHeightsOfEachSchemeAndFactor)
{
	// The rows fit a divisor of 24 for the new scheme at factor 2 and 48 at factor 1, and 32 and
	// 64 for the old scheme. Fractions are dropped: (100, 50, 200) adds up to 200 + 150 + 200 =
	// 550, and 550 / 24 gives 22, so the height is -34 + 22 = -12. The last two rows stand on both
	// sides of a step, as 63 / 64 is 0 and 64 / 64 is 1.
	const struct {
		bool new_scheme;
		uint8 factor;
		rgb_t colour;
		sint8 expected;
	} cases[] = {
	    {true, 2, {0, 0, 0}, -34},
	    {true, 2, {255, 255, 255}, 29},
	    {true, 2, {100, 50, 200}, -12},
	    {true, 1, {0, 0, 0}, -18},
	    {true, 1, {255, 255, 255}, 13},
	    {true, 1, {100, 50, 200}, -7},
	    {false, 2, {0, 0, 0}, -28},
	    {false, 2, {255, 255, 255}, 19},
	    {false, 2, {100, 50, 200}, -11},
	    {false, 1, {0, 0, 0}, -14},
	    {false, 1, {255, 255, 255}, 9},
	    {false, 1, {100, 50, 200}, -6},
	    {false, 1, {0, 0, 63}, -14},
	    {false, 1, {0, 0, 64}, -13},
	};
	for (const auto &[new_scheme, factor, colour, expected] : cases) {
		SCOPED_TRACE(testing::Message() << new_scheme << " " << int(factor) << " " << int(colour.r) << ","
		                                << int(colour.g) << "," << int(colour.b));
		env_t::pak_height_conversion_factor = factor;
		EXPECT_EQ(height_map_loader_t(new_scheme).rgb_to_height(colour.r, colour.g, colour.b), expected);
		// The same through a file.
		const std::string name = dir.write("one.ppm", ppm(1, 1, {colour}));
		height_map_loader_t loader(new_scheme);
		std::unique_ptr<sint8[]> field;
		sint16 w = 0, h = 0;
		ASSERT_TRUE(loader.get_height_data_from_file(name.c_str(), FILL, field, w, h, false));
		EXPECT_EQ(field[0], expected);
	}
}

// White -> 29, black -> -34, the grey (128, 128, 128) -> -34 + 768 / 24 = -2, red (255, 0, 0) -> -34 + 21 = -13.
const std::vector<rgb_t> IMAGE_3x2 = {{255, 255, 255}, {0, 0, 0}, {128, 128, 128}, //
    {255, 0, 0}, {0, 0, 0}, {255, 255, 255}};
// Listed from the top row down and from left to right, whatever order the file stores its rows in.
// Valid for the new scheme at factor 2, which read() and the fixture provide.
const std::vector<sint8> HEIGHTS_3x2 = {29, -34, -2, -13, -34, 29};

TEST_F(HeightMapLoaderTest, PpmHeaderWithCommentsGivesTheFieldRowByRowFromTheTop)
{
	for (const std::string &extra : {std::string(), std::string("# made by hand\n"), std::string("#\n# two\n")}) {
		sint16 w = 0, h = 0;
		EXPECT_EQ(read(ppm(3, 2, IMAGE_3x2, extra), w, h), HEIGHTS_3x2) << extra;
		EXPECT_EQ(w, 3);
		EXPECT_EQ(h, 2);
	}
	// A comment between the numbers, and the numbers on several lines.
	std::string split = "P6\n3\n# the height follows\n2 255\n";
	// The pixels begin right after the one line end behind 255; a further byte there would be
	// taken as the first red value.
	for (const rgb_t &p : IMAGE_3x2) {
		split += {char(p.r), char(p.g), char(p.b)};
	}
	sint16 w = 0, h = 0;
	EXPECT_EQ(read(split, w, h), HEIGHTS_3x2);
}

/// The 3 x 2 image as an 8-bit bitmap, rows padded to 4 bytes, bottom-up or top-down.
std::string bmp8_3x2(bool top_down, uint32 palette_field = 4)
{
	// The index is the position in this list, so the top row 1, 0, 2 is white, black, grey and the
	// bottom row 3, 0, 1 is red, black, white.
	const std::vector<rgb_t> palette = {{0, 0, 0}, {255, 255, 255}, {128, 128, 128}, {255, 0, 0}};
	std::vector<rgb_t> full = palette;
	// A field of 0 stands for the full 256 entries, so all of them must be present or the pixels
	// would start too early. The added colour gives -34 + 60 / 24 = -32, a height the image does
	// not contain, so a pad byte 0x55 read as an index would show.
	if (palette_field == 0) {
		full.resize(256, rgb_t{10, 10, 10});
	}
	std::string out = bmp_header(3, top_down ? -2 : 2, 8, 0, full, palette_field);
	const std::string top = {char(1), char(0), char(2), char(0x55)};
	const std::string bottom = {char(3), char(0), char(1), char(0x55)};
	// A positive height means that the bottom row comes first in the file.
	out += top_down ? top + bottom : bottom + top;
	return out;
}

TEST_F(HeightMapLoaderTest, BitmapsOfEachFormGiveTheSameField)
{
	std::string rgb_bottom_up = bmp_header(3, 2, 24, 0, {}, 0);
	std::string rgb_top_down = bmp_header(3, -2, 24, 0, {}, 0);
	std::string rows[2];
	for (int y = 0; y < 2; y++) {
		for (int x = 0; x < 3; x++) {
			const rgb_t &p = IMAGE_3x2[size_t(x + y * 3)];
			rows[y] += {char(p.b), char(p.g), char(p.r)};
		}
		// Three pixels take 9 bytes, and rows are filled up to a multiple of 4, here 12. The pad
		// is the width mod 4 because 3 * w + w is itself a multiple of 4.
		rows[y] += std::string(3, char(0x77)); // width mod 4
	}
	rgb_bottom_up += rows[1] + rows[0];
	rgb_top_down += rows[0] + rows[1];
	// Run-length: the bottom row as three runs, the top row as a literal of three.
	std::string rle = bmp_header(3, 2, 8, 1, {{0, 0, 0}, {255, 255, 255}, {128, 128, 128}, {255, 0, 0}}, 4);
	// Pairs of count and index: one pixel each of 3, 0 and 1, then 0, 0 to end the row.
	rle += std::string{1, 3, 1, 0, 1, 1, 0, 0};
	// 0, 3 announces three literal indexes 1, 0, 2; after the pad byte, 0, 1 ends the image
	// without a separate end of row.
	rle += std::string{0, 3, 1, 0, 2, 0, 0, 1}; // the literal ends at an odd offset, so a pad byte follows
	const struct {
		const char *form;
		std::string bytes;
	} cases[] = {
	    {"8-bit bottom-up", bmp8_3x2(false)},
	    {"8-bit top-down", bmp8_3x2(true)},
	    {"8-bit with 256 palette entries named by 0", bmp8_3x2(false, 0)},
	    {"24-bit bottom-up", rgb_bottom_up},
	    {"24-bit top-down", rgb_top_down},
	    {"8-bit run-length", rle},
	};
	for (const auto &[form, bytes] : cases) {
		sint16 w = 0, h = 0;
		EXPECT_EQ(read(bytes, w, h), HEIGHTS_3x2) << form;
		EXPECT_EQ(w, 3) << form;
		EXPECT_EQ(h, 2) << form;
	}
}

TEST_F(HeightMapLoaderTest, RowsOfWidthFiveSkipTheirPadding)
{
	// Width 5: three pad bytes after each 8-bit row, one after each 24-bit row; the pads hold colours that would
	// show if they were read as pixels.
	const std::vector<rgb_t> palette = {{0, 0, 0}, {255, 255, 255}};
	// Row lengths are 5 + 3 = 8 bytes here and 15 + 1 = 16 bytes in the 24-bit form.
	std::string bmp8 = bmp_header(5, 2, 8, 0, palette, 2);
	bmp8 += std::string{0, 0, 0, 0, 1} + std::string(3, char(1)); // bottom row
	bmp8 += std::string{1, 0, 0, 0, 0} + std::string(3, char(1)); // top row
	std::string bmp24 = bmp_header(5, 2, 24, 0, {}, 0);
	const auto row24 = [](const std::vector<int> &whites) {
		std::string row;
		for (int white : whites) {
			row += std::string(3, char(white ? 255 : 0));
		}
		return row + std::string(1, char(255));
	};
	bmp24 += row24({0, 0, 0, 0, 1}) + row24({1, 0, 0, 0, 0});
	// White stands only in the first pixel of the top row and the last of the bottom row. A reader
	// that lost its place by a pad byte would put 29 somewhere else.
	const std::vector<sint8> expected = {29, -34, -34, -34, -34, -34, -34, -34, -34, 29};
	for (const std::string &bytes : {bmp8, bmp24}) {
		sint16 w = 0, h = 0;
		EXPECT_EQ(read(bytes, w, h), expected);
	}
}

TEST_F(HeightMapLoaderTest, RunLengthDeltaLeavesTheSkippedPixelsAtTheFillHeight)
{
	// 4 x 3: a white pixel at the start of the bottom row, a delta of 2 right and 1 up to a white pixel at the end of
	// the middle row, and a white pixel at the start of the top row.
	std::string rle = bmp_header(4, 3, 8, 1, {{0, 0, 0}, {255, 255, 255}}, 2);
	// 1, 1 sets the pixel at x = 0 and moves on to x = 1; 0, 2, 2, 1 moves to x = 3 one row up; 1,
	// 1 sets that pixel; 0, 0 ends the row; 1, 1 starts the top row; 0, 1 ends the image.
	rle += std::string{1, 1, 0, 2, 2, 1, 1, 1, 0, 0, 1, 1, 0, 1};
	sint16 w = 0, h = 0;
	const std::vector<sint8> expected = {29, FILL, FILL, FILL, //
	    FILL, FILL, FILL, 29,                                  //
	    29, FILL, FILL, FILL};
	EXPECT_EQ(read(rle, w, h), expected);
}

TEST_F(HeightMapLoaderTest, SizeOnlyReportsTheSizeWithoutAField)
{
	// The last entry has no pixel data, so success there shows that the size is taken from the
	// header alone. Its stored height of -300 must be reported as 300.
	const struct {
		const char *form;
		std::string bytes;
		sint16 w, h;
	} cases[] = {
	    {"ppm", ppm(3, 2, IMAGE_3x2), 3, 2},
	    {"8-bit top-down", bmp8_3x2(true), 3, 2},
	    {"header only", bmp_header(700, -300, 24, 0, {}, 0), 700, 300},
	};
	for (const auto &[form, bytes, w, h] : cases) {
		const std::string name = dir.write("size.img", bytes);
		height_map_loader_t loader(false);
		std::unique_ptr<sint8[]> field;
		sint16 got_w = 0, got_h = 0;
		EXPECT_TRUE(loader.get_height_data_from_file(name.c_str(), FILL, field, got_w, got_h, true)) << form;
		EXPECT_FALSE(field) << form;
		EXPECT_EQ(got_w, w) << form;
		EXPECT_EQ(got_h, h) << form;
	}
}

TEST_F(HeightMapLoaderTest, DamagedAndOversizedImagesAreRefusedWithAReason)
{
	const std::string good_ppm = ppm(3, 2, IMAGE_3x2);
	const std::string good_bmp = bmp8_3x2(false);
	std::string rle_outside = bmp_header(2, 1, 8, 1, {{0, 0, 0}}, 1);
	// A run of 3 pixels in a row of only 2.
	rle_outside += std::string{3, 0, 0, 1};
	std::string rle_palette = bmp_header(2, 1, 8, 1, {{0, 0, 0}}, 1);
	// The run fits the row, but its index 5 lies outside a palette of one entry.
	rle_palette += std::string{2, 5, 0, 1};
	std::string index_outside = bmp8_3x2(false);
	// The top row comes last in the file and ends with a pad byte, so the second byte from the end
	// is its last pixel. It changes from 2 to 9, while the palette has 4 entries.
	index_outside[index_outside.size() - 2] = char(9);
	// The oversized images come without pixels and must still be refused for their size, which
	// shows that the size is checked before the pixels are read. The truncated bitmap loses two
	// bytes because the last one is only padding, and its loss alone is accepted. In the depth
	// case, position 7 is where 255 starts behind "P6\n3 2\n".
	const struct {
		const char *damage;
		std::string bytes;
		const char *reason;
	} cases[] = {
	    {"empty file", "", "wrong image type"},
	    {"wrong magic", "P3\n1 1\n255\n0 0 0\n", "wrong image type P3"},
	    {"a png", "\x89PNG\r\n", "wrong image type"},
	    {"ppm depth 65535", ppm(3, 2, IMAGE_3x2).replace(7, 3, "65535"), "wrong color depth 65535"},
	    {"ppm truncated pixels", good_ppm.substr(0, good_ppm.size() - 1), "ends before"},
	    {"ppm truncated header", "P6\n3 2", "header is incomplete"},
	    {"ppm letters in the header", "P6\n3 x\n255\n", "other than numbers"},
	    {"ppm oversized", ppm(20000, 2, {}), "outside 1 to"},
	    {"ppm zero width", ppm(0, 2, {}), "outside 1 to"},
	    {"ppm too many tiles", ppm(16000, 16000, {}), "outside 1 to"},
	    {"bmp truncated header", good_bmp.substr(0, 40), "header is incomplete"},
	    {"bmp truncated pixels", good_bmp.substr(0, good_bmp.size() - 2), "ends before"},
	    {"bmp 16 bits", bmp_header(3, 2, 16, 0, {}, 0) + std::string(16, '\0'), "Can only use"},
	    {"bmp compression 2", bmp_header(3, 2, 8, 2, {}, 0), "Can only use"},
	    {"bmp oversized", bmp_header(70000, 2, 24, 0, {}, 0), "outside 1 to"},
	    {"bmp oversized height", bmp_header(2, -20000, 24, 0, {}, 0), "outside 1 to"},
	    {"bmp palette of 300", bmp_header(1, 1, 8, 0, {}, 300), "more than 256"},
	    {"bmp palette cut", bmp_header(1, 1, 8, 0, {{0, 0, 0}}, 16), "palette ends early"},
	    {"rle top-down", bmp_header(2, -1, 8, 1, {{0, 0, 0}}, 1) + std::string{0, 1}, "top-down"},
	    {"rle run past the row", rle_outside, "outside the image"},
	    {"rle colour outside the palette", rle_palette, "outside the image or the palette"},
	    {"index outside the palette", index_outside, "outside the palette"},
	};
	for (const auto &[damage, bytes, reason] : cases) {
		// Values that no image here has: after a refusal the caller's width and height must be
		// unchanged.
		sint16 w = 7, h = 9;
		std::string error;
		EXPECT_TRUE(read(bytes, w, h, &error).empty()) << damage;
		EXPECT_NE(error.find(reason), std::string::npos) << damage << ": " << error;
		EXPECT_EQ(w, 7) << damage;
		EXPECT_EQ(h, 9) << damage;
	}
	height_map_loader_t loader(true);
	std::unique_ptr<sint8[]> field;
	sint16 w = 0, h = 0;
	// Asking only for the size does not excuse a file that cannot be opened, and the message must
	// name it.
	EXPECT_FALSE(loader.get_height_data_from_file(dir.path("missing.ppm").c_str(), 0, field, w, h, true));
	EXPECT_NE(loader.get_error().find("missing.ppm"), std::string::npos);
}

TEST_F(HeightMapLoaderTest, EveryTruncationIsRefusedOrGivesTheWholeField)
{
	// Only the pad bytes after the last row may be missing; run-length data may end anywhere, leaving the fill.
	const struct {
		const char *form;
		std::string bytes;
		bool may_end_early;
	} cases[] = {
	    {"ppm", ppm(3, 2, IMAGE_3x2), false},
	    {"8-bit", bmp8_3x2(false), false},
	    {"8-bit top-down", bmp8_3x2(true), false},
	};
	for (const auto &[form, bytes, may_end_early] : cases) {
		// Tries each length from an empty file to one byte short. A shortened file may be refused,
		// but if it gives a field, that field must be complete; a partly filled one fails the
		// comparison.
		for (size_t length = 0; length < bytes.size(); length++) {
			sint16 w = 0, h = 0;
			const std::vector<sint8> got = read(bytes.substr(0, length), w, h);
			if (!got.empty()) {
				EXPECT_EQ(got, HEIGHTS_3x2) << form << " cut to " << length;
				EXPECT_GE(length, bytes.size() - 1) << form << ": only the last pad byte may go";
			}
		}
	}
	std::string rle = bmp_header(4, 3, 8, 1, {{0, 0, 0}, {255, 255, 255}}, 2);
	const size_t header = rle.size();
	rle += std::string{1, 1, 0, 2, 2, 1, 1, 1, 0, 0, 1, 1, 0, 1};
	for (size_t length = 0; length < rle.size(); length++) {
		sint16 w = 0, h = 0;
		const std::vector<sint8> got = read(rle.substr(0, length), w, h);
		// Once the header and palette are whole, a cut is no error: with no run-length data at all
		// the field is simply 12 pixels at the fill height.
		EXPECT_EQ(got.empty(), length < header) << length;
	}
}

} // namespace
