#include "squirrel/squirrel/sqclosure.h"

#include "squirrel/squirrel/sqclass.h"
#include "squirrel/squirrel/sqstate.h"

SQClosure::SQClosure(SQSharedState *ss, SQFunctionProto *func) : SQCollectable(ss), _function(func)
{
	__ObjAddRef(_function);
}

SQClosure::~SQClosure()
{
	__ObjRelease(_root);
	__ObjRelease(_env);
	__ObjRelease(_base);
}

SQUnsignedInteger SQClosure::AllocSize() const
{
	return sizeof(SQClosure) +
		sizeof(SQObjectPtr) * SQUnsignedInteger(_function->_noutervalues + _function->_ndefaultparams);
}

SQClosure *SQClosure::Create(SQSharedState *ss, SQFunctionProto *func, SQWeakRef *root)
{
	const SQUnsignedInteger size =
		sizeof(SQClosure) + sizeof(SQObjectPtr) * SQUnsignedInteger(func->_noutervalues + func->_ndefaultparams);
	char *block = static_cast<char *>(sq_vm_malloc(size));
	SQClosure *nc = new (block) SQClosure(ss, func);
	nc->_outervalues = reinterpret_cast<SQObjectPtr *>(block + sizeof(SQClosure));
	nc->_defaultparams = nc->_outervalues + func->_noutervalues;
	for (SQInteger i = 0; i < func->_noutervalues + func->_ndefaultparams; i++) {
		new (&nc->_outervalues[i]) SQObjectPtr();
	}
	nc->_root = root;
	if (root) {
		__ObjAddRef(root);
	}
	return nc;
}

SQClosure *SQClosure::Clone()
{
	SQClosure *ret = Create(_sharedstate, _function, _root);
	ret->_env = _env;
	if (ret->_env) {
		__ObjAddRef(ret->_env);
	}
	for (SQInteger i = 0; i < _function->_noutervalues; i++) {
		ret->_outervalues[i] = _outervalues[i];
	}
	for (SQInteger i = 0; i < _function->_ndefaultparams; i++) {
		ret->_defaultparams[i] = _defaultparams[i];
	}
	return ret;
}

void SQClosure::Release()
{
	for (SQInteger i = 0; i < _function->_noutervalues + _function->_ndefaultparams; i++) {
		_outervalues[i].~SQObjectPtr();
	}
	const SQUnsignedInteger size = AllocSize();
	__ObjRelease(_function);
	this->~SQClosure();
	sq_vm_free(this, size);
}

void SQClosure::Finalize()
{
	for (SQInteger i = 0; i < _function->_noutervalues + _function->_ndefaultparams; i++) {
		_outervalues[i].Null();
	}
}

void SQClosure::Mark(SQCollectable **chain)
{
	if (_uiRef & MARK_FLAG) {
		return;
	}
	_uiRef |= MARK_FLAG;
	if (_base) {
		SQSharedState::MarkCollectable(_base, chain);
	}
	_function->Mark(chain);
	for (SQInteger i = 0; i < _function->_noutervalues + _function->_ndefaultparams; i++) {
		SQSharedState::MarkObject(_outervalues[i], chain);
	}
	RemoveFromChain(&_sharedstate->_gc_chain, this);
	AddToChain(chain, this);
}

SQOuter::SQOuter(SQSharedState *ss, SQObjectPtr *outer) : SQCollectable(ss), _valptr(outer) {}

SQOuter *SQOuter::Create(SQSharedState *ss, SQObjectPtr *outer)
{
	return sq_new<SQOuter>(ss, outer);
}

void SQOuter::Release()
{
	sq_delete(this);
}

void SQOuter::Finalize()
{
	_value.Null();
}

void SQOuter::Mark(SQCollectable **chain)
{
	if (_uiRef & MARK_FLAG) {
		return;
	}
	_uiRef |= MARK_FLAG;
	if (_valptr == &_value) {
		SQSharedState::MarkObject(_value, chain);
	}
	RemoveFromChain(&_sharedstate->_gc_chain, this);
	AddToChain(chain, this);
}

SQNativeClosure::SQNativeClosure(SQSharedState *ss, SQFUNCTION func) : SQCollectable(ss), _function(func) {}

SQNativeClosure::~SQNativeClosure()
{
	__ObjRelease(_env);
}

SQNativeClosure *SQNativeClosure::Create(SQSharedState *ss, SQFUNCTION func, SQInteger nouters)
{
	const SQUnsignedInteger size = sizeof(SQNativeClosure) + sizeof(SQObjectPtr) * SQUnsignedInteger(nouters);
	char *block = static_cast<char *>(sq_vm_malloc(size));
	SQNativeClosure *nc = new (block) SQNativeClosure(ss, func);
	nc->_outervalues = reinterpret_cast<SQObjectPtr *>(block + sizeof(SQNativeClosure));
	nc->_noutervalues = nouters;
	for (SQInteger i = 0; i < nouters; i++) {
		new (&nc->_outervalues[i]) SQObjectPtr();
	}
	return nc;
}

SQNativeClosure *SQNativeClosure::Clone()
{
	SQNativeClosure *ret = Create(_sharedstate, _function, _noutervalues);
	ret->_env = _env;
	if (ret->_env) {
		__ObjAddRef(ret->_env);
	}
	ret->_name = _name;
	for (SQInteger i = 0; i < _noutervalues; i++) {
		ret->_outervalues[i] = _outervalues[i];
	}
	ret->_typecheck.copy(_typecheck);
	ret->_nparamscheck = _nparamscheck;
	return ret;
}

void SQNativeClosure::Release()
{
	for (SQInteger i = 0; i < _noutervalues; i++) {
		_outervalues[i].~SQObjectPtr();
	}
	const SQUnsignedInteger size = sizeof(SQNativeClosure) + sizeof(SQObjectPtr) * SQUnsignedInteger(_noutervalues);
	this->~SQNativeClosure();
	sq_vm_free(this, size);
}

void SQNativeClosure::Finalize()
{
	for (SQInteger i = 0; i < _noutervalues; i++) {
		_outervalues[i].Null();
	}
}

void SQNativeClosure::Mark(SQCollectable **chain)
{
	if (_uiRef & MARK_FLAG) {
		return;
	}
	_uiRef |= MARK_FLAG;
	for (SQInteger i = 0; i < _noutervalues; i++) {
		SQSharedState::MarkObject(_outervalues[i], chain);
	}
	RemoveFromChain(&_sharedstate->_gc_chain, this);
	AddToChain(chain, this);
}
