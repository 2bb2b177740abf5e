#include <cstdint>
#include <string>

#include "sq_compile_fixture.h"

namespace {

const char *const sample = R"(// A script that uses most of the language.
const LIMIT = 10
enum colour { red, green = 5, blue }
class shape extends ::base_shape </ doc = "x" /> {
	static count = 0
	</ tag = 1 /> area = 0.0
	constructor(w, h = 2) { base.constructor(); area = w * h; count++ }
	function scaled(f) { return @(x) x * f * area }
}
function shape::describe(...) {
	local s = "", n = vargv.len()
	for (local i = 0; i < n; i += 1) s += vargv[i] + @"\n"
	foreach (k, v in { a = 1, "b": [1, 2.5, true, null], [3] = 'c' }) {
		if (k == "a" || v instanceof shape && !(k in this)) continue
		else this.t <- typeof v
	}
	switch (n % 3) { case 0: s = clone s; break; case colour.green: default: s = s.tostring() }
	try { throw delete this.count } catch (e) { ::print(e, __LINE__, __FILE__) }
	while (n-- > 0) { local g = function() { return n <=> LIMIT }; do { n = n >> 1 | 0x0f & ~n } while (n > 8) }
	return resume gen() ? rawcall(print, this, s) : -n
}
function gen() { yield 1; yield }
)";

// A small deterministic generator, the same on every machine.
struct lcg_t {
	uint64_t state;
	uint32_t next()
	{
		state = state * 6364136223846793005ULL + 1442695040888963407ULL;
		return uint32_t(state >> 33);
	}
};

} // namespace

TEST_F(SqCompileTest, TheSampleCompiles)
{
	SQObjectPtr proto;
	EXPECT_TRUE(compile(sample, proto, true)) << last_error();
}

// Under the sanitizers: any damage gives a result or a compile error, never a crash or a leak.
TEST_F(SqCompileTest, EveryTruncationAndMutationCompilesOrFails)
{
	const std::string text = sample;
	for (size_t n = 0; n < text.size(); n++) {
		SQObjectPtr proto;
		if (!compile(text.substr(0, n), proto)) {
			EXPECT_FALSE(last_error().empty()) << n;
		}
	}
	const char interesting[] = "{}()[];,.:=<>!&|+-*/%@\"'\\\n\t #0aZ_";
	lcg_t rng{12345};
	for (int round = 0; round < 3000; round++) {
		std::string damaged = text;
		const int edits = 1 + int(rng.next() % 4);
		for (int e = 0; e < edits; e++) {
			const size_t pos = rng.next() % damaged.size();
			switch (rng.next() % 3) {
			case 0:
				damaged[pos] = interesting[rng.next() % (sizeof(interesting) - 1)];
				break;
			case 1:
				damaged.erase(pos, 1 + rng.next() % 8);
				break;
			default:
				damaged.insert(pos, 1, char(rng.next() % 256));
				break;
			}
		}
		SQObjectPtr proto;
		if (!compile(damaged, proto, round % 2 == 0)) {
			EXPECT_FALSE(last_error().empty()) << round;
		}
	}
}
