// Filling a script machine with the script interface of the game.
#pragma once

#include "squirrel/squirrel.h"

class script_vm_t;

/// Registers the whole script interface into the machine's root table; the scenario's machine gets its own
/// classes besides. Writes the type log at a debug level of 2 or more.
void register_export_function(HSQUIRRELVM vm, bool scenario);

/// Runs the program folder's "script/<file>" in the host; false, with the error logged, when that fails.
bool load_base_script(script_vm_t *host, const char *file);
