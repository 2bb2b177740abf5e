// The compiled closure stream: writing a closure's prototype tree and reading it back, checking
// everything read so that a damaged or hostile stream cannot make the machine step out of bounds.
#include <cstring>

#include "squirrel/squirrel/sqapi_aux.h"
#include "squirrel/squirrel/sqclosure.h"
#include "squirrel/squirrel/sqcompiler.h"
#include "squirrel/squirrel/sqstate.h"
#include "squirrel/squirrel/sqstring.h"

// Turns a closure's function prototype, with all functions nested in it, into bytes through a
// write callback and rebuilds it through a read callback. sq_writeclosure and sq_readclosure
// handle a two-byte tag and hand over to SQClosure, which puts a head, the sizes of the basic
// types and a tail around the recursive SQFunctionProto part. The stream carries no field names,
// so Save and Load must visit the fields in exactly the same order. Load limits the counts before
// it allocates and checks the instructions once the whole function is known. A failure raises an
// error on the machine and returns false up the chain.
#define SQ_CLOSURESTREAM_HEAD 0x53514952
// Stands between the sections of a function, so that a reader that has lost its place stops at the
// next boundary.
#define SQ_CLOSURESTREAM_PART 0x50415254
#define SQ_CLOSURESTREAM_TAIL 0x5441494C

namespace {

// Bounds for what a stream may ask to allocate.
constexpr SQInteger max_count = SQInteger(1) << 22;
// 16777216 bytes; ReadObject checks it before asking for a buffer.
constexpr SQInteger max_string = SQInteger(1) << 24;
// The largest frame a loaded function may declare, which gives slots 0 to 255.
constexpr SQInteger max_stack = 256;

const SQChar *corrupted = "invalid or corrupted closure stream";

// Succeeds only if the callback reports exactly size bytes. A size of 0 still reaches the
// callback, which must then return 0. The const_cast is there because the callback type takes a
// non-const pointer.
bool SafeWrite(HSQUIRRELVM v, SQWRITEFUNC write, SQUserPointer up, const void *dest, SQInteger size)
{
	if (write(up, const_cast<void *>(dest), size) != size) {
		v->Raise_Error("io error (write function failure)");
		return false;
	}
	return true;
}

// Skips the callback when size is 0, so empty strings and empty arrays read nothing and cannot
// fail; a short read counts as an error.
bool SafeRead(HSQUIRRELVM v, SQREADFUNC read, SQUserPointer up, void *dest, SQInteger size)
{
	if (size && read(up, dest, size) != size) {
		v->Raise_Error("io error, read function failure, the origin stream could be corrupted/trucated");
		return false;
	}
	return true;
}

// Tags go out in the machine's own byte order. Read with the bytes reversed, the head 0x53514952
// becomes 0x52495153 and CheckTag refuses it.
bool WriteTag(HSQUIRRELVM v, SQWRITEFUNC write, SQUserPointer up, SQUnsignedInteger32 tag)
{
	return SafeWrite(v, write, up, &tag, sizeof(tag));
}

bool CheckTag(HSQUIRRELVM v, SQREADFUNC read, SQUserPointer up, SQUnsignedInteger32 tag)
{
	SQUnsignedInteger32 t;
	if (!SafeRead(v, read, up, &t, sizeof(t))) {
		return false;
	}
	if (t != tag) {
		v->Raise_Error(corrupted);
		return false;
	}
	return true;
}

// Writes a 32-bit type followed by the value: length and bytes for a string, a full SQInteger for
// a bool or an integer, nothing more for null. Other types raise an error, so a prototype holding
// one cannot be saved.
bool WriteObject(HSQUIRRELVM v, SQUserPointer up, SQWRITEFUNC write, const SQObjectPtr &o)
{
	const SQUnsignedInteger32 type = sqtype(o);
	switch (sqtype(o)) {
	case OT_STRING: {
		const SQInteger len = _string(o)->_len;
		return SafeWrite(v, write, up, &type, sizeof(type)) && SafeWrite(v, write, up, &len, sizeof(len)) &&
			SafeWrite(v, write, up, _stringval(o), len);
	}
	case OT_BOOL:
	case OT_INTEGER:
		return SafeWrite(v, write, up, &type, sizeof(type)) &&
			SafeWrite(v, write, up, &_integer(o), sizeof(SQInteger));
	case OT_FLOAT:
		return SafeWrite(v, write, up, &type, sizeof(type)) && SafeWrite(v, write, up, &_float(o), sizeof(SQFloat));
	case OT_NULL: return SafeWrite(v, write, up, &type, sizeof(type));
	default: v->Raise_Error("cannot serialize a %s", GetTypeName(o)); return false;
	}
}

// Mirrors WriteObject and changes o only after the whole value has been read.
bool ReadObject(HSQUIRRELVM v, SQUserPointer up, SQREADFUNC read, SQObjectPtr &o)
{
	SQUnsignedInteger32 type;
	if (!SafeRead(v, read, up, &type, sizeof(type))) {
		return false;
	}
	switch (SQObjectType(type)) {
	case OT_STRING: {
		SQInteger len;
		if (!SafeRead(v, read, up, &len, sizeof(len))) {
			return false;
		}
		// A negative length must not get through: SQStringTable::Add would take it as a request to
		// measure the text with strlen.
		if (len < 0 || len > max_string) {
			v->Raise_Error(corrupted);
			return false;
		}
		// The scratch pad is only a stopover, since SQString::Create copies the bytes or returns
		// an equal string that already exists. The extra 1 keeps the request above zero for an
		// empty string.
		SQChar *buf = sq_vm_ss(v)->GetScratchPad(len + 1);
		if (!SafeRead(v, read, up, buf, len)) {
			return false;
		}
		o = SQString::Create(sq_vm_ss(v), buf, len);
		return true;
	}
	case OT_INTEGER:
	case OT_BOOL: {
		SQInteger i;
		if (!SafeRead(v, read, up, &i, sizeof(i))) {
			return false;
		}
		if (SQObjectType(type) == OT_BOOL) {
			o = i != 0;
		} else {
			o = i;
		}
		return true;
	}
	case OT_FLOAT: {
		SQFloat f;
		if (!SafeRead(v, read, up, &f, sizeof(f))) {
			return false;
		}
		o = f;
		return true;
	}
	case OT_NULL: o.Null(); return true;
	default: v->Raise_Error("cannot serialize a %s", IdType2Name(SQObjectType(type))); return false;
	}
}

// Every operand of every instruction addresses something that exists.
bool check_code(const SQFunctionProto *f)
{
	const SQInteger ss = f->_stacksize;
	const SQInteger n = f->_ninstructions;
	// With a stack size of 5, slots 0 to 4 pass.
	auto slot = [ss](SQInteger s) { return s >= 0 && s < ss; };
	auto lit = [f](SQInteger k) { return k >= 0 && k < f->_nliterals; };
	// Execution can never run past the last instruction.
	if (n == 0) {
		return false;
	}
	// Together with the range check on jumps, this keeps control inside the array: the last
	// instruction must be one that does not simply go on to the next.
	const unsigned char last = f->_instructions[n - 1].op;
	if (last != SQOP_RETURN && last != SQOP_JUMP && last != SQOP_THROW) {
		return false;
	}
	for (SQInteger i = 0; i < n; i++) {
		const SQInstruction &ins = f->_instructions[i];
		const SQInteger a = ins.A, w = ins.W, b = ins.B, c = ins.C;
		// Offsets count from the following instruction. At i = 3 with n = 10, -4 leads to 0 and 5
		// leads to 9, both valid; 6 would lead to 10 and fails.
		auto jump = [i, n](SQInteger off) { return i + 1 + off >= 0 && i + 1 + off < n; };
		// For operands where 0xFF is accepted in place of a slot, whatever the stack size.
		auto target = [&](SQInteger t) { return t == 0xFF || slot(t); };
		bool ok = true;
		switch (ins.op) {
		case SQOP_SOURCELINE: break;
		case SQOP_LOADCONST: ok = slot(a) && lit(w); break;
		case SQOP_LOADINT:
		case SQOP_LOADFLOAT:
		case SQOP_LOADBOOL:
		case SQOP_LOADROOT:
		case SQOP_LOADBASE: ok = slot(a); break;
		case SQOP_LOADCONST2: ok = slot(a) && lit(w) && slot(b) && lit(c); break;
		case SQOP_TAILCALL:
		// The call's c values start at slot b and must end inside the frame: with ss = 10 and b =
		// 7, c = 3 passes and c = 4 fails. There is at least one.
		case SQOP_CALL: ok = target(a) && slot(w) && slot(b) && b + c <= ss && c >= 1; break;
		case SQOP_PREPMETHOD: ok = slot(a) && slot(w) && slot(b) && slot(c); break;
		case SQOP_PREPMETHODK: ok = slot(a) && lit(w) && slot(b) && slot(c); break;
		case SQOP_GETFIELDK: ok = slot(a) && lit(w) && slot(b); break;
		case SQOP_MOVE:
		case SQOP_NEGATE:
		case SQOP_LOGICNOT:
		case SQOP_BITNOT:
		case SQOP_CLONE:
		case SQOP_TYPEOF: ok = slot(a) && slot(w); break;
		case SQOP_NEWSLOT:
		case SQOP_SETFIELD: ok = target(a) && slot(w) && slot(b) && slot(c); break;
		case SQOP_DELSLOT:
		case SQOP_GETFIELD:
		case SQOP_ADD:
		case SQOP_SUB:
		case SQOP_MUL:
		case SQOP_DIV:
		case SQOP_MOD:
		case SQOP_BITOP:
		case SQOP_CONTAINS:
		case SQOP_INSTANCEOF: ok = slot(a) && slot(w) && slot(b); break;
		case SQOP_EQUAL:
		// A nonzero c makes w a literal index instead of a slot, so c has to decide which range
		// applies.
		case SQOP_NOTEQUAL: ok = slot(a) && slot(b) && (c != 0 ? lit(w) : slot(w)); break;
		// With a equal to 0xFF, w is not held to the slot range.
		case SQOP_RETURN: ok = a == 0xFF || slot(w); break;
		// Covers the run a to a + w - 1: a = 2 and w = 3 fit a stack of 5.
		case SQOP_LOADNULLS: ok = slot(a) && w >= 0 && a + w <= ss; break;
		case SQOP_MOVE2: ok = slot(a) && slot(w) && slot(b) && slot(c); break;
		case SQOP_JUMP: ok = jump(w); break;
		case SQOP_CMPJUMP:
			ok = slot(a) && slot(b) && jump(w) && (c == CMPOP_GT || c == CMPOP_GE || c == CMPOP_LT || c == CMPOP_LE ||
													  c == CMPOP_THREEWAY);
			break;
		case SQOP_COMPARE:
			ok = slot(a) && slot(w) && slot(b) &&
				(c == CMPOP_GT || c == CMPOP_GE || c == CMPOP_LT || c == CMPOP_LE || c == CMPOP_THREEWAY);
			break;
		case SQOP_JUMPIFFALSE: ok = slot(a) && jump(w); break;
		case SQOP_STOREOUTER: ok = target(a) && w >= 0 && w < f->_noutervalues && slot(b); break;
		case SQOP_LOADOUTER: ok = slot(a) && w >= 0 && w < f->_noutervalues; break;
		case SQOP_NEWOBJECT:
			// A literal's size counts its entries, each one instruction of its own.
			ok = slot(a) && ((c == OBJKIND_TABLE && w >= 0 && w <= n) ||
								(c == OBJKIND_ARRAY && w >= 0 && w <= n) ||
								(c == OBJKIND_CLASS && (w == -1 || slot(w)) && target(b)));
			break;
		case SQOP_ARRAYAPPEND:
			// b selects how w is read: as a slot, as a literal index or, for the other kinds, as
			// something that needs no range check.
			ok = slot(a) && b <= APPEND_BOOL && (b != APPEND_FROM_SLOT || slot(w)) && (b != APPEND_FROM_LITERAL || lit(w));
			break;
		case SQOP_COMPOUNDOP: {
			// w packs two slots into its halves: 0x00020005 means slots 2 and 5. The unsigned cast
			// keeps a negative w from sign-extending in the shift; -1 gives 0xFFFF twice and
			// fails.
			const SQUnsignedInteger32 uw = SQUnsignedInteger32(ins.W);
			ok = slot(a) && slot(SQInteger(uw >> 16)) && slot(SQInteger(uw & 0xFFFF)) && slot(b) &&
				(c == '+' || c == '-' || c == '*' || c == '/' || c == '%');
			break;
		}
		case SQOP_INCFIELD:
		case SQOP_POSTINCFIELD: ok = slot(a) && slot(w) && slot(b); break;
		case SQOP_INCLOCAL: ok = slot(w); break;
		case SQOP_POSTINCLOCAL: ok = slot(a) && slot(w); break;
		case SQOP_ANDJUMP:
		case SQOP_ORJUMP: ok = slot(a) && slot(b) && jump(w); break;
		case SQOP_MAKECLOSURE: ok = slot(a) && w >= 0 && w < f->_nfunctions; break;
		case SQOP_YIELD: ok = (a == 0xFF || slot(w)) && (w == 0xFF || slot(w)) && b <= ss; break;
		case SQOP_RESUME: ok = slot(a) && slot(w); break;
		// Slots b to b + 2 belong together and must fit the frame, and a must lie outside them:
		// with b = 4, a may not be 4, 5 or 6. Two more instructions have to follow this one.
		case SQOP_FOREACH: ok = slot(a) && b + 2 < ss && (a < b || a > b + 2) && jump(w) && i + 2 < n; break;
		// Here the offset counts from the instruction itself, hence w - 1: the target is i + w.
		case SQOP_ENDFOREACH: ok = slot(a) && jump(w - 1); break;
		case SQOP_PUSHTRAP: ok = slot(a) && jump(w); break;
		case SQOP_POPTRAP: break;
		case SQOP_THROW: ok = slot(a); break;
		// With the attributes flag set, b must be at least 1 so that b - 1 is still a slot.
		case SQOP_NEWMEMBER: ok = slot(w) && slot(b) && slot(c) && (!(a & MEMBER_HAS_ATTRIBUTES) || b >= 1); break;
		case SQOP_CLOSEOUTERS: ok = slot(w); break;
		default: break;
		}
		if (!ok) {
			return false;
		}
	}
	return true;
}

} // namespace

// Writes the names, the counts, then each array behind a section tag, then the nested functions by
// recursion, and last the stack size, the generator flag and the varparams value. Any change of
// order here needs the same change in Load.
bool SQFunctionProto::Save(SQVM *v, SQUserPointer up, SQWRITEFUNC write)
{
	// Load takes these by position, c[0] to c[7], so the order is part of the format.
	const SQInteger counts[8] = {_nliterals, _nparameters, _noutervalues, _nlocalvarinfos, _nlineinfos,
		_ndefaultparams, _ninstructions, _nfunctions};
	if (!WriteTag(v, write, up, SQ_CLOSURESTREAM_PART) || !WriteObject(v, up, write, _sourcename) ||
		!WriteObject(v, up, write, _name) || !WriteTag(v, write, up, SQ_CLOSURESTREAM_PART) ||
		!SafeWrite(v, write, up, counts, sizeof(counts)) || !WriteTag(v, write, up, SQ_CLOSURESTREAM_PART)) {
		return false;
	}
	for (SQInteger i = 0; i < _nliterals; i++) {
		if (!WriteObject(v, up, write, _literals[i])) {
			return false;
		}
	}
	if (!WriteTag(v, write, up, SQ_CLOSURESTREAM_PART)) {
		return false;
	}
	for (SQInteger i = 0; i < _nparameters; i++) {
		if (!WriteObject(v, up, write, _parameters[i])) {
			return false;
		}
	}
	if (!WriteTag(v, write, up, SQ_CLOSURESTREAM_PART)) {
		return false;
	}
	for (SQInteger i = 0; i < _noutervalues; i++) {
		const SQUnsignedInteger kind = SQUnsignedInteger(_outervalues[i]._type);
		if (!SafeWrite(v, write, up, &kind, sizeof(kind)) || !WriteObject(v, up, write, _outervalues[i]._name) ||
			!WriteObject(v, up, write, _outervalues[i]._src)) {
			return false;
		}
	}
	if (!WriteTag(v, write, up, SQ_CLOSURESTREAM_PART)) {
		return false;
	}
	for (SQInteger i = 0; i < _nlocalvarinfos; i++) {
		const SQLocalVarInfo &lvi = _localvarinfos[i];
		if (!WriteObject(v, up, write, lvi._name) || !SafeWrite(v, write, up, &lvi._pos, sizeof(SQInteger)) ||
			!SafeWrite(v, write, up, &lvi._start_op, sizeof(SQInteger)) ||
			!SafeWrite(v, write, up, &lvi._end_op, sizeof(SQInteger))) {
			return false;
		}
	}
	// These three arrays go out as raw memory, so the layouts of SQLineInfo and SQInstruction are
	// part of the format too.
	if (!WriteTag(v, write, up, SQ_CLOSURESTREAM_PART) ||
		!SafeWrite(v, write, up, _lineinfos, SQInteger(sizeof(SQLineInfo)) * _nlineinfos) ||
		!WriteTag(v, write, up, SQ_CLOSURESTREAM_PART) ||
		!SafeWrite(v, write, up, _defaultparams, SQInteger(sizeof(SQInteger)) * _ndefaultparams) ||
		!WriteTag(v, write, up, SQ_CLOSURESTREAM_PART) ||
		!SafeWrite(v, write, up, _instructions, SQInteger(sizeof(SQInstruction)) * _ninstructions) ||
		!WriteTag(v, write, up, SQ_CLOSURESTREAM_PART)) {
		return false;
	}
	for (SQInteger i = 0; i < _nfunctions; i++) {
		if (!_funcproto(_functions[i])->Save(v, up, write)) {
			return false;
		}
	}
	const unsigned char gen = _bgenerator ? 1 : 0;
	return SafeWrite(v, write, up, &_stacksize, sizeof(_stacksize)) && SafeWrite(v, write, up, &gen, 1) &&
		SafeWrite(v, write, up, &_varparams, sizeof(_varparams));
}

// Rebuilds one function and, by recursion, its nested ones. parent is the enclosing function,
// still being loaded, or null for the outermost, which may therefore have neither outer values nor
// default parameters. ret is set only on success.
bool SQFunctionProto::Load(SQVM *v, SQUserPointer up, SQREADFUNC read, SQObjectPtr &ret, SQFunctionProto *parent,
	SQInteger depth)
{
	// Each nested function costs a native stack frame, so the depth read from a stream needs a
	// limit. The outermost function has depth 0.
	if (depth > SQ_MAX_COMPILER_NESTING) {
		v->Raise_Error(corrupted);
		return false;
	}
	SQObjectPtr sourcename, name, o;
	SQInteger c[8];
	if (!CheckTag(v, read, up, SQ_CLOSURESTREAM_PART) || !ReadObject(v, up, read, sourcename) ||
		!ReadObject(v, up, read, name) || !CheckTag(v, read, up, SQ_CLOSURESTREAM_PART) ||
		!SafeRead(v, read, up, c, sizeof(c))) {
		return false;
	}
	// Must come before Create, which sizes its allocation from these counts.
	for (SQInteger k = 0; k < 8; k++) {
		if (c[k] < 0 || c[k] > max_count) {
			v->Raise_Error(corrupted);
			return false;
		}
	}
	const SQInteger nliterals = c[0], nparameters = c[1], noutervalues = c[2], nlocalvarinfos = c[3],
		nlineinfos = c[4], ndefaultparams = c[5], ninstructions = c[6], nfunctions = c[7];
	SQFunctionProto *f = SQFunctionProto::Create(sq_vm_ss(v), ninstructions, nliterals, nparameters, nfunctions,
		noutervalues, nlineinfos, nlocalvarinfos, ndefaultparams);
	// Holds a reference from here on, so that each early return below releases the half-filled
	// prototype.
	SQObjectPtr proto(f);
	f->_sourcename = sourcename;
	f->_name = name;
	if (!CheckTag(v, read, up, SQ_CLOSURESTREAM_PART)) {
		return false;
	}
	for (SQInteger i = 0; i < nliterals; i++) {
		if (!ReadObject(v, up, read, o)) {
			return false;
		}
		f->_literals[i] = o;
	}
	if (!CheckTag(v, read, up, SQ_CLOSURESTREAM_PART)) {
		return false;
	}
	for (SQInteger i = 0; i < nparameters; i++) {
		if (!ReadObject(v, up, read, o)) {
			return false;
		}
		f->_parameters[i] = o;
	}
	if (!CheckTag(v, read, up, SQ_CLOSURESTREAM_PART)) {
		return false;
	}
	for (SQInteger i = 0; i < noutervalues; i++) {
		SQUnsignedInteger kind;
		SQObjectPtr oname;
		if (!SafeRead(v, read, up, &kind, sizeof(kind)) || !ReadObject(v, up, read, oname) ||
			!ReadObject(v, up, read, o)) {
			return false;
		}
		// The index in o is checked against the parent's stack size for a local and against its
		// number of outer values otherwise. The parent's stack size is still the provisional
		// max_stack at this point.
		const SQUnsignedInteger32 k = SQUnsignedInteger32(kind);
		// An outer refers to a slot or an outer of the enclosing function.
		if (!parent || (k != otLOCAL && k != otOUTER) || sqtype(o) != OT_INTEGER || _integer(o) < 0 ||
			_integer(o) >= (k == otLOCAL ? parent->_stacksize : parent->_noutervalues)) {
			v->Raise_Error(corrupted);
			return false;
		}
		f->_outervalues[i] = SQOuterVar(oname, o, SQOuterType(k));
	}
	if (!CheckTag(v, read, up, SQ_CLOSURESTREAM_PART)) {
		return false;
	}
	for (SQInteger i = 0; i < nlocalvarinfos; i++) {
		SQLocalVarInfo lvi;
		if (!ReadObject(v, up, read, lvi._name) || !SafeRead(v, read, up, &lvi._pos, sizeof(SQInteger)) ||
			!SafeRead(v, read, up, &lvi._start_op, sizeof(SQInteger)) ||
			!SafeRead(v, read, up, &lvi._end_op, sizeof(SQInteger))) {
			return false;
		}
		if (sqtype(lvi._name) != OT_STRING) {
			v->Raise_Error(corrupted);
			return false;
		}
		f->_localvarinfos[i] = lvi;
	}
	if (!CheckTag(v, read, up, SQ_CLOSURESTREAM_PART) ||
		!SafeRead(v, read, up, f->_lineinfos, SQInteger(sizeof(SQLineInfo)) * nlineinfos) ||
		!CheckTag(v, read, up, SQ_CLOSURESTREAM_PART) ||
		!SafeRead(v, read, up, f->_defaultparams, SQInteger(sizeof(SQInteger)) * ndefaultparams) ||
		!CheckTag(v, read, up, SQ_CLOSURESTREAM_PART) ||
		!SafeRead(v, read, up, f->_instructions, SQInteger(sizeof(SQInstruction)) * ninstructions) ||
		!CheckTag(v, read, up, SQ_CLOSURESTREAM_PART)) {
		return false;
	}
	// The stack size is needed to check the nested functions' outers; it comes after them, so the
	// nested functions are checked against the largest frame and again below.
	f->_stacksize = max_stack;
	for (SQInteger i = 0; i < nfunctions; i++) {
		if (!SQFunctionProto::Load(v, up, read, o, f, depth + 1)) {
			return false;
		}
		f->_functions[i] = o;
	}
	unsigned char gen;
	if (!SafeRead(v, read, up, &f->_stacksize, sizeof(f->_stacksize)) || !SafeRead(v, read, up, &gen, 1) ||
		!SafeRead(v, read, up, &f->_varparams, sizeof(f->_varparams))) {
		return false;
	}
	f->_bgenerator = gen != 0;
	// The parameters live in the frame, so the stack must hold at least all of them, and there is
	// at least one.
	bool ok = f->_stacksize >= nparameters && f->_stacksize <= max_stack && nparameters >= 1 &&
		(f->_varparams == 0 || f->_varparams == 1) && ndefaultparams <= nparameters;
	for (SQInteger i = 0; ok && i < nparameters; i++) {
		ok = sqtype(f->_parameters[i]) == OT_STRING;
	}
	// Default values are evaluated by the enclosing function into its own slots.
	for (SQInteger i = 0; ok && i < ndefaultparams; i++) {
		ok = parent && f->_defaultparams[i] >= 0 && f->_defaultparams[i] < parent->_stacksize;
	}
	for (SQInteger i = 0; ok && i < nlocalvarinfos; i++) {
		ok = f->_localvarinfos[i]._pos >= 0 && f->_localvarinfos[i]._pos < f->_stacksize;
	}
	// Second check of the children, now against the real stack size. A child's local outer at slot
	// 200 passed against 256, but fails here if this function's stack size turns out to be 20.
	// Outers of the other kind were already checked against a final count.
	for (SQInteger i = 0; ok && i < nfunctions; i++) {
		const SQFunctionProto *child = _funcproto(f->_functions[i]);
		for (SQInteger k = 0; ok && k < child->_noutervalues; k++) {
			const SQOuterVar &ov = child->_outervalues[k];
			ok = ov._type != otLOCAL || _integer(ov._src) < f->_stacksize;
		}
		for (SQInteger k = 0; ok && k < child->_ndefaultparams; k++) {
			ok = child->_defaultparams[k] < f->_stacksize;
		}
	}
	// check_code relies on the final stack size and on the literal, outer and function counts, so
	// it runs last.
	if (!ok || !check_code(f)) {
		v->Raise_Error(corrupted);
		return false;
	}
	ret = proto;
	return true;
}

bool SQClosure::Save(SQVM *v, SQUserPointer up, SQWRITEFUNC write)
{
	// Lengths, integers and floats are written in native size, so the reader has to compare these
	// before it reads any of them.
	const SQUnsignedInteger32 sizes[3] = {sizeof(SQChar), sizeof(SQInteger), sizeof(SQFloat)};
	if (!WriteTag(v, write, up, SQ_CLOSURESTREAM_HEAD) || !SafeWrite(v, write, up, sizes, sizeof(sizes))) {
		return false;
	}
	if (!_function->Save(v, up, write)) {
		return false;
	}
	return WriteTag(v, write, up, SQ_CLOSURESTREAM_TAIL);
}

// Expects the two-byte tag to have been consumed already. The closure is created only after the
// tail tag matches, so a truncated stream yields none.
bool SQClosure::Load(SQVM *v, SQUserPointer up, SQREADFUNC read, SQObjectPtr &ret)
{
	SQUnsignedInteger32 sizes[3];
	if (!CheckTag(v, read, up, SQ_CLOSURESTREAM_HEAD) || !SafeRead(v, read, up, sizes, sizeof(sizes))) {
		return false;
	}
	if (sizes[0] != sizeof(SQChar) || sizes[1] != sizeof(SQInteger) || sizes[2] != sizeof(SQFloat)) {
		v->Raise_Error(corrupted);
		return false;
	}
	SQObjectPtr func;
	if (!SQFunctionProto::Load(v, up, read, func, nullptr, 0)) {
		return false;
	}
	if (!CheckTag(v, read, up, SQ_CLOSURESTREAM_TAIL)) {
		return false;
	}
	// The new closure gets the loading machine's current root table, through a weak reference;
	// without a table there it gets null.
	SQWeakRef *root = sqtype(v->_roottable) == OT_TABLE ? _refcounted(v->_roottable)->GetWeakRef(OT_TABLE) : nullptr;
	ret = SQClosure::Create(sq_vm_ss(v), _funcproto(func), root);
	return true;
}

SQRESULT sq_writeclosure(HSQUIRRELVM v, SQWRITEFUNC w, SQUserPointer up)
{
	SQObjectPtr *o = nullptr;
	// Returns from this function with an error if the top of the stack is not a closure.
	_GETSAFE_OBJ(v, -1, OT_CLOSURE, o);
	const unsigned short tag = SQ_BYTECODE_STREAM_TAG;
	// Outer values refer to an enclosing function, which the stream would not contain; Load
	// refuses them on an outermost function as well.
	if (_closure(*o)->_function->_noutervalues) {
		return sq_throwerror(v, "a closure with free variables bound cannot be serialized");
	}
	if (w(up, const_cast<unsigned short *>(&tag), 2) != 2) {
		return sq_throwerror(v, "io error");
	}
	// A reference of its own keeps the closure alive while Save runs the caller's callback,
	// whatever happens to the stack slot.
	SQObjectPtr clo = *o;
	if (!_closure(clo)->Save(v, up, w)) {
		return SQ_ERROR;
	}
	return SQ_OK;
}

SQRESULT sq_readclosure(HSQUIRRELVM v, SQREADFUNC r, SQUserPointer up)
{
	const sq_memory_charge_t charge(sq_vm_ss(v)->_memory);
	SQObjectPtr closure;
	unsigned short tag;
	if (r(up, &tag, 2) != 2) {
		return sq_throwerror(v, "io error");
	}
	if (tag != SQ_BYTECODE_STREAM_TAG) {
		return sq_throwerror(v, "invalid stream");
	}
	// Load has already raised the error, so only the status is passed on and the stack gets no new
	// value.
	if (!SQClosure::Load(v, up, r, closure)) {
		return SQ_ERROR;
	}
	sq_aux_push(v, closure);
	return SQ_OK;
}
