// The system library: clock(), time() and date().
#pragma once

#include "squirrel/squirrel.h"

SQRESULT sqstd_register_systemlib(HSQUIRRELVM v);
