/*
 * Checks how scripts and compiled closures are loaded from disk, and how the file class and the
 * library's functions behave inside scripts. The fixture gives each test a directory of its own; a
 * test writes exact bytes there, then loads them through the host calls or names the path in a
 * script. Loading and running are reported as one text, the printed output or "!" with the error.
 * Scripts that use file or dofile need the library registered in the root table first.
 */
#include <filesystem>
#include <fstream>

#include "sq_lib_fixture.h"
#include "squirrel/sqstdlib/sqstdblob.h"
#include "squirrel/sqstdlib/sqstdio.h"

namespace {

class SqIoTest : public SqLibTest {
protected:
	void SetUp() override
	{
		SqLibTest::SetUp();
		// The process id and the test name in the path keep tests that run at the same time out of
		// each other's files.
		dir = std::filesystem::temp_directory_path() /
			("velu_sqio_" + std::to_string(::getpid()) + "_" +
				::testing::UnitTest::GetInstance()->current_test_info()->name());
		std::filesystem::create_directories(dir);
	}
	void TearDown() override
	{
		std::filesystem::remove_all(dir);
		SqLibTest::TearDown();
	}

	std::string write(const std::string &name, const std::string &bytes)
	{
		const std::string path = (dir / name).string();
		// The temporary stream is closed at the end of this statement, so the bytes are in the
		// file before the path is used. Binary mode keeps line ends and zero bytes as given.
		std::ofstream(path, std::ios::binary) << bytes;
		return path;
	}

	// Loads the file and runs it: what it printed, or "!" and the error.
	std::string load_and_run(const std::string &path)
	{
		// The output buffer is shared between runs; without this the result would start with what
		// an earlier script printed.
		sq_test_out().clear();
		const SQInteger top = sq_gettop(v);
		if (SQ_FAILED(sqstd_loadfile(v, path.c_str(), SQFalse))) {
			sq_settop(v, top);
			return "!" + last_error();
		}
		sq_pushroottable(v);
		std::string out;
		// The root table pushed above is the single argument and serves as this. The cast keeps
		// the shift from overflowing an int.
		if (SQ_FAILED(sq_call_restricted(v, 1, SQFalse, SQTrue, SQInteger(1) << 40))) {
			out = "!" + last_error();
		} else {
			out = sq_test_out();
		}
		// Drops the closure and anything the call left, on success and on failure alike.
		sq_settop(v, top);
		return out;
	}

	std::filesystem::path dir;
};

// Puts the byte order mark first and then pairs each character with a zero byte: "p" becomes 70 00
// in little endian and 00 70 in big endian. This holds for ASCII input only.
std::string utf16(const std::string &ascii, bool big_endian)
{
	std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
	for (char c : ascii) {
		if (big_endian) {
			out += '\0';
			out += c;
		} else {
			out += c;
			out += '\0';
		}
	}
	return out;
}

} // namespace

TEST_F(SqIoTest, LoadsByMark)
{
	const std::string script = "print(\"ok\")";
	// Texts with zero bytes are built with an explicit length, or they would be cut at the first
	// one. The unit 0x0141 in l_stroke.nut loads as its low byte 0x41, so "A" is printed. A zero
	// byte ends plain source, so zero.nut prints 1 and not 2. A file that ends inside its mark is
	// an io error, while an empty file or a single digit loads as a script that prints nothing.
	const struct {
		const char *name;
		std::string bytes;
		const char *expected;
	} cases[] = {
		{"empty.nut", "", ""},
		{"digit.nut", "7", ""},
		{"plain.nut", script, "ok"},
		{"bom.nut", "\xEF\xBB\xBF" + script, "ok"},
		{"badbom.nut", std::string("\xEF\xBB\x00", 3) + script, "!Unrecognized encoding"},
		{"cutbom.nut", "\xEF\xBB", "!io error"},
		{"le.nut", utf16(script, false), "ok"},
		{"be.nut", utf16(script, true), "ok"},
		{"e_acute.nut", utf16("print(\"a\")", false) + std::string("\xE9\x00", 2) + "x", "a"},
		{"l_stroke.nut", std::string("\xFF\xFEp\0r\0i\0n\0t\0(\0\"\0\x41\x01\"\0)\0", 22), "A"},
		{"zero.nut", std::string("print(1)\0print(2)", 17), "1"},
		{"fafa.nut", "\xFA\xFA print(1)", "!"},
	};
	for (const auto &[name, bytes, expected] : cases) {
		const std::string got = load_and_run(write(name, bytes));
		// A bare "!" accepts a failure with any message, so only the first character is compared.
		if (std::string(expected) == "!") {
			EXPECT_EQ(got.substr(0, 1), "!") << name;
		} else {
			EXPECT_EQ(got, expected) << name;
		}
	}
	EXPECT_EQ(load_and_run((dir / "missing.nut").string()), "!cannot open the file");
}

TEST_F(SqIoTest, CompiledStreamRoundTrip)
{
	const std::string src = "print(\"round\" + 1)";
	ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, src.data(), SQInteger(src.size()), "rt", SQFalse)));
	const std::string path = (dir / "out.any").string();
	ASSERT_EQ(sqstd_writeclosuretofile(v, path.c_str()), SQ_OK);
	// The writer leaves the closure on the stack, so it is removed here.
	sq_pop(v, 1);
	EXPECT_EQ(load_and_run(path), "round1");
	// Every truncation of the compiled file fails to load, and nothing is left on the stack.
	std::ifstream in(path, std::ios::binary);
	// The extra parentheses around the first iterator keep this from being parsed as a function
	// declaration.
	const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	ASSERT_GT(bytes.size(), 8u);
	const SQInteger top = sq_gettop(v);
	// Starts at two bytes, since a file of one byte can load as plain source, as the digit case
	// above shows.
	for (size_t n = 2; n < bytes.size(); n++) {
		const std::string cut = write("cut.cnut", bytes.substr(0, n));
		EXPECT_TRUE(SQ_FAILED(sqstd_loadfile(v, cut.c_str(), SQFalse))) << n;
		EXPECT_EQ(sq_gettop(v), top) << n;
	}
	sq_pushnull(v);
	// The null on top is no closure, yet the error reported is that of opening the path, whose
	// parent directory does not exist.
	EXPECT_TRUE(SQ_FAILED(sqstd_writeclosuretofile(v, (dir / "no/such/dir").string().c_str())));
	EXPECT_EQ(last_error(), "cannot open the file");
	sq_pop(v, 1);
}

TEST_F(SqIoTest, DoFile)
{
	const std::string path = write("do.nut", "return this.k * 2");
	// Empties the stack so that dofile finds no environment table and has to refuse before running
	// the file.
	sq_settop(v, 0);
	EXPECT_TRUE(SQ_FAILED(sqstd_dofile(v, path.c_str(), SQTrue, SQFalse)));
	EXPECT_EQ(last_error(), "environment table expected");
	sq_pushroottable(v);
	ASSERT_EQ(sqstd_register_iolib(v), SQ_OK);
	sq_pop(v, 1);
	const std::string bad = write("bad.nut", "throw \"inside\"");
	// The file runs with the caller's this: inside t.f that is t, so this.k is 21 and the result
	// 42. With the root table instead, k would not be found.
	EXPECT_EQ(run("local t = { k = 21, function f() { return dofile(\"" + path + "\"); } }; print(t.f())"), "42");
	// An error thrown inside the file passes through dofile and reaches the caller's try with its
	// value intact.
	EXPECT_EQ(run("try { dofile(\"" + bad + "\"); } catch (e) { print(e); }"), "inside");
	EXPECT_EQ(sq_gettop(v), 0);
}

TEST_F(SqIoTest, FileClassAndLibrary)
{
	sq_pushroottable(v);
	ASSERT_EQ(sqstd_register_iolib(v), SQ_OK);
	// Needed as well because one case reads from a file with readblob and uses the result as a
	// blob.
	ASSERT_EQ(sqstd_register_bloblib(v), SQ_OK);
	sq_pop(v, 1);
	const std::string p = (dir / "f.bin").string();
	const std::string mod = write("mod.nut", "return this.num + 1");
	// The order of the cases matters: the first writes f.bin and the second reads it back. 258 is
	// 1 * 256 + 2, stored low byte first, so the two bytes read are 2 and 1. The case with
	// mod.cnut sets num to 9 before running the compiled file, which shows that the saved closure
	// reads num when it runs.
	const struct {
		std::string script;
		const char *expected;
	} cases[] = {
		{"local f = file(\"" + p + "\", \"wb+\"); f.writen(258, 'w'); print(f.len() + \" \" + typeof f); f.seek(0); "
		 "print(\" \" + f.readn('w') + \" \" + f.eos()); f.close(); f.tell()",
			"2 file 258 1!the stream is invalid"},
		{"local f = file(\"" + p + "\", \"rb\"); local b = f.readblob(10); print(b.len() + \" \" + b[0] + \" \" + b[1])", "2 2 1"},
		{"file(\"" + (dir / "nope").string() + "\", \"rb\")", "!cannot open file"},
		{"file(\"" + p + "\", \"rx; rm\")", "!invalid file mode"},
		{"file(1, 2)", "!wrong parameter"},
		{"print(typeof stdout + \" \" + (stdin instanceof stream))", "file true"},
		{"num <- 4; print(dofile(\"" + mod + "\"))", "5"},
		{"local f = loadfile(\"" + mod + "\"); print(typeof f)", "function"},
		{"loadfile(\"" + (dir / "nope").string() + "\")", "!cannot open the file"},
		{"local c = loadfile(\"" + mod + "\"); writeclosuretofile(\"" + (dir / "mod.cnut").string() +
			 "\", c); num <- 9; print(dofile(\"" + (dir / "mod.cnut").string() + "\"))",
			"10"},
		{"class X {} file.close.call(X()); print(\"fine\")", "fine"},
	};
	for (const auto &[script, expected] : cases) {
		EXPECT_EQ(run(script), expected) << script;
	}
	// An integer stands where a table is wanted, and then where a file is wanted; both calls must
	// fail with their own message.
	sq_pushinteger(v, 1);
	EXPECT_TRUE(SQ_FAILED(sqstd_register_iolib(v)));
	EXPECT_EQ(last_error(), "table expected");
	SQFILE f = nullptr;
	EXPECT_TRUE(SQ_FAILED(sqstd_getfile(v, -1, &f)));
	EXPECT_EQ(last_error(), "not a file");
	sq_pop(v, 1);
	// SQFalse leaves ownership with the host, so releasing the file object does not close stdout
	// under the test runner.
	ASSERT_EQ(sqstd_createfile(v, stdout, SQFalse), SQ_OK);
	ASSERT_EQ(sqstd_getfile(v, -1, &f), SQ_OK);
	EXPECT_EQ(f, stdout);
	sq_pop(v, 1);
}
