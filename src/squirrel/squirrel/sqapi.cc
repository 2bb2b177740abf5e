// The native interface: machines, hooks, errors, the stack, values and handles.
#include <cstdio>
#include <cstring>

#include "squirrel/squirrel/sqapi_aux.h"
#include "squirrel/squirrel/sqarray.h"
#include "squirrel/squirrel/sqclass.h"
#include "squirrel/squirrel/sqclosure.h"
#include "squirrel/squirrel/sqstate.h"
#include "squirrel/squirrel/sqstring.h"
#include "squirrel/squirrel/sqtable.h"
#include "squirrel/squirrel/squserdata.h"

// Gives native code its hold on a machine: opening and closing it, its hooks and limits, its error
// value, and the value stack through which operands and results pass. Reads go through stack_get
// and pushes through sq_aux_push, so stack growth is decided in one place. sq_throwerror only
// records a value in _lasterror and returns SQ_ERROR; nothing unwinds here, so the caller has to
// pass the result on. Print functions, the memory limit and compile flags live in SQSharedState
// and act on each machine that shares it. A handle is a bare copy that owns nothing until
// sq_addref.
bool sq_aux_gettypedarg(HSQUIRRELVM v, SQInteger idx, SQObjectType type, SQObjectPtr **o)
{
	*o = &stack_get(v, idx);
	if (sqtype(**o) != type) {
		SQObjectPtr oval(v->PrintObjVal(**o));
		v->Raise_Error("wrong argument type, expected '%s' got '%.50s'", IdType2Name(type), _stringval(oval));
		return false;
	}
	return true;
}

SQRESULT sq_aux_invalidtype(HSQUIRRELVM v, SQObjectType type)
{
	SQChar *buf = sq_vm_ss(v)->GetScratchPad(100);
	std::snprintf(buf, 100, "unexpected type %s", IdType2Name(type));
	return sq_throwerror(v, buf);
}

void sq_aux_push(HSQUIRRELVM v, const SQObjectPtr &o)
{
	if (v->_top + 1 > SQInteger(v->_stack.size())) {
		if (!v->EnsureStack(v->_top + (MIN_STACK_OVERHEAD << 2))) {
			v->Raise_Error("stack overflow, cannot resize stack while in  a metamethod");
			return;
		}
	}
	v->Push(o);
}

// Machines.

HSQUIRRELVM sq_open(SQInteger initialstacksize)
{
	SQSharedState *ss = sq_new<SQSharedState>();
	// The charge can only start once the shared state exists, since it is tied to that state's
	// _memory; it stays in force until return and so spans both Init calls and the creation of the
	// machine.
	const sq_memory_charge_t charge(ss->_memory);
	ss->Init();
	SQVM *v = sq_new<SQVM>(ss);
	ss->_root_vm = v;
	if (v->Init(nullptr, initialstacksize)) {
		return v;
	}
	sq_delete(ss);
	return nullptr;
}

HSQUIRRELVM sq_newthread(HSQUIRRELVM friendvm, SQInteger initialstacksize)
{
	SQSharedState *ss = sq_vm_ss(friendvm);
	const sq_memory_charge_t charge(ss->_memory);
	SQVM *v = sq_new<SQVM>(ss);
	// hold owns the new machine: if Init fails, it is released on return, and if it succeeds, the
	// slot pushed on friendvm's stack becomes the reference that keeps it alive.
	SQObjectPtr hold(v);
	if (v->Init(friendvm, initialstacksize)) {
		sq_aux_push(friendvm, hold);
		return v;
	}
	return nullptr;
}

SQInteger sq_getvmstate(HSQUIRRELVM v)
{
	// Suspension is tested first because a suspended machine still has its calls on the call stack
	// and would otherwise be reported as running.
	if (v->_suspended) {
		return SQ_VMSTATE_SUSPENDED;
	}
	return v->_callsstacksize != 0 ? SQ_VMSTATE_RUNNING : SQ_VMSTATE_IDLE;
}

// Takes the handler from the top of the stack; null removes the current one. A value of another
// type is neither stored nor popped, so the stack height tells whether it was accepted.
void sq_seterrorhandler(HSQUIRRELVM v)
{
	SQObject o = stack_get(v, -1);
	if (sq_isclosure(o) || sq_isnativeclosure(o) || sq_isnull(o)) {
		v->_errorhandler = o;
		v->Pop();
	}
}

void sq_setnativedebughook(HSQUIRRELVM v, SQDEBUGHOOK hook)
{
	v->_debughook_native = hook;
	// The native hook and the closure hook exclude each other: setting one clears the other, here
	// and in sq_setdebughook.
	v->_debughook_closure.Null();
	v->SetDebugHook(hook != nullptr);
}

void sq_setdebughook(HSQUIRRELVM v)
{
	SQObject o = stack_get(v, -1);
	if (sq_isclosure(o) || sq_isnativeclosure(o) || sq_isnull(o)) {
		v->_debughook_closure = o;
		v->_debughook_native = nullptr;
		v->SetDebugHook(!sq_isnull(o));
		v->Pop();
	}
}

// Any machine of the group may be passed, as the root is looked up in the shared state; every
// machine sharing that state is unusable afterwards.
void sq_close(HSQUIRRELVM v)
{
	SQSharedState *ss = sq_vm_ss(v);
	_thread(ss->_root_vm)->Finalize();
	sq_delete(ss);
}

SQInteger sq_getversion()
{
	return SQUIRREL_VERSION_NUMBER;
}

void sq_setforeignptr(HSQUIRRELVM v, SQUserPointer p)
{
	v->_foreignptr = p;
}

SQUserPointer sq_getforeignptr(HSQUIRRELVM v)
{
	return v->_foreignptr;
}

void sq_setsharedforeignptr(HSQUIRRELVM v, SQUserPointer p)
{
	sq_vm_ss(v)->_foreignptr = p;
}

SQUserPointer sq_getsharedforeignptr(HSQUIRRELVM v)
{
	return sq_vm_ss(v)->_foreignptr;
}

void sq_setvmreleasehook(HSQUIRRELVM v, SQRELEASEHOOK hook)
{
	v->_releasehook = hook;
}

SQRELEASEHOOK sq_getvmreleasehook(HSQUIRRELVM v)
{
	return v->_releasehook;
}

void sq_setsharedreleasehook(HSQUIRRELVM v, SQRELEASEHOOK hook)
{
	sq_vm_ss(v)->_releasehook = hook;
}

SQRELEASEHOOK sq_getsharedreleasehook(HSQUIRRELVM v)
{
	return sq_vm_ss(v)->_releasehook;
}

void sq_setprintfunc(HSQUIRRELVM v, SQPRINTFUNCTION printfunc, SQPRINTFUNCTION errfunc)
{
	sq_vm_ss(v)->_printfunc = printfunc;
	sq_vm_ss(v)->_errorfunc = errfunc;
}

SQPRINTFUNCTION sq_getprintfunc(HSQUIRRELVM v)
{
	return sq_vm_ss(v)->_printfunc;
}

SQPRINTFUNCTION sq_geterrorfunc(HSQUIRRELVM v)
{
	return sq_vm_ss(v)->_errorfunc;
}

void sq_setcompilererrorhandler(HSQUIRRELVM v, SQCOMPILERERROR f)
{
	sq_vm_ss(v)->_compilererrorhandler = f;
}

void sq_enabledebuginfo(HSQUIRRELVM v, SQBool enable)
{
	sq_vm_ss(v)->_debuginfo = enable != 0;
}

void sq_notifyallexceptions(HSQUIRRELVM v, SQBool enable)
{
	sq_vm_ss(v)->_notifyallexceptions = enable != 0;
}

void sq_setmemorylimit(HSQUIRRELVM v, SQInteger bytes)
{
	sq_vm_ss(v)->_memory_limit = bytes;
}

SQInteger sq_getmemorylimit(HSQUIRRELVM v)
{
	return sq_vm_ss(v)->_memory_limit;
}

SQInteger sq_getmemoryinuse(HSQUIRRELVM v)
{
	return sq_vm_ss(v)->_memory->bytes;
}

SQRESULT sq_checkmemory(HSQUIRRELVM v, SQInteger size)
{
	return v->CanAllocate(size) ? SQ_OK : SQ_ERROR;
}

SQChar *sq_getscratchpad(HSQUIRRELVM v, SQInteger minsize)
{
	return sq_vm_ss(v)->GetScratchPad(minsize);
}

void *sq_malloc(SQUnsignedInteger size)
{
	return sq_vm_malloc(size);
}

void *sq_realloc(void *p, SQUnsignedInteger oldsize, SQUnsignedInteger newsize)
{
	return sq_vm_realloc(p, oldsize, newsize);
}

void sq_free(void *p, SQUnsignedInteger size)
{
	sq_vm_free(p, size);
}

// Errors.

SQRESULT sq_throwerror(HSQUIRRELVM v, const SQChar *err)
{
	v->_lasterror = SQString::Create(sq_vm_ss(v), err);
	return SQ_ERROR;
}

SQRESULT sq_throwobject(HSQUIRRELVM v)
{
	v->_lasterror = v->GetUp(-1);
	v->Pop();
	return SQ_ERROR;
}

void sq_reseterror(HSQUIRRELVM v)
{
	v->_lasterror.Null();
}

void sq_getlasterror(HSQUIRRELVM v)
{
	sq_aux_push(v, v->_lasterror);
}

// Stack.

void sq_push(HSQUIRRELVM v, SQInteger idx)
{
	// The local copy matters: stack_get returns a reference into _stack, and sq_aux_push may grow
	// the stack and move its slots before the value is written.
	SQObjectPtr o = stack_get(v, idx);
	sq_aux_push(v, o);
}

void sq_pop(HSQUIRRELVM v, SQInteger nelemstopop)
{
	assert(v->_top >= nelemstopop && "v->_top >= nelemstopop");
	v->Pop(nelemstopop);
}

void sq_poptop(HSQUIRRELVM v)
{
	assert(v->_top >= 1 && "v->_top >= 1");
	v->Pop();
}

void sq_remove(HSQUIRRELVM v, SQInteger idx)
{
	v->Remove(idx);
}

SQInteger sq_gettop(HSQUIRRELVM v)
{
	// With _stackbase 10 and _top 13 the result is 3, and the indexes 1 to 3 reach slots 10 to 12.
	return v->_top - v->_stackbase;
}

void sq_settop(HSQUIRRELVM v, SQInteger newtop)
{
	const SQInteger top = sq_gettop(v);
	if (top > newtop) {
		sq_pop(v, top - newtop);
	} else {
		for (SQInteger i = top; i < newtop; i++) {
			sq_pushnull(v);
		}
	}
}

// nsize counts free slots above the top, not the whole stack. With _top 40 and 50 slots, asking
// for 10 changes nothing, while 20 resizes to 60.
SQRESULT sq_reservestack(HSQUIRRELVM v, SQInteger nsize)
{
	if (SQInteger(v->_stack.size()) < v->_top + nsize) {
		if (v->_nmetamethodscall) {
			return sq_throwerror(v, "cannot resize stack while in  a metamethod");
		}
		v->_stack.resize(SQUnsignedInteger(v->_top + nsize));
		// Outer variables still living on the stack are reached by pointers to their slots, which
		// have to be redirected after a resize.
		v->RelocateOuters();
	}
	return SQ_OK;
}

// The top value is the left operand and the one below it the right; both stay on the stack. A
// comparison that fails also returns 1.
SQInteger sq_cmp(HSQUIRRELVM v)
{
	SQInteger res;
	if (!v->ObjCmp(stack_get(v, -1), stack_get(v, -2), res)) {
		return 1;
	}
	return res;
}

// Copies rather than moves: src keeps its value.
void sq_move(HSQUIRRELVM dest, HSQUIRRELVM src, SQInteger idx)
{
	SQObjectPtr o = stack_get(src, idx);
	sq_aux_push(dest, o);
}

// Pushing.

void sq_pushnull(HSQUIRRELVM v)
{
	sq_aux_push(v, SQObjectPtr());
}

void sq_pushstring(HSQUIRRELVM v, const SQChar *s, SQInteger len)
{
	if (s) {
		sq_aux_push(v, SQObjectPtr(SQString::Create(sq_vm_ss(v), s, len)));
	} else {
		sq_pushnull(v);
	}
}

void sq_pushinteger(HSQUIRRELVM v, SQInteger n)
{
	sq_aux_push(v, SQObjectPtr(n));
}

void sq_pushbool(HSQUIRRELVM v, SQBool b)
{
	// The comparison yields a real bool, so the value is stored as a boolean and not as an
	// integer.
	sq_aux_push(v, SQObjectPtr(b != 0));
}

void sq_pushfloat(HSQUIRRELVM v, SQFloat n)
{
	sq_aux_push(v, SQObjectPtr(n));
}

void sq_pushuserpointer(HSQUIRRELVM v, SQUserPointer p)
{
	sq_aux_push(v, SQObjectPtr(p));
}

void sq_pushthread(HSQUIRRELVM v, HSQUIRRELVM thread)
{
	sq_aux_push(v, SQObjectPtr(thread));
}

void sq_pushobject(HSQUIRRELVM v, HSQOBJECT obj)
{
	sq_aux_push(v, SQObjectPtr(obj));
}

// Reading and converting.

SQObjectType sq_gettype(HSQUIRRELVM v, SQInteger idx)
{
	return sqtype(stack_get(v, idx));
}

SQRESULT sq_typeof(HSQUIRRELVM v, SQInteger idx)
{
	SQObjectPtr o = stack_get(v, idx);
	SQObjectPtr res;
	if (!v->TypeOf(o, res)) {
		return SQ_ERROR;
	}
	sq_aux_push(v, res);
	return SQ_OK;
}

SQRESULT sq_tostring(HSQUIRRELVM v, SQInteger idx)
{
	SQObjectPtr o = stack_get(v, idx);
	SQObjectPtr res;
	if (!v->ToString(o, res)) {
		return SQ_ERROR;
	}
	sq_aux_push(v, res);
	return SQ_OK;
}

// Accepts any type by the script's own rule of truth, unlike sq_getbool, which fails on everything
// but a boolean.
void sq_tobool(HSQUIRRELVM v, SQInteger idx, SQBool *b)
{
	*b = SQ_IsFalse(stack_get(v, idx)) ? SQFalse : SQTrue;
}

// Floats are converted, so 3.7 gives 3, and booleans give 1 or 0. On failure *i is left untouched
// and no error is recorded.
SQRESULT sq_getinteger(HSQUIRRELVM v, SQInteger idx, SQInteger *i)
{
	SQObjectPtr &o = stack_get(v, idx);
	if (sq_isnumeric(o)) {
		*i = tointeger(o);
		return SQ_OK;
	}
	if (sq_isbool(o)) {
		*i = _integer(o) ? 1 : 0;
		return SQ_OK;
	}
	return SQ_ERROR;
}

SQRESULT sq_getfloat(HSQUIRRELVM v, SQInteger idx, SQFloat *f)
{
	SQObjectPtr &o = stack_get(v, idx);
	if (sq_isnumeric(o)) {
		*f = tofloat(o);
		return SQ_OK;
	}
	return SQ_ERROR;
}

SQRESULT sq_getbool(HSQUIRRELVM v, SQInteger idx, SQBool *b)
{
	SQObjectPtr &o = stack_get(v, idx);
	if (sq_isbool(o)) {
		*b = _integer(o) ? SQTrue : SQFalse;
		return SQ_OK;
	}
	return SQ_ERROR;
}

// The pointer refers to the string object's own characters, so it is good only while that string
// is referenced. Taking the size from _len keeps text with embedded zeros whole.
SQRESULT sq_getstringandsize(HSQUIRRELVM v, SQInteger idx, const SQChar **c, SQInteger *size)
{
	SQObjectPtr *o = nullptr;
	_GETSAFE_OBJ(v, idx, OT_STRING, o);
	*c = _stringval(*o);
	*size = _string(*o)->_len;
	return SQ_OK;
}

SQRESULT sq_getstring(HSQUIRRELVM v, SQInteger idx, const SQChar **c)
{
	SQObjectPtr *o = nullptr;
	_GETSAFE_OBJ(v, idx, OT_STRING, o);
	*c = _stringval(*o);
	return SQ_OK;
}

SQRESULT sq_getthread(HSQUIRRELVM v, SQInteger idx, HSQUIRRELVM *thread)
{
	SQObjectPtr *o = nullptr;
	_GETSAFE_OBJ(v, idx, OT_THREAD, o);
	*thread = _thread(*o);
	return SQ_OK;
}

SQRESULT sq_getuserpointer(HSQUIRRELVM v, SQInteger idx, SQUserPointer *p)
{
	SQObjectPtr *o = nullptr;
	_GETSAFE_OBJ(v, idx, OT_USERPOINTER, o);
	*p = _userpointer(*o);
	return SQ_OK;
}

SQRESULT sq_clone(HSQUIRRELVM v, SQInteger idx)
{
	SQObjectPtr src = stack_get(v, idx);
	SQObjectPtr res;
	if (!v->Clone(src, res)) {
		return SQ_ERROR;
	}
	sq_aux_push(v, res);
	return SQ_OK;
}

SQInteger sq_getsize(HSQUIRRELVM v, SQInteger idx)
{
	SQObjectPtr &o = stack_get(v, idx);
	switch (sqtype(o)) {
	case OT_STRING: return _string(o)->_len;
	case OT_TABLE: return _table(o)->CountUsed();
	case OT_ARRAY: return _array(o)->Size();
	case OT_USERDATA: return _userdata(o)->_size;
	// Instances and classes report the user data size set by sq_setclassudsize, not a count of
	// members.
	case OT_INSTANCE: return _instance(o)->_class->_udsize;
	case OT_CLASS: return _class(o)->_udsize;
	default: return sq_aux_invalidtype(v, sqtype(o));
	}
}

SQHash sq_gethash(HSQUIRRELVM v, SQInteger idx)
{
	return HashObj(stack_get(v, idx));
}

// Handles.

SQRESULT sq_getstackobj(HSQUIRRELVM v, SQInteger idx, HSQOBJECT *po)
{
	*po = stack_get(v, idx);
	return SQ_OK;
}

void sq_resetobject(HSQOBJECT *po)
{
	po->_unVal.raw = 0;
	po->_type = OT_NULL;
}

// Enters the object in _refs_table, which keeps it alive while native code holds the handle; each
// call needs its own sq_release. Types without a reference count need no entry.
void sq_addref(HSQUIRRELVM v, HSQOBJECT *po)
{
	if (!ISREFCOUNTED(sqtype(*po))) {
		return;
	}
	sq_vm_ss(v)->_refs_table.AddRef(*po);
}

SQBool sq_release(HSQUIRRELVM v, HSQOBJECT *po)
{
	if (!ISREFCOUNTED(sqtype(*po))) {
		return SQTrue;
	}
	return sq_vm_ss(v)->_refs_table.Release(*po) ? SQTrue : SQFalse;
}

SQUnsignedInteger sq_getrefcount(HSQUIRRELVM v, HSQOBJECT *po)
{
	if (!ISREFCOUNTED(sqtype(*po))) {
		return 0;
	}
	return sq_vm_ss(v)->_refs_table.GetRefCount(*po);
}

SQUnsignedInteger sq_getvmrefcount(HSQUIRRELVM, const HSQOBJECT *po)
{
	if (!ISREFCOUNTED(sqtype(*po))) {
		return 0;
	}
	// This is the object's own counter, which includes the references held by stacks and
	// containers, whereas sq_getrefcount tells only those entered through sq_addref.
	return po->_unVal.pRefCounted->_uiRef;
}

const SQChar *sq_objtostring(const HSQOBJECT *o)
{
	if (sqtype(*o) == OT_STRING) {
		return _stringval(*o);
	}
	return nullptr;
}

SQInteger sq_objtointeger(const HSQOBJECT *o)
{
	if (sq_isnumeric(*o)) {
		return tointeger(*o);
	}
	return 0;
}

SQFloat sq_objtofloat(const HSQOBJECT *o)
{
	if (sq_isnumeric(*o)) {
		return tofloat(*o);
	}
	return 0;
}

SQBool sq_objtobool(const HSQOBJECT *o)
{
	if (sq_isbool(*o)) {
		return _integer(*o) ? SQTrue : SQFalse;
	}
	return SQFalse;
}

SQUserPointer sq_objtouserpointer(const HSQOBJECT *o)
{
	if (sq_isuserpointer(*o)) {
		return _userpointer(*o);
	}
	return nullptr;
}

// An instance answers with its class's tag alone; base classes are not searched, as they are in
// sq_getinstanceup. With no machine at hand, no error message is recorded.
SQRESULT sq_getobjtypetag(const HSQOBJECT *o, SQUserPointer *typetag)
{
	switch (sqtype(*o)) {
	case OT_INSTANCE: *typetag = _instance(*o)->_class->_typetag; break;
	case OT_USERDATA: *typetag = _userdata(*o)->_typetag; break;
	case OT_CLASS: *typetag = _class(*o)->_typetag; break;
	default: return SQ_ERROR;
	}
	return SQ_OK;
}
