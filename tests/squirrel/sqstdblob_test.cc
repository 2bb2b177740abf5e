/*
 * Runs Squirrel scripts against the blob library and checks what they print, then drives the
 * library's host functions and the SQBlob class from C++. The script cases share one fixture that
 * registers the library before the script runs, so scripts can name blob and stream at once. An
 * expected text is the printed output, followed by "!" and the error message where the script ends
 * in an error. The host test also counts stack slots, since its calls push and leave values there.
 */
#include "sq_lib_fixture.h"
#include "squirrel/sqstdlib/sqstdblob.h"

class SqBlobCases : public SqLibTest, public ::testing::WithParamInterface<sq_script_case_t> {
protected:
	void SetUp() override
	{
		// The base set-up has to come first, because the next lines already use v.
		SqLibTest::SetUp();
		sq_pushroottable(v);
		ASSERT_EQ(sqstd_register_bloblib(v), SQ_OK);
		// Registration leaves the root table on the stack, so it is popped here and the script
		// starts from a balanced stack.
		sq_pop(v, 1);
	}
};

TEST_P(SqBlobCases, PrintsExactly)
{
	EXPECT_EQ(run(GetParam().script), GetParam().expected);
}

// Some results follow from the arithmetic. One value of each format from c to f takes 1 + 1 + 2 +
// 2 + 8 + 4 = 18 bytes. Storing 300 in a byte keeps 300 - 256 = 44. swap4 reverses whole groups of
// four and leaves the fifth byte alone, hence 43215. swap4(0x80) prints 2147483648, so the result
// is not sign-extended. Growing with resize(100) keeps the length at 4, while shrinking to 2 also
// pulls the position back from 4 to 2.
INSTANTIATE_TEST_SUITE_P(Blob, SqBlobCases,
	::testing::Values(
		sq_script_case_t{"local b = blob(4); print(b.len() + \" \" + b[0] + b[1] + b[2] + b[3] + \" \" + typeof b)", "4 0000 blob"},
		sq_script_case_t{"blob(-1)", "!cannot create blob with negative size"},
		sq_script_case_t{"blob(1 << 40)", "!cannot create blob"},
		sq_script_case_t{"local b = blob(); b.writen(1, 'i'); print(b.len() + \" \" + b.tell() + \" \" + b[0] + b[1] + b[2] + b[3]); "
						 "b.seek(0); print(\" \" + b.readn('i')); b.readn('i')",
			"4 4 1000 1!io error"},
		sq_script_case_t{"local b = blob(); b.writen(0.1, 'd'); b.seek(0); print(b.readn('d') == 0.1)", "true"},
		sq_script_case_t{"local b = blob(); b.writen(-2, 'c'); b.writen(-2, 'b'); b.writen(-2, 's'); b.writen(-2, 'w'); "
						 "b.writen(-2, 'l'); b.writen(1.5, 'f'); b.seek(0); "
						 "foreach (f in ['c', 'b', 's', 'w', 'l', 'f']) print(b.readn(f) + \" \"); print(b.len() + \" \" + b.eos())",
			"-2 254 -2 65534 -2 1.5 18 1"},
		sq_script_case_t{"blob(1).readn('q')", "!invalid format"},
		sq_script_case_t{"blob(1).writen(1, 'q')", "!invalid format"},
		sq_script_case_t{"local b = blob(4); b.resize(100); print(b.len()); b.seek(4); b.resize(2); print(\" \" + b.len() + \" \" + b.tell())",
			"4 2 2"},
		sq_script_case_t{"local b = blob(3); b[3]", "!index out of range"},
		sq_script_case_t{"local b = blob(3); b[-1] = 1", "!index out of range"},
		sq_script_case_t{"local b = blob(3); b[0] = 300; print(b[0])", "44"},
		sq_script_case_t{"local b = blob(3); foreach (i, x in b) print(i); foreach (i, x in blob()) print(\"x\")", "012"},
		sq_script_case_t{"local b = blob(3); b[0] = 1; b[1] = 2; b[2] = 3; b.swap2(); print(b[0] + \"\" + b[1] + b[2])", "213"},
		sq_script_case_t{"local b = blob(5); for (local i = 0; i < 5; i++) b[i] = i + 1; b.swap4(); "
						 "foreach (x in b) print(x)",
			"43215"},
		sq_script_case_t{"print(swap4(1) + \" \" + swap4(0x80) + \" \" + swap2(0x0102))", "16777216 2147483648 513"},
		sq_script_case_t{"print(swapfloat(swapfloat(1.5)))", "1.5"},
		sq_script_case_t{"local b = blob(3); print(b.seek(1, 'e') + \" \" + b.seek(-1, 'e') + \" \" + b.tell() + \" \" + b.seek(4))",
			"-1 0 2 -1"},
		sq_script_case_t{"blob(3).seek(0, 'x')", "!invalid origin"},
		sq_script_case_t{"local b = blob(2); b[0] = 7; local c = clone b; c[0] = 8; print(b[0] + \" \" + c[0] + \" \" + c.len())",
			"7 8 2"},
		sq_script_case_t{"local b = blob(3); b[1] = 9; b.seek(1); local r = b.readblob(10); print(r.len() + \" \" + r[0])", "2 9"},
		sq_script_case_t{"local b = blob(3); b.seek(3); b.readblob(1)", "!no data left to read"},
		sq_script_case_t{"local a = blob(2); local b = blob(); print(b.writeblob(a) + \" \" + b.len())", "2 2"},
		sq_script_case_t{"class X {} blob().writeblob(X())", "!invalid parameter"},
		sq_script_case_t{"class S extends stream {} S().tell()", "!the stream is invalid"},
		sq_script_case_t{"class X {} blob.tell.call(X())", "!invalid type tag"},
		sq_script_case_t{"class X {} blob.resize.call(X(), 1)", "!invalid type tag"},
		sq_script_case_t{"class S extends stream {} local s = S(); clone s", "!this object cannot be cloned"},
		sq_script_case_t{"print(blob(1).flush())", "1"},
		sq_script_case_t{"local r = regexp(\"a\"); blob.constructor.call(r, 4)", "!invalid type tag"},
		sq_script_case_t{"local b = blob(2); regexp.constructor.call(b, \"a\")", "!the object is not a regexp"},
		sq_script_case_t{"local b = blob(2); b.constructor(5); print(b.len())", "5"},
		sq_script_case_t{"class B extends blob { function first() { return this[0]; } } local b = B(1); b[0] = 3; print(b.first())", "3"},
		sq_script_case_t{"local r = regexp(\"a\"); r.constructor(\"b\"); print(r.match(\"b\"))", "true"},
		sq_script_case_t{"local b = blob.instance(); regexp.constructor.call(b, \"a\"); b.len()", "!invalid type tag"},
		sq_script_case_t{"local b = blob.instance(); regexp.constructor.call(b, \"a\"); b[0]", "!invalid type tag"},
		sq_script_case_t{"local b = blob.instance(); regexp.constructor.call(b, \"a\"); blob().writeblob(b)", "!invalid parameter"},
		sq_script_case_t{"local b = blob.instance(); regexp.constructor.call(b, \"a\"); clone b", "!the blob is invalid"},
		sq_script_case_t{"blob.instance().len()", "!the stream is invalid"}));

TEST_F(SqLibTest, BlobHostFunctions)
{
	sq_pushroottable(v);
	ASSERT_EQ(sqstd_register_bloblib(v), SQ_OK);
	// The count includes the root table, which is why the last line goes down to top - 1.
	const SQInteger top = sq_gettop(v);
	// A created blob is left on the stack and its buffer is returned, so p can be written directly
	// while the blob stays there.
	unsigned char *p = static_cast<unsigned char *>(sqstd_createblob(v, 3));
	ASSERT_NE(p, nullptr);
	EXPECT_EQ(sq_gettop(v), top + 1);
	p[2] = 5;
	EXPECT_EQ(sqstd_getblobsize(v, -1), 3);
	SQUserPointer q = nullptr;
	ASSERT_EQ(sqstd_getblob(v, -1, &q), SQ_OK);
	// The buffer handed out is the blob's own storage and not a copy, so both calls must give the
	// same address.
	EXPECT_EQ(q, p);
	// With an integer on top, the size query answers -1 and the buffer query fails.
	sq_pushinteger(v, 1);
	EXPECT_EQ(sqstd_getblobsize(v, -1), -1);
	EXPECT_TRUE(SQ_FAILED(sqstd_getblob(v, -1, &q)));
	EXPECT_EQ(sqstd_createblob(v, -1), nullptr);
	// The refused blob pushed nothing: the two extra slots are the first blob and the integer.
	EXPECT_EQ(sq_gettop(v), top + 2);
	// Registration needs a table on top of the stack and has to fail on an integer.
	sq_pushinteger(v, 1);
	EXPECT_TRUE(SQ_FAILED(sqstd_register_bloblib(v)));
	sq_settop(v, top - 1);
}

// Growth doubles the capacity or takes exactly what is needed; the size ends at the last byte.
TEST(SqBlob, WriteResizeSeek)
{
	SQBlob b(0);
	ASSERT_TRUE(b.IsValid());
	const char data[] = "abcdefgh";
	EXPECT_EQ(b.Write(data, 3), 3);
	EXPECT_EQ(b.Len(), 3);
	EXPECT_EQ(b.Seek(1, SQ_SEEK_SET), 0);
	// Writing 8 bytes from position 1 overwrites two old bytes and extends the blob to 1 + 8 = 9,
	// with the first "a" kept in front.
	EXPECT_EQ(b.Write(data, 8), 8);
	EXPECT_EQ(b.Len(), 9);
	EXPECT_EQ(std::string(reinterpret_cast<char *>(b.GetBuf()), 9), "aabcdefgh");
	// Ten back from the end of 9 bytes would be position -1, ten forward from 9 would be 19, and 7
	// is not an origin. Each refused seek must leave the position at 9, which Tell confirms.
	EXPECT_EQ(b.Seek(-10, SQ_SEEK_END), -1);
	EXPECT_EQ(b.Seek(10, SQ_SEEK_CUR), -1);
	EXPECT_EQ(b.Seek(3, 7), -1);
	EXPECT_EQ(b.Tell(), 9);
	EXPECT_TRUE(b.EOS());
	char out[4];
	// Reading at the end gives 0 bytes and is not reported as -1.
	EXPECT_EQ(b.Read(out, 4), 0);
	// A refused size, negative or one above the maximum, leaves the contents and the length as
	// they were.
	EXPECT_FALSE(b.Resize(-1));
	EXPECT_FALSE(b.Resize(SQBlob::max_size + 1));
	EXPECT_EQ(b.Len(), 9);
	// Shrinking below the position moves the position too, here from 9 to 0.
	EXPECT_TRUE(b.Resize(0));
	EXPECT_EQ(b.Len(), 0);
	EXPECT_EQ(b.Tell(), 0);
}
