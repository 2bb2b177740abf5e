// Engine extensions for the script host: calls under an operation budget, resuming suspended
// machines, delivering pending results, the per-machine suspension blocker and typed instances.
#pragma once

#include "squirrel/squirrel.h"

// A call of the closure below the nparams values, allowed ops instructions; strict makes an
// exhausted budget an error at once instead of a suspension.
SQRESULT sq_call_restricted(HSQUIRRELVM v, SQInteger nparams, SQBool retval, SQBool strict, SQInteger ops);
// Continues a suspended machine with ops more instructions.
SQRESULT sq_resumevm(HSQUIRRELVM v, SQBool retval, SQInteger ops);
// The value on top becomes the result of the native call the machine is suspended in.
void sq_setwakeupretvalue(HSQUIRRELVM v);
// False while a suspended machine waits for the result of its native call.
bool sq_canresumevm(HSQUIRRELVM v);
// Native functions pushing the machine's counters.
SQInteger sq_get_ops_total(HSQUIRRELVM v);
SQInteger sq_get_ops_remaing(HSQUIRRELVM v);

// Work inside a native function is otherwise free: these let one pay for itself from the budget. The allowance is
// what is left (less the grace in a strict run), at least 0 and never more than most: whatever the native spends,
// a script that catches its error has the grace of instructions to handle it. A run that suspends when its budget
// is spent (not strict, called by the host) may spend up to most whatever is left: it pays the debt in the steps
// after, as its next instruction suspends until later allowances have covered it.
SQInteger sq_native_ops_allowance(HSQUIRRELVM v, SQInteger most);
void sq_spend_ops(HSQUIRRELVM v, SQInteger ops);

// While a blocker text is set, native functions must not suspend the machine.
void sq_block_suspend(HSQUIRRELVM v, const char *blocker);
const char *sq_get_suspend_blocker(HSQUIRRELVM v);
bool register_vm(HSQUIRRELVM v);
void unregister_vm(HSQUIRRELVM v);

// Formats the message into the last error; -1.
SQRESULT sq_raise_error(HSQUIRRELVM v, const SQChar *s, ...) __attribute__((format(printf, 2, 3)));
// The user pointer of the instance at index whose class (or a base) carries tag; null with an
// error otherwise.
SQUserPointer get_instanceup(HSQUIRRELVM v, SQInteger index, SQUserPointer tag, const char *class_name);
