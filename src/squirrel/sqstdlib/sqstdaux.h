// The standard error output: runtime error reports with the call stack and compile errors, handed
// to the host's error function with rich-text tags.
#pragma once

#include "squirrel/squirrel.h"

void sqstd_seterrorhandlers(HSQUIRRELVM v);
void sqstd_printcallstack(HSQUIRRELVM v);
