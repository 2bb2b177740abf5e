// The velsq tool run as a process: running, compiling to a closure stream, listing, exit statuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

struct velsq_result_t {
	int status;
	std::string out;
	std::string err;
};

class VelsqTest : public ::testing::Test {
protected:
	velsq_result_t run(const std::string &arguments)
	{
		const std::string err_file = dir.path("stderr.txt");
		const command_result_t r = run_command("'" VELSQ_PROGRAM "' " + arguments + " 2>'" + err_file + "'");
		return {r.status, r.output, read_file(err_file)};
	}

	temp_dir_t dir;
};

TEST_F(VelsqTest, RunsScriptsWithExitStatus)
{
	struct case_t {
		const char *script;
		int status;
		const char *out; // exact standard output
		const char *err; // part of standard error; "" means it stays empty
	};
	const case_t cases[] = {
	    {"print(\"hello \" + (6 * 7) + \"\\n\")", 0, "hello 42\n", ""},
	    {"function f(n) { return n < 2 ? n : f(n - 1) + f(n - 2) }\nprint(f(15))", 0, "610", ""},
	    {"print(::sqrt(16.0) + \" \" + ::format(\"%03d\", 7))", 0, "4 007", ""},
	    {"local a = [3, 1, 2]; a.sort(); foreach (x in a) print(x)", 0, "123", ""},
	    // Run-time errors: the message and the call stack go to standard error, output so far stays.
	    {"print(\"before\")\nfunction g() { throw \"boom\" }\ng()", 1, "before", "Error: [boom]"},
	    {"local t = {}\nprint(t.missing)", 1, "", "the index 'missing' does not exist"},
	    {"function g() { throw \"x\" }\ng()", 1, "", "CALLSTACK"},
	    // A search that would never end runs out of steps, whatever the budget.
	    {"print(regexp(\"((a*)*)*$\").search(\"ab\"))", 1, "", "regular expression took too long"},
	    // Compile errors name the file and line.
	    {"local x = ;", 1, "", "line = (1)"},
	    {"print(1)\nfunction (", 1, "", "line = (2)"},
	};
	for (const case_t &c : cases) {
		SCOPED_TRACE(c.script);
		const std::string file = dir.write("script.nut", c.script);
		const velsq_result_t r = run("'" + file + "'");
		EXPECT_EQ(r.status, c.status);
		EXPECT_EQ(r.out, c.out);
		if (*c.err) {
			EXPECT_THAT(r.err, HasSubstr(c.err));
		}
		else {
			EXPECT_THAT(r.err, IsEmpty());
		}
		if (c.status == 1 && std::string(c.script).find("line") == std::string::npos) {
			EXPECT_THAT(r.err, Not(IsEmpty()));
		}
	}
}

TEST_F(VelsqTest, CompiledStreamRunsLikeTheSource)
{
	const std::string script = "local s = 0\nfor (local i = 1; i <= 10; i++) s += i * i\n"
	                           "function greet(name) { return \"hi \" + name }\nprint(s + \" \" + greet(\"x\") + \" \" + 2.5)\n";
	const std::string file = dir.write("prog.nut", script);
	const std::string compiled = dir.path("prog.cnut");

	const velsq_result_t c = run("-c '" + file + "' '" + compiled + "'");
	EXPECT_EQ(c.status, 0) << c.err;
	EXPECT_THAT(c.out, IsEmpty()); // compiling does not run the script
	EXPECT_THAT(c.err, IsEmpty());
	const std::string stream = read_file(compiled);
	ASSERT_GE(stream.size(), 2u);
	EXPECT_EQ((unsigned char)stream[0], 0xFA);
	EXPECT_EQ((unsigned char)stream[1], 0xFA);

	const velsq_result_t from_source = run("'" + file + "'");
	const velsq_result_t from_stream = run("'" + compiled + "'");
	EXPECT_EQ(from_source.status, 0);
	EXPECT_EQ(from_source.out, "385 hi x 2.5");
	EXPECT_EQ(from_stream.status, 0) << from_stream.err;
	EXPECT_EQ(from_stream.out, from_source.out);

	// A cut stream is refused with a message, not run.
	const std::string cut = dir.write("cut.cnut", stream.substr(0, stream.size() / 2));
	const velsq_result_t damaged = run("'" + cut + "'");
	EXPECT_EQ(damaged.status, 1);
	EXPECT_THAT(damaged.out, IsEmpty());
	EXPECT_THAT(damaged.err, HasSubstr("corrupted"));
}

TEST_F(VelsqTest, CompileErrorsWriteNoStream)
{
	const std::string file = dir.write("bad.nut", "local = 1");
	const velsq_result_t r = run("-c '" + file + "' '" + dir.path("bad.cnut") + "'");
	EXPECT_EQ(r.status, 1);
	EXPECT_THAT(r.err, HasSubstr("error"));
	EXPECT_EQ(run_command("test -e '" + dir.path("bad.cnut") + "'").status, 1);
}

TEST_F(VelsqTest, ListsFunctionsAndInstructions)
{
	const std::string file = dir.write("list.nut", "function add(a, b) { return a + b }\nprint(add(1, 2))\n");
	const velsq_result_t r = run("-d '" + file + "'");
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_THAT(r.out, HasSubstr("/0 add: stack"));
	EXPECT_THAT(r.out, HasSubstr("parameters this a b"));
	EXPECT_THAT(r.out, HasSubstr(" ADD "));
	EXPECT_THAT(r.out, HasSubstr("literal"));
	EXPECT_THAT(r.out, StartsWith("function main")); // listing does not run the script
	EXPECT_THAT(r.err, IsEmpty());

	const velsq_result_t bad = run("-d '" + dir.write("bad.nut", "if (") + "'");
	EXPECT_EQ(bad.status, 1);
	EXPECT_THAT(bad.err, HasSubstr("error"));
}

// Under the engine's own memory limit (256 MiB), with no budget to stop a script: what would grow without end fails
// with the script's error instead. The shell bounds the process far above that limit, so that a fault ends the run
// instead of the machine.
TEST_F(VelsqTest, ScriptsMeetTheEnginesMemoryLimitAndCallDepth)
{
#if defined(__SANITIZE_ADDRESS__)
	const std::string bound = "ASAN_OPTIONS=hard_rss_limit_mb=3072${ASAN_OPTIONS:+:$ASAN_OPTIONS} ";
#else
	const std::string bound = "ulimit -v 3145728; ";
#endif
	struct case_t {
		const char *script;
		int status;
		const char *out;
		const char *err;
	};
	const case_t cases[] = {
	    {"function f(n) { return 1 + f(n + 1) }\nf(0)", 1, "", "stack overflow: more than 32768 nested calls"},
	    {"local a = null; while (true) a = [a]", 1, "", "out of memory: the limit of the scripts is 268435456 bytes"},
	    // Deep recursion and large tables inside the limits.
	    {"function f(n) { return n == 0 ? 0 : 1 + f(n - 1) }\nlocal t = {}\n"
	     "for (local i = 0; i < 200000; i++) t[i] <- [i]\nprint(f(20000) + \" \" + t.len())",
	        0, "20000 200000", ""},
	};
	for (const case_t &c : cases) {
		SCOPED_TRACE(c.script);
		const std::string file = dir.write("limits.nut", c.script);
		const std::string err_file = dir.path("stderr.txt");
		const command_result_t r = run_command(bound + "'" VELSQ_PROGRAM "' '" + file + "' 2>'" + err_file + "'");
		const std::string err = read_file(err_file);
		EXPECT_EQ(r.status, c.status);
		EXPECT_EQ(r.output, c.out);
		if (*c.err) {
			EXPECT_THAT(err.substr(0, 4096), HasSubstr(c.err));
		}
		else {
			EXPECT_THAT(err, IsEmpty());
		}
	}
}

TEST_F(VelsqTest, BadCommandLines)
{
	struct case_t {
		std::string arguments;
		int status;
		const char *err;
	};
	const case_t cases[] = {
	    {"", 2, "usage"},
	    {"'" + dir.path("missing.nut") + "'", 1, "cannot open"},
	    {"a.nut b.nut", 2, "usage"},
	    {"-c '" + dir.write("ok.nut", "print(1)") + "' '" + dir.path("no/such/dir/out.cnut") + "'", 1, "cannot write"},
	};
	for (const case_t &c : cases) {
		SCOPED_TRACE(c.arguments);
		const velsq_result_t r = run(c.arguments);
		EXPECT_EQ(r.status, c.status);
		EXPECT_THAT(r.out, IsEmpty());
		EXPECT_THAT(r.err, HasSubstr(c.err));
	}
}

} // namespace

namespace {

std::string utf16(const std::string &ascii, bool big_endian)
{
	std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
	for (const char c : ascii) {
		out += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
	}
	return out;
}

} // namespace

// The file is read as the game's script loader reads it: its marks and its error texts.
TEST_F(VelsqTest, ReadsFilesAsTheScriptLoaderDoes)
{
	const std::string script = "print(\"ok \" + (2 + 3))";
	struct case_t {
		const char *name;
		std::string bytes;
		int status;
		const char *out;
		const char *err; // part of standard error; "" means it stays empty
	};
	const case_t cases[] = {
	    {"plain", script, 0, "ok 5", ""},
	    {"UTF-8 mark", "\xEF\xBB\xBF" + script, 0, "ok 5", ""},
	    {"UTF-16 little-endian", utf16(script, false), 0, "ok 5", ""},
	    {"UTF-16 big-endian", utf16(script, true), 0, "ok 5", ""},
	    {"a zero byte ends the text", script + std::string("\0print(1/0)", 11), 0, "ok 5", ""},
	    {"unknown mark", "\xEF\xBB\x00" + script, 1, "", "Unrecognized encoding"},
	    {"cut mark", "\xEF\xBB", 1, "", "io error"},
	    {"text that looks compiled", "\xFA\xFA" + script, 1, "", "corrupted"},
	    {"empty", "", 0, "", ""},
	};
	for (const case_t &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string file = dir.write("marked.nut", c.bytes);
		const velsq_result_t r = run("'" + file + "'");
		EXPECT_EQ(r.status, c.status);
		EXPECT_EQ(r.out, c.out);
		if (*c.err) {
			EXPECT_THAT(r.err, HasSubstr(c.err));
		}
		else {
			EXPECT_THAT(r.err, IsEmpty());
		}
	}
	const velsq_result_t missing = run("'" + dir.path("missing.nut") + "'");
	EXPECT_THAT(missing.err, HasSubstr("cannot open the file"));
}

TEST_F(VelsqTest, ListsACompiledStreamAsItsSource)
{
	const std::string file = dir.write("list.nut", "function add(a, b) { return a + b }\nprint(add(1, 2))\n");
	const std::string compiled = dir.path("list.cnut");
	ASSERT_EQ(run("-c '" + file + "' '" + compiled + "'").status, 0);
	const velsq_result_t from_source = run("-d '" + file + "'");
	const velsq_result_t from_stream = run("-d '" + compiled + "'");
	EXPECT_EQ(from_stream.status, 0) << from_stream.err;
	EXPECT_THAT(from_source.out, HasSubstr(" ADD "));
	EXPECT_EQ(from_stream.out, from_source.out);
}
