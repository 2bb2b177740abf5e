// The export functions that fill a script machine with the script classes of the game.
#pragma once

#include "squirrel/squirrel.h"

/// Each takes the machine with the root table on top of its stack and leaves the stack as it found it.
void export_simple(HSQUIRRELVM vm);
void export_tiles(HSQUIRRELVM vm);
void export_world(HSQUIRRELVM vm);
void export_string_methods(HSQUIRRELVM vm);
/// The scenario's own functions and classes.
void export_scenario(HSQUIRRELVM vm);
void export_gui(HSQUIRRELVM vm, bool scenario);
