// Compiled closure streams: written and read back, and refused when damaged.
#include "sq_vm_fixture.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "squirrel/squirrel/sqopcodes.h"

namespace {

struct bytes_t {
	std::vector<unsigned char> data;
	size_t pos = 0;
};

SQInteger write_bytes(SQUserPointer up, SQUserPointer src, SQInteger size)
{
	bytes_t *b = static_cast<bytes_t *>(up);
	const unsigned char *p = static_cast<const unsigned char *>(src);
	b->data.insert(b->data.end(), p, p + size);
	return size;
}

SQInteger read_bytes(SQUserPointer up, SQUserPointer dest, SQInteger size)
{
	bytes_t *b = static_cast<bytes_t *>(up);
	const size_t n = std::min(size_t(size), b->data.size() - b->pos);
	if (n > 0) {
		std::memcpy(dest, b->data.data() + b->pos, n);
	}
	b->pos += n;
	return SQInteger(n);
}

const char *program = "local t = { s = \"x\", b = true, i = 7, f = 1.5, e = \"\" };\n"
					  "function add(a, b = 2) { return a + b; }\n"
					  "class C { v = 3; function get() { return v * 2; } }\n"
					  "function gen() { yield 1; yield 2; }\n"
					  "local s = 0; foreach (v in gen()) s += v;\n"
					  "try { throw \"e\" } catch (e) { s += 10 }\n"
					  "print(t.s + t.b + t.i + t.f + \"[\" + t.e + \"]\" + add(1) + C().get() + s);";

} // namespace

class SqStream : public SqVmTest {
protected:
	bytes_t write_program(const char *src = program)
	{
		bytes_t b;
		EXPECT_EQ(sq_compilebuffer(v, src, SQInteger(std::strlen(src)), "prog", SQFalse), SQ_OK);
		EXPECT_EQ(sq_writeclosure(v, write_bytes, &b), SQ_OK);
		sq_pop(v, 1);
		return b;
	}

	// Reads the stream and runs it; what it printed, or "!" and the error.
	std::string read_and_run(bytes_t b)
	{
		sq_test_out().clear();
		b.pos = 0;
		if (SQ_FAILED(sq_readclosure(v, read_bytes, &b))) {
			return "!" + last_error();
		}
		sq_pushroottable(v);
		const SQRESULT r = sq_call_restricted(v, 1, SQFalse, SQTrue, 1000000);
		sq_pop(v, 1);
		return SQ_SUCCEEDED(r) ? sq_test_out() : "!" + last_error();
	}
};

TEST_F(SqStream, RoundTripRunsTheSame)
{
	EXPECT_EQ(run(program), "xtrue71.5[]3613");
	const bytes_t b = write_program();
	ASSERT_GT(b.data.size(), 20u);
	EXPECT_EQ(b.data[0], 0xFA);
	EXPECT_EQ(b.data[1], 0xFA);
	EXPECT_EQ(std::memcmp(&b.data[2], "RIQS", 4), 0);
	EXPECT_EQ(std::memcmp(&b.data[b.data.size() - 4], "LIAT", 4), 0);
	EXPECT_EQ(read_and_run(b), "xtrue71.5[]3613");
}

TEST_F(SqStream, RefusesBadFraming)
{
	bytes_t b = write_program();
	bytes_t wrong_marker = b;
	wrong_marker.data[1] = 0xFB;
	EXPECT_EQ(read_and_run(wrong_marker), "!invalid stream");
	bytes_t short_marker;
	short_marker.data = {0xFA};
	EXPECT_EQ(read_and_run(short_marker), "!io error");
	bytes_t int_size = b;
	int_size.data[2 + 8] = 4;
	EXPECT_EQ(read_and_run(int_size), "!invalid or corrupted closure stream");
	bytes_t cut = b;
	cut.data.resize(b.data.size() / 2);
	EXPECT_EQ(read_and_run(cut), "!io error, read function failure, the origin stream could be corrupted/trucated");
}

TEST_F(SqStream, LiteralsOfEverySizeRoundTripAndHostileSizesAreRefused)
{
	// A table or array literal asks for room for its entries as it is made, however many there are.
	std::string big = "local t = {";
	std::string elements;
	for (int i = 0; i < 70000; i++) {
		big += (i ? ", k" : "k") + std::to_string(i) + " = " + std::to_string(i);
		elements += (i ? ", " : "") + std::to_string(i);
	}
	big += "}; local a = [" + elements + "]; print(t.len() + \" \" + a.len() + \" \" + t.k69999 + a[69999]);";
	EXPECT_EQ(read_and_run(write_program(big.c_str())), "70000 70000 6999969999");

	// A size that no literal of the function could fill is damage.
	bytes_t b = write_program("local t = {a = 1}; print(t.a);");
	EXPECT_EQ(read_and_run(b), "1");
	size_t at = 0;
	while (at + 8 <= b.data.size() &&
	       !(b.data[at] == 1 && b.data[at + 1] == 0 && b.data[at + 2] == 0 && b.data[at + 3] == 0 &&
	           b.data[at + 4] == SQOP_NEWOBJECT && b.data[at + 7] == OBJKIND_TABLE)) {
		at++;
	}
	ASSERT_LE(at + 8, b.data.size());
	b.data[at + 2] = 1; // 65537
	EXPECT_EQ(read_and_run(b), "!invalid or corrupted closure stream");
}

TEST_F(SqStream, RefusesClosuresWithFreeVariables)
{
	const char *src = "local a = 1; return function() { return a; }";
	ASSERT_EQ(sq_compilebuffer(v, src, SQInteger(std::strlen(src)), "free", SQFalse), SQ_OK);
	sq_pushroottable(v);
	ASSERT_EQ(sq_call_restricted(v, 1, SQTrue, SQTrue, 1000), SQ_OK);
	bytes_t b;
	EXPECT_EQ(sq_writeclosure(v, write_bytes, &b), SQ_ERROR);
	EXPECT_EQ(last_error(), "a closure with free variables bound cannot be serialized");
	EXPECT_TRUE(b.data.empty());
}

// Every single damaged byte and every cut either loads a stream that passes all checks or is
// refused; none may crash or read out of bounds (the sanitizers watch).
TEST_F(SqStream, DamagedStreamsNeverCrash)
{
	const bytes_t good = write_program();
	int refused = 0;
	for (size_t i = 2; i < good.data.size(); i++) {
		for (const unsigned char x : {0xFFu, 0x80u, 0x01u}) {
			bytes_t b = good;
			b.data[i] ^= x;
			const std::string out = read_and_run(b);
			refused += out.rfind("!", 0) == 0;
		}
	}
	for (size_t n = 0; n < good.data.size(); n += 7) {
		bytes_t b = good;
		b.data.resize(n);
		EXPECT_EQ(read_and_run(b).rfind("!", 0), 0u) << n;
	}
	EXPECT_GT(refused, 0);
}

// The compiler lets only the loop write its position; a stream may hold code that puts any value there. The loop
// refuses that as damage instead of stepping through the container from nowhere.
TEST_F(SqStream, RefusesALoopPositionThatNoLoopWrote)
{
	const char *containers[] = {"{a = 1}", "[1, 2]", "\"ab\"", "class { a = 1 }"};
	for (const char *container : containers) {
		const std::string src = std::string("foreach (k, v in ") + container + ") print(k);";
		SCOPED_TRACE(src);
		EXPECT_NE(run(src).rfind("!", 0), 0u);
		ASSERT_EQ(sq_compilebuffer(v, src.data(), SQInteger(src.size()), "loop", SQFalse), SQ_OK);
		bytes_t b;
		ASSERT_EQ(sq_writeclosure(v, write_bytes, &b), SQ_OK);
		sq_pop(v, 1);
		// The LOADNULLS of key, value and position (A = key, W = 3) right before FOREACH (B = key) becomes a
		// LOADFLOAT of 1.0 into the position.
		bool patched = false;
		for (size_t o = 0; o + 16 <= b.data.size() && !patched; o++) {
			unsigned char *r = &b.data[o];
			if (r[4] == 24 && r[0] == 3 && r[1] == 0 && r[2] == 0 && r[3] == 0 && r[12] == 51 && r[5] == r[14]) {
				const float one = 1.0f;
				r[4] = 3;
				r[5] = r[14] + 2;
				std::memcpy(r, &one, 4);
				patched = true;
			}
		}
		ASSERT_TRUE(patched);
		EXPECT_EQ(read_and_run(b), "!invalid or corrupted closure stream");
	}
}
