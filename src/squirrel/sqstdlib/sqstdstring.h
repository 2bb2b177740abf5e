// The string library, the formatter and the regular expression engine.
#pragma once

#include "squirrel/squirrel.h"

struct SQRex;

struct SQRexMatch {
	const SQChar *begin;
	SQInteger len;
};

// A compiled expression, or null with *error (when given) set to a static message.
SQRex *sqstd_rex_compile(const SQChar *pattern, const SQChar **error);
void sqstd_rex_free(SQRex *exp);
// True when the whole zero-terminated text matches.
SQBool sqstd_rex_match(SQRex *exp, const SQChar *text);
// The first match in the zero-terminated text; out_begin and out_end may be null.
SQBool sqstd_rex_search(SQRex *exp, const SQChar *text, const SQChar **out_begin, const SQChar **out_end);
// As search, over the bytes from text_begin up to text_end.
SQBool sqstd_rex_searchrange(SQRex *exp, const SQChar *text_begin, const SQChar *text_end,
	const SQChar **out_begin, const SQChar **out_end);
// A pattern can make the matcher loop without end, so every match and search takes at most this many steps
// (calls of the node matcher), and fails without a match when it runs out.
constexpr SQInteger SQREX_DEFAULT_STEPS = SQInteger(1) << 22;
void sqstd_rex_setsteplimit(SQRex *exp, SQInteger steps);
// The steps the last match or search took, and whether it ran out of them.
SQInteger sqstd_rex_stepsused(SQRex *exp);
SQBool sqstd_rex_outofsteps(SQRex *exp);
SQInteger sqstd_rex_getsubexpcount(SQRex *exp);
// The capture of group n from the last match or search; false when n is out of range.
SQBool sqstd_rex_getsubexp(SQRex *exp, SQInteger n, SQRexMatch *subexp);

// Formats the values after the format string at fmtidx; the text lives in the scratch buffer.
SQRESULT sqstd_format(HSQUIRRELVM v, SQInteger fmtidx, SQInteger *outlen, SQChar **output);

// Registers the class regexp and the string functions into the table on top of the stack.
SQRESULT sqstd_register_stringlib(HSQUIRRELVM v);
