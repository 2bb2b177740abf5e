// The script compiler: source text to the prototype of the script's main function, in one pass.
#pragma once

#include "squirrel/squirrel/sqobject.h"

// True with the main function's prototype in out; false with the error text as the machine's last
// error, also handed to the shared state's compiler error handler when raiseerror is set.
bool Compile(SQVM *vm, SQLEXREADFUNC rg, SQUserPointer up, const SQChar *sourcename, SQObjectPtr &out, bool raiseerror,
    bool lineinfo);

// Deeper nesting of statements and expressions is a compile error, so that no script can overflow
// the compiler's own stack.
constexpr SQInteger SQ_MAX_COMPILER_NESTING = 500;
