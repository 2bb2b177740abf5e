// Native functions bound to an environment: the environment is their `this`, checked as any `this` is, and one
// that has died refuses the call.
#include <cstring>
#include <string>

#include "sq_lib_fixture.h"

namespace {

struct native_t {
	const char *closure; // a native delegate, got from a value of its own type
	const char *args;    // what the call passes after `this`
	const char *type;    // the only type of `this` it takes
};

struct environment_t {
	const char *value;
	const char *type;
};

const native_t NATIVES[] = {
    {"\"abc\".toupper", "", "string"}, {"\"abc\".slice", ", 1", "string"}, {"[3, 1, 2].sort", "", "array"},
    {"[3, 1, 2].sort", ", function(a, b) { return a <=> b; }", "array"}, {"[1, 2, 3].slice", ", 1, 2", "array"},
    {"[1, 2, 3].map", ", function(x) { return x; }", "array"}, {"{a = 1}.len", "", "table"},
    {"C().getclass", "", "instance"}, {"::strip", ", \" x \"", ""}, // a library function, which takes any `this`
};

const environment_t ENVIRONMENTS[] = {
    {"{}", "table"},
    {"class {}", "class"},
    {"C()", "instance"},
};

} // namespace

TEST_F(SqLibTest, BoundNativesRefuseEnvironmentsTheirMaskRefuses)
{
	for (const native_t &n : NATIVES) {
		for (const environment_t &e : ENVIRONMENTS) {
			// The closure holds its environment weakly: the script keeps it alive in a local.
			const std::string script = std::string("class C {} local e = ") + e.value + "; local f = " + n.closure +
			    ".bindenv(e); f.call(\"x\"" + n.args + "); print(\"ran\")";
			SCOPED_TRACE(script);
			const bool takes = !*n.type || std::string(n.type) == e.type;
			const std::string expected = takes
			    ? "ran"
			    : std::string("!parameter 0 has an invalid type '") + e.type + "' ; expected: '" + n.type + "'";
			EXPECT_EQ(run(script), expected);
		}
	}
}

TEST_F(SqLibTest, BoundNativesRefuseADeadEnvironment)
{
	for (const native_t &n : NATIVES) {
		for (const environment_t &e : ENVIRONMENTS) {
			// The environment lives only in the inner function's local, so it is gone once that returns.
			const std::string script = std::string("class C {} local f = (function() { local e = ") + e.value +
			    "; return " + n.closure + ".bindenv(e); })(); f.call(\"x\"" + n.args + "); print(\"ran\")";
			SCOPED_TRACE(script);
			EXPECT_EQ(run(script), "!invalid environment");
		}
	}
}

TEST_F(SqLibTest, BoundNativesRunOnTheirEnvironmentAsLongAsItLives)
{
	const sq_script_case_t cases[] = {
	    {"class C { x = 4 } local c = C(); print(C().getclass.bindenv(c)() == C)", "true"},
	    {"local t = {a = 1, b = 2}; print({}.len.bindenv(t)())", "2"},
	    // Bound to a temporary, the closure outlives its environment.
	    {"\"abc\".toupper.bindenv({}).call(\"x\")", "!invalid environment"},
	    {"[3, 1, 2].sort.bindenv({})()", "!invalid environment"},
	    {"local t = {a = 1}; print({}.rawget.bindenv(t).call(null, \"a\"))", "1"},
	};
	for (const auto &[script, expected] : cases) {
		EXPECT_EQ(run(script), expected) << script;
	}
}

// The host may bind an array, which scripts cannot: it is checked the same way.
TEST_F(SqLibTest, ANativeTheHostBindsToAnArrayIsCheckedAsItsThis)
{
	const struct {
		const char *closure;
		const char *expected;
	} cases[] = {
	    {"return {}.len", "!parameter 0 has an invalid type 'array' ; expected: 'table'"},
	    {"return [].len", "3"},
	    {"return \"\".len", "!parameter 0 has an invalid type 'array' ; expected: 'string'"},
	};
	for (const auto &[closure, expected] : cases) {
		const SQInteger top = sq_gettop(v);
		ASSERT_EQ(sq_compilebuffer(v, closure, SQInteger(std::strlen(closure)), "bind", SQFalse), SQ_OK);
		sq_pushroottable(v);
		ASSERT_EQ(sq_call_restricted(v, 1, SQTrue, SQTrue, 1000), SQ_OK);
		// One copy of the array stays on the stack, which keeps the environment alive.
		sq_newarray(v, 3);
		sq_push(v, -1);
		ASSERT_EQ(sq_bindenv(v, -3), SQ_OK);
		sq_pushstring(v, "this", -1);
		std::string out;
		if (SQ_SUCCEEDED(sq_call_restricted(v, 1, SQTrue, SQTrue, 1000))) {
			SQInteger n = -1;
			sq_getinteger(v, -1, &n);
			out = std::to_string(n);
		}
		else {
			out = "!" + last_error();
		}
		EXPECT_EQ(out, expected) << closure;
		sq_settop(v, top);
	}
}
