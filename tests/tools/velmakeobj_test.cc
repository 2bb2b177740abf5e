// The drawing, sounds and source blocks of the pak set builder.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"
#include "velmakeobj/audio.h"
#include "velmakeobj/ground_images.h"
#include "velmakeobj/objects.h"

namespace {

// The three helpers split a pixel of five bits per channel, red on top, so each gives 0 to 31.
int red(PIXVAL code)
{
	return code >> 10 & 31;
}
int green(PIXVAL code)
{
	return code >> 5 & 31;
}
int blue(PIXVAL code)
{
	return code & 31;
}

// Both ObjectBuilder tests stop at their first assertion where this font is not installed.
const char *const FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

} // namespace

TEST(GroundTexture, RepeatsAlongBothTileDiagonals)
{
	for (texture_t kind : {texture_t::grass, texture_t::sand, texture_t::rock, texture_t::snow, texture_t::water}) {
		const canvas_t texture = ground_texture(kind, {100, 150, 80}, 7);
		for (int y = 0; y < TILE; y++) {
			for (int x = 0; x < TILE; x++) {
				// ASSERT rather than EXPECT ends the test at the first bad pixel instead of
				// reporting thousands.
				ASSERT_NE(texture.get(x, y), CLEAR_PIXEL);
				// The neighbouring tiles lie half a tile across and a quarter down.
				ASSERT_EQ(texture.get(x, y), texture.get((x + 32) % 64, (y + 16) % 64)) << x << "," << y;
				// Two of the diagonal steps above add up to 64 across and 32 down, hence the
				// repeat every 32 rows. Together the two checks cover the other diagonal as well.
				ASSERT_EQ(texture.get(x, y), texture.get(x, (y + 32) % 64)) << x << "," << y;
			}
		}
	}
}

TEST(LightImage, CoversTheTileOfItsSlope)
{
	// Rows of the flat diamond: the top corner at row 32, the widest row at 47 and 48, the bottom at 63.
	const canvas_t flat = light_image(0);
	for (int y = 0; y < TILE; y++) {
		int first = -1, last = -1, count = 0;
		for (int x = 0; x < TILE; x++) {
			if (flat.get(x, y) != CLEAR_PIXEL) {
				// 16 in every channel is the neutral light; the slope test below measures brighter
				// and darker against it.
				EXPECT_EQ(flat.get(x, y), 16 << 10 | 16 << 5 | 16) << "a flat tile keeps the texture as it is";
				first = first < 0 ? x : first;
				last = x;
				count++;
			}
		}
		if (y < 32) {
			EXPECT_EQ(count, 0) << y;
			continue;
		}
		// Gives 2 pixels at row 32, 62 at rows 47 and 48, and 2 again at row 63.
		const int width = y < 48 ? 4 * (y - 32) + 2 : 4 * (63 - y) + 2;
		EXPECT_NEAR(count, width, 3) << y;
		// An empty row fails here too, as 0 against -1 - -1 + 1 = 1; the tolerance above would let
		// it pass in the two-pixel rows.
		EXPECT_EQ(count, last - first + 1) << "a row of the diamond has no gaps, row " << y;
	}
	// All corners two steps up: the same diamond 32 rows higher.
	const canvas_t raised = light_image(80);
	// Compares only which pixels are drawn, not their light: row 0 with flat row 32, down to row
	// 31 with flat row 63.
	for (int y = 0; y < 32; y++) {
		for (int x = 0; x < TILE; x++) {
			EXPECT_EQ(raised.get(x, y) != CLEAR_PIXEL, flat.get(x, y + 32) != CLEAR_PIXEL) << x << "," << y;
		}
	}
}

TEST(LightImage, LightsSlopesThatFaceTheViewer)
{
	// Takes the lowest drawn pixel of the middle column, since the slope decides at which rows the
	// image lies there.
	const auto light_at_centre = [](int slope) {
		const canvas_t image = light_image(slope);
		for (int y = TILE - 1; y >= 0; y--) {
			if (image.get(32, y) != CLEAR_PIXEL) {
				return red(image.get(32, y));
			}
		}
		return -1;
	};
	// 36 rises to the north and faces south, 4 rises to the south; 12 faces west, 28 east.
	EXPECT_GT(light_at_centre(36), 16);
	EXPECT_LT(light_at_centre(4), 16);
	EXPECT_GT(light_at_centre(12), 16);
	EXPECT_LT(light_at_centre(28), 16);
}

// A slope is a sum of corner heights from 0 to 2, weighted 1 for south-west, 3 for south-east, 9
// for north-east and 27 for north-west. So 18 is north-east two steps up, and 80 = 2 * (1 + 3 + 9
// + 27) has all corners two up.
TEST(TransitionMask, IsStrongAtTheRaisedCorners)
{
	// Square corners: top left south-west, top right north-west, bottom left south-east, bottom right north-east.
	const struct {
		int slope;
		int col, row;
		// The strength expected of each step at the pixel, from 0 to 31.
		int first_step, second_step;
	} cases[] = {
	    {9, 63, 63, 31, 0},   // north-east one step up
	    {9, 0, 0, 0, 0},      // the opposite corner
	    {27, 63, 0, 31, 0},   // north-west
	    {1, 0, 0, 31, 0},     // south-west
	    {3, 0, 63, 31, 0},    // south-east
	    {18, 63, 63, 31, 31}, // north-east two steps up
	    {80, 32, 32, 31, 31},
	};
	for (const auto &[slope, col, row, first, second] : cases) {
		const PIXVAL code = transition_mask(slope, false).get(col, row);
		// Green stands for a height of one step and blue for two, so their sum tells that the
		// pixel is at least one step up. At 18 the sum and blue are both 31, which leaves green at
		// 0.
		EXPECT_EQ(green(code) + blue(code), first) << slope;
		EXPECT_EQ(blue(code), second) << slope;
		EXPECT_EQ(red(code), 0) << slope;
		const PIXVAL shore = transition_mask(slope, true).get(col, row);
		EXPECT_EQ(red(shore), 31 - first) << "water shows where the land stays low, slope " << slope;
	}
	const canvas_t mask = transition_mask(36, false);
	for (int row = 0; row < TILE; row++) {
		ASSERT_EQ(mask.get(0, row) != CLEAR_PIXEL && mask.get(63, row) != CLEAR_PIXEL, true) << "every row is full";
	}
}

TEST(Audio, WritesPlayableWaveFiles)
{
	for (const char *kind : {"click", "error", "cash", "bell", "horn", "engine", "steam", "whistle", "ship", "jet",
	         "factory", "sea", "wind", "birds", "crickets", "water"}) {
		const std::vector<short> samples = synthesize(kind, 0.25, 1.0, 3);
		// A length of 0.25 seconds is a quarter of the sample rate.
		ASSERT_EQ(samples.size(), size_t(SAMPLE_RATE / 4)) << kind;
		short peak = 0;
		for (short s : samples) {
			// The type is spelled out because std::abs gives an int for a short, and std::max
			// cannot deduce one type from the two.
			peak = std::max<short>(peak, std::abs(s));
		}
		EXPECT_GT(peak, 1000) << kind << " is not silent";
		const std::string file = wav_file(samples);
		// The header takes 44 bytes: 12 for RIFF and WAVE, 24 for the format chunk and 8 for the
		// head of the data chunk, whose tag therefore stands at 36. Each sample adds two bytes.
		ASSERT_EQ(file.size(), 44 + samples.size() * 2);
		EXPECT_EQ(file.substr(0, 4), "RIFF");
		EXPECT_EQ(file.substr(8, 8), "WAVEfmt ");
		EXPECT_EQ(file.substr(36, 4), "data");
	}
	EXPECT_TRUE(synthesize("gong", 1, 1, 1).empty());
}

TEST(Audio, WritesMidiTunes)
{
	const std::string tune = midi_file("C4:1 E4:0.5 R:1 G#4:2", "C2:4", 120, 5);
	// The MIDI header chunk is 14 bytes long, so the bytes read below exist. Byte 11 is the low
	// half of the big-endian track count.
	ASSERT_GT(tune.size(), 14u);
	EXPECT_EQ(tune.substr(0, 4), "MThd");
	EXPECT_EQ(tune[11], 3) << "three tracks: tempo, melody and bass";
	// The melody's notes are on: middle C (60), then E (64) and G sharp (68).
	std::vector<int> keys;
	for (size_t i = 0; i + 2 < tune.size(); i++) {
		// 0x90 is a note-on in the first channel; the cast is needed where char is signed. The
		// rest and the bass note C2 must not show up among the keys. The scan reads raw bytes
		// without parsing events, so a tune with other lengths could hold a 0x90 that is no note.
		if (uint8(tune[i]) == 0x90) {
			keys.push_back(uint8(tune[i + 1]));
		}
	}
	EXPECT_EQ(keys, (std::vector<int>{60, 64, 68}));
	// A letter that is no note, a missing octave, and lengths that are not positive each make the
	// whole tune empty.
	for (const char *bad : {"H4:1", "C:1", "C4:0", "C4:-1"}) {
		EXPECT_TRUE(midi_file(bad, "", 120, 0).empty()) << bad;
	}
}

TEST(ObjectBuilder, RefusesBlocksItCannotBuild)
{
	glyph_painter_t font;
	ASSERT_TRUE(font.open(FONT));
	object_builder_t builder(font);
	// In order: no kind, no name, an unknown kind, an unknown ground, a bad note, an unknown sound
	// and an unknown image source.
	const char *const blocks[] = {
	    "name=x\n",
	    "obj=way\n",
	    "obj=spaceship\nname=x\n",
	    "obj=ground\nname=Somewhere\n",
	    "obj=music\nname=a.mid\nmelody=Q9\n",
	    "obj=sound\nname=a.wav\nsound=gong\n",
	    "obj=symbol\nname=Logo\nimage[0]=painting,x\n",
	};
	const temp_dir_t folder;
	for (const char *block : blocks) {
		const std::string path = folder.write("source.tab", block);
		tabfile_t file;
		// Opening and reading must succeed, so that a refusal can come only from the builder.
		ASSERT_TRUE(file.open(path.c_str()));
		tabfileobj_t object;
		ASSERT_TRUE(file.read(object));
		build_output_t output;
		EXPECT_FALSE(builder.add(object, "test", output)) << block;
	}
}

TEST(ObjectBuilder, NamesPakFilesByKindAndName)
{
	glyph_painter_t font;
	ASSERT_TRUE(font.open(FONT));
	object_builder_t builder(font);
	const temp_dir_t folder;
	// A line with a dash ends each object, and the loop below reads on until none is left.
	const std::string path = folder.write("source.tab",
	    "obj=ground\nname=Outside\n-\nobj=good\nname=Iron ore\ncatg=1\n-\nobj=good\nname=Coal\nfile=all.pak\n-\n"
	    "obj=good\nname=Wood\nfile=all.pak\n-\nobj=sound\nname=a.wav\nsound=click\n-\n");
	tabfile_t file;
	ASSERT_TRUE(file.open(path.c_str()));
	build_output_t output;
	for (tabfileobj_t object; file.read(object);) {
		ASSERT_TRUE(builder.add(object, "test", output));
	}
	std::vector<std::string> names;
	for (const auto &[name, objects] : output.paks) {
		names.push_back(name + ":" + std::to_string(objects.size()));
	}
	// Without file= the pak is named after kind and name, with the space turned into an
	// underscore; the two goods with file=all.pak share one. The list is in the order of the
	// names, not of the source.
	EXPECT_EQ(names, (std::vector<std::string>{"all.pak:2", "good.Iron_ore.pak:1", "ground.Outside.pak:1"}));
	// The sound ends up among the plain files and adds no pak to the list above.
	EXPECT_EQ(output.files.count("sound/a.wav"), 1u);
}
