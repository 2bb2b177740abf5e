// Script classes: finding, creating and filling them, the list iteration and the type log.
#pragma once

#include <string>

#include "squirrel/squirrel.h"
#include "veltypes.h"

namespace script_api {

/// Creates the class in the root table, derived from the base when the root table has it, and leaves it on the
/// stack. A missing base is an error on the machine; the class is then made without one. 0.
SQInteger create_class(HSQUIRRELVM vm, const char *name, const char *base = nullptr);
/// Pushes the class that the base scripts declared. A missing one is an error on the machine, and a throwaway
/// class is pushed instead so that the registrations after it still work; -1 then. The base list only documents.
SQInteger begin_class(HSQUIRRELVM vm, const char *name, const char *base = nullptr);
/// Pops the class.
void end_class(HSQUIRRELVM vm);
/// Pushes the class of the root table; a negative number and nothing pushed when there is none.
SQInteger push_class(HSQUIRRELVM vm, const char *name);

/// Stores a native function under the name in the class or table on top of the stack, with the engine's check of
/// nparams values (the instance included) against the typemask. nfreevars values on top of the stack become its
/// free variables.
void register_function(HSQUIRRELVM vm, SQFUNCTION funcptr, const char *name, int nparams, const char *typemask,
    bool staticmethod = false, SQUnsignedInteger nfreevars = 0);

/// The type log "squirrel_types_<suffix>.awk", written only at a debug level of 2 or more.
void start_squirrel_type_logging(const char *suffix);
void end_squirrel_type_logging();
void set_squirrel_type_class(const char *name);
const char *get_squirrel_type_class();
/// A class name of "void" stands for the current class.
void log_squirrel_type(std::string classname, const char *name, const std::string &signature);

/// The step of a list's "_nexti" over count elements: 0 after null, i + 1 after i, then null. 1.
SQInteger generic_get_next(HSQUIRRELVM vm, SQInteger count);
/// The same for lists with gaps: next(i) is the index of the first valid element after i, next(-1) the first.
SQInteger generic_get_next_f(HSQUIRRELVM vm, SQInteger count, SQInteger (*next)(SQInteger));

/// The lookup of descriptors by name that a descriptor class's constructor calls.
typedef const void *(*desc_lookup_t)(const char *name);
/// Creates a descriptor class whose constructor takes a name and looks the descriptor up.
SQInteger begin_desc_class(HSQUIRRELVM vm, const char *name, const char *base, desc_lookup_t lookup);

} // namespace script_api
