// The formatter against the C library's own printing, over every combination of flags with a
// range of widths, precisions and values.
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "sq_lib_fixture.h"

namespace {

class SqFormat : public SqLibTest {
protected:
	// sqstd_format of the directive on the value pushed by push; "!" and the error on failure.
	template <typename Push> std::string format(const std::string &fmt, Push push)
	{
		// Taken before the format string is pushed, so top + 1 is the index of the format and its
		// arguments follow from top + 2.
		const SQInteger top = sq_gettop(v);
		sq_pushstring(v, fmt.data(), SQInteger(fmt.size()));
		push();
		SQChar *out = nullptr;
		SQInteger len = 0;
		std::string result;
		if (SQ_SUCCEEDED(sqstd_format(v, top + 1, &len, &out))) {
			// The length is passed on because the output may hold zero bytes, and the copy is made
			// before the stack is cut back.
			result.assign(out, size_t(len));
		} else {
			result = "!" + last_error();
		}
		sq_settop(v, top);
		return result;
	}
};

// The first call only measures. The string then gets one byte more for the terminating zero that
// snprintf writes, and the resize drops it again. Taking the size from n keeps a zero byte printed
// by %c.
std::string c_printf(const std::string &fmt, auto value)
{
	const int n = std::snprintf(nullptr, 0, fmt.c_str(), value);
	std::string s(size_t(n) + 1, '\0');
	std::snprintf(s.data(), s.size(), fmt.c_str(), value);
	s.resize(size_t(n));
	return s;
}

// Every subset of the flags, in their order, with widths and precisions.
std::vector<std::string> directives()
{
	const char flags[] = "-+ #0";
	const char *widths[] = {"", "1", "5", "23", "99"};
	const char *precisions[] = {"", ".", ".0", ".1", ".3", ".25"};
	std::vector<std::string> out;
	// Each bit of set selects one flag: 5 is bits 0 and 2, which gives "-" and a space. With 5
	// widths and 6 precisions that makes 32 * 5 * 6 = 960 directives.
	for (int set = 0; set < 32; set++) {
		std::string f;
		for (int i = 0; i < 5; i++) {
			if (set & (1 << i)) {
				f += flags[i];
			}
		}
		for (const char *w : widths) {
			for (const char *p : precisions) {
				out.push_back(f + w + p);
			}
		}
	}
	return out;
}

TEST_F(SqFormat, IntegersPrintAsTheCLibraryPrintsThem)
{
	const long long values[] = {0, 1, -1, 7, 8, 255, -255, 1234567, 5000000000LL, LLONG_MAX, LLONG_MIN};
	int failures = 0;
	for (const std::string &d : directives()) {
		for (const char conv : std::string("diouxX")) {
			for (const long long value : values) {
				const std::string got = format("<%" + d + conv + ">", [&] { sq_pushinteger(v, value); });
				// The C side needs "ll" to read a long long; the script's directive has no length
				// modifier.
				const std::string want = c_printf("<%" + d + "ll" + conv + ">", value);
				// The counter goes up on every mismatch, but only the first ten are printed, so
				// one broken flag does not flood the log. The check after the loops still fails on
				// the full count.
				if (got != want && ++failures <= 10) {
					ADD_FAILURE() << "%" << d << conv << " of " << value << ": " << got << " instead of " << want;
				}
			}
		}
	}
	EXPECT_EQ(failures, 0);
}

TEST_F(SqFormat, CharactersAndStringsPrintAsTheCLibraryPrintsThem)
{
	const std::string strings[] = {"", "a", "hello", std::string("ab\0cd", 5), "a longer text of thirty bytes."};
	int failures = 0;
	for (const std::string &d : directives()) {
		for (const std::string &s : strings) {
			const std::string got = format("<%" + d + "s>", [&] { sq_pushstring(v, s.data(), SQInteger(s.size())); });
			// c_str() makes the C library stop at the zero byte in "ab\0cd", so the script's %s is
			// expected to stop there as well and print "ab".
			const std::string want = c_printf("<%" + d + "s>", s.c_str());
			if (got != want && ++failures <= 10) {
				ADD_FAILURE() << "%" << d << "s of " << s << ": " << got << " instead of " << want;
			}
		}
		for (const long long c : {65LL, 0LL, 0x141LL, -1LL}) {
			const std::string got = format("<%" + d + "c>", [&] { sq_pushinteger(v, c); });
			// Only the low byte counts: 0x141 prints as 0x41, the letter A, and -1 as byte 255.
			const std::string want = c_printf("<%" + d + "c>", int(static_cast<unsigned char>(c & 0xFF)));
			if (got != want && ++failures <= 10) {
				ADD_FAILURE() << "%" << d << "c of " << c << ": " << got << " instead of " << want;
			}
		}
	}
	EXPECT_EQ(failures, 0);
}

TEST_F(SqFormat, FloatsAndMixedFormats)
{
	struct case_t {
		const char *fmt;
		double value;
	};
	for (const auto &[fmt, value] : {case_t{"%f", 1.5}, case_t{"%-99.99f", 3.0e38}, case_t{"%+.3e", -2.5e-7},
			 case_t{"%#G", 100.0}, case_t{"% 012.4f", 3.14159}, case_t{"%g", 1.0e30 * 1.0e10}}) {
		const std::string got = format(fmt, [&] { sq_pushfloat(v, SQFloat(value)); });
		// The value goes through SQFloat and back to double, so both sides print the same rounded
		// number.
		EXPECT_EQ(got, c_printf(fmt, double(SQFloat(value)))) << fmt;
	}
	// Text around and between directives, zero bytes in it, and values of each kind.
	const std::string fmt("a%%b%05d\0-%s|%x%c%.2fz", 22);
	const std::string got = format(fmt, [&] {
		sq_pushinteger(v, 42);
		sq_pushstring(v, "st", -1);
		sq_pushinteger(v, 3054);
		// A bool is accepted where %c wants an integer, and true becomes the byte 1.
		sq_pushbool(v, SQTrue);
		sq_pushfloat(v, 0.125f);
	});
	// 3054 is bee in hexadecimal, and 0.125, exact in binary, rounds to the even digit as 0.12.
	// The literal is split after \x01 because the digit 0 would otherwise be read as part of the
	// escape. The length of 22 is given because the text holds a zero byte.
	EXPECT_EQ(got, std::string("a%b00042\0-st|bee\x01" "0.12z", 22));
}

} // namespace
