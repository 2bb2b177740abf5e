// The queue of calls waiting for the thread machine, their resumption and the result callbacks.
#include <cassert>

#include "script/script.h"
#include "script/script_internal.h"
#include "squirrel/sq_extensions.h"
#include "veldebug.h"

namespace script_internal {

void set_slot(HSQUIRRELVM vm, const char *key, bool value)
{
	sq_pushstring(vm, key, -1);
	sq_pushbool(vm, value);
	// The table is at -3 under key and value; sq_newslot pops both, so the table is on top again.
	sq_newslot(vm, -3, SQFalse);
}

void set_slot(HSQUIRRELVM vm, const char *key, SQInteger value)
{
	sq_pushstring(vm, key, -1);
	sq_pushinteger(vm, value);
	sq_newslot(vm, -3, SQFalse);
}

bool push_registry_slot(HSQUIRRELVM vm, const char *key)
{
	sq_pushregistrytable(vm);
	sq_pushstring(vm, key, -1);
	// sq_rawget pops the key even when it fails, so only the registry table is left to take off.
	if (SQ_FAILED(sq_rawget(vm, -2))) {
		sq_poptop(vm);
		return false;
	}
	sq_remove(vm, -2);
	return true;
}

void store_registry_slot(HSQUIRRELVM vm, const char *key)
{
	sq_pushregistrytable(vm);
	sq_pushstring(vm, key, -1);
	sq_push(vm, -3);
	sq_newslot(vm, -3, SQFalse);
	sq_pop(vm, 2);
}

void delete_registry_slot(HSQUIRRELVM vm, const char *key)
{
	sq_pushregistrytable(vm);
	sq_pushstring(vm, key, -1);
	sq_rawdeleteslot(vm, -2, SQFalse);
	sq_poptop(vm);
}

bool registry_bool(HSQUIRRELVM vm, const char *key, bool fallback)
{
	if (!push_registry_slot(vm, key)) {
		return fallback;
	}
	SQBool b = fallback;
	// sq_getbool leaves b alone for a value that is not a bool, so the fallback also covers a slot
	// of the wrong type.
	sq_getbool(vm, -1, &b);
	sq_poptop(vm);
	return b;
}

SQInteger registry_integer(HSQUIRRELVM vm, const char *key, SQInteger fallback)
{
	if (!push_registry_slot(vm, key)) {
		return fallback;
	}
	SQInteger i = fallback;
	sq_getinteger(vm, -1, &i);
	sq_poptop(vm);
	return i;
}

SQInteger registry_array_size(HSQUIRRELVM vm, const char *key)
{
	if (!push_registry_slot(vm, key)) {
		return 0;
	}
	const SQInteger size = sq_gettype(vm, -1) == OT_ARRAY ? sq_getsize(vm, -1) : 0;
	sq_poptop(vm);
	return size;
}

void check_stack(const char *step, int id, SQInteger in, SQInteger expected, SQInteger out)
{
	if (expected != out) {
		dbg->warning(step, "(%d) stack in %d expected %d out %d", id, int(in), int(expected), int(out));
	}
}

} // namespace script_internal

using namespace script_internal;

namespace {

/// Packs the top count values into a new array, the topmost first, and removes them.
void pack_top(HSQUIRRELVM vm, SQInteger count)
{
	// With a, b, c on the stack and c on top, the array becomes [c, b, a]. The array itself covers
	// the values, so the i-th from the top is at -2 - i.
	sq_newarray(vm, 0);
	for (SQInteger i = 0; i < count; i++) {
		sq_push(vm, -2 - i);
		sq_arrayappend(vm, -2);
	}
	for (SQInteger i = 0; i < count; i++) {
		sq_remove(vm, -2);
	}
}

/// Appends the value on top to the array at index and pops it.
void append_to(HSQUIRRELVM vm, SQInteger array_index)
{
	sq_arrayappend(vm, array_index);
}

/// Whether the arrays at the two absolute indexes hold equal values in the same order.
bool equal_arrays(HSQUIRRELVM vm, SQInteger a, SQInteger b)
{
	const SQInteger size = sq_getsize(vm, a);
	if (sq_getsize(vm, b) != size) {
		return false;
	}
	for (SQInteger i = 0; i < size; i++) {
		sq_pushinteger(vm, i);
		sq_rawget(vm, a);
		sq_pushinteger(vm, i);
		sq_rawget(vm, b);
		const SQObjectType ta = sq_gettype(vm, -2), tb = sq_gettype(vm, -1);
		// Values of different kinds are unequal; comparing them could run a script's metamethod or fail.
		const bool numbers = (ta == OT_INTEGER || ta == OT_FLOAT) && (tb == OT_INTEGER || tb == OT_FLOAT);
		const bool same = (ta == tb || numbers) && sq_cmp(vm) == 0;
		sq_pop(vm, 2);
		if (!same) {
			return false;
		}
	}
	return true;
}

} // namespace

// Moves the call from the stack into the registry's "queue" unless an equal one waits there.
// "queued_callbacks" runs parallel to it: entry i lists the callbacks of call i and is an empty
// array when there are none, so both must grow and shrink together.
void script_vm_t::intern_queue_call(HSQUIRRELVM job, int nparams, bool retvalue)
{
	const SQInteger top = sq_gettop(job);
	sq_pushbool(job, retvalue);
	// nparams counts the instance but neither the function nor the flag, hence + 2. A call with
	// two arguments has nparams 3 and is stored as [retvalue, argument 2, argument 1, instance,
	// function].
	pack_top(job, nparams + 2);
	const SQInteger call = sq_gettop(job);

	push_registry_slot(job, "queue");
	const SQInteger queue = sq_gettop(job);
	const SQInteger count = sq_getsize(job, queue);
	SQInteger equal = -1;
	for (SQInteger i = 0; i < count && equal < 0; i++) {
		sq_pushinteger(job, i);
		sq_rawget(job, queue);
		if (equal_arrays(job, call, sq_gettop(job))) {
			equal = i;
		}
		sq_poptop(job);
	}
	const bool has_pending = push_registry_slot(job, "pending_callback");
	if (equal >= 0) {
		if (has_pending) {
			push_registry_slot(job, "queued_callbacks");
			sq_pushinteger(job, equal);
			if (SQ_SUCCEEDED(sq_rawget(job, -2))) {
				sq_push(job, -3);
				append_to(job, -2);
				sq_poptop(job);
			}
			sq_poptop(job);
			sq_poptop(job);
		}
		dbg->message("script_vm_t::intern_queue_call", "NOT QUEUED stack=%d", int(sq_gettop(job)));
	}
	else {
		sq_newarray(job, 0);
		if (has_pending) {
			sq_push(job, -2);
			append_to(job, -2);
			sq_remove(job, -2);
		}
		push_registry_slot(job, "queued_callbacks");
		sq_push(job, -2);
		append_to(job, -2);
		sq_pop(job, 2);
		sq_push(job, call);
		append_to(job, queue);
	}
	// Drops the packed call and whatever either branch left above it. With top 5 and nparams 3,
	// call is 2 and the height ends at 1, which is 5 - 3 - 1.
	sq_settop(job, call - 1);
	delete_registry_slot(job, "pending_callback");
	check_stack("intern_queue_call", 3, top, top - nparams - 1, sq_gettop(job));
	dbg->message("script_vm_t::intern_queue_call", "stack=%d", int(sq_gettop(job)));
}

// Continues the suspended call on job; once that has ended, takes its values off the stack and
// starts at most one call from the queue. "retvalue" and "nparams" come from the registry because
// the code that began the call has long returned.
void script_vm_t::intern_resume_call(HSQUIRRELVM job)
{
	bool retvalue = registry_bool(job, "retvalue", false);
	const SQInteger nparams = registry_integer(job, "nparams", 0);
	if (registry_bool(job, "wait_external", false)) {
		dbg->message("script_vm_t::intern_resume_call", "waits for external call to be able to proceed");
		return;
	}
	if (!sq_canresumevm(job)) {
		dbg->message("script_vm_t::intern_resume_call", "waiting for return value");
		return;
	}
	if (nparams < 0) {
		retvalue = false;
	}
	if (SQ_FAILED(sq_resumevm(job, retvalue, 10000))) {
		retvalue = false;
	}
	// Suspended again: "nparams" keeps its value, and the function and its arguments stay on the
	// stack for the next resumption.
	if (sq_getvmstate(job) == SQ_VMSTATE_SUSPENDED) {
		if (retvalue) {
			sq_poptop(job);
		}
		dbg->message("script_vm_t::intern_resume_call", "stack=%d", int(sq_gettop(job)));
		return;
	}
	const SQInteger top = sq_gettop(job);
	if (nparams < 0) {
		sq_settop(job, 0);
	}
	else if (retvalue) {
		// Function, instance and arguments are nparams + 1 values under the result; removing them
		// at -2 leaves the result on top, where intern_call_callbacks expects it.
		for (SQInteger i = 0; i <= nparams; i++) {
			sq_remove(job, -2);
		}
		intern_call_callbacks(job);
		sq_poptop(job);
	}
	else {
		sq_pop(job, nparams + 1);
	}
	dbg->message("script_vm_t::intern_resume_call", "in between stack=%d", int(sq_gettop(job)));
	if (nparams >= 0) {
		check_stack("intern_resume_call", 4, top, top - nparams - 1 - (retvalue ? 1 : 0), sq_gettop(job));
	}
	sq_pushregistrytable(job);
	// Minus one says that no counted values lie on the stack; a resumption that finds it ends by
	// clearing the whole stack.
	set_slot(job, "nparams", SQInteger(-1));
	sq_poptop(job);

	int queued_nparams = 0;
	bool queued_retvalue = false;
	if (intern_prepare_queued(job, queued_nparams, queued_retvalue)) {
		const char *err = intern_call_function(job, QUEUED, queued_nparams, queued_retvalue);
		if (!err && queued_retvalue) {
			sq_poptop(job);
		}
	}
	dbg->message("script_vm_t::intern_resume_call", "stack=%d", int(sq_gettop(job)));
}

bool script_vm_t::intern_prepare_queued(HSQUIRRELVM job, int &nparams, bool &retvalue)
{
	if (!push_registry_slot(job, "queue")) {
		return false;
	}
	if (sq_getsize(job, -1) == 0) {
		sq_poptop(job);
		return false;
	}
	sq_pushinteger(job, 0);
	sq_rawget(job, -2);
	sq_arrayremove(job, -2, 0);
	sq_remove(job, -2);
	const SQInteger call = sq_gettop(job);
	const SQInteger size = sq_getsize(job, call);
	// The array was packed topmost first, so reading it backwards pushes function, instance,
	// arguments and, last, the flag, which is popped again. Five entries give nparams 3.
	for (SQInteger i = size - 1; i >= 0; i--) {
		sq_pushinteger(job, i);
		sq_rawget(job, call);
	}
	SQBool flag = SQFalse;
	sq_tobool(job, -1, &flag);
	retvalue = flag;
	sq_poptop(job);
	sq_remove(job, call);
	nparams = int(size - 2);

	// Takes the first callback list just as the first call was taken, which keeps the two queues
	// in step.
	intern_make_queued_callback_active();
	sq_pushregistrytable(job);
	set_slot(job, "was_queued", true);
	sq_poptop(job);
	dbg->message("script_vm_t::intern_prepare_queued", "stack=%d nparams=%d ret=%d", int(sq_gettop(job)), nparams,
	    int(retvalue));
	return true;
}

void script_vm_t::intern_make_pending_callback_active()
{
	if (push_registry_slot(vm, "pending_callback")) {
		// Wraps the one record in an array, the shape an entry of "queued_callbacks" has, since
		// intern_call_callbacks expects a list.
		sq_newarray(vm, 0);
		sq_push(vm, -2);
		append_to(vm, -2);
		store_registry_slot(vm, "active_callbacks");
		sq_poptop(vm);
		delete_registry_slot(vm, "pending_callback");
	}
	else {
		// Without this, callbacks left from an earlier call could receive this call's result.
		delete_registry_slot(vm, "active_callbacks");
	}
}

void script_vm_t::intern_make_queued_callback_active()
{
	if (!push_registry_slot(vm, "queued_callbacks")) {
		return;
	}
	if (sq_getsize(vm, -1) > 0) {
		sq_pushinteger(vm, 0);
		sq_rawget(vm, -2);
		store_registry_slot(vm, "active_callbacks");
		sq_arrayremove(vm, -1, 0);
	}
	sq_poptop(vm);
}

void script_vm_t::intern_call_callbacks(HSQUIRRELVM job)
{
	const SQInteger result = sq_gettop(job);
	if (!push_registry_slot(job, "active_callbacks")) {
		return;
	}
	// Taken out of the registry before the call, so that the list is not used again for a later
	// result; the stack still holds it.
	delete_registry_slot(job, "active_callbacks");
	const SQInteger list = sq_gettop(job);
	if (sq_gettype(job, list) != OT_ARRAY || sq_getsize(job, list) == 0) {
		sq_settop(job, result);
		return;
	}
	sq_pushinteger(job, sq_getsize(job, list) - 1);
	sq_rawget(job, list);
	const SQInteger record = sq_gettop(job);
	const SQInteger size = sq_gettype(job, record) == OT_ARRAY ? sq_getsize(job, record) : 0;
	if (size < 3) {
		sq_settop(job, result);
		return;
	}
	sq_pushinteger(job, size - 1);
	sq_rawget(job, record);
	SQInteger k = 0;
	sq_getinteger(job, -1, &k);
	sq_poptop(job);
	// The function, the instance, then the arguments in their order.
	for (SQInteger i = size - 2; i >= 0; i--) {
		// position is -1 for the function, 0 for the instance and counts the arguments from 1.
		// With three arguments and n = 2, size is 6 and k is 3; i = 1 gives position 2, which
		// equals k - 1, so the result replaces the placeholder.
		const SQInteger position = size - 3 - i;
		if (position >= 1 && position == k - 1) {
			sq_push(job, result);
		}
		else {
			sq_pushinteger(job, i);
			sq_rawget(job, record);
		}
	}
	sq_call_restricted(job, size - 2, SQFalse, SQTrue, 100);
	sq_settop(job, result);
}

bool script_vm_t::intern_prepare_pending_callback(const char *function, sint32 n)
{
	sq_pushregistrytable(vm);
	// The deepest of the values packed later, so it ends up last in the record, where
	// intern_call_callbacks reads it as k.
	sq_pushinteger(vm, n + 1);
	sq_pushstring(vm, function, -1);
	if (SQ_FAILED(sq_rawget(vm, -3))) {
		sq_pop(vm, 2);
		return false;
	}
	sq_pushroottable(vm);
	return true;
}

void script_vm_t::intern_store_pending_callback(sint32 m)
{
	// m counts the instance; the function and the position make it m + 2. The registry table
	// pushed by intern_prepare_pending_callback lies below them and is popped last.
	pack_top(vm, m + 2);
	store_registry_slot(vm, "pending_callback");
	sq_poptop(vm);
}

void script_vm_t::clear_pending_callback()
{
	delete_registry_slot(vm, "pending_callback");
}

uint32 suspended_scripts_t::get_unique_key(const void *ptr)
{
	// The cast can cut the pointer, so two objects may start from the same number; counting up
	// finds a free one. The key is not reserved until register_suspended_script stores it.
	uint32 key = uint32(reinterpret_cast<uintptr_t>(ptr));
	while (key == 0 || table().contains(key)) {
		key++;
	}
	return key;
}

void suspended_scripts_t::register_suspended_script(uint32 key, HSQUIRRELVM vm)
{
	table()[key] = vm;
	// While the flag is set, intern_resume_call returns without resuming; tell_return_value clears
	// it after handing over the answer.
	set_waiting(vm, true);
}

HSQUIRRELVM suspended_scripts_t::remove_suspended_script(uint32 key)
{
	const auto found = table().find(key);
	if (found == table().end()) {
		return nullptr;
	}
	HSQUIRRELVM vm = found->second;
	table().erase(found);
	return vm;
}

void suspended_scripts_t::remove_vm(HSQUIRRELVM vm)
{
	// An answer that comes later finds no machine under its key, and tell_return_value ignores it.
	std::erase_if(table(), [vm](const auto &entry) { return entry.second == vm; });
}

void suspended_scripts_t::set_waiting(HSQUIRRELVM vm, bool waits)
{
	sq_pushregistrytable(vm);
	set_slot(vm, "wait_external", waits);
	sq_poptop(vm);
}

std::map<uint32, HSQUIRRELVM> &suspended_scripts_t::table()
{
	static std::map<uint32, HSQUIRRELVM> scripts;
	return scripts;
}
