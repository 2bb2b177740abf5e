// The host of one script virtual machine: loading scripts, calls under operation budgets, suspension.
#pragma once

#include <map>
#include <string>

#include "script/api_param.h"
#include "script/script_changes.h"
#include "squirrel/squirrel.h"
#include "utils/plainstring.h"
#include "veltypes.h"

class log_t;

/// One script virtual machine with a second machine (a script thread) for calls that may suspend, its log and
/// its error text. A call returns null for success, "suspended" when the answer comes later, or an error text.
class script_vm_t {
public:
	/// FORCE and FORCEX run at once on the main machine and may not suspend; QUEUED runs on the thread machine,
	/// may suspend, and waits in the queue while that machine is busy; ATTEMPT is QUEUED that never waits.
	enum call_type_t { FORCE = 0, FORCEX = 1, QUEUED = 2, ATTEMPT = 3 };

	/// The log file replaces an older one of that name.
	script_vm_t(const char *include_path, const char *log_name);
	/// Where the game keeps the script log of that name: in the user folder, beside the program's own log.
	static std::string log_path(const char *name);
	~script_vm_t();
	script_vm_t(const script_vm_t &) = delete;
	script_vm_t &operator=(const script_vm_t &) = delete;

	/// Loads a script file (text or compiled closure stream) into the main machine and runs it.
	const char *call_script(const char *filename);
	/// Compiles and runs code on the main machine; answers the host's error text, which may stem from an earlier
	/// call.
	const char *eval_string(const char *code);

	static bool is_call_suspended(const char *err);

	/// The player the scripts act for; 15 for a scenario.
	void set_my_player(uint8 player_nr);

	/// Calls a script function with the arguments and reads its result into ret; "suspended" leaves ret as it was.
	template <class R, class... A>
	const char *call_function(call_type_t ct, const char *function, R &ret, const A &...args)
	{
		const script_changes_t::hold_t hold;
		HSQUIRRELVM job;
		if (const char *err = intern_prepare_call(job, ct, function)) {
			return err;
		}
		(script_api::param<A>::push(job, args), ...);
		if (const char *err = intern_finish_call(job, ct, int(sizeof...(A)) + 1, true)) {
			return err;
		}
		ret = script_api::param<R>::get(job, -1);
		sq_poptop(job);
		return nullptr;
	}

	/// First step of a call: hands back the machine on which the caller pushes the arguments.
	const char *intern_prepare_call(HSQUIRRELVM &job, call_type_t ct, const char *function);
	/// Second step: nparams counts the instance. With retvalue the result lies on top of job's stack afterwards,
	/// for the caller to remove.
	const char *intern_finish_call(HSQUIRRELVM job, call_type_t ct, int nparams, bool retvalue);

	/// A result callback for the next QUEUED call: a native function of the registry table; the caller then pushes
	/// n arguments, the n-th a placeholder for the result, and any further ones. False when there is no such
	/// function, and then nothing was pushed.
	bool intern_prepare_pending_callback(const char *function, sint32 n);
	/// m is the number of arguments pushed plus one.
	void intern_store_pending_callback(sint32 m);
	/// Drops a pending callback that no call took.
	void clear_pending_callback();

	/// Installed in the engine.
	/// What one print() or error piece of a script may write to the log, all of them in one game month, and all of
	/// them while the host lives; the rest is dropped, and the log says so.
	static constexpr size_t LOG_BYTES_PER_CALL = 4096, LOG_BYTES_PER_MONTH = size_t(1) << 20,
	                        LOG_BYTES_IN_ALL = size_t(16) << 20;
	static void printfunc(HSQUIRRELVM vm, const char *format, ...);
	static void errorfunc(HSQUIRRELVM vm, const char *format, ...);

	/// The last error text, or null; it stays until the host is destroyed.
	const char *get_error() const { return error; }
	HSQUIRRELVM get_vm() const { return vm; }
	HSQUIRRELVM get_thread() const { return thread; }
	const char *get_include_path() const { return include_path; }
	log_t *get_log() const { return log; }

private:
	const char *intern_call_function(HSQUIRRELVM job, call_type_t ct, int nparams, bool retvalue);
	void intern_queue_call(HSQUIRRELVM job, int nparams, bool retvalue);
	void intern_resume_call(HSQUIRRELVM job);
	bool intern_prepare_queued(HSQUIRRELVM job, int &nparams, bool &retvalue);
	void intern_make_pending_callback_active();
	void intern_make_queued_callback_active();
	void intern_call_callbacks(HSQUIRRELVM job);
	/// The main machine's suspended script file: resumed once, and its closure dropped when it has ended.
	void resume_main();
	void set_error(const char *text) { error = text; }
	/// Logs the text of `full` bytes, of which `text` holds the first LOG_BYTES_PER_CALL at most, within the caps.
	void log_capped(const char *tag, const char *text, size_t full);

	HSQUIRRELVM vm;
	HSQUIRRELVM thread;
	log_t *log;
	plainstring error;
	plainstring include_path;
	/// The stack height of the main machine below the closure of a script file that suspended; -1 for none.
	SQInteger main_suspended_top = -1;
	/// The game month of the log budget, what the script logged in it, and in all.
	sint32 log_month = -1;
	size_t logged_this_month = 0;
	size_t logged_in_all = 0;
};

/// The machines that wait for an answer from outside the script (a tool run over the network), by key.
class suspended_scripts_t {
public:
	/// A key not in use, derived from the pointer; never 0.
	static uint32 get_unique_key(const void *ptr);
	/// The caller then suspends the machine.
	static void register_suspended_script(uint32 key, HSQUIRRELVM vm);
	/// The machine stored under the key, or null.
	static HSQUIRRELVM remove_suspended_script(uint32 key);
	static void remove_vm(HSQUIRRELVM vm);
	/// The answer becomes the result of the native call the machine waits in; it continues at the next resumption.
	template <class T>
	static void tell_return_value(uint32 key, T value)
	{
		HSQUIRRELVM vm = remove_suspended_script(key);
		if (!vm) {
			return;
		}
		script_api::param<T>::push(vm, value);
		sq_setwakeupretvalue(vm);
		set_waiting(vm, false);
	}

private:
	static void set_waiting(HSQUIRRELVM vm, bool waits);
	static std::map<uint32, HSQUIRRELVM> &table();
};
