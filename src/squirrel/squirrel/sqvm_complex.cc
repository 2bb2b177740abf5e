// The interpreter's instructions that call out, may fail or change frames.
#include <cstdint>

#include "squirrel/squirrel/sqarray.h"
#include "squirrel/squirrel/sqclass.h"
#include "squirrel/squirrel/sqclosure.h"
#include "squirrel/squirrel/sqgenerator.h"
#include "squirrel/squirrel/sqstate.h"
#include "squirrel/squirrel/sqstring.h"
#include "squirrel/squirrel/sqtable.h"
#include "squirrel/squirrel/sqvm.h"
#include "squirrel/squirrel/sqvm_values.h"

using namespace sqvm_values;

// Both macros read _stack._vals and _stackbase afresh at each use, so after a call that enters or
// leaves a frame the same STK(n) names a slot of the frame that is now current. TARGET also needs
// a local called arg0.
#define STK(a) _stack._vals[_stackbase + (a)]
#define TARGET STK(arg0)

namespace {

// Leaves the frame with the value in v's scratch register: to the native caller (outres, which may
// be the scratch register itself) when the frame was entered from native code, else on in the loop.
int leave_frame(SQVM *v, SQInteger arg0, SQInteger arg1, SQInteger traps, SQObjectPtr &outres)
{
	// False means a calling frame of this same run goes on, so the loop simply continues there.
	if (!v->Return(arg0, arg1, v->temp_reg)) {
		return SQVM::EXEC_NEXT;
	}
	// The run counts the traps of its own frames only, so the count must be back at zero when its
	// entry frame leaves.
	assert(traps == 0);
	(void)traps;
	// The value passes through a local because outres may be temp_reg: clearing the register after
	// a direct assignment would wipe the result. The swap leaves the register empty first, then
	// outres is written.
	SQObjectPtr res;
	swap_obj(res, v->temp_reg);
	outres = res;
	return SQVM::EXEC_LEAVE;
}

} // namespace

// Leaves ExecComplex itself with EXEC_ERROR, so it fits only steps whose callee has already raised
// the error.
#define _CGUARD(exp) \
	{ \
		if (!(exp)) { \
			return EXEC_ERROR; \
		} \
	}

// Every instruction that calls out, may fail or changes frames; the machine's fields are current.
int SQVM::ExecComplex(SQInstruction _i_, SQInteger &traps, SQObjectPtr &outres)
{
	// The meaning of the operands depends on the instruction: W alone may be a slot, a literal
	// index, an immediate number, a count or a jump distance.
	const SQInteger arg0 = _i_.A;
	const SQInteger arg1 = _i_.W;
	const SQInteger arg2 = _i_.B;
	const SQInteger arg3 = _i_.C;
		switch (_i_.op) {
	case SQOP_SOURCELINE:
		if (_debughook) {
			CallDebugHook('l', arg1);
		}
		return EXEC_NEXT;
	case SQOP_LOADCONST: TARGET = ci->_literals[arg1]; return EXEC_NEXT;
	case SQOP_LOADINT: set_int(TARGET, arg1); return EXEC_NEXT;
	case SQOP_LOADFLOAT: set_float(TARGET, float_bits(_i_.W)); return EXEC_NEXT;
	case SQOP_LOADCONST2:
		TARGET = ci->_literals[arg1];
		STK(arg2) = ci->_literals[arg3];
		return EXEC_NEXT;
	case SQOP_TAILCALL: {
		SQObjectPtr &t = STK(arg1);
		// Only a plain script closure can take over the current frame. Generators, natives,
		// classes and callable objects drop to the ordinary call below.
		if (sqtype(t) == OT_CLOSURE && !_closure(t)->_function->_bgenerator) {
			// Holds a reference of its own, since copying the arguments down may overwrite the
			// slot t refers to.
			SQObjectPtr clo = t;
			const SQInteger last_top = _top;
			// Captured variables must move off the stack before the arguments overwrite this
			// frame's slots, or closures holding them would see the new values.
			if (_openouters) {
				CloseOuters(&_stack._vals[_stackbase]);
			}
			// Ascending order keeps overlapping ranges intact: with arg2 = 1 and arg3 = 3, slots
			// 1, 2, 3 move to 0, 1, 2, and each is read before it is overwritten.
			for (SQInteger i = 0; i < arg3; i++) {
				STK(i) = STK(arg2 + i);
			}
			// Hands on this frame's own target, so the callee's result lands where the caller
			// expected this function's result.
			_CGUARD(StartCall(_closure(clo), ci->_target, arg3, _stackbase, true));
			// Keeps the higher of the two tops: 40 before and 30 after gives 40, while 50 after
			// stays 50.
			if (last_top >= _top) {
				_top = last_top;
			}
			return EXEC_NEXT;
		}
	}
		[[fallthrough]];
	case SQOP_CALL: {
		// A copy, because the result or the callee's frame may overwrite the slot the callee came
		// from.
		SQObjectPtr clo = STK(arg1);
		// A target of -1 means the result is dropped.
		const SQInteger sarg0 = sq_call_target(_i_.A);
		switch (sqtype(clo)) {
		case OT_CLOSURE: _CGUARD(StartCall(_closure(clo), sarg0, arg3, _stackbase + arg2, false)); return EXEC_NEXT;
		case OT_NATIVECLOSURE: {
			bool suspend;
			SQObjectPtr ret;
			_CGUARD(CallNative(_nativeclosure(clo), arg3, _stackbase + arg2, ret, suspend));
			// The frame stays on the call stack. Target, root flag and trap count are saved in the
			// machine, as these locals end with the return, and the native's value goes out
			// through outres.
			if (suspend) {
				_suspended = SQTrue;
				_suspended_target = sarg0;
				_suspended_root = ci->_root;
				_suspended_traps = traps;
				outres = ret;
				return EXEC_LEAVE;
			}
			if (sarg0 != -1) {
				STK(arg0) = ret;
			}
			return EXEC_NEXT;
		}
		case OT_CLASS: {
			SQObjectPtr inst;
			SQObjectPtr ctor;
			_CGUARD(CreateClassInstance(_class(clo), inst, ctor));
			_CGUARD(CanAllocate(0));
			// The instance is stored before the constructor runs, and the constructor gets target
			// -1 or a discarded ret, so its return value cannot replace the new object.
			if (sarg0 != -1) {
				STK(arg0) = inst;
			}
			if (sqtype(ctor) == OT_CLOSURE) {
				// The first argument slot is the constructor's "this".
				STK(arg2) = inst;
				_CGUARD(StartCall(_closure(ctor), -1, arg3, _stackbase + arg2, false));
			} else if (sqtype(ctor) == OT_NATIVECLOSURE) {
				bool dummy;
				SQObjectPtr ret;
				STK(arg2) = inst;
				_CGUARD(CallNative(_nativeclosure(ctor), arg3, _stackbase + arg2, ret, dummy));
			}
			return EXEC_NEXT;
		}
		case OT_TABLE:
		case OT_USERDATA:
		case OT_INSTANCE: {
			SQObjectPtr mm;
			if (_delegable(clo)->GetMetaMethod(this, MT_CALL, mm)) {
				// Push does not check for room, so it is reserved here. With arg3 = 2 the object
				// and two arguments are pushed, and 2 + 1 + 15 = 18 slots above _top are asked
				// for.
				if (!EnsureStack(_top + arg3 + 1 + MIN_STACK_OVERHEAD)) {
					Raise_Error("stack overflow, cannot resize stack while in  a metamethod");
					return EXEC_ERROR;
				}
				// The handler receives the called object first, then all the call's arguments,
				// including its "this".
				Push(clo);
				for (SQInteger i = 0; i < arg3; i++) {
					Push(STK(arg2 + i));
				}
				SQObjectPtr res;
				_CGUARD(CallMetaMethod(mm, MT_CALL, arg3 + 1, res));
				if (sarg0 != -1) {
					STK(arg0) = res;
				}
				return EXEC_NEXT;
			}
		}
			[[fallthrough]];
		default: Raise_Error("attempt to call '%s'", GetTypeName(clo)); return EXEC_ERROR;
		}
	}
	case SQOP_PREPMETHOD:
	case SQOP_PREPMETHODK: {
		SQObjectPtr key = _i_.op == SQOP_PREPMETHODK ? ci->_literals[arg1] : STK(arg1);
		SQObjectPtr &o = STK(arg2);
		// The member goes to the scratch register first, so a failed lookup leaves the target as
		// it was.
		_CGUARD(Get(o, key, temp_reg, 0, arg2));
		// The object is copied to the slot for the coming call's "this" before TARGET is written,
		// because the target may be the very slot that holds the object.
		STK(arg3) = STK(arg2);
		swap_obj(TARGET, temp_reg);
		return EXEC_NEXT;
	}
	case SQOP_GETFIELDK:
		_CGUARD(Get(STK(arg2), ci->_literals[arg1], temp_reg, 0, arg2));
		swap_obj(TARGET, temp_reg);
		return EXEC_NEXT;
	case SQOP_MOVE: TARGET = STK(arg1); return EXEC_NEXT;
	case SQOP_NEWSLOT:
		_CGUARD(NewSlot(STK(arg1), STK(arg2), STK(arg3), false));
		// 0xFF in A means that the value of the assignment expression is not used.
		if (arg0 != 0xFF) {
			TARGET = STK(arg3);
		}
		return EXEC_NEXT;
	case SQOP_DELSLOT: _CGUARD(DeleteSlot(STK(arg1), STK(arg2), TARGET)); return EXEC_NEXT;
	case SQOP_SETFIELD:
		_CGUARD(Set(STK(arg1), STK(arg2), STK(arg3), arg1));
		if (arg0 != 0xFF) {
			TARGET = STK(arg3);
		}
		return EXEC_NEXT;
	case SQOP_GETFIELD:
		_CGUARD(Get(STK(arg1), STK(arg2), temp_reg, 0, arg1));
		swap_obj(TARGET, temp_reg);
		return EXEC_NEXT;
	case SQOP_EQUAL:
	case SQOP_NOTEQUAL: {
		bool res;
		const SQObjectPtr &l = STK(arg2);
		// A non-zero C makes W a literal index instead of a slot.
		const SQObjectPtr &r = arg3 != 0 ? ci->_literals[arg1] : STK(arg1);
		// Values of one type compare by their raw contents, so two tables are equal only when they
		// are the same object. No metamethod runs here.
		if (sqtype(l) == sqtype(r)) {
			res = _rawval(l) == _rawval(r);
		} else {
			IsEqual(l, r, res);
		}
		set_bool(TARGET, _i_.op == SQOP_EQUAL ? res : !res);
		return EXEC_NEXT;
	}
	case SQOP_ADD:
	case SQOP_SUB:
	case SQOP_MUL: {
		const SQObjectPtr &o1 = STK(arg2);
		const SQObjectPtr &o2 = STK(arg1);
		// The type tags are combined so that one test covers both operands: the result is
		// OT_INTEGER only when both are integers.
		const SQUnsignedInteger tmask = sqtype(o1) | sqtype(o2);
		const SQUnsignedInteger op = _i_.op == SQOP_ADD ? '+' : (_i_.op == SQOP_SUB ? '-' : '*');
		if (tmask == OT_INTEGER) {
			// Unsigned arithmetic wraps on overflow where signed would be undefined:
			// 9223372036854775807 + 1 gives -9223372036854775808.
			const SQUnsignedInteger a = SQUnsignedInteger(_integer(o1)), b = SQUnsignedInteger(_integer(o2));
			set_int(TARGET, SQInteger(op == '+' ? a + b : (op == '-' ? a - b : a * b)));
		} else if (tmask == (OT_INTEGER | OT_FLOAT) || tmask == OT_FLOAT) {
			// One float operand is enough to make the result a float: 1 + 0.5 gives 1.5.
			const SQFloat a = tofloat(o1), b = tofloat(o2);
			set_float(TARGET, op == '+' ? a + b : (op == '-' ? a - b : a * b));
		} else {
			_CGUARD(ARITH_OP(op, TARGET, o1, o2));
		}
		return EXEC_NEXT;
	}
	case SQOP_DIV: {
		const SQObjectPtr &o1 = STK(arg2);
		const SQObjectPtr &o2 = STK(arg1);
		const SQUnsignedInteger tmask = sqtype(o1) | sqtype(o2);
		if (tmask == OT_INTEGER) {
			const SQInteger a = _integer(o1), b = _integer(o2);
			if (b == 0) {
				Raise_Error("division by zero");
				return EXEC_ERROR;
			}
			// The quotient would be 2^63, one more than the largest integer, and the C++ division
			// is undefined.
			if (b == -1 && a == INT64_MIN) {
				Raise_Error("integer overflow");
				return EXEC_ERROR;
			}
			// Division truncates toward zero: -7 / 2 gives -3.
			set_int(TARGET, a / b);
		} else if (tmask == (OT_INTEGER | OT_FLOAT) || tmask == OT_FLOAT) {
			set_float(TARGET, tofloat(o1) / tofloat(o2));
		} else {
			_CGUARD(ARITH_OP('/', TARGET, o1, o2));
		}
		return EXEC_NEXT;
	}
	case SQOP_MOD: _CGUARD(ARITH_OP('%', TARGET, STK(arg2), STK(arg1))); return EXEC_NEXT;
	case SQOP_BITOP: _CGUARD(BW_OP(SQUnsignedInteger(arg3), TARGET, STK(arg2), STK(arg1))); return EXEC_NEXT;
	case SQOP_RETURN:
		// Traps a frame did not pop (only a damaged closure stream leaves any) go with it.
		while (ci->_etraps > 0) {
			// The trap stack, the frame's count and the run's count must fall together; error
			// handling and the check in leave_frame depend on their agreement.
			_etraps.pop_back();
			ci->_etraps--;
			traps--;
		}
		// A generator that returns is finished. SQOP_ENDFOREACH recognises this by the dead state.
		if (ci->_generator) {
			ci->_generator->Kill();
		}
		return leave_frame(this, arg0, arg1, traps, outres);
	case SQOP_LOADNULLS:
		for (SQInteger n = 0; n < arg1; n++) {
			STK(arg0 + n).Null();
		}
		return EXEC_NEXT;
	case SQOP_LOADROOT: {
		// The closure refers to its root table weakly; with no reference, or once that table is
		// gone, the machine's own root table serves.
		SQWeakRef *w = _closure(ci->_closure)->_root;
		if (w && sqtype(w->_obj) != OT_NULL) {
			TARGET = w->_obj;
		} else {
			TARGET = _roottable;
		}
		return EXEC_NEXT;
	}
	case SQOP_LOADBOOL: set_bool(TARGET, arg1 != 0); return EXEC_NEXT;
	case SQOP_MOVE2:
		TARGET = STK(arg1);
		STK(arg2) = STK(arg3);
		return EXEC_NEXT;
	case SQOP_JUMP: ci->_ip += arg1; return EXEC_NEXT;
	case SQOP_CMPJUMP: {
		const SQObjectPtr &l = STK(arg2);
		// A holds the right operand here, not a target. The jump is taken when the comparison
		// fails: with CMPOP_LT, 3 and 5 fall through, while 5 and 3 jump.
		const SQObjectPtr &r = STK(arg0);
		bool res;
		if ((sqtype(l) | sqtype(r)) == OT_INTEGER) {
			const SQInteger a = _integer(l), b = _integer(r);
			switch (arg3) {
			case CMPOP_GT: res = a > b; break;
			case CMPOP_GE: res = a >= b; break;
			case CMPOP_LT: res = a < b; break;
			case CMPOP_LE: res = a <= b; break;
			default: res = a != b; break;
			}
		} else {
			_CGUARD(CMP_OP(CmpOP(arg3), l, r, temp_reg));
			res = !IsFalse(temp_reg);
		}
		if (!res) {
			ci->_ip += arg1;
		}
		return EXEC_NEXT;
	}
	case SQOP_JUMPIFFALSE:
		if (IsFalse(STK(arg0))) {
			ci->_ip += arg1;
		}
		return EXEC_NEXT;
	case SQOP_STOREOUTER: {
		// The variable is reached through _valptr, which points at the stack slot while the
		// variable is open and at the outer's own copy once closed.
		SQOuter *otr = _outer(_closure(ci->_closure)->_outervalues[arg1]);
		*(otr->_valptr) = STK(arg2);
		if (arg0 != 0xFF) {
			TARGET = STK(arg2);
		}
		return EXEC_NEXT;
	}
	case SQOP_LOADOUTER: {
		SQOuter *otr = _outer(_closure(ci->_closure)->_outervalues[arg1]);
		TARGET = *(otr->_valptr);
		return EXEC_NEXT;
	}
	case SQOP_NEWOBJECT:
		// Every new object is counted against the memory limit, so that chains of small ones meet it too.
		switch (arg3) {
		case OBJKIND_TABLE: TARGET = SQTable::Create(_sharedstate, arg1); break;
		case OBJKIND_ARRAY: {
			// The array starts with length 0 and W only reserves capacity; SQOP_ARRAYAPPEND adds
			// the elements.
			SQArray *a = SQArray::Create(_sharedstate, 0);
			TARGET = a;
			a->Reserve(arg1);
			break;
		}
		case OBJKIND_CLASS: _CGUARD(CLASS_OP(TARGET, arg1, arg2)); break;
		default: assert(0 && "new object kind"); return EXEC_NEXT;
		}
		// Checked after creation: the object already sits in its slot, which owns it if the error
		// path is taken.
		_CGUARD(CanAllocate(0));
		return EXEC_NEXT;
	case SQOP_ARRAYAPPEND: {
		SQObjectPtr val;
		switch (arg2) {
		case APPEND_FROM_SLOT: val = STK(arg1); break;
		case APPEND_FROM_LITERAL: val = ci->_literals[arg1]; break;
		case APPEND_INTEGER: val = SQInteger(arg1); break;
		case APPEND_FLOAT: val = float_bits(_i_.W); break;
		case APPEND_BOOL: val = arg1 != 0; break;
		default: assert(0 && "append kind"); break;
		}
		// _array reads the pointer without looking at the type, so the type must be tested first.
		if (sqtype(STK(arg0)) != OT_ARRAY) {
			Raise_Error("internal vm error, appending to a %s", GetTypeName(STK(arg0)));
			return EXEC_ERROR;
		}
		_array(STK(arg0))->Append(val);
		return EXEC_NEXT;
	}
	case SQOP_COMPOUNDOP: {
		// W packs two slots, the object in the high half and the operand in the low half:
		// 0x00030007 gives selfidx 3 and operand 7.
		const SQInteger selfidx = SQInteger((SQUnsignedInteger(SQUnsignedInteger32(_i_.W)) & 0xFFFF0000) >> 16);
		const SQInteger operand = SQInteger(SQUnsignedInteger32(_i_.W) & 0xFFFF);
		_CGUARD(DerefInc(arg3, TARGET, STK(selfidx), STK(arg2), STK(operand), false, selfidx));
		return EXEC_NEXT;
	}
	case SQOP_INCFIELD:
	case SQOP_POSTINCFIELD: {
		// C is a signed byte, so 255 means -1 and decrements share this instruction.
		SQObjectPtr incr(SQInteger((signed char)_i_.C));
		_CGUARD(DerefInc('+', TARGET, STK(arg1), STK(arg2), incr, _i_.op == SQOP_POSTINCFIELD, arg1));
		return EXEC_NEXT;
	}
	case SQOP_INCLOCAL: {
		SQObjectPtr &a = STK(arg1);
		const SQInteger inc = (signed char)_i_.C;
		if (sqtype(a) == OT_INTEGER) {
			_integer(a) = SQInteger(SQUnsignedInteger(_integer(a)) + SQUnsignedInteger(inc));
		} else if (sqtype(a) == OT_FLOAT) {
			_float(a) += SQFloat(inc);
		} else {
			SQObjectPtr o(inc);
			// The sum goes to a local, so the variable keeps its value when the operation fails.
			SQObjectPtr res;
			_CGUARD(ARITH_OP('+', res, a, o));
			STK(arg1) = res;
		}
		return EXEC_NEXT;
	}
	case SQOP_POSTINCLOCAL: {
		SQObjectPtr &a = STK(arg1);
		const SQInteger inc = (signed char)_i_.C;
		if (sqtype(a) == OT_INTEGER) {
			const SQInteger old = _integer(a);
			// The old value is delivered before the variable changes: 7 with a step of 1 leaves 7
			// in the target and 8 in the variable.
			set_int(TARGET, old);
			_integer(STK(arg1)) = SQInteger(SQUnsignedInteger(old) + SQUnsignedInteger(inc));
		} else {
			SQObjectPtr o(inc);
			_CGUARD(PLOCAL_INC('+', TARGET, STK(arg1), o));
		}
		return EXEC_NEXT;
	}
	case SQOP_COMPARE: _CGUARD(CMP_OP(CmpOP(arg3), STK(arg2), STK(arg1), TARGET)); return EXEC_NEXT;
	case SQOP_CONTAINS:
		// A failed lookup is the answer false here, not an error. The register is then cleared so
		// that it does not keep the found value alive.
		set_bool(TARGET, Get(STK(arg1), STK(arg2), temp_reg, 0x3, 666));
		temp_reg.Null();
		return EXEC_NEXT;
	case SQOP_INSTANCEOF: {
		if (sqtype(STK(arg1)) != OT_CLASS) {
			Raise_Error("cannot apply instanceof between a %s and a %s", GetTypeName(STK(arg1)),
				GetTypeName(STK(arg2)));
			return EXEC_ERROR;
		}
		// The type test comes first, as _instance is valid only for instances; any other value
		// simply gives false.
		const bool res = sqtype(STK(arg2)) == OT_INSTANCE && _instance(STK(arg2))->InstanceOf(_class(STK(arg1)));
		set_bool(TARGET, res);
		return EXEC_NEXT;
	}
	case SQOP_ANDJUMP:
		// A false left side becomes the result and the right side is skipped: null && x gives
		// null. SQOP_ORJUMP mirrors this for a true left side.
		if (IsFalse(STK(arg2))) {
			TARGET = STK(arg2);
			ci->_ip += arg1;
		}
		return EXEC_NEXT;
	case SQOP_ORJUMP:
		if (!IsFalse(STK(arg2))) {
			TARGET = STK(arg2);
			ci->_ip += arg1;
		}
		return EXEC_NEXT;
	case SQOP_NEGATE: _CGUARD(NEG_OP(TARGET, STK(arg1))); return EXEC_NEXT;
	case SQOP_LOGICNOT: set_bool(TARGET, IsFalse(STK(arg1))); return EXEC_NEXT;
	case SQOP_BITNOT:
		if (sqtype(STK(arg1)) == OT_INTEGER) {
			set_int(TARGET, ~_integer(STK(arg1)));
			return EXEC_NEXT;
		}
		Raise_Error("attempt to perform a bitwise op on a %s", GetTypeName(STK(arg1)));
		return EXEC_ERROR;
	case SQOP_MAKECLOSURE: {
		SQFunctionProto *fp = _closure(ci->_closure)->_function;
		_CGUARD(CLOSURE_OP(TARGET, _funcproto(fp->_functions[arg1])));
		_CGUARD(CanAllocate(0));
		return EXEC_NEXT;
	}
	case SQOP_YIELD: {
		if (!ci->_generator) {
			Raise_Error("trying to yield a '%s',only genenerator can be yielded", GetTypeName(ci->_closure));
			return EXEC_ERROR;
		}
		// A says whether there is a value; W is a slot like any other, 255 included.
		if (arg0 != 0xFF) {
			// Saved in the register because Yield takes the frame's slots away; it is put back
			// below, where Return reads it.
			temp_reg = STK(arg1);
		}
		if (_openouters) {
			// Captured variables must leave the stack before the generator's slots do.
			CloseOuters(&_stack._vals[_stackbase]);
		}
		// B holds the count of slots to keep in a byte: a frame of all 256 slots gives 0.
		_CGUARD(ci->_generator->Yield(this, arg2 != 0 ? arg2 : 256));
		// The frame's traps go with the generator, so this run stops counting them: 3 with 1 in
		// this frame leaves 2. SQOP_RESUME adds them again.
		traps -= ci->_etraps;
		if (arg0 != 0xFF) {
			swap_obj(STK(arg1), temp_reg);
		}
		return leave_frame(this, arg0, arg1, traps, outres);
	}
	case SQOP_RESUME:
		if (sqtype(STK(arg1)) != OT_GENERATOR) {
			Raise_Error(
				"trying to resume a '%s',only genenerator can be resumed", GetTypeName(STK(arg1)));
			return EXEC_ERROR;
		}
		_CGUARD(_generator(STK(arg1))->Resume(this, TARGET));
		// ci is now the generator's frame, so this is the number of traps it brought back.
		traps += ci->_etraps;
		return EXEC_NEXT;
	case SQOP_FOREACH: {
		int tojump;
		// Remembered to tell whether the step below entered a generator's frame.
		const SQInteger frames = _callsstacksize;
		_CGUARD(FOREACH_OP(STK(arg0), STK(arg2), STK(arg2 + 1), STK(arg2 + 2), arg2, int(arg1), tojump));
		// A resumed generator runs in a frame of this loop, with the traps it held when it yielded.
		if (_callsstacksize > frames) {
			traps += ci->_etraps;
		}
		ci->_ip += tojump;
		return EXEC_NEXT;
	}
	case SQOP_ENDFOREACH:
		// The generator ended during the last step, so the loop is left without running its body
		// for the return value.
		if (sqtype(STK(arg0)) == OT_GENERATOR && _generator(STK(arg0))->_state == SQGenerator::eDead) {
			ci->_ip += (arg1 - 1);
		}
		return EXEC_NEXT;
	case SQOP_CLONE: _CGUARD(Clone(STK(arg1), TARGET)); return EXEC_NEXT;
	case SQOP_TYPEOF: _CGUARD(TypeOf(STK(arg1), TARGET)); return EXEC_NEXT;
	case SQOP_PUSHTRAP: {
		// Records what the handler needs: the frame's base and top, the address to continue at and
		// the slot that receives the exception.
		SQExceptionTrap trap;
		trap._stackbase = _stackbase;
		trap._stacksize = _top;
		trap._ip = ci->_ip + arg1;
		trap._extarget = arg0;
		_etraps.push_back(trap);
		traps++;
		ci->_etraps++;
		return EXEC_NEXT;
	}
	case SQOP_POPTRAP:
		// Bounded by the frame's own count, so a larger A cannot remove traps of a calling frame.
		for (SQInteger i = 0; i < arg0 && ci->_etraps > 0; i++) {
			_etraps.pop_back();
			traps--;
			ci->_etraps--;
		}
		return EXEC_NEXT;
	case SQOP_THROW: Raise_Error(TARGET); return EXEC_ERROR;
	case SQOP_NEWMEMBER: {
		SQObjectPtr attrs;
		// A carries flag bits here, not a slot. Attributes lie one slot below the key: key in 6,
		// attributes in 5.
		if (arg0 & MEMBER_HAS_ATTRIBUTES) {
			attrs = STK(arg2 - 1);
		}
		_CGUARD(NewSlotA(STK(arg1), STK(arg2), STK(arg3), attrs, (arg0 & MEMBER_STATIC) != 0, false));
		return EXEC_NEXT;
	}
	case SQOP_LOADBASE: {
		SQClass *base = _closure(ci->_closure)->_base;
		if (base) {
			TARGET = base;
		} else {
			TARGET.Null();
		}
		return EXEC_NEXT;
	}
	case SQOP_CLOSEOUTERS:
		if (_openouters) {
			// Closes variables from this slot upward, so those captured in an ended block get
			// their own storage while lower ones stay shared with the frame.
			CloseOuters(&STK(arg1));
		}
		return EXEC_NEXT;
	default: return EXEC_NEXT;
	}
	return EXEC_NEXT;
}
