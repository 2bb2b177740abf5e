/*
 * Compiles scripts that are whole, cut short, damaged or made at random, and checks the bytecode
 * of those that compile and the error message of damaged ones that do not. The text comes from the
 * fixed sample or from program_generator_t, whose stmt, block and expr call one another with a
 * falling depth. A compiled function goes to check_code, which inspects it and its nested
 * functions without running them. The generator tracks the locals, loops and functions around the
 * text it is writing; if that record drifted from the text, it could emit scripts the compiler
 * refuses.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "sq_compile_fixture.h"

namespace {

// A raw string, so the backslash in @"\n" reaches the compiler as it stands. A closing parenthesis
// directly followed by a double quote inside the script would end the literal early.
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
		// The low bits of such a generator repeat after short periods, so the top 31 bits are
		// taken; results lie in 0 to 2147483647.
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
	// The length is tested first, as an empty function has no last instruction to read.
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
			// A jump counts from the instruction after it. "for (;;) break" compiles to JUMP 1,
			// JUMP -2, RETURN: the first lands on 0 + 1 + 1 = 2, the second on 1 + 1 - 2 = 0.
			if (!lands(i + 1 + ins.W)) {
				return fault(i, "jumps outside");
			}
			break;
		case SQOP_ENDFOREACH:
			// This one counts from its own index, without the extra 1. With FOREACH at 3 and
			// ENDFOREACH at 4, both with W = 2, both land on 6, just past the loop.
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
			// One instruction loads two literals, W into slot A and C into slot B. A is tested in
			// the last switch, B only here.
			if (ins.W < 0 || ins.W >= f->_nliterals || ins.C >= f->_nliterals || ins.B >= stack) {
				return fault(i, "no such literal");
			}
			break;
		case SQOP_EQUAL:
		case SQOP_NOTEQUAL:
			// C tells what W is: nonzero makes it a literal index, as for a != "s", and zero makes
			// it a stack slot.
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
			// Slots A to A + W - 1 are filled, so the sum may equal the stack size: A = 2 and W =
			// 2 need four slots.
			if (ins.A + ins.W > stack) {
				return fault(i, "past the stack");
			}
			break;
		case SQOP_CALL:
		case SQOP_TAILCALL:
			// W is the callee's slot, B the first argument's, and C the argument count with "this"
			// included.
			if (ins.W >= stack || ins.B + ins.C > stack) {
				return fault(i, "arguments past the stack");
			}
			break;
		default:
			break;
		}
		// CALL, SETFIELD, NEWSLOT and STOREOUTER are left out because they may carry 255 for "no
		// result", which would exceed a small function's stack and be reported as a fault.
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
		// Each level adds its prefix on the way out, so a fault two levels down reads like
		// "function 0: function 1: JUMP at 5: jumps outside".
		const std::string nested = check_code(_funcproto(f->_functions[i]));
		if (!nested.empty()) {
			return "function " + std::to_string(i) + ": " + nested;
		}
	}
	return "";
}

// Random programs of the whole language, each statement on a line of its own.
struct program_generator_t {
	// It has to stay the first member, because gen{{4242}} seeds it by aggregate initialisation.
	lcg_t rng;
	// The innermost scope is last. At least one must remain, since stmt writes to scopes.back().
	std::vector<std::vector<std::string>> scopes{{}};
	int loops = 0;
	int functions = 0;
	int names = 0;

	int pick(int n) { return int(rng.next() % unsigned(n)); }
	std::string local_name()
	{
		std::vector<std::string> all;
		for (const auto &scope : scopes) {
			all.insert(all.end(), scope.begin(), scope.end());
		}
		return all.empty() ? "" : all[pick(int(all.size()))];
	}
	std::string new_name() { return "v" + std::to_string(names++); }

	std::string expr(int depth)
	{
		if (depth <= 0) {
			switch (pick(5)) {
			case 0:
				return std::to_string(pick(100000) - 50000);
			case 1:
				return "2.5";
			case 2:
				return "\"s" + std::to_string(pick(9)) + "\"";
			case 3:
				return "g" + std::to_string(pick(4));
			default: {
				const std::string l = local_name();
				return l.empty() ? "null" : l;
			}
			}
		}
		const char *const ops[] = {"+", "-", "*", "/", "%", "==", "!=", "<", ">=", "<=>", "&&", "||", "&", "|", "^",
		    "<<", ">>", ">>>", "in", "instanceof"};
		const std::string l = local_name();
		switch (pick(16)) {
		case 0:
			return "(" + expr(depth - 1) + " " + ops[pick(20)] + " " + expr(depth - 1) + ")";
		case 1:
			// The space matters: before a negative number such as -5 the text would otherwise read
			// "--5", a decrement.
			return "- " + expr(depth - 1);
		case 2:
			return "!" + expr(depth - 1);
		case 3:
			return "(" + expr(depth - 1) + " ? " + expr(depth - 1) + " : " + expr(depth - 1) + ")";
		case 4:
			return "f(" + expr(depth - 1) + ", " + expr(depth - 1) + ")";
		case 5:
			return "t.x";
		case 6:
			return "t[" + expr(depth - 1) + "]";
		case 7:
			return "[" + expr(depth - 1) + ", " + expr(depth - 1) + "]";
		case 8:
			return "{ a = " + expr(depth - 1) + ", [" + expr(depth - 1) + "] = 1 }";
		case 9:
			return "@(p) p + " + expr(depth - 1);
		case 10:
			// The parentheses let an assignment stand inside a larger expression; "1 * v = 2" is
			// refused with "can't assign expression".
			return l.empty() ? "::g" : "(" + l + " = " + expr(depth - 1) + ")";
		case 11:
			return l.empty() ? "typeof null" : l + "++";
		case 12:
			return l.empty() ? "clone t" : "++" + l;
		case 13:
			return "t.m(" + expr(depth - 1) + ")";
		case 14:
			return "function(a, b = " + expr(depth - 1) + ") { return a }";
		default:
			return expr(0);
		}
	}

	std::string block(int depth)
	{
		scopes.push_back({});
		std::string s = "{\n";
		const int n = 1 + pick(3);
		for (int i = 0; i < n; i++) {
			s += stmt(depth - 1) + "\n";
		}
		scopes.pop_back();
		return s + "}";
	}

	std::string stmt(int depth)
	{
		const std::string l = local_name();
		// At depth 0 only the first three forms are drawn. They hold no statements of their own,
		// which ends the recursion.
		switch (depth <= 0 ? pick(3) : pick(17)) {
		case 0: {
			const std::string name = new_name();
			const std::string s = "local " + name + " = " + expr(2);
			// The name is added after its initialiser has been written, so the initialiser cannot
			// pick the variable being declared.
			scopes.back().push_back(name);
			return s;
		}
		case 1:
			return l.empty() ? "g0 = " + expr(2) : l + " = " + expr(2);
		case 2:
			return "t.y <- " + expr(2);
		case 3:
			return "if (" + expr(2) + ") " + block(depth) + " else " + block(depth);
		case 4: {
			loops++;
			const std::string s = "while (" + expr(2) + ") " + block(depth);
			loops--;
			return s;
		}
		case 5: {
			loops++;
			scopes.push_back({"i"});
			const std::string s = "for (local i = 0; i < " + expr(1) + "; i += 1) " + block(depth);
			scopes.pop_back();
			loops--;
			return s;
		}
		case 6: {
			loops++;
			scopes.push_back({"k", "w"});
			const std::string s = "foreach (k, w in " + expr(1) + ") " + block(depth);
			scopes.pop_back();
			loops--;
			return s;
		}
		case 7:
			return "switch (" + expr(1) + ") {\ncase " + expr(1) + ": " + stmt(depth - 1) + "\nbreak\ncase " + expr(0) +
			    ":\ndefault: " + stmt(depth - 1) + "\n}";
		case 8: {
			std::string s = "try " + block(depth) + " catch (e) ";
			scopes.push_back({"e"});
			s += block(depth);
			scopes.pop_back();
			return s;
		}
		case 9:
			return loops > 0 ? (pick(2) ? "break" : "continue") : "g1 += 1";
		case 10:
			return functions > 0 ? "return " + expr(2) : "g2 -= " + expr(1);
		case 11: {
			const int saved_loops = loops;
			// A function body cannot break out of a loop around it, so the count restarts at 0 and
			// is put back afterwards. The outer scopes stay listed, which lets the body capture
			// their locals.
			loops = 0;
			functions++;
			scopes.push_back({"a", "b"});
			const std::string s = "function fn" + std::to_string(names++) + "(a, b = " + expr(1) + ") " + block(depth);
			scopes.pop_back();
			functions--;
			loops = saved_loops;
			return s;
		}
		case 12: {
			functions++;
			const int saved_loops = loops;
			loops = 0;
			const std::string s = "class C" + std::to_string(names++) + " extends g0 {\nx = " + expr(1) +
			    "\nstatic y = 1\nfunction m(a) " + block(depth) + "\nconstructor() { base.constructor() }\n}";
			loops = saved_loops;
			functions--;
			return s;
		}
		case 13:
			return block(depth);
		case 14:
			return functions > 0 ? "yield " + expr(1) : "delete t.x";
		case 15:
			return "local fl" + std::to_string(names++) + " = @() " + (l.empty() ? "1" : l) + " + 1";
		default:
			// An expression statement; "function" or "{" would begin another statement.
			return "g3 = " + expr(2);
		}
	}
};

} // namespace

TEST_F(SqCompileTest, RandomProgramsCompileToSoundCode)
{
	program_generator_t gen{{4242}};
	for (int round = 0; round < 300; round++) {
		std::string program;
		for (int i = 0; i < 4; i++) {
			program += gen.stmt(4) + "\n";
		}
		SQObjectPtr proto;
		ASSERT_TRUE(compile(program, proto, round % 2 == 0)) << last_error() << "\n" << program;
		EXPECT_EQ(check_code(_funcproto(proto)), "") << program;
		// The next program cannot see this one's locals, so the list goes back to one empty scope.
		// The loop and function counts have already returned to 0 by themselves.
		gen.scopes = {{}};
	}
}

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
			// Needs a text that is not empty. Four edits remove at most 32 characters, far fewer
			// than the sample has.
			const size_t pos = rng.next() % damaged.size();
			switch (rng.next() % 3) {
			case 0:
				// The size less 1 keeps the literal's closing zero byte out of the draw.
				damaged[pos] = interesting[rng.next() % (sizeof(interesting) - 1)];
				break;
			case 1:
				// Near the end fewer characters may be left than were drawn; erase then stops at
				// the end.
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
