/*
 * Runs scripts on a virtual machine under an instruction budget and lets the host pause and
 * continue them. A call or a resume tops up the machine's budget when it is low, sets the strict
 * flag for the run and puts the old one back afterwards. When a native call that wants a result
 * has suspended the machine, that result has to be delivered before the run goes on. A shared
 * table keyed by machine holds the suspension blocker, so a machine must be registered before one
 * can be set.
 */
#include "squirrel/sq_extensions.h"

#include <algorithm>
#include <cstdarg>

#include "squirrel/squirrel/sqclass.h"
#include "squirrel/squirrel/sqvm.h"
#include "tpl/ptrhashtable_tpl.h"

namespace {

struct my_vm_info_t {
	const char *suspend_blocker = nullptr;
};

ptrhashtable_tpl<SQVM *, my_vm_info_t> &vm_info()
{
	static ptrhashtable_tpl<SQVM *, my_vm_info_t> table;
	return table;
}

} // namespace

SQRESULT sq_call_restricted(HSQUIRRELVM v, SQInteger nparams, SQBool retval, SQBool strict, SQInteger ops)
{
	// What earlier calls left past the memory limit stops the next one before it starts.
	if (!v->_suspended && !v->CanAllocate(0)) {
		v->Pop(nparams);
		return SQ_ERROR;
	}
	// Tops up for outermost calls; nested ones share the running budget. The limit keeps unused
	// allowances from piling up: with ops 1000, 3999 left gets more and 4000 does not.
	if (v->_ops_remaining < 4 * ops && v->_callsstacksize == 0 && !v->_suspended) {
		v->AddOps(ops);
	}
	const bool save = v->_ops_strict;
	v->_ops_strict = strict != 0;
	const SQRESULT ret = sq_call(v, nparams, retval, SQTrue);
	v->_ops_strict = save;
	return ret;
}

SQRESULT sq_resumevm(HSQUIRRELVM v, SQBool retval, SQInteger ops)
{
	if (v->_ops_remaining < 4 * ops) {
		v->AddOps(ops);
	}
	const bool save = v->_ops_strict;
	v->_ops_strict = false;
	const SQRESULT ret = sq_wakeupvm(v, SQFalse, retval, SQTrue, SQFalse);
	v->_ops_strict = save;
	return ret;
}

void sq_setwakeupretvalue(HSQUIRRELVM v)
{
	if (v->_suspended) {
		// -1 means that no stack slot waits for the value, which is popped either way.
		if (v->_suspended_target != -1) {
			v->GetAt(v->_stackbase + v->_suspended_target) = v->GetUp(-1);
		}
		v->Pop();
		v->_suspended_target = -1;
	}
}

bool sq_canresumevm(HSQUIRRELVM v)
{
	return !v->_suspended || v->_suspended_target == -1;
}

SQInteger sq_get_ops_total(HSQUIRRELVM v)
{
	sq_pushinteger(v, v->OpsTotal());
	return 1;
}

SQInteger sq_get_ops_remaing(HSQUIRRELVM v)
{
	sq_pushinteger(v, v->_ops_remaining);
	return 1;
}

SQInteger sq_native_ops_allowance(HSQUIRRELVM v, SQInteger most)
{
	// The native a script called directly, in a run the host started: the same test as for suspending.
	if (!v->_ops_strict && !v->_suspended && v->_nnativecalls == 2) {
		return most;
	}
	// What stays leaves a handler of the native's error the grace: a strict run has none of its own.
	const SQInteger left = v->_ops_strict ? v->_ops_remaining - v->_ops_grace : v->_ops_remaining;
	// With 500 left, a grace of 100 and most 1000, a strict run gets 400; with 50 left it gets 0.
	return std::min(std::max<SQInteger>(left, 0), most);
}

void sq_spend_ops(HSQUIRRELVM v, SQInteger ops)
{
	v->_ops_remaining -= ops;
}

void sq_block_suspend(HSQUIRRELVM v, const char *blocker)
{
	if (my_vm_info_t *info = vm_info().access(v)) {
		// Keeps the pointer, not a copy, so the text must outlive the block.
		info->suspend_blocker = blocker;
	}
}

const char *sq_get_suspend_blocker(HSQUIRRELVM v)
{
	const my_vm_info_t *info = vm_info().access(v);
	return info ? info->suspend_blocker : nullptr;
}

bool register_vm(HSQUIRRELVM v)
{
	if (vm_info().access(v)) {
		return false;
	}
	return vm_info().put(v, my_vm_info_t());
}

void unregister_vm(HSQUIRRELVM v)
{
	vm_info().remove(v);
}

SQRESULT sq_raise_error(HSQUIRRELVM v, const SQChar *s, ...)
{
	va_list vl;
	va_start(vl, s);
	v->Raise_Error_vl(s, vl);
	va_end(vl);
	return SQ_ERROR;
}

SQUserPointer get_instanceup(HSQUIRRELVM v, SQInteger index, SQUserPointer tag, const char *class_name)
{
	SQUserPointer ptr = nullptr;
	if (SQ_FAILED(sq_getinstanceup(v, index, &ptr, tag))) {
		sq_raise_error(v, "Expected instance of class %s.", class_name ? class_name : "<unknown>");
		return nullptr;
	}
	return ptr;
}
