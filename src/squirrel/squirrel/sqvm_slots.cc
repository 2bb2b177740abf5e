// Slot access with delegation and metamethods, and the object operations of the interpreter.
#include "squirrel/squirrel/sqarray.h"
#include "squirrel/squirrel/sqclass.h"
#include "squirrel/squirrel/sqclosure.h"
#include "squirrel/squirrel/sqgenerator.h"
#include "squirrel/squirrel/sqstate.h"
#include "squirrel/squirrel/sqstring.h"
#include "squirrel/squirrel/sqtable.h"
#include "squirrel/squirrel/squserdata.h"
#include "squirrel/squirrel/sqvm.h"

// Outcomes of the fallback lookups. NO_MATCH lets the caller go on searching; ERROR means a
// handler raised its own error, which callers leave in place instead of replacing it with an index
// error.
#define FALLBACK_OK 0
#define FALLBACK_NO_MATCH 1
#define FALLBACK_ERROR 2

// Independent bits: the first skips delegates, metamethods and default methods, the second
// suppresses the index errors that Get itself would raise.
#define GET_FLAG_RAW 0x00000001
#define GET_FLAG_DO_NOT_RAISE_ERROR 0x00000002

// Searches the object's own slots, then its delegates and "_get", then the default methods of its
// type, and last the root table. The root table is tried only for selfidx 0; the nested calls pass
// a nonzero value, which keeps them from starting that step again.
bool SQVM::Get(const SQObjectPtr &self, const SQObjectPtr &key, SQObjectPtr &dest, SQUnsignedInteger getflags,
	SQInteger selfidx)
{
	switch (sqtype(self)) {
	case OT_TABLE:
		if (_table(self)->Get(key, dest)) {
			return true;
		}
		break;
	case OT_ARRAY:
		// A numeric key is settled here: out of range fails without trying delegates or the root
		// table. Other keys, such as a method name, go on to the default methods.
		if (sq_isnumeric(key)) {
			if (_array(self)->Get(tointeger(key), dest)) {
				return true;
			}
			if ((getflags & GET_FLAG_DO_NOT_RAISE_ERROR) == 0) {
				Raise_IdxError(key);
			}
			return false;
		}
		break;
	case OT_INSTANCE:
		if (_instance(self)->Get(key, dest)) {
			return true;
		}
		break;
	case OT_CLASS:
		if (_class(self)->Get(key, dest)) {
			return true;
		}
		break;
	case OT_STRING:
		if (sq_isnumeric(key)) {
			SQInteger n = tointeger(key);
			const SQInteger len = _string(self)->_len;
			// Negative indices count from the end: in "abc", -1 becomes 2 and yields 'c', while -4
			// becomes -1 and is rejected.
			if (n < 0) {
				n += len;
			}
			if (n >= 0 && n < len) {
				// The cast makes bytes from 0x80 up negative on every platform, whatever the
				// signedness of plain char: 0xFF reads as -1.
				dest = SQInteger((signed char)_stringval(self)[n]);
				return true;
			}
			if ((getflags & GET_FLAG_DO_NOT_RAISE_ERROR) == 0) {
				Raise_IdxError(key);
			}
			return false;
		}
		break;
	default: break;
	}
	if ((getflags & GET_FLAG_RAW) == 0) {
		switch (FallBackGet(self, key, dest)) {
		case FALLBACK_OK: return true;
		case FALLBACK_NO_MATCH: break;
		default: return false;
		}
		if (InvokeDefaultDelegate(self, key, dest)) {
			return true;
		}
	}
	// ci is null while no call is running, and only script closures carry a root of their own.
	if (selfidx == 0 && ci && sqtype(ci->_closure) == OT_CLOSURE) {
		SQWeakRef *root = _closure(ci->_closure)->_root;
		if (root && sqtype(root->_obj) != OT_NULL) {
			// The temporary takes a strong reference, because the closure holds its root only
			// weakly and a handler could drop the last other one. If that root is already gone,
			// the VM's current root table is not used in its place.
			if (Get(SQObjectPtr(root->_obj), key, dest, 0, 666)) {
				return true;
			}
		} else if (!root && sqtype(_roottable) == OT_TABLE) {
			if (Get(_roottable, key, dest, 0, 666)) {
				return true;
			}
		}
	}
	if ((getflags & GET_FLAG_DO_NOT_RAISE_ERROR) == 0) {
		Raise_IdxError(key);
	}
	return false;
}

// Calls nothing, despite the name: it looks key up in the table of built-in methods shared by all
// values of the type. Types without such a table, like null and userdata, report no match.
bool SQVM::InvokeDefaultDelegate(const SQObjectPtr &self, const SQObjectPtr &key, SQObjectPtr &dest)
{
	SQTable *ddel = nullptr;
	switch (sqtype(self)) {
	case OT_CLASS: ddel = _class_ddel; break;
	case OT_TABLE: ddel = _table_ddel; break;
	case OT_ARRAY: ddel = _array_ddel; break;
	case OT_STRING: ddel = _string_ddel; break;
	case OT_INSTANCE: ddel = _instance_ddel; break;
	case OT_INTEGER:
	case OT_FLOAT:
	case OT_BOOL: ddel = _number_ddel; break;
	case OT_GENERATOR: ddel = _generator_ddel; break;
	case OT_CLOSURE:
	case OT_NATIVECLOSURE: ddel = _closure_ddel; break;
	case OT_THREAD: ddel = _thread_ddel; break;
	case OT_WEAKREF: ddel = _weakref_ddel; break;
	default: return false;
	}
	return ddel->Get(key, dest);
}

namespace {

// The delegates below an object, nearest first, held while metamethods run: a handler may change the chain.
class delegate_chain_t {
public:
	// Index 0 is the nearest delegate. The first four need no heap allocation; the fifth, index 4,
	// lands in far_[0], which is the offset at() undoes.
	void push(SQTable *t)
	{
		if (n_ < NEAR) {
			near_[n_] = SQObjectPtr(t);
		} else {
			far_.push_back(SQObjectPtr(t));
		}
		n_++;
	}
	SQInteger size() const { return n_; }
	const SQObjectPtr &at(SQInteger i) const { return i < NEAR ? near_[i] : far_[SQUnsignedInteger(i - NEAR)]; }

private:
	static constexpr SQInteger NEAR = 4;
	SQObjectPtr near_[NEAR];
	sqvector<SQObjectPtr> far_;
	SQInteger n_ = 0;
};

} // namespace

// Runs the "_get" handler that applies to self. self must be a table, userdata or instance, as it
// is dereferenced as a delegable unchecked.
SQInteger SQVM::MetaGet(const SQObjectPtr &self, const SQObjectPtr &key, SQObjectPtr &dest)
{
	SQObjectPtr closure;
	if (!_delegable(self)->GetMetaMethod(this, MT_GET, closure)) {
		return FALLBACK_NO_MATCH;
	}
	Push(self);
	Push(key);
	// Raised only around the call and lowered on success and failure alike, so the count of
	// metamethods in progress stays balanced.
	_nmetamethodscall++;
	const bool ok = Call(closure, 2, _top - 2, dest, SQFalse, false);
	_nmetamethodscall--;
	// Call leaves the arguments on the stack, so they are removed here before either outcome
	// returns.
	Pop(2);
	if (ok) {
		return FALLBACK_OK;
	}
	// A handler that throws null says "no such slot", and the search continues; any other thrown
	// value is a real error.
	return sqtype(_lasterror) == OT_NULL ? FALLBACK_NO_MATCH : FALLBACK_ERROR;
}

SQInteger SQVM::FallBackGet(const SQObjectPtr &self, const SQObjectPtr &key, SQObjectPtr &dest)
{
	switch (sqtype(self)) {
	case OT_TABLE:
	case OT_USERDATA: break;
	// An instance has no chain of delegate tables to walk: only its class's "_get" is left to try.
	case OT_INSTANCE: return MetaGet(self, key, dest);
	default: return FALLBACK_NO_MATCH;
	}
	if (!_delegable(self)->_delegate) {
		return FALLBACK_NO_MATCH;
	}
	// A full lookup in the delegate, which looks in its own delegate first: the chain is walked down for the
	// slots, then up again for each level's "_get" and default methods, without a C frame for each level.
	delegate_chain_t chain;
	for (SQTable *t = _delegable(self)->_delegate; t; t = t->_delegate) {
		if (t->Get(key, dest)) {
			// A hit in the nearest delegate is free; one in the third costs 2, the number of
			// levels passed.
			_ops_remaining -= chain.size();
			return FALLBACK_OK;
		}
		chain.push(t);
	}
	// Every level past the first costs an operation, as the lookup of one more slot would.
	_ops_remaining -= chain.size() - 1;
	// Cannot be negative: a missing delegate returned above, so the chain holds at least one
	// table.
	const SQInteger deepest = chain.size() - 1;
	// The deepest table has no delegate to supply a "_get", so only the default table methods can
	// answer for it.
	if (InvokeDefaultDelegate(chain.at(deepest), key, dest)) {
		return FALLBACK_OK;
	}
	bool failed = false;
	for (SQInteger i = deepest - 1; i >= 0; i--) {
		const SQObjectPtr t = chain.at(i);
		switch (MetaGet(t, key, dest)) {
		case FALLBACK_OK: return FALLBACK_OK;
		// An error from a deeper level is forgotten and the walk goes on, skipping that level's
		// default methods. Only an error from the nearest delegate, index 0, is kept in place of
		// the index error.
		case FALLBACK_ERROR: failed = i == 0; continue;
		default: break;
		}
		if (InvokeDefaultDelegate(t, key, dest)) {
			return FALLBACK_OK;
		}
	}
	// The lookup in the nearest delegate leaves its own error, as a silent lookup shows.
	if (!failed) {
		Raise_IdxError(key);
	}
	// self's own handler comes last, so it is reached only after every delegate's slots, handlers
	// and default methods have missed.
	return MetaGet(self, key, dest);
}

// Assigns to slots that already exist; creating them is NewSlot's work. The order follows Get: own
// slots, delegates and "_set", then the root table for selfidx 0.
bool SQVM::Set(const SQObjectPtr &self, const SQObjectPtr &key, const SQObjectPtr &val, SQInteger selfidx)
{
	switch (sqtype(self)) {
	case OT_TABLE:
		if (_table(self)->Set(key, val)) {
			return true;
		}
		break;
	case OT_INSTANCE:
		if (_instance(self)->Set(key, val)) {
			return true;
		}
		break;
	// Every path of this case returns, so arrays never reach the fallbacks.
	case OT_ARRAY:
		if (!sq_isnumeric(key)) {
			Raise_Error("indexing %s with %s", GetTypeName(self), GetTypeName(key));
			return false;
		}
		if (!_array(self)->Set(tointeger(key), val)) {
			Raise_IdxError(key);
			return false;
		}
		return true;
	case OT_USERDATA: break;
	default: Raise_Error("trying to set '%s'", GetTypeName(self)); return false;
	}
	switch (FallBackSet(self, key, val)) {
	case FALLBACK_OK: return true;
	case FALLBACK_NO_MATCH: break;
	default: return false;
	}
	// Lets a bare name assign an existing global. It uses the VM's root table rather than the
	// closure's, and sets the slot directly without the root's metamethods.
	if (selfidx == 0 && sqtype(_roottable) == OT_TABLE) {
		if (_table(_roottable)->Set(key, val)) {
			return true;
		}
	}
	Raise_IdxError(key);
	return false;
}

// The counterpart of MetaGet with three arguments and the same meaning for a thrown null. What the
// handler returns lands in t and is discarded.
SQInteger SQVM::MetaSet(const SQObjectPtr &self, const SQObjectPtr &key, const SQObjectPtr &val)
{
	SQObjectPtr closure;
	SQObjectPtr t;
	if (!_delegable(self)->GetMetaMethod(this, MT_SET, closure)) {
		return FALLBACK_NO_MATCH;
	}
	Push(self);
	Push(key);
	Push(val);
	_nmetamethodscall++;
	const bool ok = Call(closure, 3, _top - 3, t, SQFalse, false);
	_nmetamethodscall--;
	Pop(3);
	if (ok) {
		return FALLBACK_OK;
	}
	return sqtype(_lasterror) == OT_NULL ? FALLBACK_NO_MATCH : FALLBACK_ERROR;
}

SQInteger SQVM::FallBackSet(const SQObjectPtr &self, const SQObjectPtr &key, const SQObjectPtr &val)
{
	switch (sqtype(self)) {
	case OT_TABLE: break;
	case OT_INSTANCE:
	case OT_USERDATA: return MetaSet(self, key, val);
	default: return FALLBACK_NO_MATCH;
	}
	// As a lookup: the delegates' own slots down the chain, then each level's "_set" from the deepest up.
	delegate_chain_t chain;
	for (SQTable *t = _table(self)->_delegate; t; t = t->_delegate) {
		if (t->Set(key, val)) {
			_ops_remaining -= chain.size();
			return FALLBACK_OK;
		}
		chain.push(t);
	}
	// Unlike in FallBackGet the chain may be empty here; without the test, subtracting -1 would
	// give the budget an operation back.
	if (chain.size() > 1) {
		_ops_remaining -= chain.size() - 1;
	}
	// Starts one above the deepest table, which has no delegate to supply a "_set": with three
	// levels, indices 1 and 0 are asked.
	for (SQInteger i = chain.size() - 2; i >= 0; i--) {
		// Both a miss and an error move on to the next level; the outcome for self below decides
		// what the caller sees.
		if (MetaSet(chain.at(i), key, val) == FALLBACK_OK) {
			return FALLBACK_OK;
		}
	}
	return MetaSet(self, key, val);
}

bool SQVM::Clone(const SQObjectPtr &self, SQObjectPtr &target)
{
	SQObjectPtr temp_reg;
	SQObjectPtr newobj;
	switch (sqtype(self)) {
	case OT_TABLE:
		if (!CanAllocate(_table(self)->NumNodes() * SQInteger(sizeof(SQTable::_HashNode)))) {
			return false;
		}
		// One operation per 256 nodes, so copying 1024 nodes costs 4 and small tables are free.
		_ops_remaining -= _table(self)->NumNodes() >> 8;
		newobj = _table(self)->Clone();
		// Joins the instance case for the "_cloned" call. The label stands before the declaration
		// of closure, so the jump skips no initialization.
		goto cloned_mt;
	case OT_INSTANCE: {
		_ops_remaining -= SQInteger(_instance(self)->_class->_defaultvalues.size()) >> 8;
		newobj = _instance(self)->Clone(_sharedstate);
	cloned_mt:
		SQObjectPtr closure;
		if (_delegable(newobj)->GetMetaMethod(this, MT_CLONED, closure)) {
			// The copy is the handler's "this" and the source its argument. If the handler fails,
			// target has not been written.
			Push(newobj);
			Push(self);
			if (!CallMetaMethod(closure, MT_CLONED, 2, temp_reg)) {
				return false;
			}
		}
		target = newobj;
		return true;
	}
	case OT_ARRAY:
		if (!CanAllocate(_array(self)->Size() * SQInteger(sizeof(SQObjectPtr)))) {
			return false;
		}
		_ops_remaining -= _array(self)->Size() >> 8;
		target = _array(self)->Clone();
		return true;
	default: Raise_Error("cloning a %s", GetTypeName(self)); return false;
	}
}

bool SQVM::NewSlotA(const SQObjectPtr &self, const SQObjectPtr &key, const SQObjectPtr &val, const SQObjectPtr &attrs,
	bool bstatic, bool raw)
{
	if (sqtype(self) != OT_CLASS) {
		Raise_Error("object must be a class");
		return false;
	}
	SQClass *c = _class(self);
	if (!raw) {
		// A reference into the class's own array. It is copied to handler before the call, since
		// the handler's code could change that entry while it runs.
		SQObjectPtr &mm = c->_metamethods[MT_NEWMEMBER];
		if (sqtype(mm) != OT_NULL) {
			Push(self);
			Push(key);
			Push(val);
			Push(attrs);
			Push(bstatic);
			SQObjectPtr handler = mm;
			// The handler takes over completely: neither the member nor its attributes are stored
			// here, and its result is discarded.
			return CallMetaMethod(handler, MT_NEWMEMBER, 5, temp_reg);
		}
	}
	// The member must exist before attributes can be attached to its key.
	if (!NewSlot(self, key, val, bstatic)) {
		return false;
	}
	if (sqtype(attrs) != OT_NULL) {
		c->SetAttributes(key, attrs);
	}
	return true;
}

bool SQVM::NewSlot(const SQObjectPtr &self, const SQObjectPtr &key, const SQObjectPtr &val, bool bstatic)
{
	if (sqtype(key) == OT_NULL) {
		Raise_Error("null cannot be used as index");
		return false;
	}
	switch (sqtype(self)) {
	case OT_TABLE: {
		bool rawcall = true;
		if (_table(self)->_delegate) {
			SQObjectPtr res;
			// "_newslot" is consulted only for a key the table itself lacks; an existing key is
			// overwritten directly.
			if (!_table(self)->Get(key, res)) {
				SQObjectPtr closure;
				if (_delegable(self)->GetMetaMethod(this, MT_NEWSLOT, closure)) {
					Push(self);
					Push(key);
					Push(val);
					if (!CallMetaMethod(closure, MT_NEWSLOT, 3, res)) {
						return false;
					}
					// The handler decides what to store, so the plain insertion must not follow.
					rawcall = false;
				}
			}
		}
		if (rawcall) {
			SQTable *t = _table(self);
			const SQInteger nodes = t->NumNodes();
			t->NewSlot(key, val);
			// Where a table grows, building it one key at a time meets the memory limit.
			if (t->NumNodes() > nodes && !CanAllocate(0)) {
				return false;
			}
		}
		break;
	}
	case OT_INSTANCE: {
		SQObjectPtr res;
		SQObjectPtr closure;
		if (_delegable(self)->GetMetaMethod(this, MT_NEWSLOT, closure)) {
			Push(self);
			Push(key);
			Push(val);
			if (!CallMetaMethod(closure, MT_NEWSLOT, 3, res)) {
				return false;
			}
			break;
		}
		Raise_Error("class instances do not support the new slot operator");
		return false;
	}
	case OT_CLASS:
		if (!_class(self)->NewSlot(_sharedstate, key, val, bstatic)) {
			// The class reports both refusals as false; the lock flag tells which error applies.
			if (_class(self)->_locked) {
				Raise_Error("trying to modify a class that has already been instantiated");
				return false;
			}
			// Keeps the printed key alive while the error message is formatted from its
			// characters.
			SQObjectPtr oval(PrintObjVal(key));
			Raise_Error("the property '%s' already exists", _stringval(oval));
			return false;
		}
		return CanAllocate(0);
	default: Raise_Error("indexing %s with %s", GetTypeName(self), GetTypeName(key)); return false;
	}
	return true;
}

bool SQVM::DeleteSlot(const SQObjectPtr &self, const SQObjectPtr &key, SQObjectPtr &res)
{
	switch (sqtype(self)) {
	case OT_TABLE:
	case OT_INSTANCE:
	case OT_USERDATA: {
		SQObjectPtr t;
		SQObjectPtr closure;
		// "_delslot" takes precedence even when the key exists, in contrast to "_newslot".
		if (_delegable(self)->GetMetaMethod(this, MT_DELSLOT, closure)) {
			Push(self);
			Push(key);
			return CallMetaMethod(closure, MT_DELSLOT, 2, res);
		}
		if (sqtype(self) == OT_TABLE) {
			// The value is fetched before the removal because it is the result of the delete. Only
			// the table's own slot counts: a key found just in a delegate raises the index error.
			if (_table(self)->Get(key, t)) {
				_table(self)->Remove(key);
			} else {
				Raise_IdxError(key);
				return false;
			}
		} else {
			Raise_Error("cannot delete a slot from %s", GetTypeName(self));
			return false;
		}
		res = t;
		break;
	}
	default: Raise_Error("attempt to delete a slot from a %s", GetTypeName(self)); return false;
	}
	return true;
}

bool SQVM::DerefInc(SQInteger op, SQObjectPtr &target, SQObjectPtr &self, SQObjectPtr &key, SQObjectPtr &incr,
	bool postfix, SQInteger selfidx)
{
	// target may be the same register as self or key and is written before Set needs them, hence
	// the copies.
	SQObjectPtr tmp, tself = self, tkey = key;
	if (!Get(tself, tkey, tmp, 0, selfidx)) {
		return false;
	}
	if (!ARITH_OP(SQUnsignedInteger(op), target, tmp, incr)) {
		return false;
	}
	if (!Set(tself, tkey, target, selfidx)) {
		return false;
	}
	// For x.n++ with n at 5, target holds 6 while it is stored, then gets the old 5 back as the
	// expression's value.
	if (postfix) {
		target = tmp;
	}
	return true;
}

bool SQVM::PLOCAL_INC(SQInteger op, SQObjectPtr &target, SQObjectPtr &a, SQObjectPtr &incr)
{
	// A separate result leaves a untouched if the arithmetic fails. With a at 5 and incr 1, target
	// becomes 5 and a becomes 6; were both the same register, the later write of 6 would stand.
	SQObjectPtr trg;
	if (!ARITH_OP(SQUnsignedInteger(op), trg, a, incr)) {
		return false;
	}
	target = a;
	a = trg;
	return true;
}

bool SQVM::CLASS_OP(SQObjectPtr &target, SQInteger baseclass, SQInteger attributes)
{
	SQClass *base = nullptr;
	SQObjectPtr attrs;
	// Both operands are registers counted from the stack base, with -1 standing for no base class
	// and 0xFF for no attributes.
	if (baseclass != -1) {
		SQObjectPtr &b = _stack._vals[_stackbase + baseclass];
		if (sqtype(b) != OT_CLASS) {
			Raise_Error("trying to inherit from a %s", GetTypeName(b));
			return false;
		}
		base = _class(b);
	}
	if (attributes != 0xFF) {
		attrs = _stack._vals[_stackbase + attributes];
	}
	// The handler may grow the stack, where target lives.
	SQObjectPtr cls(SQClass::Create(_sharedstate, base));
	SQObjectPtr &inh = _class(cls)->_metamethods[MT_INHERITED];
	if (sqtype(inh) != OT_NULL) {
		const SQInteger nparams = 2;
		SQObjectPtr ret;
		SQObjectPtr handler = inh;
		Push(cls);
		Push(attrs);
		if (!Call(handler, nparams, _top - nparams, ret, SQFalse, false)) {
			Pop(nparams);
			return false;
		}
		Pop(nparams);
	}
	// Assigned after the handler, so attributes that it sets on the class as a whole are replaced.
	_class(cls)->_attributes = attrs;
	target = cls;
	return true;
}

bool SQVM::CLOSURE_OP(SQObjectPtr &target, SQFunctionProto *func)
{
	// The closure refers to its root table weakly, so it does not keep that table alive; Get looks
	// globals up through this reference.
	SQWeakRef *root = sqtype(_roottable) == OT_TABLE ? _refcounted(_roottable)->GetWeakRef(OT_TABLE) : nullptr;
	SQClosure *closure = SQClosure::Create(_sharedstate, func, root);
	SQObjectPtr cl(closure);
	const SQInteger nouters = func->_noutervalues;
	for (SQInteger i = 0; i < nouters; i++) {
		SQOuterVar &v = func->_outervalues[i];
		// A local of the running function is captured by its stack slot, so both functions share
		// the variable. Otherwise the variable is already an outer of the running closure, whose
		// entry is passed on; ci must therefore be the function that defines this one.
		if (v._type == otLOCAL) {
			FindOuter(closure->_outervalues[i], &_stack._vals[_stackbase + _integer(v._src)]);
		} else {
			closure->_outervalues[i] = _closure(ci->_closure)->_outervalues[_integer(v._src)];
		}
	}
	const SQInteger ndefparams = func->_ndefaultparams;
	for (SQInteger i = 0; i < ndefparams; i++) {
		// Default values are taken once, when the closure is created, not at each call.
		closure->_defaultparams[i] = _stack._vals[_stackbase + func->_defaultparams[i]];
	}
	target = cl;
	return true;
}

bool SQVM::FOREACH_OP(SQObjectPtr &o1, SQObjectPtr &o2, SQObjectPtr &o3, SQObjectPtr &o4, SQInteger, int exitpos,
	int &jump)
{
	// -2 means that no built-in container handled the step, and -1 that the iteration is over.
	SQInteger nrefidx = -2;
	// Only the loop itself writes the position; in a crafted compiled stream anything may.
	if (sqtype(o4) != OT_INTEGER && sqtype(o4) != OT_NULL && sqtype(o1) != OT_GENERATOR && sqtype(o1) != OT_INSTANCE &&
		sqtype(o1) != OT_USERDATA) {
		Raise_Error("invalid or corrupted closure stream");
		return false;
	}
	switch (sqtype(o1)) {
	case OT_TABLE: nrefidx = _table(o1)->Next(false, o4, o2, o3); break;
	case OT_ARRAY: nrefidx = _array(o1)->Next(o4, o2, o3); break;
	case OT_STRING: nrefidx = _string(o1)->Next(o4, o2, o3); break;
	case OT_CLASS: nrefidx = _class(o1)->Next(o4, o2, o3); break;
	default: break;
	}
	if (nrefidx != -2) {
		if (nrefidx == -1) {
			jump = exitpos;
			return true;
		}
		o4 = nrefidx;
		jump = 1;
		return true;
	}
	switch (sqtype(o1)) {
	case OT_USERDATA:
	case OT_INSTANCE:
		if (_delegable(o1)->_delegate || sqtype(o1) == OT_INSTANCE) {
			SQObjectPtr itr;
			SQObjectPtr closure;
			if (_delegable(o1)->GetMetaMethod(this, MT_NEXTI, closure)) {
				Push(o1);
				// The handler receives the previous index, null on the first step, and returns the
				// next one, or null to end the loop.
				Push(o4);
				if (CallMetaMethod(closure, MT_NEXTI, 2, itr)) {
					o4 = o2 = itr;
					if (sqtype(itr) == OT_NULL) {
						jump = exitpos;
						return true;
					}
					// The nonzero selfidx keeps a missing index from being answered by the root
					// table.
					if (!Get(o1, itr, o3, 0, 666)) {
						Raise_Error("_nexti returned an invalid idx");
						return false;
					}
					jump = 1;
					return true;
				}
				return false;
			}
			Raise_Error("_nexti failed");
			return false;
		}
		break;
	case OT_GENERATOR:
		if (_generator(o1)->_state == SQGenerator::eDead) {
			jump = exitpos;
			return true;
		}
		if (_generator(o1)->_state == SQGenerator::eSuspended) {
			// Resuming brings the generator's frame onto the stack, where o1 may live, so a
			// counted reference is held. The index is written before the call for the same reason:
			// 0 on the first step, then one more each time.
			SQObjectPtr gen = o1;
			SQInteger idx = 0;
			if (sqtype(o4) == OT_INTEGER) {
				idx = _integer(o4) + 1;
			}
			o2 = idx;
			o4 = idx;
			if (!_generator(gen)->Resume(this, o3)) {
				return false;
			}
			jump = 0;
			return true;
		}
		// A generator that is neither dead nor suspended, such as one iterating over itself while
		// running, ends in the error below.
		break;
	default: break;
	}
	Raise_Error("cannot iterate %s", GetTypeName(o1));
	return false;
}
