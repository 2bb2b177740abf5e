/*
 * Creates or reopens Squirrel classes, binds native functions to them and can log their signatures
 * to a file. create_class() or begin_class() leaves a class on top of the stack,
 * register_function() adds to the class it finds there, and end_class() pops it, so the calls must
 * be paired. The current class name and the log file are one static state shared by all virtual
 * machines, as is the list of descriptor lookups that the constructor of descriptor classes
 * searches.
 */
#include "script/api_class.h"

#include <algorithm>
#include <vector>

#include "dataobj/environment.h"
#include "script/api_param.h"
#include "squirrel/sq_extensions.h"
#include "utils/velstring.h"
#include "veldebug.h"
#include "velsys_base.h"

namespace script_api {

namespace {

struct type_log_t {
	std::string current_class;
	unique_file_t file;
};

type_log_t &type_log()
{
	static type_log_t state;
	return state;
}

std::vector<desc_lookup_t> &desc_lookups()
{
	static std::vector<desc_lookup_t> lookups;
	return lookups;
}

/// The constructor of descriptor classes: the class's type tag names the lookup.
SQInteger get_desc_pointer(HSQUIRRELVM vm)
{
	SQUserPointer tag = nullptr;
	if (SQ_FAILED(sq_gettypetag(vm, 1, &tag)) || !tag) {
		return SQ_ERROR;
	}
	const auto &lookups = desc_lookups();
	// The tag is only compared with the registered lookups, so a tag set by other code ends in an
	// error and is never called as a function.
	const auto found =
	    std::ranges::find_if(lookups, [tag](desc_lookup_t f) { return reinterpret_cast<void *>(f) == tag; });
	if (found == lookups.end()) {
		return SQ_ERROR;
	}
	const plainstring name = param<plainstring>::get(vm, 2);
	// The instance merely refers to the descriptor; no release hook is set here that would free
	// it.
	sq_setinstanceup(vm, 1, const_cast<void *>((*found)(name ? name.c_str() : "")));
	return 0;
}

} // namespace

SQInteger create_class(HSQUIRRELVM vm, const char *name, const char *base)
{
	set_squirrel_type_class(name);
	sq_pushroottable(vm);
	sq_pushstring(vm, name, -1);
	bool has_base = false;
	if (base) {
		sq_pushstring(vm, base, -1);
		if (SQ_SUCCEEDED(sq_get(vm, -3))) {
			has_base = true;
		}
		else {
			sq_raise_error(vm, "base class %s to derive %s from it not found", base, name);
			dbg->error("script_api::create_class", "base class '%s' to derive %s from it not found", base, name);
		}
	}
	// With a base, sq_newclass() takes it off the stack; a failed sq_get() has already dropped its
	// key. Either way the stack is root table, name, class, as the index -3 below requires.
	sq_newclass(vm, has_base);
	// The root table keeps the class; a second push leaves it on the stack.
	sq_newslot(vm, -3, SQFalse);
	sq_pushstring(vm, name, -1);
	sq_get(vm, -2);
	sq_remove(vm, -2);
	return 0;
}

// The base name is ignored, since the class must already exist. If it does not, an empty unnamed
// class takes its place, so that the registrations and end_class() still find a class on the
// stack; it is gone after the pop.
SQInteger begin_class(HSQUIRRELVM vm, const char *name, const char *)
{
	set_squirrel_type_class(name);
	if (SQ_SUCCEEDED(push_class(vm, name))) {
		return 0;
	}
	sq_newclass(vm, SQFalse);
	return -1;
}

void end_class(HSQUIRRELVM vm)
{
	set_squirrel_type_class("");
	sq_poptop(vm);
}

SQInteger push_class(HSQUIRRELVM vm, const char *name)
{
	const SQInteger top = sq_gettop(vm);
	sq_pushroottable(vm);
	sq_pushstring(vm, name, -1);
	// A root slot that holds something other than a class also counts as not found. Restoring the
	// old top covers both failures, whatever they left behind.
	if (SQ_FAILED(sq_get(vm, -2)) || sq_gettype(vm, -1) != OT_CLASS) {
		sq_settop(vm, top);
		return sq_raise_error(vm, "class %s not found", name);
	}
	sq_remove(vm, -2);
	return 0;
}

// Expects the class on top of the stack, with any free variables pushed above it, which
// sq_newclosure() consumes. The parameter count includes "this": 2 with "xi" means an instance and
// one integer.
void register_function(HSQUIRRELVM vm, SQFUNCTION funcptr, const char *name, int nparams, const char *typemask,
    bool staticmethod, SQUnsignedInteger nfreevars)
{
	sq_newclosure(vm, funcptr, nfreevars);
	sq_setnativeclosurename(vm, -1, name);
	sq_setparamscheck(vm, nparams, typemask);
	sq_pushstring(vm, name, -1);
	sq_push(vm, -2);
	// Removing the first closure leaves class, name, closure, the order sq_newslot() needs.
	sq_remove(vm, -3);
	sq_newslot(vm, -3, staticmethod);
}

void start_squirrel_type_logging(const char *suffix)
{
	if (env_t::verbose_debug < 2) {
		return;
	}
	const std::string name = format_string("squirrel_types_%s.awk", suffix);
	type_log().file.reset(dr_fopen(name.c_str(), "w"));
	if (FILE *f = type_log().file.get()) {
		fputs("# file used to generate doxygen documentation of squirrel API\n", f);
		fputs("# needs to be copied to trunk/script/api\n", f);
		fputs("BEGIN {\n", f);
	}
}

void end_squirrel_type_logging()
{
	if (FILE *f = type_log().file.get()) {
		fputs("}\n", f);
		type_log().file.reset();
	}
}

void set_squirrel_type_class(const char *name)
{
	type_log().current_class = name ? name : "";
}

// The pointer holds only until the next set_squirrel_type_class().
const char *get_squirrel_type_class()
{
	return type_log().current_class.c_str();
}

void log_squirrel_type(std::string classname, const char *name, const std::string &signature)
{
	FILE *f = type_log().file.get();
	if (!f) {
		return;
	}
	// "void" stands for the class opened last, so this works only before end_class() clears the
	// name.
	if (classname == "void") {
		classname = type_log().current_class;
	}
	fprintf(f, "\texport_types[\"%s::%s\"] = \"%s\"\n", classname.c_str(), name, signature.c_str());
}

// Expects the previous index on top of the stack. With count 3, null gives 0, 1 gives 2, and 2 or
// a negative index gives null.
SQInteger generic_get_next(HSQUIRRELVM vm, SQInteger count)
{
	SQInteger index = -1;
	const SQObjectType type = sq_gettype(vm, -1);
	if (type != OT_INTEGER && type != OT_FLOAT) {
		if (count > 0) {
			sq_pushinteger(vm, 0);
		}
		else {
			sq_pushnull(vm);
		}
		return 1;
	}
	sq_getinteger(vm, -1, &index);
	if (index >= 0 && index + 1 < count) {
		sq_pushinteger(vm, index + 1);
	}
	else {
		sq_pushnull(vm);
	}
	return 1;
}

SQInteger generic_get_next_f(HSQUIRRELVM vm, SQInteger count, SQInteger (*next)(SQInteger))
{
	SQInteger start = -1;
	const SQObjectType type = sq_gettype(vm, -1);
	if (type == OT_INTEGER || type == OT_FLOAT) {
		SQInteger index = -1;
		sq_getinteger(vm, -1, &index);
		if (index >= 0) {
			start = index;
		}
		else {
			// A negative index ends the iteration.
			sq_pushnull(vm);
			return 1;
		}
	}
	// The callback gets -1 at the start, otherwise the last index, and may skip entries. A result
	// outside 0 to count - 1 ends the iteration.
	const SQInteger found = next(start);
	if (found >= 0 && found < count) {
		sq_pushinteger(vm, found);
	}
	else {
		sq_pushnull(vm);
	}
	return 1;
}

SQInteger begin_desc_class(HSQUIRRELVM vm, const char *name, const char *base, desc_lookup_t lookup)
{
	create_class(vm, name, base);
	sq_settypetag(vm, -1, reinterpret_cast<void *>(lookup));
	auto &lookups = desc_lookups();
	// Classes may share a lookup, and each virtual machine registers again, so it is stored once.
	if (std::ranges::find(lookups, lookup) == lookups.end()) {
		lookups.push_back(lookup);
	}
	register_function(vm, get_desc_pointer, "constructor", 2, "xs");
	return 0;
}

} // namespace script_api
