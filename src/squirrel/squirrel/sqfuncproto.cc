#include "squirrel/squirrel/sqfuncproto.h"

#include "squirrel/squirrel/sqstate.h"

namespace {

template <class T> T *construct_array(char *&at, SQInteger n)
{
	T *first = reinterpret_cast<T *>(at);
	for (SQInteger i = 0; i < n; i++) {
		new (&first[i]) T();
	}
	at += sizeof(T) * SQUnsignedInteger(n);
	return first;
}

template <class T> void destroy_array(T *first, SQInteger n)
{
	for (SQInteger i = 0; i < n; i++) {
		first[i].~T();
	}
}

} // namespace

SQFunctionProto::SQFunctionProto(SQSharedState *ss) : SQCollectable(ss) {}

SQFunctionProto::~SQFunctionProto() = default;

SQFunctionProto *SQFunctionProto::Create(SQSharedState *ss, SQInteger ninstructions, SQInteger nliterals,
	SQInteger nparameters, SQInteger nfunctions, SQInteger noutervalues, SQInteger nlineinfos,
	SQInteger nlocalvarinfos, SQInteger ndefaultparams)
{
	static_assert(sizeof(SQFunctionProto) % 8 == 0 && sizeof(SQInstruction) % 8 == 0);
	const SQUnsignedInteger size = sizeof(SQFunctionProto) +
		(sizeof(SQInstruction) + sizeof(SQCode)) * SQUnsignedInteger(ninstructions) +
		sizeof(SQObjectPtr) * SQUnsignedInteger(nliterals + nparameters + nfunctions) +
		sizeof(SQOuterVar) * SQUnsignedInteger(noutervalues) + sizeof(SQLineInfo) * SQUnsignedInteger(nlineinfos) +
		sizeof(SQLocalVarInfo) * SQUnsignedInteger(nlocalvarinfos) +
		sizeof(SQInteger) * SQUnsignedInteger(ndefaultparams);
	char *block = static_cast<char *>(sq_vm_malloc(size));
	SQFunctionProto *f = new (block) SQFunctionProto(ss);
	f->_allocsize = size;
	char *at = block + sizeof(SQFunctionProto);
	f->_ninstructions = ninstructions;
	f->_instructions = construct_array<SQInstruction>(at, ninstructions);
	f->_code = construct_array<SQCode>(at, ninstructions);
	f->_nliterals = nliterals;
	f->_literals = construct_array<SQObjectPtr>(at, nliterals);
	f->_nparameters = nparameters;
	f->_parameters = construct_array<SQObjectPtr>(at, nparameters);
	f->_nfunctions = nfunctions;
	f->_functions = construct_array<SQObjectPtr>(at, nfunctions);
	f->_noutervalues = noutervalues;
	f->_outervalues = construct_array<SQOuterVar>(at, noutervalues);
	f->_nlineinfos = nlineinfos;
	f->_lineinfos = construct_array<SQLineInfo>(at, nlineinfos);
	f->_nlocalvarinfos = nlocalvarinfos;
	f->_localvarinfos = construct_array<SQLocalVarInfo>(at, nlocalvarinfos);
	f->_ndefaultparams = ndefaultparams;
	f->_defaultparams = construct_array<SQInteger>(at, ndefaultparams);
	return f;
}

void SQFunctionProto::PrepareCode()
{
	assert(sq_exec_labels);
	sq_prepare_code(_instructions, _ninstructions, _literals, _nliterals, sq_exec_labels, _code);
	_prepared = true;
	if (!_bgenerator && !_varparams) {
		_callparams = _nparameters;
	}
}

void SQFunctionProto::Release()
{
	destroy_array(_literals, _nliterals);
	destroy_array(_parameters, _nparameters);
	destroy_array(_functions, _nfunctions);
	destroy_array(_outervalues, _noutervalues);
	destroy_array(_localvarinfos, _nlocalvarinfos);
	const SQUnsignedInteger size = _allocsize;
	this->~SQFunctionProto();
	sq_vm_free(this, size);
}

void SQFunctionProto::Finalize()
{
	for (SQInteger i = 0; i < _nliterals; i++) {
		_literals[i].Null();
	}
}

void SQFunctionProto::Mark(SQCollectable **chain)
{
	if (_uiRef & MARK_FLAG) {
		return;
	}
	_uiRef |= MARK_FLAG;
	for (SQInteger i = 0; i < _nliterals; i++) {
		SQSharedState::MarkObject(_literals[i], chain);
	}
	for (SQInteger i = 0; i < _nfunctions; i++) {
		SQSharedState::MarkObject(_functions[i], chain);
	}
	RemoveFromChain(&_sharedstate->_gc_chain, this);
	AddToChain(chain, this);
}

SQInteger SQFunctionProto::GetLine(const SQInstruction *curr) const
{
	if (_nlineinfos <= 0) {
		return 0;
	}
	const SQInteger op = SQInteger(curr - _instructions);
	SQInteger low = 0;
	SQInteger high = _nlineinfos - 1;
	SQInteger mid = 0;
	while (low <= high) {
		mid = low + (high - low) / 2;
		const SQInteger curop = _lineinfos[mid]._op;
		if (curop > op) {
			high = mid - 1;
		} else if (curop < op) {
			if (mid < _nlineinfos - 1 && _lineinfos[mid + 1]._op >= op) {
				break;
			}
			low = mid + 1;
		} else {
			break;
		}
	}
	while (mid > 0 && _lineinfos[mid]._op >= op) {
		mid--;
	}
	return _lineinfos[mid]._line;
}

const SQLocalVarInfo *SQFunctionProto::FindLocal(SQUnsignedInteger nseq, SQUnsignedInteger nop) const
{
	if (_nlocalvarinfos == 0 || SQUnsignedInteger(_nlocalvarinfos) < nseq) {
		return nullptr;
	}
	for (SQInteger i = 0; i < _nlocalvarinfos; i++) {
		const SQLocalVarInfo &lvi = _localvarinfos[i];
		if (SQUnsignedInteger(lvi._start_op) <= nop && SQUnsignedInteger(lvi._end_op) >= nop) {
			if (nseq == 0) {
				return &lvi;
			}
			nseq--;
		}
	}
	return nullptr;
}
