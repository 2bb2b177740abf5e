// The cycle collector: marks what the roots reach and finalises the rest, on request.
#include "squirrel/squirrel/sqapi_aux.h"
#include "squirrel/squirrel/sqarray.h"
#include "squirrel/squirrel/sqstate.h"

// Everything reached from a root moves off _gc_chain onto chain with MARK_FLAG set, as
// SQGenerator::Mark does it, so what _gc_chain still holds afterwards was reached from no root.
void SQSharedState::RunMark(SQVM *, SQCollectable **chain)
{
	MarkObject(_root_vm, chain);
	_refs_table.Mark(chain);
	MarkObject(_registry, chain);
	MarkObject(_consts, chain);
	MarkObject(_metamethodsmap, chain);
	MarkObject(_table_default_delegate, chain);
	MarkObject(_array_default_delegate, chain);
	MarkObject(_string_default_delegate, chain);
	MarkObject(_number_default_delegate, chain);
	MarkObject(_generator_default_delegate, chain);
	MarkObject(_thread_default_delegate, chain);
	MarkObject(_closure_default_delegate, chain);
	MarkObject(_class_default_delegate, chain);
	MarkObject(_instance_default_delegate, chain);
	MarkObject(_weakref_default_delegate, chain);
}

SQInteger SQSharedState::CollectGarbage(SQVM *vm)
{
	SQInteger n = 0;
	SQCollectable *tchain = nullptr;
	RunMark(vm, &tchain);
	SQCollectable *t = _gc_chain;
	SQCollectable *nx = nullptr;
	if (t) {
		// The object being finalised and its successor each carry an extra count, since Finalize
		// may drop the last reference to a neighbour. The successor is read after Finalize, when
		// the chain has settled, and is pinned before t is let go.
		t->_uiRef++;
		while (t) {
			t->Finalize();
			nx = t->_next;
			if (nx) {
				nx->_uiRef++;
			}
			if (--t->_uiRef == 0) {
				sq_release_object(t);
			}
			t = nx;
			n++;
		}
	}
	t = tchain;
	// The flag is a bit of _uiRef, so no count can reach 0 until it is cleared.
	while (t) {
		t->UnMark();
		t = t->_next;
	}
	// What is left of the walked list lives on, counted from outside the roots (a running generator by its frame):
	// it goes back on the chain, which its destructor will leave.
	SQCollectable *survivor = _gc_chain;
	_gc_chain = tchain;
	while (survivor) {
		// Read first, because AddToChain overwrites _next.
		SQCollectable *next = survivor->_next;
		SQCollectable::AddToChain(&_gc_chain, survivor);
		survivor = next;
	}
	return n;
}

SQInteger SQSharedState::ResurrectUnreachable(SQVM *vm)
{
	SQInteger n = 0;
	SQCollectable *tchain = nullptr;
	RunMark(vm, &tchain);
	SQCollectable *resurrected = _gc_chain;
	SQCollectable *t = resurrected;
	// The reachable list becomes the live chain before the array is created, so the array joins
	// that list and not the one being walked.
	_gc_chain = tchain;
	SQArray *ret = nullptr;
	SQObjectPtr hold;
	if (resurrected) {
		ret = SQArray::Create(this, 0);
		hold = ret;
		SQCollectable *rlast = nullptr;
		while (t) {
			rlast = t;
			const SQObjectType type = t->GetType();
			// Prototypes and outers stay out of the array but are still counted and chained: an
			// unreachable table, closure and prototype give an array of 2 and a result of 3.
			if (type != OT_FUNCPROTO && type != OT_OUTER) {
				SQObject sqo;
				sqo._type = type;
				sqo._unVal.raw = 0;
				sqo._unVal.pRefCounted = t;
				ret->Append(sqo);
			}
			t = t->_next;
			n++;
		}
		assert(rlast->_next == nullptr);
		rlast->_next = _gc_chain;
		if (_gc_chain) {
			_gc_chain->_prev = rlast;
		}
		_gc_chain = resurrected;
	}
	t = _gc_chain;
	while (t) {
		t->UnMark();
		t = t->_next;
	}
	if (ret) {
		sq_aux_push(vm, hold);
	} else {
		sq_pushnull(vm);
	}
	return n;
}

SQInteger sq_collectgarbage(HSQUIRRELVM v)
{
	return sq_vm_ss(v)->CollectGarbage(v);
}

SQRESULT sq_resurrectunreachable(HSQUIRRELVM v)
{
	sq_vm_ss(v)->ResurrectUnreachable(v);
	return SQ_OK;
}
