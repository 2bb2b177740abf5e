/*
 * Checks the bytecode that the Squirrel compiler builds, at two levels. Some tests feed
 * instructions or literals straight into an SQFuncState and look at what it stores; the others
 * compile a script through the fixture and inspect the finished function prototype. Instructions
 * are compared as text, with the opcode name followed by the operands A, W, B and C. Slot numbers
 * recur in the expected text: this is in slot 0, and a compiled main function also has vargv in
 * slot 1, so its first local lands in slot 2.
 */
#include <string>
#include <vector>

#include "sq_compile_fixture.h"
#include "squirrel/squirrel/sqfuncstate.h"

namespace {

// Carries a reported message out of the function state as a C++ exception.
struct funcstate_error_t {
	std::string message;
};

// Error callback handed to each hand-built SQFuncState. It never returns to its caller, and no
// test here catches the exception, so an unexpected report ends the running test.
void throw_error(void *, const SQChar *message)
{
	throw funcstate_error_t{message};
}

// Renders the code as "NAME A W B C" entries joined by "; ". Operands that an instruction leaves
// out show up as 0.
std::string code_of(const SQFuncState &fs)
{
	std::string out;
	for (SQUnsignedInteger i = 0; i < fs._code.size(); i++) {
		const SQInstruction &ins = fs._code[i];
		if (!out.empty()) {
			out += "; ";
		}
		// Adding 5 skips the SQOP_ prefix, so SQOP_LOADINT appears as LOADINT; a name shorter than
		// that would be read past its end.
		out += std::string(sq_opcode_name(ins.op) + 5) + " " + std::to_string(ins.A) + " " + std::to_string(ins.W) +
		    " " + std::to_string(ins.B) + " " + std::to_string(ins.C);
	}
	return out;
}

} // namespace

using SqFuncStateTest = SqCompileTest;

// A nested function with "this" in slot 0, the local x in slot 1 and temporaries in slots 2 to 5.
TEST_F(SqFuncStateTest, PeepholeMergesOnlyWhatItMay)
{
	// A load may be folded away only if it fills a temporary: with target 2 the constant moves
	// into PREPMETHODK, with target 1 the load stays because x must keep its value. A merged
	// operand must also fit its new field, so constant 255 joins a LOADCONST2 but 256 does not. An
	// A of 255 means that no result is stored. CALL followed by RETURN becomes TAILCALL only when
	// the returned slot is the call's target: RETURN 1 2 matches target 2, RETURN 1 1 does not.
	// ARRAYAPPEND takes the value inline, with B telling its kind.
	const struct {
		std::vector<SQInstruction> in;
		const char *out;
	} cases[] = {
	    {{{SQOP_SOURCELINE, 0, 1}, {SQOP_SOURCELINE, 0, 2}}, "SOURCELINE 0 2 0 0"},
	    {{{SQOP_LOADCONST, 2, 5}, {SQOP_LOADCONST, 3, 255}}, "LOADCONST2 2 5 3 255"},
	    {{{SQOP_LOADCONST, 2, 5}, {SQOP_LOADCONST, 3, 256}}, "LOADCONST 2 5 0 0; LOADCONST 3 256 0 0"},
	    {{{SQOP_LOADCONST, 2, 7}, {SQOP_PREPMETHOD, 3, 2, 1, 4}}, "PREPMETHODK 3 7 1 4"},
	    {{{SQOP_LOADCONST, 1, 7}, {SQOP_PREPMETHOD, 3, 1, 1, 4}}, "LOADCONST 1 7 0 0; PREPMETHOD 3 1 1 4"},
	    {{{SQOP_LOADINT, 2, 5}, {SQOP_MOVE, 1, 2}, {SQOP_MOVE, 3, 4}}, "LOADINT 1 5 0 0; MOVE 3 4 0 0"},
	    {{{SQOP_GETFIELD, 2, 0, 3}, {SQOP_MOVE, 1, 2}}, "GETFIELD 1 0 3 0"},
	    {{{SQOP_BITOP, 2, 3, 4, 2}, {SQOP_MOVE, 1, 2}}, "BITOP 1 3 4 2"},
	    {{{SQOP_LOADINT, 1, 5}, {SQOP_MOVE, 2, 1}}, "LOADINT 1 5 0 0; MOVE 2 1 0 0"},
	    {{{SQOP_LOADINT, 2, 5}, {SQOP_MOVE, 1, 3}}, "LOADINT 2 5 0 0; MOVE 1 3 0 0"},
	    {{{SQOP_MOVE, 2, 1}, {SQOP_MOVE, 3, 2}}, "MOVE2 2 1 3 2"},
	    {{{SQOP_LOADNULLS, 5, 1}, {SQOP_NEWSLOT, 2, 0, 3, 2}}, "LOADNULLS 5 1 0 0; NEWSLOT 255 0 3 2"},
	    {{{SQOP_LOADNULLS, 5, 1}, {SQOP_SETFIELD, 4, 0, 3, 2}}, "LOADNULLS 5 1 0 0; SETFIELD 4 0 3 2"},
	    {{{SQOP_LOADNULLS, 5, 1}, {SQOP_SETFIELD, 4, 0, 3, 4}}, "LOADNULLS 5 1 0 0; SETFIELD 255 0 3 4"},
	    {{{SQOP_NEWSLOT, 2, 0, 3, 2}}, "NEWSLOT 2 0 3 2"},
	    {{{SQOP_LOADCONST, 2, 7}, {SQOP_GETFIELD, 3, 0, 2}}, "GETFIELDK 3 7 0 0"},
	    {{{SQOP_LOADCONST, 1, 7}, {SQOP_GETFIELD, 3, 0, 1}}, "LOADCONST 1 7 0 0; GETFIELD 3 0 1 0"},
	    {{{SQOP_LOADCONST, 2, 7}, {SQOP_EQUAL, 3, 2, 1}}, "EQUAL 3 7 1 255"},
	    {{{SQOP_LOADCONST, 2, 7}, {SQOP_NOTEQUAL, 3, 2, 1}}, "NOTEQUAL 3 7 1 255"},
	    {{{SQOP_MOVE, 4, 0}, {SQOP_CALL, 2, 3, 4, 1}, {SQOP_RETURN, 1, 2}},
	        "MOVE 4 0 0 0; TAILCALL 2 3 4 1; RETURN 1 2 0 0"},
	    {{{SQOP_MOVE, 4, 0}, {SQOP_CALL, 2, 3, 4, 1}, {SQOP_RETURN, 1, 1}},
	        "MOVE 4 0 0 0; CALL 2 3 4 1; RETURN 1 1 0 0"},
	    {{{SQOP_CALL, 2, 3, 4, 1}, {SQOP_RETURN, 255}}, "CALL 2 3 4 1; RETURN 255 0 0 0"},
	    {{{SQOP_CLOSEOUTERS, 0, 2}, {SQOP_RETURN, 255}}, "RETURN 255 0 0 0"},
	    {{{SQOP_LOADNULLS, 2, 1}, {SQOP_LOADNULLS, 3, 1}, {SQOP_LOADNULLS, 4, 1}}, "LOADNULLS 2 3 0 0"},
	    {{{SQOP_LOADNULLS, 2, 1}, {SQOP_LOADNULLS, 4, 1}}, "LOADNULLS 2 1 0 0; LOADNULLS 4 1 0 0"},
	    {{{SQOP_COMPARE, 2, 3, 1, 3}, {SQOP_JUMPIFFALSE, 2, 5}}, "CMPJUMP 3 5 1 3"},
	    {{{SQOP_COMPARE, 2, 255, 1, 3}, {SQOP_JUMPIFFALSE, 2, 5}}, "COMPARE 2 255 1 3; JUMPIFFALSE 2 5 0 0"},
	    {{{SQOP_COMPARE, 2, 3, 1, 3}, {SQOP_JUMPIFFALSE, 1, 5}}, "COMPARE 2 3 1 3; JUMPIFFALSE 1 5 0 0"},
	    {{{SQOP_LOADNULLS, 5, 1}, {SQOP_STOREOUTER, 2, 0, 2}}, "LOADNULLS 5 1 0 0; STOREOUTER 255 0 2 0"},
	    {{{SQOP_LOADCONST, 2, 9}, {SQOP_ARRAYAPPEND, 3, 2}}, "ARRAYAPPEND 3 9 1 255"},
	    {{{SQOP_LOADINT, 2, -9}, {SQOP_ARRAYAPPEND, 3, 2}}, "ARRAYAPPEND 3 -9 2 255"},
	    {{{SQOP_LOADFLOAT, 2, 1065353216}, {SQOP_ARRAYAPPEND, 3, 2}}, "ARRAYAPPEND 3 1065353216 3 255"},
	    {{{SQOP_LOADBOOL, 2, 1}, {SQOP_ARRAYAPPEND, 3, 2}}, "ARRAYAPPEND 3 1 4 255"},
	    {{{SQOP_LOADINT, 1, 9}, {SQOP_ARRAYAPPEND, 3, 1}}, "LOADINT 1 9 0 0; ARRAYAPPEND 3 1 0 0"},
	    {{{SQOP_LOADNULLS, 2, 1}, {SQOP_ARRAYAPPEND, 3, 2}}, "LOADNULLS 2 1 0 0; ARRAYAPPEND 3 2 0 0"},
	};
	for (const auto &[in, out] : cases) {
		// A new state for each case keeps instructions of the previous case out of reach of the
		// merging.
		SQFuncState main(ss, nullptr, throw_error, nullptr);
		// The code goes into a child because a tail call is not formed in the main function.
		SQFuncState *fs = main.PushChildState(ss);
		// The order fixes the slots: the parameter takes 0, the local takes 1, and only then may
		// the temporaries follow.
		fs->AddParameter(fs->CreateString("this"));
		fs->PushLocalVariable(fs->CreateString("x"));
		for (int i = 0; i < 4; i++) {
			fs->AllocStackPos();
		}
		fs->_lines.push_back(SQLineInfo());
		// Iterating by value hands AddInstruction a copy of its own, so the constant table stays
		// unchanged.
		for (SQInstruction i : in) {
			fs->AddInstruction(i);
		}
		EXPECT_EQ(code_of(*fs), out) << out;
	}
}

TEST_F(SqFuncStateTest, NoMergeAcrossAClearedPeepholeOrInTheMainFunction)
{
	SQFuncState main(ss, nullptr, throw_error, nullptr);
	main.AddParameter(main.CreateString("this"));
	main.AllocStackPos();
	main.AllocStackPos();
	main.AddInstruction(SQOP_LOADCONST, 1, 3);
	// Without this the two loads would qualify for merging into LOADCONST2 1 3 2 4.
	main._peephole = false;
	main.AddInstruction(SQOP_LOADCONST, 2, 4);
	// The return hands back slot 1, which this call fills, yet in the main function the pair stays
	// CALL and RETURN.
	main.AddInstruction(SQOP_CALL, 1, 2, 2, 1);
	main.AddInstruction(SQOP_RETURN, 1, 1);
	EXPECT_EQ(code_of(main), "LOADCONST 1 3 0 0; LOADCONST 2 4 0 0; CALL 1 2 2 1; RETURN 1 1 0 0");

	// A call emitted before the return expression began stays a call.
	SQFuncState *fs = main.PushChildState(ss);
	fs->AddParameter(fs->CreateString("this"));
	fs->AddInstruction(SQOP_CALL, 1, 2, 2, 1);
	// The return expression is marked as starting at index 1, after the CALL at index 0, so that
	// call is not part of it and may not become a tail call.
	fs->_retexprstart = 1;
	fs->AddInstruction(SQOP_RETURN, 1, 1);
	EXPECT_EQ(code_of(*fs), "CALL 1 2 2 1; RETURN 1 1 0 0");
}

// Eight lookups yield six literals, numbered in order of first use. Values that compare equal
// still get separate entries if their types differ: integer 7 is 0 and float 7.0 is 1, and
// likewise true is 4 and integer 1 is 5.
TEST_F(SqFuncStateTest, LiteralsAreToldApartByTypeAndValue)
{
	SQFuncState fs(ss, nullptr, throw_error, nullptr);
	EXPECT_EQ(fs.GetConstant(SQObjectPtr(SQInteger(7))), 0);
	EXPECT_EQ(fs.GetConstant(SQObjectPtr(SQFloat(7.0f))), 1);
	EXPECT_EQ(fs.GetNumericConstant(7), 0);
	EXPECT_EQ(fs.GetConstant(fs.CreateString("a")), 2);
	EXPECT_EQ(fs.GetConstant(fs.CreateString("a")), 2);
	// The explicit length keeps the text after the embedded zero; without it the string would end
	// at "a" and match literal 2.
	EXPECT_EQ(fs.GetConstant(fs.CreateString("a\0b", 3)), 3);
	EXPECT_EQ(fs.GetConstant(SQObjectPtr(true)), 4);
	EXPECT_EQ(fs.GetConstant(SQObjectPtr(SQInteger(1))), 5);
	EXPECT_EQ(fs._literalcount, 6);
	// The object pointer holds a reference to the prototype while the raw pointer f is in use.
	SQObjectPtr proto(fs.BuildProto());
	const SQFunctionProto *f = _funcproto(proto);
	ASSERT_EQ(f->_nliterals, 6);
	EXPECT_EQ(sqtype(f->_literals[1]), OT_FLOAT);
	EXPECT_EQ(_string(f->_literals[3])->_len, 3);
	EXPECT_EQ(sqtype(f->_literals[4]), OT_BOOL);
}

// Only g reads v, but f has to capture it as well, because a closure takes its outer values from
// the function directly around it.
TEST_F(SqFuncStateTest, AVariableTwoFunctionsOutIsAFreeVariableOfBoth)
{
	SQObjectPtr proto;
	ASSERT_TRUE(compile("local v; function f() { function g() { return v } }", proto)) << last_error();
	const SQFunctionProto *f = nested(proto, {0});
	const SQFunctionProto *g = nested(proto, {0, 0});
	ASSERT_EQ(f->_noutervalues, 1);
	EXPECT_EQ(f->_outervalues[0]._type, otLOCAL);
	// Slot 2 of main, behind this and vargv.
	EXPECT_EQ(_integer(f->_outervalues[0]._src), 2);
	EXPECT_STREQ(_stringval(f->_outervalues[0]._name), "v");
	ASSERT_EQ(g->_noutervalues, 1);
	EXPECT_EQ(g->_outervalues[0]._type, otOUTER);
	// For an otOUTER entry the source is an index into f's own outer values, not a stack slot.
	EXPECT_EQ(_integer(g->_outervalues[0]._src), 0);
}

TEST_F(SqFuncStateTest, LocalRecordsEndWhereTheirScopeEnds)
{
	SQObjectPtr proto;
	ASSERT_TRUE(compile("{ local a = 1; local f = @() a }\nlocal b", proto)) << last_error();
	const SQFunctionProto *m = _funcproto(proto);
	// Guards against the loop passing without a check when no record for a exists.
	bool found = false;
	for (SQInteger i = 0; i < m->_nlocalvarinfos; i++) {
		const SQLocalVarInfo &l = m->_localvarinfos[i];
		if (std::string(_stringval(l._name)) == "a") {
			found = true;
			EXPECT_EQ(l._pos, 2);
			// The record opens after LOADINT at index 0 has given a its value.
			EXPECT_EQ(l._start_op, 1);
			// The position at the block's end, not the capture mark.
			EXPECT_EQ(l._end_op, 1);
		}
	}
	EXPECT_TRUE(found);
	// b reuses slot 2 once a was closed.
	EXPECT_EQ(listing(m),
	    "LOADINT 2 1 0 0; MAKECLOSURE 3 0 1 0; CLOSEOUTERS 0 2 0 0; LOADNULLS 2 1 0 0; "
	    "RETURN 255 0 0 0");
}

TEST_F(SqFuncStateTest, LineRecordsAndLineInstructions)
{
	const struct {
		const char *script;
		bool lines;
		const char *code;
		std::vector<std::pair<SQInteger, SQInteger>> records;
	} cases[] = {
	    {"", false, "RETURN 255 0 0 0", {{1, 0}}},
	    {"", true, "SOURCELINE 0 1 0 0; RETURN 255 0 0 0", {{1, 0}}},
	    {"x = 1; y = 2", false,
	        "LOADCONST 2 0 0 0; LOADINT 3 1 0 0; SETFIELD 255 0 2 3; LOADCONST 2 1 0 0; LOADINT 3 2 0 0; "
	        "SETFIELD 255 0 2 3; RETURN 255 0 0 0",
	        {{1, 0}}},
	    {"x = 1\ny = 2", true,
	        "SOURCELINE 0 1 0 0; LOADCONST 2 0 0 0; LOADINT 3 1 0 0; SETFIELD 255 0 2 3; SOURCELINE 0 2 0 0; "
	        "LOADCONST 2 1 0 0; LOADINT 3 2 0 0; SETFIELD 255 0 2 3; SOURCELINE 0 2 0 0; RETURN 255 0 0 0",
	        {{1, 0}, {2, 4}}},
	    {"{\nx = 1\n}", true,
	        "SOURCELINE 0 2 0 0; LOADCONST 2 0 0 0; LOADINT 3 1 0 0; SETFIELD 255 0 2 3; SOURCELINE 0 3 0 0; "
	        "RETURN 255 0 0 0",
	        {{2, 1}, {3, 4}}},
	    {";\n;", true, "SOURCELINE 0 1 0 0; SOURCELINE 0 2 0 0; RETURN 255 0 0 0", {{1, 0}, {2, 1}}},
	};
	for (const auto &[script, lines, code, records] : cases) {
		SQObjectPtr proto;
		ASSERT_TRUE(compile(script, proto, lines)) << script;
		const SQFunctionProto *f = _funcproto(proto);
		EXPECT_EQ(listing(f), code) << script;
		// Collecting the pairs first lets one comparison also catch missing or surplus records.
		std::vector<std::pair<SQInteger, SQInteger>> got;
		for (SQInteger i = 0; i < f->_nlineinfos; i++) {
			got.push_back({f->_lineinfos[i]._line, f->_lineinfos[i]._op});
		}
		EXPECT_EQ(got, records) << script;
	}
}

TEST_F(SqFuncStateTest, FunctionsKeepTheirParametersDefaultsAndNames)
{
	SQObjectPtr proto;
	ASSERT_TRUE(compile("function f(a, b = 1, c = 2) {}\n"
	                    "function g(...) { yield }\n"
	                    "local function h() { return h }\n"
	                    "local l = @() 1, e = function(a, a) {}",
	    proto))
	    << last_error();
	const SQFunctionProto *m = _funcproto(proto);
	EXPECT_STREQ(_stringval(m->_name), "main");
	EXPECT_STREQ(_stringval(m->_sourcename), "test.nut");
	EXPECT_EQ(m->_varparams, 1);
	// The children are f, g, h, the lambda and e, in source order, which is the order the nested
	// indexes below rely on.
	ASSERT_EQ(m->_nfunctions, 5);

	const SQFunctionProto *f = nested(proto, {0});
	EXPECT_STREQ(_stringval(f->_name), "f");
	ASSERT_EQ(f->_nparameters, 4);
	EXPECT_STREQ(_stringval(f->_parameters[0]), "this");
	EXPECT_STREQ(_stringval(f->_parameters[3]), "c");
	ASSERT_EQ(f->_ndefaultparams, 2);
	// These are slots of the enclosing main function, where the default values wait when the
	// closure is made. They are not f's own slots, in which b and c are 2 and 3.
	EXPECT_EQ(f->_defaultparams[0], 3);
	EXPECT_EQ(f->_defaultparams[1], 4);
	EXPECT_EQ(f->_varparams, 0);
	EXPECT_FALSE(f->_bgenerator);

	const SQFunctionProto *g = nested(proto, {1});
	ASSERT_EQ(g->_nparameters, 2);
	EXPECT_STREQ(_stringval(g->_parameters[1]), "vargv");
	EXPECT_EQ(g->_varparams, 1);
	// The yield in the body is what makes g a generator.
	EXPECT_TRUE(g->_bgenerator);

	// Inside its own body a local function's name is not yet the new local.
	EXPECT_EQ(listing(nested(proto, {2})), "GETFIELDK 1 0 0 0; RETURN 1 1 1 0; RETURN 255 0 0 0");

	const SQFunctionProto *l = nested(proto, {3});
	// A lambda stays nameless even when it is assigned to a local.
	EXPECT_EQ(sqtype(l->_name), OT_NULL);
	EXPECT_EQ(listing(l), "LOADINT 1 1 0 0; RETURN 1 1 0 0; RETURN 255 0 0 0");
	// The repeated name is not merged: this, a and a make three.
	EXPECT_EQ(nested(proto, {4})->_nparameters, 3);
}

// Constants and enums outlive the script that declares them and are replaced by their values
// during compilation, so the three scripts must be compiled in this order.
TEST_F(SqFuncStateTest, ConstantsReachEveryLaterCompilation)
{
	SQObjectPtr first, second, third;
	ASSERT_TRUE(compile("const K = 42; enum E { A, B }", first));
	ASSERT_TRUE(compile("local x = K, y = E.B", second));
	// Both names are gone from the code: K is loaded as 42, and E.B as 1 because enum values count
	// from 0.
	EXPECT_EQ(listing(_funcproto(second)), "LOADINT 2 42 0 0; LOADINT 3 1 0 0; RETURN 255 0 0 0");
	// A local hides the constant.
	ASSERT_TRUE(compile("local K = 1; local y = K", third));
	EXPECT_EQ(listing(_funcproto(third)), "LOADINT 2 1 0 0; MOVE 3 2 0 0; RETURN 255 0 0 0");
	// A later declaration replaces the value for later code only.
	ASSERT_TRUE(compile("const K = 43", first));
	EXPECT_EQ(listing(_funcproto(second)), "LOADINT 2 42 0 0; LOADINT 3 1 0 0; RETURN 255 0 0 0");
	ASSERT_TRUE(compile("local x = K", third));
	EXPECT_EQ(listing(_funcproto(third)), "LOADINT 2 43 0 0; RETURN 255 0 0 0");
}
