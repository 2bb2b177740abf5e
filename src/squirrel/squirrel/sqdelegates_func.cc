// Default delegates of closures, generators and threads.
#include "squirrel/squirrel/sqapi_aux.h"
#include "squirrel/squirrel/sqarray.h"
#include "squirrel/squirrel/sqclosure.h"
#include "squirrel/squirrel/sqdelegates.h"
#include "squirrel/squirrel/sqgenerator.h"
#include "squirrel/squirrel/sqstate.h"
#include "squirrel/squirrel/sqtable.h"

namespace {

SQInteger closure_call_with(HSQUIRRELVM v, SQBool raise)
{
	// The closure itself lies in slot 1 and is not an argument. For f.call(env, a, b) the stack
	// holds four values and the call takes three, with env as "this". With raise false the error
	// handler is not invoked, but a failure is still returned as an error to the calling script.
	return SQ_SUCCEEDED(sq_call(v, sq_gettop(v) - 1, SQTrue, raise)) ? 1 : SQ_ERROR;
}

SQInteger closure_acall_with(HSQUIRRELVM v, SQBool raise)
{
	// The copied handle keeps the argument array alive through the call. Its first element serves
	// as "this", so the array's length is already the full parameter count.
	SQObjectPtr args = stack_get(v, 2);
	SQArray *a = _array(args);
	const SQInteger nparams = a->Size();
	// Room for all at once: one by one the stack would grow a little at each step, and in a metamethod, where it
	// cannot grow, the values not pushed would leave the call taking values below them.
	if (SQ_FAILED(sq_reservestack(v, nparams + 1))) {
		return SQ_ERROR;
	}
	sq_aux_push(v, stack_get(v, 1));
	for (SQInteger i = 0; i < nparams; i++) {
		sq_aux_push(v, a->_values[SQUnsignedInteger(i)]);
	}
	return SQ_SUCCEEDED(sq_call(v, nparams, SQTrue, raise)) ? 1 : SQ_ERROR;
}

void new_slot(SQTable *t, SQSharedState *ss, const char *key, const SQObjectPtr &val)
{
	t->NewSlot(SQObjectPtr(SQString::Create(ss, key)), val);
}

} // namespace

SQInteger closure_call(HSQUIRRELVM v)
{
	return closure_call_with(v, SQTrue);
}

SQInteger closure_pcall(HSQUIRRELVM v)
{
	return closure_call_with(v, SQFalse);
}

SQInteger closure_acall(HSQUIRRELVM v)
{
	return closure_acall_with(v, SQTrue);
}

SQInteger closure_pacall(HSQUIRRELVM v)
{
	return closure_acall_with(v, SQFalse);
}

SQInteger closure_bindenv(HSQUIRRELVM v)
{
	// The environment is taken from the top of the stack and a new closure bound to it is pushed.
	// The closure in slot 1 keeps its own environment.
	return SQ_SUCCEEDED(sq_bindenv(v, 1)) ? 1 : SQ_ERROR;
}

SQInteger closure_getroot(HSQUIRRELVM v)
{
	return SQ_SUCCEEDED(sq_getclosureroot(v, -1)) ? 1 : SQ_ERROR;
}

SQInteger closure_setroot(HSQUIRRELVM v)
{
	if (SQ_FAILED(sq_setclosureroot(v, -2))) {
		return SQ_ERROR;
	}
	// Setting the root has popped the table, so the closure is on top again and is returned.
	return 1;
}

SQInteger closure_getinfos(HSQUIRRELVM v)
{
	SQSharedState *ss = sq_vm_ss(v);
	SQObjectPtr o = stack_get(v, 1);
	SQTable *res = SQTable::Create(ss, 4);
	// Each new table or array is put in a handle at once, which owns it while further objects are
	// created.
	SQObjectPtr resobj(res);
	if (sqtype(o) == OT_CLOSURE) {
		SQFunctionProto *f = _closure(o)->_function;
		// A variable argument list takes one more entry, the text "..." in the last place: two
		// named parameters with it give three entries, with "..." at index 2.
		const SQInteger nparams = f->_nparameters + (f->_varparams ? 1 : 0);
		SQArray *params = SQArray::Create(ss, nparams);
		SQObjectPtr paramsobj(params);
		for (SQInteger n = 0; n < f->_nparameters; n++) {
			params->Set(n, f->_parameters[n]);
		}
		if (f->_varparams) {
			params->Set(nparams - 1, SQObjectPtr(SQString::Create(ss, "...", -1)));
		}
		SQArray *defparams = SQArray::Create(ss, f->_ndefaultparams);
		SQObjectPtr defobj(defparams);
		for (SQInteger j = 0; j < f->_ndefaultparams; j++) {
			defparams->Set(j, _closure(o)->_defaultparams[j]);
		}
		new_slot(res, ss, "native", SQObjectPtr(false));
		new_slot(res, ss, "name", f->_name);
		new_slot(res, ss, "src", f->_sourcename);
		new_slot(res, ss, "parameters", paramsobj);
		new_slot(res, ss, "varargs", SQObjectPtr(SQInteger(f->_varparams ? 1 : 0)));
		new_slot(res, ss, "defparams", defobj);
	} else {
		SQNativeClosure *nc = _nativeclosure(o);
		new_slot(res, ss, "native", SQObjectPtr(true));
		new_slot(res, ss, "name", nc->_name);
		new_slot(res, ss, "paramscheck", SQObjectPtr(SQInteger(nc->_nparamscheck)));
		// Stays null when the native function has no type check. Otherwise it becomes an array
		// with one integer mask for each checked parameter.
		SQObjectPtr typecheck;
		if (nc->_typecheck.size() > 0) {
			SQArray *tc = SQArray::Create(ss, SQInteger(nc->_typecheck.size()));
			typecheck = SQObjectPtr(tc);
			for (SQUnsignedInteger n = 0; n < nc->_typecheck.size(); n++) {
				tc->Set(SQInteger(n), SQObjectPtr(SQInteger(nc->_typecheck[n])));
			}
		}
		new_slot(res, ss, "typecheck", typecheck);
	}
	sq_aux_push(v, resobj);
	return 1;
}

SQInteger generator_getstatus(HSQUIRRELVM v)
{
	SQObjectPtr &o = stack_get(v, 1);
	switch (_generator(o)->_state) {
	case SQGenerator::eSuspended: sq_pushstring(v, "suspended", -1); break;
	case SQGenerator::eRunning: sq_pushstring(v, "running", -1); break;
	case SQGenerator::eDead: sq_pushstring(v, "dead", -1); break;
	}
	return 1;
}

namespace {

// A thread runs on its caller's budget: what it spends, its caller has spent, so that threads a script starts
// cannot multiply the work of one allowance.
class thread_budget_t {
public:
	thread_budget_t(HSQUIRRELVM caller, HSQUIRRELVM thread) : caller(caller), thread(thread), given(caller->_ops_remaining)
	{
		// The thread's allowance is brought to what the caller has left. If the caller has 1000
		// and the thread 200, the difference is 800. If the thread then ends with 700, the
		// destructor takes 300 from the caller.
		thread->AddOps(given - thread->_ops_remaining);
	}
	~thread_budget_t() { caller->_ops_remaining -= given - thread->_ops_remaining; }
	thread_budget_t(const thread_budget_t &) = delete;
	thread_budget_t &operator=(const thread_budget_t &) = delete;

private:
	HSQUIRRELVM caller;
	HSQUIRRELVM thread;
	// Kept from the start, as the destructor needs it to work out what was spent.
	const SQInteger given;
};

// Hands the thread's top value to the caller as the result.
SQInteger thread_result(HSQUIRRELVM v, HSQUIRRELVM thread)
{
	// The value must be copied to the caller before it is popped from the thread.
	sq_move(v, thread, -1);
	sq_pop(thread, 1);
	// An idle thread has finished, so only its function is kept, ready for another call. A
	// suspended one still needs the values of its frames.
	if (sq_getvmstate(thread) == SQ_VMSTATE_IDLE) {
		sq_settop(thread, 1);
	}
	return 1;
}

// Fails unless the thread is suspended.
bool thread_check_suspended(HSQUIRRELVM v, HSQUIRRELVM thread)
{
	// The error is raised on the caller's machine, since that is where the failing native returns.
	switch (sq_getvmstate(thread)) {
	case SQ_VMSTATE_IDLE: sq_throwerror(v, "cannot wakeup a idle thread"); return false;
	case SQ_VMSTATE_RUNNING: sq_throwerror(v, "cannot wakeup a running thread"); return false;
	default: return true;
	}
}

// After a failed resume the thread holds only its function again; one refused before it ran (nested too deeply)
// is still suspended in its frames, which keep their values.
void thread_reset_after_failure(HSQUIRRELVM thread)
{
	if (sq_getvmstate(thread) != SQ_VMSTATE_SUSPENDED) {
		sq_settop(thread, 1);
	}
}

} // namespace

SQInteger thread_call(HSQUIRRELVM v)
{
	// The copied handle keeps the thread alive while its code runs.
	SQObjectPtr o = stack_get(v, 1);
	HSQUIRRELVM thread = _thread(o);
	// The function of a running thread is not below its top: the call would run whatever value lies there.
	if (sq_getvmstate(thread) == SQ_VMSTATE_RUNNING) {
		return sq_throwerror(v, "cannot call a running thread");
	}
	// The count includes the thread object in slot 1, whose place the thread's root table takes as
	// "this". For t.call(a, b) it is 3: the root table, a and b.
	const SQInteger nparams = sq_gettop(v);
	if (SQ_FAILED(sq_reservestack(thread, nparams))) {
		// The failure was recorded on the thread. It is copied because the calling script sees
		// only its own machine's last error.
		v->_lasterror = thread->_lasterror;
		return SQ_ERROR;
	}
	sq_pushroottable(thread);
	for (SQInteger i = 2; i <= nparams; i++) {
		sq_move(thread, v, i);
	}
	bool ok;
	{
		// The inner block ends the budget's life right after the call, so the caller has paid
		// before the result or the error is handled.
		const thread_budget_t budget(v, thread);
		ok = SQ_SUCCEEDED(sq_call(thread, nparams, SQTrue, SQTrue));
	}
	if (ok) {
		sq_move(v, thread, -1);
		sq_pop(thread, 1);
		return 1;
	}
	v->_lasterror = thread->_lasterror;
	return SQ_ERROR;
}

SQInteger thread_wakeup(HSQUIRRELVM v)
{
	SQObjectPtr o = stack_get(v, 1);
	HSQUIRRELVM thread = _thread(o);
	if (!thread_check_suspended(v, thread)) {
		return SQ_ERROR;
	}
	// Tells the resume whether a value was pushed for the suspended call to return. Without an
	// argument that call returns null.
	const SQBool wakeupret = sq_gettop(v) > 1 ? SQTrue : SQFalse;
	if (wakeupret) {
		sq_move(thread, v, 2);
	}
	bool ok;
	{
		const thread_budget_t budget(v, thread);
		ok = SQ_SUCCEEDED(sq_wakeupvm(thread, wakeupret, SQTrue, SQTrue, SQFalse));
	}
	if (ok) {
		return thread_result(v, thread);
	}
	// Cutting the thread's stack does not lose the error, which is kept in _lasterror and copied
	// next.
	thread_reset_after_failure(thread);
	v->_lasterror = thread->_lasterror;
	return SQ_ERROR;
}

SQInteger thread_wakeupthrow(HSQUIRRELVM v)
{
	SQObjectPtr o = stack_get(v, 1);
	HSQUIRRELVM thread = _thread(o);
	if (!thread_check_suspended(v, thread)) {
		return SQ_ERROR;
	}
	sq_move(thread, v, 2);
	// Takes the value off the thread's stack and makes it the thread's last error. The final
	// SQTrue of the resume below then raises it at the point where the thread was suspended.
	sq_throwobject(thread);
	SQBool propagate = SQTrue;
	if (sq_gettop(v) > 2) {
		sq_getbool(v, 3, &propagate);
	}
	bool ok;
	{
		const thread_budget_t budget(v, thread);
		ok = SQ_SUCCEEDED(sq_wakeupvm(thread, SQFalse, SQTrue, SQTrue, SQTrue));
	}
	if (ok) {
		return thread_result(v, thread);
	}
	thread_reset_after_failure(thread);
	// This decides only about errors the thread did not catch. With the third argument false, such
	// an error is dropped and the script receives null.
	if (propagate) {
		v->_lasterror = thread->_lasterror;
		return SQ_ERROR;
	}
	return 0;
}

SQInteger thread_getstatus(HSQUIRRELVM v)
{
	SQObjectPtr &o = stack_get(v, 1);
	switch (sq_getvmstate(_thread(o))) {
	case SQ_VMSTATE_IDLE: sq_pushstring(v, "idle", -1); break;
	case SQ_VMSTATE_RUNNING: sq_pushstring(v, "running", -1); break;
	case SQ_VMSTATE_SUSPENDED: sq_pushstring(v, "suspended", -1); break;
	default: return sq_throwerror(v, "internal VM error");
	}
	return 1;
}

SQInteger thread_getstackinfos(HSQUIRRELVM v)
{
	SQObjectPtr o = stack_get(v, 1);
	HSQUIRRELVM thread = _thread(o);
	// The description is built on the thread's own stack, so its height is noted here to be
	// restored on the way out.
	const SQInteger threadtop = sq_gettop(thread);
	SQInteger level;
	sq_getinteger(v, -1, &level);
	const SQInteger res = sq_aux_callstackinfos(thread, level);
	if (SQ_FAILED(res)) {
		sq_settop(thread, threadtop);
		// Only a text can be passed on as a message. An error of another type is replaced by a
		// fixed one.
		if (sqtype(thread->_lasterror) == OT_STRING) {
			sq_throwerror(v, _stringval(thread->_lasterror));
		} else {
			sq_throwerror(v, "unknown error");
		}
		return SQ_ERROR;
	}
	if (res > 0) {
		// A thread that asks for its own frames already has the description on its stack.
		if (thread != v) {
			sq_move(v, thread, -1);
			sq_settop(thread, threadtop);
		}
		return 1;
	}
	// Zero means that there is no frame at this level, and the script receives null.
	sq_settop(thread, threadtop);
	return 0;
}
