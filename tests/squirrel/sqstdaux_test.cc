// The standard error output: runtime reports with the call stack and compile errors.
#include "sq_vm_fixture.h"

#include <cstring>

#include "squirrel/sqstdlib/sqstdaux.h"

namespace {

// Calls its argument back with errors raised, so the report shows this native frame.
SQInteger call_raising(HSQUIRRELVM v)
{
	// Index 1 is the caller's this, so the first argument is at 2. The root table then becomes
	// this for the inner call.
	sq_push(v, 2);
	sq_pushroottable(v);
	return SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQTrue)) ? 0 : SQ_ERROR;
}

} // namespace

// Installs the standard error handlers on the fixture's VM. report() compiles and runs a script
// and returns what reached the error output, be it a runtime report or a compile error; an empty
// string means nothing was printed.
class SqErrorOutput : public SqVmTest {
protected:
	void SetUp() override
	{
		SqVmTest::SetUp();
		sqstd_seterrorhandlers(v);
	}
	std::string report(const char *src)
	{
		sq_test_err().clear();
		if (SQ_SUCCEEDED(sq_compilebuffer(v, src, SQInteger(std::strlen(src)), "main", SQTrue))) {
			sq_pushroottable(v);
			sq_call_restricted(v, 1, SQFalse, SQTrue, 100000);
			// A call removes its arguments but leaves the function on the stack.
			sq_pop(v, 1);
		}
		return sq_test_err();
	}
};

TEST_F(SqErrorOutput, ReportsCallStackWithLocals)
{
	const std::string out = report("\n\n\n\n\n\n\n\n\n\n\nfunction f() { local n = 3, s = \"hi\", b = true, g = 0.1, "
								   "big = 5000000000; throw \"boom\" }\nf()");
	EXPECT_EQ(out.rfind("<error>\n<st>Error: [boom]</st>\n\nCALLSTACK\n<em>* FUNCTION [f()] <br>* main* line [12]</em>\n"
						"- - LOCALS\n",
				  0),
		0u)
		<< out;
	// Each line is searched for separately, so the order of the locals is left open. The value of
	// g shows 0.1 in single precision.
	for (const char *line : {"- - - [n] 3\n", "- - - [s] \"hi\"\n", "- - - [b] true\n", "- - - [g] 0.10000000149012\n",
			 "- - - [big] 5000000000\n", "- - - [this] TABLE\n", "<em>* FUNCTION [main()] <br>* main* line [13]</em>\n"}) {
		EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
	}
	EXPECT_EQ(out.substr(out.size() - 8), "</error>");
}

TEST_F(SqErrorOutput, ReportsValuesAndInstances)
{
	// A thrown value that is not a string or the like has no text to show. An instance is named by
	// its class's classname attribute if that is a string, so C with the number 4 is printed like
	// B without one.
	EXPECT_NE(report("throw {}").find("<st>Error: [unknown]</st>"), std::string::npos);
	const std::string out =
		report("class A </ classname = \"Alpha\" /> {} class B {} class C </ classname = 4 /> {}\n"
			   "function f() { local a = A(), b = B(), c = C(), t = [1]; throw \"x\" } f()");
	for (const char *line :
		{"- - - [a] INSTANCE(Alpha)\n", "- - - [b] INSTANCE\n", "- - - [c] INSTANCE\n", "- - - [t] ARRAY\n"}) {
		EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
	}
}

TEST_F(SqErrorOutput, NativeFramesAndCompileErrors)
{
	sq_pushroottable(v);
	sq_pushstring(v, "call_raising", -1);
	sq_newclosure(v, call_raising, 0);
	sq_setnativeclosurename(v, -1, "call_raising");
	sq_newslot(v, -3, SQFalse);
	sq_pop(v, 1);
	const std::string out = report("call_raising(function() { throw \"inner\" })");
	EXPECT_NE(out.find("<em>* FUNCTION [call_raising()] <br>* NATIVE</em>\n- - LOCALS\n<em>* FUNCTION [main()]"),
		std::string::npos)
		<< out;
	EXPECT_EQ(report("local x = 1\n\nlocal = 2"), "<error>main line = (3) column = (8) : error expected 'IDENTIFIER'\n</error>");
	// A null error function silences the report, yet the error itself still reaches the VM as its
	// last error.
	sq_setprintfunc(v, sq_test_print, nullptr);
	EXPECT_EQ(report("throw \"quiet\""), "");
	EXPECT_EQ(last_error(), "quiet");
}

// The listing of a deep recursion finds the locals of every level, through frames of different sizes and a native
// one, from the innermost outward.
TEST_F(SqErrorOutput, ReportsTheLocalsOfEveryLevelOfADeepRecursion)
{
	sq_pushroottable(v);
	sq_pushstring(v, "call_raising", -1);
	sq_newclosure(v, call_raising, 0);
	sq_newslot(v, -3, SQFalse);
	sq_pop(v, 1);
	// Starting at b(2001), b gets the odd numbers and a the even ones, with the native frame
	// entered at 1001 and the throw at 0. Each number from 0 to 2001 therefore belongs to one
	// frame. The added 0 keeps the calls from being tail calls, which would drop the caller's
	// frame and its locals.
	const std::string out =
	    report("function a(n) { local x = n * 2; if (n == 0) throw \"deep\"; return 0 + b(n - 1) }\n"
	           "function b(n) { local p = 1, q = 2, y = n * 3\n"
	           "  return 0 + (n == 1001 ? call_raising(function() { return a(1000) }) : a(n - 1)) }\n"
	           "b(2001)");
	// Cuts the text at the first closing tag, so that anything printed after the first report is
	// not counted.
	const std::string first = out.substr(0, out.find("</error>"));
	std::string seen, expected;
	for (size_t at = first.find("- - - [n] "); at != std::string::npos; at = first.find("- - - [n] ", at + 1)) {
		// The searched prefix is 10 characters long; the value runs from there to the end of the
		// line.
		seen += first.substr(at + 10, first.find('\n', at) - at - 10) + " ";
	}
	for (int n = 0; n <= 2001; n++) {
		expected += std::to_string(n) + " ";
	}
	EXPECT_EQ(seen, expected);
	// The outermost frame is still readable: 2001 * 3 = 6003.
	EXPECT_NE(first.find("- - - [y] 6003\n"), std::string::npos);
}
