#include "squirrel/squirrel/sqfuncstate.h"

#include <cstdlib>
#include <cstring>

#include "squirrel/squirrel/sqstate.h"
#include "squirrel/squirrel/sqstring.h"
#include "squirrel/squirrel/sqtable.h"

namespace {

// A frame addresses slots 0 to 255.
constexpr SQInteger max_slots = 256;
constexpr SQInteger max_literals = 2147483647;

} // namespace

SQFuncState::SQFuncState(SQSharedState *ss, SQFuncState *parent, SQCompilerErrorFunc efunc, void *ed)
    : _enclosing(parent), _sstate(ss), _onerror(efunc), _errorarg(ed)
{
	_literaltable = SQTable::Create(ss, 0);
	_keepalive = SQTable::Create(ss, 0);
}

SQFuncState::~SQFuncState()
{
	while (!_children.empty()) {
		_children.pop_back();
	}
}

void SQFuncState::Error(const SQChar *message)
{
	_onerror(_errorarg, message);
	// The error function leaves the compilation; it never comes back here.
	std::abort();
}

SQFuncState *SQFuncState::PushChildState(SQSharedState *ss)
{
	_children.push_back(std::make_unique<SQFuncState>(ss, this, _onerror, _errorarg));
	return _children.back().get();
}

void SQFuncState::PopChildState()
{
	_children.pop_back();
}

SQObject SQFuncState::CreateString(const SQChar *s, SQInteger len)
{
	SQObjectPtr ns(SQString::Create(_sstate, s, len));
	_table(_keepalive)->NewSlot(ns, SQObjectPtr(SQInteger(1)));
	return ns;
}

SQObject SQFuncState::CreateTable()
{
	SQObjectPtr nt(SQTable::Create(_sstate, 0));
	_table(_keepalive)->NewSlot(nt, SQObjectPtr(SQInteger(1)));
	return nt;
}

SQInteger SQFuncState::GetConstant(const SQObject &cons)
{
	SQObjectPtr val;
	if (!_table(_literaltable)->Get(cons, val)) {
		val = _literalcount;
		_table(_literaltable)->NewSlot(cons, val);
		_literalcount++;
		if (_literalcount > max_literals) {
			Error("internal compiler error: too many literals");
		}
	}
	return _integer(val);
}

SQInteger SQFuncState::GetNumericConstant(SQInteger cons)
{
	return GetConstant(SQObjectPtr(cons));
}

bool SQFuncState::IsConstant(const SQObject &name, SQObjectPtr &e)
{
	return _table(_sstate->_consts)->Get(name, e);
}

SQInteger SQFuncState::AllocStackPos()
{
	SQInteger npos = SQInteger(_vlocals.size());
	_vlocals.push_back(SQLocalVarInfo());
	if (SQInteger(_vlocals.size()) > _maxstack) {
		if (_maxstack >= max_slots) {
			Error("internal compiler error: too many locals");
		}
		_maxstack = SQInteger(_vlocals.size());
	}
	return npos;
}

SQInteger SQFuncState::PushTarget(SQInteger n)
{
	if (n != -1) {
		_targets.push_back(n);
		return n;
	}
	n = AllocStackPos();
	_targets.push_back(n);
	return n;
}

SQInteger SQFuncState::TopTarget()
{
	return _targets.back();
}

SQInteger SQFuncState::PopTarget()
{
	SQUnsignedInteger npos = SQUnsignedInteger(_targets.back());
	assert(npos < _vlocals.size());
	if (sqtype(_vlocals[npos]._name) == OT_NULL) {
		_vlocals.pop_back();
	}
	_targets.pop_back();
	return SQInteger(npos);
}

void SQFuncState::DiscardTarget()
{
	SQInteger discarded = PopTarget();
	if (_code.size() > 0 && _peephole) {
		SQInstruction &pi = _code.back();
		switch (pi.op) {
		case SQOP_SETFIELD:
		case SQOP_NEWSLOT:
		case SQOP_CALL:
		case SQOP_STOREOUTER:
			if (pi.A == discarded) {
				pi.A = 0xFF;
			}
			break;
		default:
			break;
		}
	}
}

void SQFuncState::SetStackSize(SQInteger n)
{
	SQInteger size = SQInteger(_vlocals.size());
	while (size > n) {
		size--;
		SQLocalVarInfo lvi = _vlocals.back();
		if (sqtype(lvi._name) != OT_NULL) {
			if (lvi._end_op == -1) {
				_capturedlocals--;
			}
			lvi._end_op = GetCurrentPos();
			_localinfos.push_back(lvi);
		}
		_vlocals.pop_back();
	}
}

SQInteger SQFuncState::CountOuters(SQInteger base)
{
	SQInteger outers = 0;
	for (SQInteger k = SQInteger(_vlocals.size()) - 1; k >= base; k--) {
		if (_vlocals[k]._end_op == -1) {
			outers++;
		}
	}
	return outers;
}

bool SQFuncState::IsLocal(SQUnsignedInteger stkpos)
{
	return stkpos < _vlocals.size() && sqtype(_vlocals[stkpos]._name) != OT_NULL;
}

SQInteger SQFuncState::PushLocalVariable(const SQObject &name)
{
	SQInteger pos = SQInteger(_vlocals.size());
	if (pos >= max_slots) {
		Error("internal compiler error: too many locals");
	}
	SQLocalVarInfo lvi;
	lvi._name = name;
	lvi._start_op = GetCurrentPos() + 1;
	lvi._pos = pos;
	_vlocals.push_back(lvi);
	if (SQInteger(_vlocals.size()) > _maxstack) {
		_maxstack = SQInteger(_vlocals.size());
	}
	return pos;
}

void SQFuncState::AddParameter(const SQObject &name)
{
	PushLocalVariable(name);
	_paramnames.push_back(name);
}

SQInteger SQFuncState::GetLocalVariable(const SQObject &name)
{
	for (SQInteger k = SQInteger(_vlocals.size()) - 1; k >= 0; k--) {
		const SQObjectPtr &n = _vlocals[k]._name;
		if (sqtype(n) == OT_STRING && _string(n) == _string(name)) {
			return k;
		}
	}
	return -1;
}

void SQFuncState::MarkLocalAsOuter(SQInteger pos)
{
	// Counted once, however many nested functions capture it.
	if (_vlocals[pos]._end_op != -1) {
		_vlocals[pos]._end_op = -1;
		_capturedlocals++;
	}
}

SQInteger SQFuncState::GetOuterVariable(const SQObject &name)
{
	for (SQUnsignedInteger i = 0; i < _freevars.size(); i++) {
		if (_string(_freevars[i]._name) == _string(name)) {
			return SQInteger(i);
		}
	}
	if (!_enclosing) {
		return -1;
	}
	SQInteger pos = _enclosing->GetLocalVariable(name);
	if (pos != -1) {
		_enclosing->MarkLocalAsOuter(pos);
		_freevars.push_back(SQOuterVar(SQObjectPtr(name), SQObjectPtr(pos), otLOCAL));
		return SQInteger(_freevars.size()) - 1;
	}
	pos = _enclosing->GetOuterVariable(name);
	if (pos != -1) {
		_freevars.push_back(SQOuterVar(SQObjectPtr(name), SQObjectPtr(pos), otOUTER));
		return SQInteger(_freevars.size()) - 1;
	}
	return -1;
}

void SQFuncState::AddLineInfos(SQInteger line, bool lineop, bool force)
{
	if (_prevline == line && !force) {
		return;
	}
	SQLineInfo li;
	li._line = line;
	li._op = GetCurrentPos() + 1;
	if (lineop) {
		AddInstruction(SQOP_SOURCELINE, 0, line);
	}
	if (_prevline != line) {
		_lines.push_back(li);
	}
	_prevline = line;
}

void SQFuncState::SetIntructionParam(SQInteger pos, SQInteger arg, SQInteger val)
{
	SQInstruction &i = _code[pos];
	switch (arg) {
	case 0:
		i.A = (unsigned char)val;
		break;
	case 1:
		i.W = SQInt32(val);
		break;
	case 2:
		i.B = (unsigned char)val;
		break;
	case 3:
		i.C = (unsigned char)val;
		break;
	default:
		assert(0);
	}
}

void SQFuncState::SetIntructionParams(SQInteger pos, SQInteger a, SQInteger w, SQInteger b, SQInteger c)
{
	SQInstruction &i = _code[pos];
	i.A = (unsigned char)a;
	i.W = SQInt32(w);
	i.B = (unsigned char)b;
	i.C = (unsigned char)c;
}

void SQFuncState::AddInstruction(SQInstruction &i)
{
	const SQInteger size = SQInteger(_code.size());
	if (size > 0 && _peephole && i.op <= SQOP_ARRAYAPPEND) {
		SQInstruction &pi = _code[size - 1];
		switch (i.op) {
		case SQOP_SOURCELINE:
			if (pi.op == SQOP_SOURCELINE) {
				_code.pop_back();
				if (!_lines.empty()) {
					_lines.pop_back();
				}
			}
			break;
		case SQOP_LOADCONST:
			if (pi.op == SQOP_LOADCONST && i.W < 256) {
				pi.op = SQOP_LOADCONST2;
				pi.B = i.A;
				pi.C = (unsigned char)i.W;
				return;
			}
			break;
		case SQOP_PREPMETHOD:
			if (pi.op == SQOP_LOADCONST && pi.A == i.W && !IsLocal(pi.A)) {
				pi.op = SQOP_PREPMETHODK;
				pi.A = i.A;
				pi.B = i.B;
				pi.C = i.C;
				return;
			}
			break;
		case SQOP_MOVE:
			switch (pi.op) {
			case SQOP_LOADCONST:
			case SQOP_LOADINT:
			case SQOP_LOADFLOAT:
			case SQOP_LOADBOOL:
			case SQOP_GETFIELD:
			case SQOP_ADD:
			case SQOP_SUB:
			case SQOP_MUL:
			case SQOP_DIV:
			case SQOP_MOD:
			case SQOP_BITOP:
				// A named local keeps its own value: only a temporary's writer is retargeted.
				if (pi.A == i.W && !IsLocal(pi.A)) {
					pi.A = i.A;
					_peephole = false;
					return;
				}
				break;
			default:
				break;
			}
			if (pi.op == SQOP_MOVE) {
				pi.op = SQOP_MOVE2;
				pi.B = i.A;
				pi.C = (unsigned char)i.W;
				return;
			}
			break;
		case SQOP_NEWSLOT:
		case SQOP_SETFIELD:
			if (i.A == i.C) {
				i.A = 0xFF;
			}
			break;
		case SQOP_GETFIELD:
			if (pi.op == SQOP_LOADCONST && pi.A == i.B && !IsLocal(pi.A)) {
				pi.op = SQOP_GETFIELDK;
				pi.A = i.A;
				pi.B = (unsigned char)i.W;
				return;
			}
			break;
		case SQOP_EQUAL:
		case SQOP_NOTEQUAL:
			if (pi.op == SQOP_LOADCONST && pi.A == i.W && !IsLocal(pi.A)) {
				pi.op = i.op;
				pi.A = i.A;
				pi.B = i.B;
				pi.C = 0xFF;
				return;
			}
			break;
		case SQOP_RETURN:
			// Only when the call's own result is returned: in (f(), x) the call's value is dropped.
			if (_enclosing && i.A != 0xFF && pi.op == SQOP_CALL && _retexprstart < size - 1 && pi.A == i.W) {
				pi.op = SQOP_TAILCALL;
			}
			else if (pi.op == SQOP_CLOSEOUTERS) {
				pi = i;
				return;
			}
			break;
		case SQOP_LOADNULLS:
			if (pi.op == SQOP_LOADNULLS && pi.A + pi.W == i.A) {
				pi.W++;
				return;
			}
			break;
		case SQOP_JUMPIFFALSE:
			// Only a jump on the comparison's own result: a comma expression can test another slot.
			if (pi.op == SQOP_COMPARE && pi.W < 255 && pi.A == i.A) {
				pi.op = SQOP_CMPJUMP;
				pi.A = (unsigned char)pi.W;
				pi.W = i.W;
				return;
			}
			break;
		case SQOP_STOREOUTER:
			if (i.A == i.B) {
				i.A = 0xFF;
			}
			break;
		case SQOP_ARRAYAPPEND: {
			SQInteger kind = -1;
			switch (pi.op) {
			case SQOP_LOADCONST:
				kind = APPEND_FROM_LITERAL;
				break;
			case SQOP_LOADINT:
				kind = APPEND_INTEGER;
				break;
			case SQOP_LOADFLOAT:
				kind = APPEND_FLOAT;
				break;
			case SQOP_LOADBOOL:
				kind = APPEND_BOOL;
				break;
			default:
				break;
			}
			if (kind != -1 && pi.A == i.W && !IsLocal(pi.A)) {
				pi.op = SQOP_ARRAYAPPEND;
				pi.A = i.A;
				pi.B = (unsigned char)kind;
				pi.C = 0xFF;
				return;
			}
			break;
		}
		default:
			break;
		}
	}
	_peephole = true;
	_code.push_back(i);
}

SQFunctionProto *SQFuncState::BuildProto()
{
	SQFunctionProto *f = SQFunctionProto::Create(_sstate, SQInteger(_code.size()), _literalcount,
	    SQInteger(_paramnames.size()), SQInteger(_nestedfuncs.size()), SQInteger(_freevars.size()),
	    SQInteger(_lines.size()), SQInteger(_localinfos.size()), SQInteger(_defaultslots.size()));

	f->_stacksize = _maxstack;
	f->_sourcename = _srcname;
	f->_bgenerator = _isgenerator;
	f->_name = _funcname;

	SQObjectPtr refidx, key, val;
	SQInteger idx;
	while ((idx = _table(_literaltable)->Next(false, refidx, key, val)) != -1) {
		f->_literals[_integer(val)] = key;
		refidx = idx;
	}
	for (SQUnsignedInteger nf = 0; nf < _nestedfuncs.size(); nf++) {
		f->_functions[nf] = _nestedfuncs[nf];
	}
	for (SQUnsignedInteger np = 0; np < _paramnames.size(); np++) {
		f->_parameters[np] = _paramnames[np];
	}
	for (SQUnsignedInteger no = 0; no < _freevars.size(); no++) {
		f->_outervalues[no] = _freevars[no];
	}
	for (SQUnsignedInteger nl = 0; nl < _localinfos.size(); nl++) {
		f->_localvarinfos[nl] = _localinfos[nl];
	}
	for (SQUnsignedInteger ni = 0; ni < _lines.size(); ni++) {
		f->_lineinfos[ni] = _lines[ni];
	}
	for (SQUnsignedInteger nd = 0; nd < _defaultslots.size(); nd++) {
		f->_defaultparams[nd] = _defaultslots[nd];
	}
	if (_code.size() > 0) {
		std::memcpy(f->_instructions, &_code[0], _code.size() * sizeof(SQInstruction));
	}
	f->_varparams = _hasvarargs ? 1 : 0;
	return f;
}
