// Compiling a large generated script, in lines per second, beside lexing the same text alone.

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>

#include "squirrel/squirrel/sqcompiler.h"
#include "squirrel/squirrel/sqlexer.h"
#include "squirrel/squirrel/sqstate.h"
#include "squirrel/squirrel/sqvm.h"

namespace {

// Classes, functions, loops, tables and arrays in the proportions of a scenario script.
std::string generated_script(int units, int &lines)
{
	std::string s;
	lines = 0;
	// The number makes the class names distinct. The text is compiled or lexed but not run, so
	// base_class and the other names it uses need not exist.
	for (int i = 0; i < units; i++) {
		const std::string n = std::to_string(i);
		s += "class station_" + n +
		    " extends base_class {\n"
		    "\tname = \"station " +
		    n +
		    "\"\n"
		    "\tcapacity = " +
		    n +
		    "\n"
		    "\tconstructor(x, y = 0) { ::print(x + y) }\n"
		    "\tfunction load(goods, amount) {\n"
		    "\t\tlocal total = 0\n"
		    "\t\tfor (local k = 0; k < amount; k++) {\n"
		    "\t\t\tif (goods[k] > 0 && k % 2 == 0) total += goods[k] * 3; else total -= 1\n"
		    "\t\t}\n"
		    "\t\tforeach (key, value in { a = 1, b = [1, 2, 3], c = \"text\" }) total += key.len()\n"
		    "\t\tswitch (total) { case 0: return null; case 1: break; default: total = -total }\n"
		    "\t\ttry { this.capacity = total / amount } catch (e) { print(e) }\n"
		    "\t\treturn @(q) q * total + 1.5\n"
		    "\t}\n"
		    "}\n";
		// Has to equal the line breaks in the text above, or the rates come out wrong; 1000 units
		// make 15000 lines.
		lines += 15;
	}
	return s;
}

// Feeds a string to the compiler or lexer one byte per call. It does not own the text, which has
// to outlive it.
struct reader_t {
	const std::string *text;
	size_t pos;
	static SQInteger read(SQUserPointer up)
	{
		auto *r = static_cast<reader_t *>(up);
		// Returning 0 marks the end, so the text itself must not contain a zero byte. The cast
		// gives bytes above 127 the same sign on each platform: 0xE9 becomes -23.
		return r->pos < r->text->size() ? (signed char)(*r->text)[r->pos++] : 0;
	}
};

void lex_error(void *, const char *)
{
	std::abort();
}

void compile_script(benchmark::State &state)
{
	int lines;
	const std::string text = generated_script(int(state.range(0)), lines);
	SQSharedState ss;
	ss.Init();
	SQVM *vm = sq_new<SQVM>(&ss);
	ss._root_vm = vm;
	for (auto _ : state) {
		// A new reader for each pass, since the last one stands at the end of the text and would
		// yield an empty script.
		reader_t reader{&text, 0};
		// Declared inside the loop, so letting go of the compiled function is part of the measured
		// time.
		SQObjectPtr proto;
		if (!Compile(vm, reader_t::read, &reader, "bench.nut", proto, false, true)) {
			state.SkipWithError("compile error");
			break;
		}
		benchmark::DoNotOptimize(proto);
	}
	// kIsRate divides the total by the elapsed time: 10 passes over 15000 lines in 0.5 s give
	// 300000 lines per second.
	state.counters["lines_per_second"] =
	    benchmark::Counter(double(lines) * double(state.iterations()), benchmark::Counter::kIsRate);
	state.SetBytesProcessed(int64_t(text.size()) * int64_t(state.iterations()));
}

// Reads the same text as compile_script(), so the gap between the two is roughly the cost of
// parsing and generating code.
void lex_script(benchmark::State &state)
{
	int lines;
	const std::string text = generated_script(int(state.range(0)), lines);
	SQSharedState ss;
	ss.Init();
	for (auto _ : state) {
		reader_t reader{&text, 0};
		SQLexer lexer;
		lexer.Init(&ss, reader_t::read, &reader, lex_error, nullptr);
		SQInteger tokens = 0;
		while (lexer.Lex() != SQTOK_END) {
			tokens++;
		}
		benchmark::DoNotOptimize(tokens);
	}
	state.counters["lines_per_second"] =
	    benchmark::Counter(double(lines) * double(state.iterations()), benchmark::Counter::kIsRate);
	state.SetBytesProcessed(int64_t(text.size()) * int64_t(state.iterations()));
}

} // namespace

// The argument is the number of units; keep it equal in both lines so that the figures stay
// comparable.
BENCHMARK(compile_script)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(lex_script)->Arg(1000)->Unit(benchmark::kMillisecond);
