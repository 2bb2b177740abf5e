/*
 * Runs scripts on two Squirrel machines per host: the main one for script files and forced calls,
 * and a thread for calls that may be suspended and finished later. intern_prepare_call puts the
 * function on the chosen stack, the caller adds the arguments, and intern_finish_call queues,
 * drops or runs the call. A null answer means success, and the text "suspended" that the result is
 * still to come. Output goes through size limits into the host's log; error reports also fill one
 * shared buffer for the window.
 */
#include "script/script.h"

#include <algorithm>
#include <cassert>
#include <cstdarg>
#include <cstring>
#include <string>

#include "dataobj/environment.h"
#include "gui/help_frame.h"
#include "gui/velwin.h"
#include "script/api/api.h"
#include "script/script_internal.h"
#include "squirrel/sq_extensions.h"
#include "squirrel/sqstdlib/sqstdaux.h"
#include "squirrel/sqstdlib/sqstdio.h"
#include "squirrel/sqstdlib/sqstdmath.h"
#include "squirrel/sqstdlib/sqstdstring.h"
#include "squirrel/sqstdlib/sqstdsystem.h"
#include "utils/cbuffer_t.h"
#include "utils/log.h"
#include "utils/velstring.h"
#include "veldebug.h"
#include "velworld.h"

namespace {

/// One buffer for every host: the error text and window show the last complete report of any of them.
cbuffer_t &error_buffer()
{
	static cbuffer_t buffer;
	return buffer;
}

/// Enough for every frame of a deep call stack; the window shows no more.
constexpr size_t ERROR_TEXT_BYTES = size_t(1) << 16;

script_vm_t *host_of(HSQUIRRELVM vm)
{
	return static_cast<script_vm_t *>(sq_getforeignptr(vm));
}

void show_error_window(const char *text)
{
	auto *window = dynamic_cast<help_frame_t *>(win_get_magic(magic_script_error));
	if (!window) {
		window = new help_frame_t();
		window->set_text(text, true);
		if (create_win(window, w_info, magic_script_error) < 0) {
			return;
		}
	}
	else {
		window->set_text(text, true);
	}
	window->set_name("Script error occurred");
}

} // namespace

std::string script_vm_t::log_path(const char *name)
{
	return std::string(env_t::user_dir ? env_t::user_dir : "") + name;
}

script_vm_t::script_vm_t(const char *include_path_, const char *log_name)
{
	vm = sq_open(1024);
	// The setting counts MiB; without one the engine keeps its own default.
	if (env_t::script_memory_limit > 0) {
		// A setting of 64 gives 67108864 bytes.
		sq_setmemorylimit(vm, SQInteger(env_t::script_memory_limit) << 20);
	}
	sqstd_seterrorhandlers(vm);
	sq_setprintfunc(vm, printfunc, errorfunc);
	register_vm(vm);
	log = new log_t(log_name, true, true, true, "script engine started.\n", nullptr, &env_t::verbose_debug);
	sq_setforeignptr(vm, this);

	sq_pushregistrytable(vm);
	sq_pushstring(vm, "thread", -1);
	// sq_newthread leaves the thread on the stack, and the registry slot keeps it referenced;
	// without that it could be freed while the host still uses it.
	thread = sq_newthread(vm, 100);
	sq_newslot(vm, -3, SQFalse);
	register_vm(thread);
	sq_pushstring(vm, "queue", -1);
	sq_newarray(vm, 0);
	sq_newslot(vm, -3, SQFalse);
	sq_pushstring(vm, "queued_callbacks", -1);
	sq_newarray(vm, 0);
	sq_newslot(vm, -3, SQFalse);
	sq_poptop(vm);

	sq_setforeignptr(vm, this);
	// Output may come from either machine, and host_of looks only at the one that printed.
	sq_setforeignptr(thread, this);
	include_path = include_path_;

	// No blob and no input and output library: scripts do not reach the file system.
	sq_pushroottable(vm);
	sqstd_register_stringlib(vm);
	sqstd_register_mathlib(vm);
	sqstd_register_systemlib(vm);
	sq_poptop(vm);
	export_include(vm, include_path);

	if (karte_t::world) {
		script_api::coordinate_transform_t::initialize();
	}
}

script_vm_t::~script_vm_t()
{
	unregister_vm(thread);
	unregister_vm(vm);
	// An answer to a suspended tool call must not find a machine that is about to be closed.
	suspended_scripts_t::remove_vm(thread);
	suspended_scripts_t::remove_vm(vm);
	sq_close(vm);
	delete log;
}

bool script_vm_t::is_call_suspended(const char *err)
{
	return err && strcmp(err, "suspended") == 0;
}

const char *script_vm_t::call_script(const char *filename)
{
	const script_changes_t::hold_t hold;
	if (SQ_FAILED(sqstd_loadfile(vm, filename, SQTrue))) {
		return "Reading / compiling script failed";
	}
	// The height without the loaded function: loading onto an empty stack gives 1, so 0 is kept. A
	// suspended run needs its stack untouched, and resume_main cuts back to this height once it
	// has finished.
	const SQInteger below = sq_gettop(vm) - 1;
	sq_pushroottable(vm);
	if (SQ_FAILED(sq_call_restricted(vm, 1, SQFalse, SQTrue, 100000))) {
		sq_poptop(vm);
		return "Call script failed";
	}
	if (sq_getvmstate(vm) == SQ_VMSTATE_SUSPENDED) {
		main_suspended_top = below;
		set_error("Calling scriptfile took too long");
		return get_error();
	}
	sq_poptop(vm);
	return nullptr;
}

const char *script_vm_t::eval_string(const char *code)
{
	const script_changes_t::hold_t hold;
	if (SQ_FAILED(sq_compilebuffer(vm, code, SQInteger(strlen(code)), "userdefinedstringmethod", SQTrue))) {
		set_error("Error compiling string buffer");
		return get_error();
	}
	sq_pushroottable(vm);
	// The status is not looked at: a failing run reports through errorfunc, whose closing marker
	// stores the error for the host.
	sq_call_restricted(vm, 1, SQFalse, SQTrue, 100000);
	sq_poptop(vm);
	return get_error();
}

void script_vm_t::set_my_player(uint8 player_nr)
{
	sq_pushregistrytable(vm);
	script_internal::set_slot(vm, "my_player_nr", SQInteger(player_nr));
	sq_poptop(vm);
}

void script_vm_t::resume_main()
{
	if (!sq_canresumevm(vm)) {
		return;
	}
	sq_resumevm(vm, SQFalse, 10000);
	if (sq_getvmstate(vm) != SQ_VMSTATE_SUSPENDED) {
		// call_script returned before its pop, so the finished script's function is still on the
		// stack. -1 means that no height is recorded; a script that suspends again keeps its
		// height for the next resume.
		if (main_suspended_top >= 0 && sq_gettop(vm) > main_suspended_top) {
			sq_settop(vm, main_suspended_top);
		}
		main_suspended_top = -1;
	}
}

// On success the job's stack ends with the function and the root table as its "this" object, and
// the caller pushes the arguments after them. On failure nothing of the call is left there.
const char *script_vm_t::intern_prepare_call(HSQUIRRELVM &job, call_type_t ct, const char *function)
{
	switch (ct) {
	case FORCE:
	case FORCEX:
		// Resumed before anything of this call is pushed, so that the resumed work finds its own stack.
		if (sq_getvmstate(vm) == SQ_VMSTATE_SUSPENDED) {
			resume_main();
		}
		job = vm;
		// A forced call must finish without suspending. A tool call refused for that reason names
		// this function in its error text.
		sq_block_suspend(vm, function);
		break;
	case QUEUED:
		job = thread;
		break;
	case ATTEMPT:
		if (sq_getvmstate(thread) == SQ_VMSTATE_SUSPENDED) {
			return "suspended";
		}
		job = thread;
		break;
	}
	dbg->message(
	    "script_vm_t::intern_prepare_call", "ct=%d function=%s stack=%d", int(ct), function, int(sq_gettop(job)));
	sq_pushroottable(job);
	sq_pushstring(job, function, -1);
	if (SQ_FAILED(sq_get(job, -2))) {
		sq_poptop(job);
		// The block is otherwise lifted in intern_call_function, which a failed preparation does
		// not reach.
		if (ct == FORCE || ct == FORCEX) {
			sq_block_suspend(vm, nullptr);
		}
		return "Function not found";
	}
	sq_remove(job, -2);
	sq_pushroottable(job);
	return nullptr;
}

const char *script_vm_t::intern_finish_call(HSQUIRRELVM job, call_type_t ct, int nparams, bool retvalue)
{
	const SQInteger top = sq_gettop(job);
	const bool thread_call = ct == QUEUED || ct == ATTEMPT;
	bool busy = sq_getvmstate(job) == SQ_VMSTATE_SUSPENDED;
	if (thread_call && !busy) {
		// Calls already in the queue go first, so a new one may not overtake them even when the
		// thread is idle.
		busy = script_internal::registry_array_size(job, "queue") > 0;
	}
	if (busy) {
		if (ct == QUEUED) {
			intern_queue_call(job, nparams, retvalue);
		}
		else if (ct == ATTEMPT) {
			// nparams counts the root table too: with one argument it is 2, and 3 values go, the
			// function included.
			sq_pop(job, nparams + 1);
		}
		if (thread_call) {
			intern_resume_call(job);
			return "suspended";
		}
	}
	if (ct == QUEUED) {
		intern_make_pending_callback_active();
	}
	sq_pushregistrytable(job);
	// Tells intern_call_function that the caller takes this result directly, so the callbacks are
	// not run for it.
	script_internal::set_slot(job, "was_queued", false);
	sq_poptop(job);
	script_internal::check_stack("intern_finish_call", 1, top, top, sq_gettop(job));
	return intern_call_function(job, ct, nparams, retvalue);
}

const char *script_vm_t::intern_call_function(HSQUIRRELVM job, call_type_t ct, int nparams, bool retvalue)
{
	const SQInteger top = sq_gettop(job);
	dbg->message(
	    "script_vm_t::intern_call_function", "start: stack=%d nparams=%d ret=%d", int(top), nparams, int(retvalue));
	const bool strict = ct == FORCE || ct == FORCEX;
	const char *err = nullptr;
	if (SQ_FAILED(sq_call_restricted(job, nparams, retvalue, strict, ct == FORCEX ? 100000 : 10000))) {
		err = "Call function failed";
		// A failed call pushes no result, so only the function is left to remove.
		retvalue = false;
	}
	if (strict) {
		sq_block_suspend(vm, nullptr);
	}
	if (sq_getvmstate(job) == SQ_VMSTATE_SUSPENDED) {
		assert(ct != FORCE && ct != FORCEX && "ct != FORCE && ct != FORCEX");
		// The value on the stack is not the function's result yet. The registry notes whether one
		// is wanted and how many parameters the call had.
		if (retvalue) {
			sq_poptop(job);
		}
		sq_pushregistrytable(job);
		script_internal::set_slot(job, "retvalue", retvalue);
		script_internal::set_slot(job, "nparams", SQInteger(nparams));
		sq_poptop(job);
		return "suspended";
	}
	if (retvalue) {
		sq_remove(job, -2);
		if (ct == QUEUED && script_internal::registry_bool(job, "was_queued", false)) {
			intern_call_callbacks(job);
		}
	}
	else {
		sq_poptop(job);
	}
	// With one argument and a result, top is 3 and nparams is 2, so 3 - 2 - 1 + 1 = 1: only the
	// result remains.
	script_internal::check_stack(
	    "intern_call_function", 2, top, top - nparams - 1 + (retvalue ? 1 : 0), sq_gettop(job));
	dbg->message("script_vm_t::intern_call_function", "stack=%d err=%s", int(sq_gettop(job) - (retvalue ? 1 : 0)),
	    err ? err : "(null)");
	return err;
}

namespace {

void log_line(log_t *log, const char *tag, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	log->vmessage("Script", tag, format, args);
	va_end(args);
}

} // namespace

void script_vm_t::log_capped(const char *tag, const char *text, size_t full)
{
	if (logged_in_all >= LOG_BYTES_IN_ALL) {
		return;
	}
	const sint32 month = karte_t::world ? karte_t::world->get_current_month() : 0;
	if (month != log_month) {
		log_month = month;
		logged_this_month = 0;
	}
	if (logged_this_month >= LOG_BYTES_PER_MONTH) {
		return;
	}
	// The tightest limit wins: a text of 1000 bytes with 300 left this month and more left
	// elsewhere is cut to 300. The limit per call also keeps the write within the callers'
	// buffers, as full may be longer than what they hold.
	const size_t kept = std::min(
	    {full, LOG_BYTES_PER_CALL, LOG_BYTES_PER_MONTH - logged_this_month, LOG_BYTES_IN_ALL - logged_in_all});
	logged_this_month += kept;
	logged_in_all += kept;
	log_line(log, tag, "%.*s", int(kept), text);
	if (logged_in_all >= LOG_BYTES_IN_ALL) {
		log_line(log, tag, "script output dropped from now on: at most %zu bytes in all", LOG_BYTES_IN_ALL);
	}
	else if (logged_this_month >= LOG_BYTES_PER_MONTH) {
		log_line(log, tag, "script output dropped until next month: at most %zu bytes a month", LOG_BYTES_PER_MONTH);
		logged_this_month = LOG_BYTES_PER_MONTH;
	}
	else if (kept < full) {
		log_line(log, tag, "%zu bytes of this output dropped: at most %zu bytes a call", full - kept, LOG_BYTES_PER_CALL);
	}
}

void script_vm_t::printfunc(HSQUIRRELVM vm, const char *format, ...)
{
	script_vm_t *host = host_of(vm);
	if (!host || host->logged_in_all >= LOG_BYTES_IN_ALL) {
		return;
	}
	char text[LOG_BYTES_PER_CALL + 1];
	va_list args;
	va_start(args, format);
	// vsnprintf returns the length the whole text would have had, so log_capped can tell how much
	// was dropped.
	const int full = vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	if (full > 0) {
		host->log_capped("Print", text, size_t(full));
	}
}

void script_vm_t::errorfunc(HSQUIRRELVM vm, const char *format, ...)
{
	// Line breaks around the format are stripped so that the markers below compare equal:
	// "<error>" followed by a line break becomes plain "<error>".
	std::string piece = format;
	const size_t first = piece.find_first_not_of('\n');
	piece.erase(0, first == std::string::npos ? piece.size() : first);
	while (!piece.empty() && piece.back() == '\n') {
		piece.pop_back();
	}
	script_vm_t *host = host_of(vm);
	va_list args;
	va_start(args, format);
	// The call stack shows the values of local variables, which a script makes as long as it likes.
	char text[LOG_BYTES_PER_CALL + 1];
	const int full = vsnprintf(text, sizeof(text), piece.c_str(), args);
	va_end(args);
	if (host && full > 0) {
		host->log_capped("Error", text, size_t(full));
	}
	// A report is a run of calls: "<error>" empties the shared buffer, the pieces between add a
	// line each, and "</error>" shows the window and gives the collected text to the host.
	cbuffer_t &buf = error_buffer();
	if (piece == "<error>") {
		buf.clear();
		buf.append("<st>An error occured within a script!</st><br>\n");
	}
	else if (piece == "</error>") {
		show_error_window(buf.get_str());
		if (host) {
			host->set_error(buf.get_str());
		}
	}
	else if (buf.len() < ERROR_TEXT_BYTES) {
		buf.append(text);
		buf.append("<br>");
	}
}
