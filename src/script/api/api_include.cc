// include, sleep and the operation counters of every script machine.
#include <string>

#include "script/api/api.h"
#include "script/api_class.h"
#include "script/api_param.h"
#include "squirrel/sq_extensions.h"
#include "squirrel/sqstdlib/sqstdio.h"

using namespace script_api;

namespace {

/// A name that stays inside the folder: relative, and no step up anywhere in it.
bool is_inside_folder(const std::string &name)
{
	if (name.empty() || name.front() == '/' || name.front() == '\\' || name.find(':') != std::string::npos) {
		return false;
	}
	size_t begin = 0;
	// The bound is <= so that a name ending in a separator still gets its last, empty part looked
	// at; compare accepts a start equal to the size, and the next step ends the loop.
	while (begin <= name.size()) {
		const size_t end = name.find_first_of("/\\", begin);
		const size_t stop = end == std::string::npos ? name.size() : end;
		// Whole parts are compared: "a/../b" fails at its second part (begin 2, length 2), while
		// "a..b" is a single part of length 4 and passes.
		if (name.compare(begin, stop - begin, "..") == 0) {
			return false;
		}
		begin = stop + 1;
	}
	return true;
}

/// include(name): runs "<folder>/<name>.nut" with the root table as this, on what is left of the caller's budget.
SQInteger include_aux(HSQUIRRELVM vm)
{
	const char *name = param<const char *>::get(vm, 2);
	// Not an argument of the script's call: index 3 is the free variable that export_include
	// binds, right after this and the name.
	const char *folder = param<const char *>::get(vm, 3);
	if (!name || !folder) {
		return SQ_ERROR;
	}
	if (!is_inside_folder(name)) {
		return sq_raise_error(vm, "Cannot include %s: only files of the script's own folder", name);
	}
	const std::string path = std::string(folder) + "/" + name + ".nut";
	if (SQ_FAILED(sqstd_loadfile(vm, path.c_str(), SQTrue))) {
		return sq_raise_error(vm, "Reading / compiling script %s failed", name);
	}
	sq_pushroottable(vm);
	if (SQ_FAILED(sq_call_restricted(vm, 1, SQFalse, SQTrue, 100000))) {
		// The call takes its arguments off the stack but leaves the loaded closure, so both
		// outcomes pop it.
		sq_poptop(vm);
		return sq_raise_error(vm, "Call script %s failed", name);
	}
	sq_poptop(vm);
	return 0;
}

SQInteger script_sleep(HSQUIRRELVM vm)
{
	if (const char *blocker = sq_get_suspend_blocker(vm)) {
		return sq_raise_error(vm, "Cannot call sleep from within `%s'.", blocker);
	}
	// Must be returned directly: the engine suspends the script on this return value.
	return sq_suspendvm(vm);
}

} // namespace

void export_include(HSQUIRRELVM vm, const char *folder)
{
	sq_pushroottable(vm);
	sq_pushstring(vm, "include", -1);
	// Pushed after the slot's key, because sq_newclosure replaces it with the closure; key and
	// closure then lie in order for sq_newslot, with the root table at -3.
	sq_pushstring(vm, folder ? folder : ".", -1);
	sq_newclosure(vm, include_aux, 1);
	sq_setnativeclosurename(vm, -1, "include");
	sq_setparamscheck(vm, 2, ".s");
	sq_newslot(vm, -3, SQFalse);
	sq_poptop(vm);
}

void export_control(HSQUIRRELVM vm)
{
	register_function(vm, script_sleep, "sleep", 1, ".");
	log_squirrel_type("", "sleep", "void()");
	register_function(vm, sq_get_ops_total, "get_ops_total", 1, ".");
	log_squirrel_type("", "get_ops_total", "integer()");
	register_function(vm, sq_get_ops_remaing, "get_ops_remaining", 1, ".");
	log_squirrel_type("", "get_ops_remaining", "integer()");
}
