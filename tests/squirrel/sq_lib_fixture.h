// A machine with the libraries the script host registers, running scripts from a table of cases.
#pragma once

#include "sq_vm_fixture.h"
#include "squirrel/sqstdlib/sqstdmath.h"
#include "squirrel/sqstdlib/sqstdstring.h"
#include "squirrel/sqstdlib/sqstdsystem.h"

class SqLibTest : public SqVmTest {
protected:
	void SetUp() override
	{
		SqVmTest::SetUp();
		sq_pushroottable(v);
		sqstd_register_mathlib(v);
		sqstd_register_stringlib(v);
		sqstd_register_systemlib(v);
		sq_pop(v, 1);
	}
};

class SqLibCases : public SqLibTest, public ::testing::WithParamInterface<sq_script_case_t> {};
