/*
 * Feeds small texts to a tabfile_t and checks the key and value pairs that arrive in a
 * tabfileobj_t. The fixture writes a text to a temporary file, opens it and reads the first
 * object; the getters then convert the values. Reading also expands brackets and evaluates
 * expressions, printing the expanded pairs to stdout, so tests about that must capture the output
 * around read(). Getting a key also marks it as used, which decides what unused() reports
 * afterwards.
 */
#include "dataobj/tabfile.h"

#include <gmock/gmock.h>

#include "support/test_support.h"

using namespace testing;

namespace {

// Counts a line when its newline is found: text after the last newline is dropped, and an empty
// text gives an empty list.
std::vector<std::string> split_lines(const std::string &text)
{
	std::vector<std::string> lines;
	for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
		lines.push_back(text.substr(start, end - start));
	}
	return lines;
}

class TabFile : public Test {
protected:
	/// Opens a file with this text and reads its first object.
	bool read(const std::string &text) { return file.open(dir.write("test.tab", text).c_str()) && file.read(object); }

	// Members are destroyed in reverse order, so the file goes before the directory it was opened
	// in.
	temp_dir_t dir;
	tabfile_t file;
	tabfileobj_t object;
};

TEST_F(TabFile, ReadsObjectByObject)
{
	const log_capture_t log;
	// Lines starting with '#' or a blank are comments. A key is lowercased and trimmed and ends at
	// the first '=', its value keeps its blanks but loses the '\r', and the first of two equal
	// keys wins. A line starting with '-' ends an object, and several in a row make no empty ones.
	ASSERT_TRUE(read("---\n# a=comment\n b=comment\n\nKey = Value=1 \r\nkey=second\nstray\nC[ -1 ]=<\n-\n--\nlast=x"));
	EXPECT_STREQ(object.get("key"), " Value=1 ");
	EXPECT_STREQ(object.get("c[-1]"), "<");
	object.unused("");
	EXPECT_EQ(log.text(), "Warning: tabfile_t::read:\tNo data in \"stray\"\n");

	ASSERT_TRUE(file.read(object));
	EXPECT_STREQ(object.get("last"), "x");
	// "key" belonged to the first object, so the default shows that read() clears the object
	// before filling it.
	EXPECT_STREQ(object.get_string("key", "gone"), "gone");
	EXPECT_FALSE(file.read(object));
	EXPECT_FALSE(file.open(dir.path("missing").c_str()));
	EXPECT_FALSE(file.read(object));
}

TEST_F(TabFile, BracketsMultiplyALine)
{
	// $0 and $1 stand for the brackets from left to right: for numbers the number itself, for
	// names the position in the list. img[s][1] thus gets 1 + 1 * 4 = 5. The first bracket runs
	// fastest. A falling range such as 9-4 gives just its start, and names are cut to five
	// characters.
	const char *cases[][2] = {
	    {"a[ 1 - 2 ]=<$0*10>", "a[1] = 10\na[2] = 20\n"},
	    {"a[5][1-2,7]=same", "a[5][1] = same\na[5][2] = same\na[5][7] = same\n"},
	    {"img[N,s][0,1]=i.<$0+$1*4>.<$1>",
	        "img[n][0] = i.0.0\nimg[s][0] = i.1.0\nimg[n][1] = i.4.1\nimg[s][1] = i.5.1\n"},
	    {"a[-2--1,3-3,9-4]=<$0>", "a[-2] = -2\na[-1] = -1\na[3] = 3\na[9] = 9\n"},
	    {"a[northwest,x]=<$0>", "a[north] = 0\na[x] = 1\n"},
	    {"a[0-255][0-255][0-255]=too many", ""},
	};
	for (const auto [line, pairs] : cases) {
		internal::CaptureStdout();
		read(line);
		// Each pair made is also printed.
		EXPECT_EQ(internal::GetCapturedStdout(), pairs) << line;
		for (const std::string &pair : split_lines(pairs)) {
			const size_t equals = pair.find(" = ");
			EXPECT_EQ(object.get(pair.substr(0, equals).c_str()), pair.substr(equals + 3)) << line;
		}
		// All expected keys have been fetched by now, so a warning here would mean that the line
		// made a pair nobody expected.
		const log_capture_t log(log_t::LEVEL_WARNING);
		object.unused("");
		EXPECT_EQ(log.text(), "") << line;
	}
	internal::CaptureStdout();
	// The huge range is cut to 256 values, and its a[2] does not replace the earlier one.
	read("a[2]=first\na[1-2000000000]=<$0>");
	internal::GetCapturedStdout();
	EXPECT_STREQ(object.get("a[2]"), "first");
	EXPECT_STREQ(object.get("a[256]"), "256");
	EXPECT_STREQ(object.get("a[257]"), "");
}

TEST_F(TabFile, ManyExpandedKeysArePrintedAndTheCapStaysPerLine)
{
	internal::CaptureStdout();
	read("a[0-255][0-255]=<$0*256+$1>\nb[0-255][0-255]=x\nc[0-255][0-255][0-1]=too many\nd[0-255][0-255]=y\n");
	// One printed line a pair made, none of the line over the cap.
	const std::vector<std::string> printed = split_lines(internal::GetCapturedStdout());
	// Three lines of 256 * 256 = 65536 pairs pass, although their sum is more than the 131072 of
	// the refused line "c". The limit thus counts for a line, not for the file.
	ASSERT_EQ(printed.size(), 3u * 65536u);
	EXPECT_EQ(printed[0], "a[0][0] = 0");
	EXPECT_EQ(printed[65536 + 255], "b[255][0] = x");
	EXPECT_EQ(printed.back(), "d[255][255] = y");
	for (const auto &[key, value] : {std::pair{"a[0][0]", "0"}, {"a[255][255]", "65535"}, {"a[17][3]", "4355"},
	         {"b[255][0]", "x"}, {"d[0][255]", "y"}, {"c[0][0][0]", ""}}) {
		EXPECT_STREQ(object.get(key), value) << key;
	}
}

TEST_F(TabFile, Expressions)
{
	// Precedence differs from C: '%' binds tighter than '/', and '/' tighter than '*'. So 4*3/2 is
	// 4 * 1 = 4, and 20/7%4 is 20 / 3 = 6. Dividing by zero gives 0, sums wrap around at 32 bits,
	// and a leading zero does not mean octal.
	const std::pair<std::string, int> cases[] = {{"2+3*4", 14}, {" ( 2 + 3 ) * 4", 20}, {"7/2", 3}, {"10-3-2", 5},
	    {"4*3/2", 4}, {"20/7%4", 6}, {"-7/2", -3}, {"2*-3", -6}, {"((1+1)*(2+1))%4", 2}, {"$0+$99", 0}, {"5/0+1%0", 0},
	    {"", 0}, {"010", 10}, {"2147483647+1", INT32_MIN}, {"(2147483647+1)/-1", INT32_MIN}};
	for (const auto &[expression, value] : cases) {
		read("a=<" + expression + ">");
		EXPECT_EQ(object.get("a"), std::to_string(value)) << expression;
	}
	EXPECT_FATAL(read("a=<(1+2>"), "mismatched brackets");
	EXPECT_FATAL(read("a=<1+2)>"), "mismatched brackets");
}

TEST_F(TabFile, RefusingFileSkipsUnbalancedLine)
{
	for (const char *value : {"<(1+2>", "<1+2)>", "x<((1)>y", "<2*(3>"}) {
		const log_capture_t log;
		tabfile_t refusing;
		ASSERT_TRUE(
		    refusing.open(dir.write("test.tab", std::string("a=1\nb=") + value + "\nc[1-2]=<$0)>\nd=4\n").c_str()));
		// Must come between open() and read(): a fault then skips its line and is kept for
		// get_fault(), where the default is a fatal error.
		refusing.refuse_faults();
		ASSERT_TRUE(refusing.read(object));
		EXPECT_STREQ(refusing.get_fault(), "mismatched brackets") << value;
		// A null default tells a missing key from an empty value, for which get() would return ""
		// either way.
		EXPECT_EQ(object.get_string("b", nullptr), nullptr) << value;
		EXPECT_EQ(object.get_string("c[1]", nullptr), nullptr) << value;
		EXPECT_STREQ(object.get("a"), "1");
		EXPECT_STREQ(object.get("d"), "4");
		EXPECT_THAT(log.text(), HasSubstr("mismatched brackets in \"b\""));
	}
	ASSERT_TRUE(read("a=<(1+2)>\n"));
	EXPECT_EQ(file.get_fault(), nullptr);
}

TEST_F(TabFile, TypedValues)
{
	read("dec= 12x\noct=010\nhex=\t0x1F\nlist=1, 2,0x3\nempty=\nmoney=2.5e10,1.5,-5,1e30,nan\npair=3, -4\n");
	EXPECT_EQ(object.get_int("dec", 0), 12);
	EXPECT_EQ(object.get_int("oct", 0), 8);
	EXPECT_EQ(object.get_int("hex", 0), 31);
	EXPECT_EQ(object.get_int("empty", 7), 0);
	EXPECT_EQ(object.get_int("missing", 7), 7);
	EXPECT_EQ(object.get_int64("money", 0), 25000000000);
	// The first element is the count, so a missing key gives {0} while an empty value gives {1,
	// 0}.
	EXPECT_THAT(object.get_ints("list"), ElementsAre(3, 1, 2, 3));
	EXPECT_THAT(object.get_ints("empty"), ElementsAre(1, 0));
	EXPECT_THAT(object.get_ints("missing"), ElementsAre(0));
	// Amounts are read as floating point and rounded, 1.5 to 2; too large ones stop at INT64_MAX,
	// and nan becomes 0.
	EXPECT_THAT(object.get_sint64s("money"), ElementsAre(5, 25000000000, 2, -5, INT64_MAX, 0));
	EXPECT_EQ(object.get_koord("pair", koord()), koord(3, -4));
	EXPECT_EQ(object.get_scr_size("dec", scr_size(1, 2)), scr_size(1, 2));
}

TEST_F(TabFile, Colours)
{
	read("red= #FF0000\nindex=471\n");
	uint32 rgb = 1;
	EXPECT_EQ(object.get_color("missing", 9, &rgb), 9);
	EXPECT_EQ(rgb, 1u);
	// The result has 16 bits, five for red, six for green and five for blue, so full red is
	// 0xF800. The full colour goes to rgb, which a missing key leaves alone.
	EXPECT_EQ(object.get_color("red", 0, &rgb), 0xF800);
	EXPECT_EQ(rgb, 0xFF0000u);
	EXPECT_EQ(object.get_color("index", 0, &rgb), 0xFFFF);
	EXPECT_EQ(rgb, 0xFFFFFFu);
}

TEST_F(TabFile, ColourIndicesAreKnownBeforeTheDisplayOpens)
{
	read("dark=0\nlight=224\nblack=240\nwrapped=256\n");
	// Index 256 wraps to 0. For index 0 the parts 0x24, 0x4B and 0x67 shrink to 4, 18 and 12,
	// which pack to 0x224C.
	for (const auto &[key, screen, expected_rgb] : {std::tuple{"dark", 0x224C, 0x244B67}, {"light", 0x532D, 0x57656F},
	         {"black", 0x0000, 0x000000}, {"wrapped", 0x224C, 0x244B67}}) {
		uint32 rgb = 1;
		EXPECT_EQ(object.get_color(key, 9, &rgb), screen) << key;
		EXPECT_EQ(rgb, uint32(expected_rgb)) << key;
	}
}

TEST_F(TabFile, ReportsEachUnusedEntryOnce)
{
	read("used=1\ntypo=2\nimage=*3\n");
	object.get("used");
	const log_capture_t log;
	// The argument names a prefix of values to pass over, so "*3" is not reported. The second call
	// shows that an entry once reported stays silent.
	object.unused("*");
	object.unused("*");
	EXPECT_EQ(log.text(), "Warning: tabfile_t:\tEntry \"typo=2\" ignored (check spelling)\n");
}

} // namespace
