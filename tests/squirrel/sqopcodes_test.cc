/*
 * Pins the byte layout of SQInstruction and the numbers and names of the opcodes, so that a
 * reordered field or enum entry fails here.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "squirrel/squirrel/sqopcodes.h"

TEST(SqOpcodes, InstructionIsEightLittleEndianBytes)
{
	// The operand W comes first, low byte first: (3 << 16) | 5 gives 5, 0, 3, 0. Then follow the
	// opcode 35 and the three byte operands 7, 9 and '+'. W can thus carry two 16-bit halves.
	const SQInstruction i(SQOP_COMPOUNDOP, 7, (3 << 16) | 5, 9, '+');
	unsigned char bytes[8];
	std::memcpy(bytes, &i, 8);
	const unsigned char expected[8] = {5, 0, 3, 0, 35, 7, 9, '+'};
	EXPECT_EQ(std::memcmp(bytes, expected, 8), 0);
	EXPECT_EQ(unsigned(i.W) >> 16, 3u);
	EXPECT_EQ(unsigned(i.W) & 0xFFFF, 5u);

	const SQInstruction m(SQOP_LOADINT, 1, -1);
	EXPECT_EQ(SQInteger(m.W), -1) << "sign-extends";
	float one = 1.0f;
	SQInt32 bits;
	std::memcpy(&bits, &one, 4);
	// W holds the bits of the float, not its value, so they must be copied back with memcpy and
	// not converted.
	const SQInstruction f(SQOP_LOADFLOAT, 0, bits);
	float back;
	std::memcpy(&back, &f.W, 4);
	EXPECT_EQ(back, 1.0f);
}

TEST(SqOpcodes, NumbersAndNames)
{
	const struct {
		SQOpcode op;
		int code;
		const char *name;
	} cases[] = {
		{SQOP_SOURCELINE, 0, "SQOP_SOURCELINE"},
		{SQOP_LOADCONST2, 4, "SQOP_LOADCONST2"},
		{SQOP_CALL, 6, "SQOP_CALL"},
		{SQOP_GETFIELD, 14, "SQOP_GETFIELD"},
		{SQOP_BITOP, 22, "SQOP_BITOP"},
		{SQOP_RETURN, 23, "SQOP_RETURN"},
		{SQOP_JUMPIFFALSE, 30, "SQOP_JUMPIFFALSE"},
		{SQOP_NEWOBJECT, 33, "SQOP_NEWOBJECT"},
		{SQOP_POSTINCLOCAL, 39, "SQOP_POSTINCLOCAL"},
		{SQOP_INSTANCEOF, 42, "SQOP_INSTANCEOF"},
		{SQOP_MAKECLOSURE, 48, "SQOP_MAKECLOSURE"},
		{SQOP_FOREACH, 51, "SQOP_FOREACH"},
		{SQOP_TYPEOF, 54, "SQOP_TYPEOF"},
		{SQOP_NEWMEMBER, 58, "SQOP_NEWMEMBER"},
		{SQOP_CLOSEOUTERS, 60, "SQOP_CLOSEOUTERS"},
	};
	for (const auto &[op, code, name] : cases) {
		EXPECT_EQ(int(op), code) << name;
		EXPECT_STREQ(sq_opcode_name(op), name);
	}
	// The numbers run without a gap from 0 to 60, the last being SQOP_CLOSEOUTERS, and 61 has no
	// name.
	for (unsigned op = 0; op < 61; op++) {
		EXPECT_NE(sq_opcode_name(op), nullptr) << op;
	}
	EXPECT_EQ(sq_opcode_name(61), nullptr);
	EXPECT_EQ(int(CMPOP_THREEWAY), 5);
	EXPECT_EQ(int(BWOP_USHR), 6);
	EXPECT_EQ(int(APPEND_BOOL), 4);
	EXPECT_EQ(int(OBJKIND_CLASS), 2);
}
