// A string's tointeger() and tofloat() of integer texts against the C library's reading of them.
#include <cstdlib>
#include <string>

#include "sq_lib_fixture.h"

namespace {

TEST_F(SqLibTest, IntegerTextsConvertAsTheCLibraryReadsThem)
{
	// strtoll clamps what 64 bits cannot hold, and stops at the first non-digit: "12abc" gives 12,
	// "0x1f" gives 0.
	const char *texts[] = {"0", "-0", "7", "42", "-42", "007", "-007", "123456789012345678", "-123456789012345678",
		"9223372036854775807", "-9223372036854775808", "99999999999999999999", "-99999999999999999999", "+5", " 5",
		"5 ", "12abc", "0x1f", "\t-3"};
	for (const char *text : texts) {
		const std::string want = std::to_string(std::strtoll(text, nullptr, 10));
		EXPECT_EQ(run(std::string("print(\"") + text + "\".tointeger())"), want) << text;
		EXPECT_EQ(run(std::string("print(\"") + text + "\".tointeger(10))"), want) << text;
		// The clamp holds here too: twenty nines must equal 9223372036854775807.0, not 1e20.
		EXPECT_EQ(run(std::string("print(\"") + text + "\".tofloat() == " + want + ".0)"), "true") << text;
	}
	// strtoll gives 0 for these, the same as for a real zero, so the error is expected explicitly.
	for (const char *text : {"", "-", "+", "x1"}) {
		EXPECT_EQ(run(std::string("print(\"") + text + "\".tointeger())"), "!cannot convert the string") << text;
	}
}

} // namespace
