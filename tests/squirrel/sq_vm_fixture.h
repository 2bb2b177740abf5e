// A virtual machine opened as the host opens one, with print and error output captured, and a
// helper that compiles and runs a script under a budget.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "squirrel/sq_extensions.h"
#include "squirrel/squirrel/sqmem.h"
#include "squirrel/squirrel.h"

inline std::string &sq_test_out()
{
	static std::string out;
	return out;
}

inline std::string &sq_test_err()
{
	static std::string err;
	return err;
}

inline void sq_test_append(std::string &s, const char *format, va_list vl)
{
	char buf[4096];
	std::vsnprintf(buf, sizeof(buf), format, vl);
	s += buf;
}

inline void sq_test_print(HSQUIRRELVM, const SQChar *format, ...)
{
	va_list vl;
	va_start(vl, format);
	sq_test_append(sq_test_out(), format, vl);
	va_end(vl);
}

inline void sq_test_error(HSQUIRRELVM, const SQChar *format, ...)
{
	va_list vl;
	va_start(vl, format);
	sq_test_append(sq_test_err(), format, vl);
	va_end(vl);
}

class SqVmTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		sq_test_out().clear();
		sq_test_err().clear();
		bytes_before = sq_vm_bytes_in_use();
		v = sq_open(1024);
		sq_setprintfunc(v, sq_test_print, sq_test_error);
	}
	void TearDown() override
	{
		if (v) {
			sq_close(v);
			// Every size the engine frees is the size it took: the memory limit counts on that.
			EXPECT_EQ(sq_vm_bytes_in_use(), bytes_before);
		}
	}

	// The last error as text ("(type)" for a value that is no string).
	std::string last_error()
	{
		sq_getlasterror(v);
		std::string s;
		if (sq_gettype(v, -1) == OT_STRING) {
			const SQChar *c;
			sq_getstring(v, -1, &c);
			s = c;
		} else {
			sq_tostring(v, -1);
			const SQChar *c = "";
			sq_getstring(v, -1, &c);
			s = std::string("(") + c + ")";
			sq_pop(v, 1);
		}
		sq_pop(v, 1);
		return s;
	}

	// Compiles and runs the script; what it printed, then "!" and the error when it failed.
	std::string run(const std::string &src, SQInteger ops = SQInteger(1) << 40)
	{
		sq_test_out().clear();
		const SQInteger top = sq_gettop(v);
		if (SQ_FAILED(sq_compilebuffer(v, src.data(), SQInteger(src.size()), "test", SQFalse))) {
			sq_settop(v, top);
			return "!compile: " + last_error();
		}
		sq_pushroottable(v);
		const SQRESULT r = sq_call_restricted(v, 1, SQFalse, SQTrue, ops);
		std::string out = sq_test_out();
		if (SQ_FAILED(r)) {
			out += "!" + last_error();
		}
		sq_settop(v, top);
		return out;
	}

	HSQUIRRELVM v = nullptr;
	SQInteger bytes_before = 0;
};

struct sq_script_case_t {
	const char *script;
	const char *expected;
};

inline void PrintTo(const sq_script_case_t &c, std::ostream *os)
{
	*os << c.script;
}
