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

// What any correct code holds: jumps land inside the function, literals, functions and free variables
// exist, and the slots written lie within the stack size. Empty when the code holds.
std::string check_code(const SQFunctionProto *f)
{
	const SQInteger n = f->_ninstructions;
	const SQInteger stack = f->_stacksize;
	auto fault = [&](SQInteger i, const char *what) {
		return std::string(sq_opcode_name(f->_instructions[i].op)) + " at " + std::to_string(i) + ": " + what;
	};
	if (n == 0 || f->_instructions[n - 1].op != SQOP_RETURN) {
		return "no final return";
	}
	for (SQInteger i = 0; i < n; i++) {
		const SQInstruction &ins = f->_instructions[i];
		auto lands = [&](SQInteger target) { return target >= 0 && target < n; };
		switch (ins.op) {
		case SQOP_JUMP:
		case SQOP_JUMPIFFALSE:
		case SQOP_CMPJUMP:
		case SQOP_ANDJUMP:
		case SQOP_ORJUMP:
		case SQOP_PUSHTRAP:
		case SQOP_FOREACH:
			if (!lands(i + 1 + ins.W)) {
				return fault(i, "jumps outside");
			}
			break;
		case SQOP_ENDFOREACH:
			if (!lands(i + ins.W)) {
				return fault(i, "jumps outside");
			}
			break;
		default:
			break;
		}
		switch (ins.op) {
		case SQOP_LOADCONST:
		case SQOP_GETFIELDK:
		case SQOP_PREPMETHODK:
			if (ins.W < 0 || ins.W >= f->_nliterals) {
				return fault(i, "no such literal");
			}
			break;
		case SQOP_LOADCONST2:
			if (ins.W < 0 || ins.W >= f->_nliterals || ins.C >= f->_nliterals || ins.B >= stack) {
				return fault(i, "no such literal");
			}
			break;
		case SQOP_EQUAL:
		case SQOP_NOTEQUAL:
			if (ins.C != 0 ? (ins.W < 0 || ins.W >= f->_nliterals) : (ins.W < 0 || ins.W >= stack)) {
				return fault(i, "no such operand");
			}
			break;
		case SQOP_MAKECLOSURE:
			if (ins.W < 0 || ins.W >= f->_nfunctions) {
				return fault(i, "no such function");
			}
			break;
		case SQOP_LOADOUTER:
		case SQOP_STOREOUTER:
			if (ins.W < 0 || ins.W >= f->_noutervalues) {
				return fault(i, "no such free variable");
			}
			break;
		case SQOP_MOVE:
			if (ins.W < 0 || ins.W >= stack) {
				return fault(i, "no such source slot");
			}
			break;
		case SQOP_LOADNULLS:
			if (ins.A + ins.W > stack) {
				return fault(i, "past the stack");
			}
			break;
		case SQOP_CALL:
		case SQOP_TAILCALL:
			if (ins.W >= stack || ins.B + ins.C > stack) {
				return fault(i, "arguments past the stack");
			}
			break;
		default:
			break;
		}
		switch (ins.op) {
		case SQOP_LOADCONST:
		case SQOP_LOADINT:
		case SQOP_LOADFLOAT:
		case SQOP_LOADBOOL:
		case SQOP_LOADCONST2:
		case SQOP_MOVE:
		case SQOP_GETFIELD:
		case SQOP_GETFIELDK:
		case SQOP_PREPMETHOD:
		case SQOP_PREPMETHODK:
		case SQOP_ADD:
		case SQOP_SUB:
		case SQOP_MUL:
		case SQOP_DIV:
		case SQOP_MOD:
		case SQOP_BITOP:
		case SQOP_COMPARE:
		case SQOP_NEWOBJECT:
		case SQOP_LOADOUTER:
		case SQOP_MAKECLOSURE:
		case SQOP_LOADROOT:
		case SQOP_LOADBASE:
			if (ins.A >= stack) {
				return fault(i, "writes past the stack");
			}
			break;
		default:
			break;
		}
	}
	for (SQInteger i = 0; i < f->_nfunctions; i++) {
		const std::string nested = check_code(_funcproto(f->_functions[i]));
		if (!nested.empty()) {
			return "function " + std::to_string(i) + ": " + nested;
		}
	}
	return "";
}

} // namespace

TEST_F(SqCompileTest, TheSampleCompiles)
{
	SQObjectPtr proto;
	ASSERT_TRUE(compile(sample, proto, true)) << last_error();
	EXPECT_EQ(check_code(_funcproto(proto)), "");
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
		else {
			EXPECT_EQ(check_code(_funcproto(proto)), "") << text.substr(0, n);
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
		else {
			EXPECT_EQ(check_code(_funcproto(proto)), "") << damaged;
		}
	}
}
