// Registry slots and stack checks of the script host.
#pragma once

#include "squirrel/squirrel.h"

namespace script_internal {

/// Sets a slot of the table on top of the stack.
void set_slot(HSQUIRRELVM vm, const char *key, bool value);
void set_slot(HSQUIRRELVM vm, const char *key, SQInteger value);

/// Pushes the value of a registry slot; false and nothing pushed when it is missing.
bool push_registry_slot(HSQUIRRELVM vm, const char *key);
/// Stores the value on top of the stack under the key of the registry and pops it.
void store_registry_slot(HSQUIRRELVM vm, const char *key);
void delete_registry_slot(HSQUIRRELVM vm, const char *key);
bool registry_bool(HSQUIRRELVM vm, const char *key, bool fallback);
SQInteger registry_integer(HSQUIRRELVM vm, const char *key, SQInteger fallback);
/// 0 for a missing array.
SQInteger registry_array_size(HSQUIRRELVM vm, const char *key);

/// Warns when a step of the call protocol left another stack height than it should.
void check_stack(const char *step, int id, SQInteger in, SQInteger expected, SQInteger out);

} // namespace script_internal
