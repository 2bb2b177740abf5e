// The math library: single-precision functions, the C library's generator, RAND_MAX and PI.
#pragma once

#include "squirrel/squirrel.h"

SQRESULT sqstd_register_mathlib(HSQUIRRELVM v);
