// The instruction record and the opcodes shared by the compiler, the interpreter and the compiled
// closure stream.
#pragma once

#include "squirrel/squirrel/squtils.h"

enum SQOpcode : unsigned char {
	SQOP_SOURCELINE = 0,
	SQOP_LOADCONST = 1,
	SQOP_LOADINT = 2,
	SQOP_LOADFLOAT = 3,
	SQOP_LOADCONST2 = 4,
	SQOP_TAILCALL = 5,
	SQOP_CALL = 6,
	SQOP_PREPMETHOD = 7,
	SQOP_PREPMETHODK = 8,
	SQOP_GETFIELDK = 9,
	SQOP_MOVE = 10,
	SQOP_NEWSLOT = 11,
	SQOP_DELSLOT = 12,
	SQOP_SETFIELD = 13,
	SQOP_GETFIELD = 14,
	SQOP_EQUAL = 15,
	SQOP_NOTEQUAL = 16,
	SQOP_ADD = 17,
	SQOP_SUB = 18,
	SQOP_MUL = 19,
	SQOP_DIV = 20,
	SQOP_MOD = 21,
	SQOP_BITOP = 22,
	SQOP_RETURN = 23,
	SQOP_LOADNULLS = 24,
	SQOP_LOADROOT = 25,
	SQOP_LOADBOOL = 26,
	SQOP_MOVE2 = 27,
	SQOP_JUMP = 28,
	SQOP_CMPJUMP = 29,
	SQOP_JUMPIFFALSE = 30,
	SQOP_STOREOUTER = 31,
	SQOP_LOADOUTER = 32,
	SQOP_NEWOBJECT = 33,
	SQOP_ARRAYAPPEND = 34,
	SQOP_COMPOUNDOP = 35,
	SQOP_INCFIELD = 36,
	SQOP_INCLOCAL = 37,
	SQOP_POSTINCFIELD = 38,
	SQOP_POSTINCLOCAL = 39,
	SQOP_COMPARE = 40,
	SQOP_CONTAINS = 41,
	SQOP_INSTANCEOF = 42,
	SQOP_ANDJUMP = 43,
	SQOP_ORJUMP = 44,
	SQOP_NEGATE = 45,
	SQOP_LOGICNOT = 46,
	SQOP_BITNOT = 47,
	SQOP_MAKECLOSURE = 48,
	SQOP_YIELD = 49,
	SQOP_RESUME = 50,
	SQOP_FOREACH = 51,
	SQOP_ENDFOREACH = 52,
	SQOP_CLONE = 53,
	SQOP_TYPEOF = 54,
	SQOP_PUSHTRAP = 55,
	SQOP_POPTRAP = 56,
	SQOP_THROW = 57,
	SQOP_NEWMEMBER = 58,
	SQOP_LOADBASE = 59,
	SQOP_CLOSEOUTERS = 60,
};

// Number of opcodes; codes at or above it are skipped like empty instructions.
constexpr int SQOP_COUNT = 61;

// The interpreter's own codes for runs of instructions it executes in one step, each still counted
// per instruction; they live only in a function's prepared code, never in a stream.
enum SQFusedOpcode : unsigned char {
	SQXOP_LOADINT_CMPJUMP = 64,  // LOADINT k, CMPJUMP comparing with it
	SQXOP_LOADINT_ADD = 65,      // LOADINT k, ADD with it on the right
	SQXOP_LOADINT_SUB = 66,
	SQXOP_LOADINT_MUL = 67,
	SQXOP_LOADINT_MOD = 68,      // k neither 0 nor -1
	SQXOP_LOADINT_DIV = 69,      // k neither 0 nor -1
	SQXOP_POSTINC_JUMP_K = 70,   // POSTINCLOCAL, JUMP to LOADINT k, CMPJUMP of the local with it
	SQXOP_POSTINC_JUMP_L = 71,   // POSTINCLOCAL, JUMP to CMPJUMP of the local with another slot
	SQXOP_INC_JUMP_K = 72,       // INCLOCAL, the same jump back
	SQXOP_INC_JUMP_L = 73,
	SQXOP_MOVE_JUMP = 74,        // MOVE, JUMP
	SQXOP_ADD_RETURN = 75,       // ADD, RETURN of its target
	SQXOP_LOADINT_ADD_CALL = 76, // LOADINT k, ADD with it on the right, CALL
	SQXOP_LOADINT_SUB_CALL = 77,
	SQXOP_PREPMETHODK_S = 78,    // PREPMETHODK whose key is a string
	// The comparing ones above with "less than": one more than their general form.
	SQXOP_LOADINT_CMPJUMP_LT = 79,
	SQXOP_POSTINC_JUMP_K_LT = 80,
	SQXOP_POSTINC_JUMP_L_LT = 81,
	SQXOP_INC_JUMP_K_LT = 82,
	SQXOP_INC_JUMP_L_LT = 83,
	SQXOP_MOVE_JUMP_RETURN = 84, // MOVE, JUMP to a RETURN
	// BITOP by its code, then LOADINT k with a BITOP using it on the right, by the BITOP's code.
	SQXOP_BITOP_AND = 85,
	SQXOP_BITOP_OR = 86,
	SQXOP_BITOP_XOR = 87,
	SQXOP_BITOP_SHL = 88,
	SQXOP_BITOP_SHR = 89,
	SQXOP_BITOP_USHR = 90,
	SQXOP_LOADINT_AND = 91,
	SQXOP_LOADINT_OR = 92,
	SQXOP_LOADINT_XOR = 93,
	SQXOP_LOADINT_SHL = 94,
	SQXOP_LOADINT_SHR = 95,
	SQXOP_LOADINT_USHR = 96,
	// LOADINT k with the arithmetic or bitwise operation using it, then an ADD of that result.
	SQXOP_LOADINT_ADD_ADD = 97,
	SQXOP_LOADINT_SUB_ADD = 98,
	SQXOP_LOADINT_MUL_ADD = 99,
	SQXOP_LOADINT_MOD_ADD = 100,
	SQXOP_LOADINT_DIV_ADD = 101,
	SQXOP_LOADINT_AND_ADD = 102,
	SQXOP_LOADINT_OR_ADD = 103,
	SQXOP_LOADINT_XOR_ADD = 104,
	SQXOP_LOADINT_SHL_ADD = 105,
	SQXOP_LOADINT_SHR_ADD = 106,
	SQXOP_LOADINT_USHR_ADD = 107,
	SQXOP_UNKNOWN = 255          // a code above 60: skipped
};

// The opcode's name, or null for a code above 60.
const SQChar *sq_opcode_name(unsigned int op);

// Comparison codes of SQOP_COMPARE and SQOP_CMPJUMP; 1 is never produced.
enum CmpOP {
	CMPOP_GT = 0,
	CMPOP_GE = 2,
	CMPOP_LT = 3,
	CMPOP_LE = 4,
	CMPOP_THREEWAY = 5,
};

// Bitwise codes of SQOP_BITOP; 1 is never produced.
enum BitWiseOP {
	BWOP_AND = 0,
	BWOP_OR = 2,
	BWOP_XOR = 3,
	BWOP_SHL = 4,
	BWOP_SHR = 5,
	BWOP_USHR = 6,
};

// Kinds of SQOP_NEWOBJECT.
enum NewObjectType {
	OBJKIND_TABLE = 0,
	OBJKIND_ARRAY = 1,
	OBJKIND_CLASS = 2,
};

// Value kinds of SQOP_ARRAYAPPEND.
enum AppendArrayType {
	APPEND_FROM_SLOT = 0,
	APPEND_FROM_LITERAL = 1,
	APPEND_INTEGER = 2,
	APPEND_FLOAT = 3,
	APPEND_BOOL = 4,
};

// Flag bits of SQOP_NEWMEMBER's A.
#define MEMBER_HAS_ATTRIBUTES 0x01
#define MEMBER_STATIC 0x02

// 8 bytes, the layout a compiled closure stream stores (little-endian).
struct SQInstruction {
	SQInstruction() = default;
	SQInstruction(SQOpcode o, SQInteger a = 0, SQInteger w = 0, SQInteger b = 0, SQInteger c = 0)
		: W(SQInt32(w)), op(o), A((unsigned char)a), B((unsigned char)b), C((unsigned char)c)
	{
	}

	SQInt32 W = 0;
	unsigned char op = 0;
	unsigned char A = 0;
	unsigned char B = 0;
	unsigned char C = 0;
};
static_assert(sizeof(SQInstruction) == 8);

// The slot a call's result goes to: A, or -1 when A is 255 (no result wanted). Slots 128 to 254 are
// slots like any other.
inline SQInteger sq_call_target(unsigned char a)
{
	return a == 0xFF ? -1 : SQInteger(a);
}

// An instruction as the interpreter runs it, with the handler prepared for it (for a run of
// instructions where one starts here), so that dispatch reads the handler beside the instruction.
struct SQCode : SQInstruction {
	const void *x = nullptr;
};
static_assert(sizeof(SQCode) == 16);

typedef sqvector<SQInstruction> SQInstructionVec;

// The interpreter's handlers by code, set up on its first run (before any code is prepared).
extern const void *const *sq_exec_labels;
