/*
 * Sets up and tears down what the machines of one script environment share, and gives the
 * collector its marking step. Init must run before the state is used: it creates the string table,
 * then the names, and last the default delegates. The destructor drops the roots, finalises what
 * is left on _gc_chain and deletes the string table only afterwards. Marking passes from
 * MarkObject to MarkCollectable to an object's own Mark.
 */
#include "squirrel/squirrel/sqstate.h"

#include <initializer_list>

#include "squirrel/squirrel/sqclosure.h"
#include "squirrel/squirrel/sqdelegates.h"
#include "squirrel/squirrel/sqstring.h"
#include "squirrel/squirrel/sqtable.h"

namespace {

const SQChar *const type_names[] = {"null", "table", "array", "closure", "string", "userdata", "integer", "float",
	"userpointer", "function", "generator", "thread", "class", "instance", "bool"};

// The order must follow SQMetaMethod, because Init maps each name to its position: "_add" to 0,
// "_inherited" to 17.
const SQChar *const metamethod_names[MT_LAST] = {MM_ADD, MM_SUB, MM_MUL, MM_DIV, MM_UNM, MM_MODULO, MM_SET,
	MM_GET, MM_TYPEOF, MM_NEXTI, MM_CMP, MM_CALL, MM_CLONED, MM_NEWSLOT, MM_DELSLOT, MM_TOSTRING, MM_NEWMEMBER,
	MM_INHERITED};

} // namespace

// Each letter adds bits to mask, and the mask is pushed once no '|' follows. "t|a.s" gives three
// entries: table or array, -1, string. On failure, entries already pushed stay in res.
bool CompileTypemask(SQIntVec &res, const SQChar *typemask)
{
	SQInteger mask = 0;
	SQInteger i = 0;
	while (typemask[i] != 0) {
		switch (typemask[i]) {
		case 'o': mask |= _RT_NULL; break;
		case 'i': mask |= _RT_INTEGER; break;
		case 'f': mask |= _RT_FLOAT; break;
		case 'n': mask |= (_RT_FLOAT | _RT_INTEGER); break;
		case 's': mask |= _RT_STRING; break;
		case 't': mask |= _RT_TABLE; break;
		case 'a': mask |= _RT_ARRAY; break;
		case 'u': mask |= _RT_USERDATA; break;
		case 'c': mask |= (_RT_CLOSURE | _RT_NATIVECLOSURE); break;
		case 'b': mask |= _RT_BOOL; break;
		case 'g': mask |= _RT_GENERATOR; break;
		case 'p': mask |= _RT_USERPOINTER; break;
		case 'v': mask |= _RT_THREAD; break;
		case 'x': mask |= _RT_INSTANCE; break;
		case 'y': mask |= _RT_CLASS; break;
		case 'r': mask |= _RT_WEAKREF; break;
		case '.':
			res.push_back(-1);
			i++;
			continue;
		case ' ':
			i++;
			continue;
		default: return false;
		}
		i++;
		if (typemask[i] == '|') {
			// Another letter for the same position must follow, possibly after spaces.
			i++;
			while (typemask[i] == ' ') {
				i++;
			}
			if (typemask[i] == 0) {
				return false;
			}
			continue;
		}
		res.push_back(mask);
		mask = 0;
	}
	return true;
}

SQTable *CreateDefaultDelegate(SQSharedState *ss, const SQRegFunction *funcz)
{
	SQTable *t = SQTable::Create(ss, 0);
	// Held while it is filled; handed out with the count it started with.
	t->_uiRef++;
	for (SQInteger i = 0; funcz[i].name; i++) {
		SQNativeClosure *nc = SQNativeClosure::Create(ss, funcz[i].f, 0);
		SQObjectPtr closure(nc);
		nc->_nparamscheck = funcz[i].nparamscheck;
		SQObjectPtr name(SQString::Create(ss, funcz[i].name));
		nc->_name = name;
		if (funcz[i].typemask && !CompileTypemask(nc->_typecheck, funcz[i].typemask)) {
			__ObjRelease(t);
			return nullptr;
		}
		t->NewSlot(name, closure);
	}
	// A plain decrement, since __ObjRelease would destroy the table at 0; the caller must take it
	// into a handle.
	t->_uiRef--;
	return t;
}

SQSharedState::SQSharedState() = default;

void SQSharedState::Init()
{
	_gc_chain = nullptr;
	_scratchpad = nullptr;
	_scratchpadsize = 0;
	_stringtable = sq_new<SQStringTable>(this);
	_metamethods = sq_new<SQObjectPtrVec>();
	_systemstrings = sq_new<SQObjectPtrVec>();
	_metamethodsmap = SQTable::Create(this, MT_LAST - 1);
	for (const SQChar *name : type_names) {
		_systemstrings->push_back(SQObjectPtr(SQString::Create(this, name)));
	}
	for (SQInteger i = 0; i < MT_LAST; i++) {
		SQObjectPtr name(SQString::Create(this, metamethod_names[i]));
		// The same string serves both directions: index to name in the vector, name to index in
		// the map.
		_metamethods->push_back(name);
		_table(_metamethodsmap)->NewSlot(name, SQObjectPtr(i));
	}
	_constructorname = SQString::Create(this, "constructor");
	_registry = SQTable::Create(this, 0);
	_consts = SQTable::Create(this, 0);
	const struct {
		SQObjectPtr *delegate;
		const SQRegFunction *funcz;
	} delegates[] = {
		{&_table_default_delegate, _table_default_delegate_funcz},
		{&_array_default_delegate, _array_default_delegate_funcz},
		{&_string_default_delegate, _string_default_delegate_funcz},
		{&_number_default_delegate, _number_default_delegate_funcz},
		{&_closure_default_delegate, _closure_default_delegate_funcz},
		{&_generator_default_delegate, _generator_default_delegate_funcz},
		{&_thread_default_delegate, _thread_default_delegate_funcz},
		{&_class_default_delegate, _class_default_delegate_funcz},
		{&_instance_default_delegate, _instance_default_delegate_funcz},
		{&_weakref_default_delegate, _weakref_default_delegate_funcz},
	};
	for (const auto &d : delegates) {
		SQTable *t = CreateDefaultDelegate(this, d.funcz);
		assert(t);
		*d.delegate = t;
	}
}

SQSharedState::~SQSharedState()
{
	if (_releasehook) {
		SQRELEASEHOOK hook = _releasehook;
		// Cleared before the call, so the hook runs at most once, and it runs while the state is
		// still whole.
		_releasehook = nullptr;
		hook(_foreignptr, 0);
	}
	_constructorname.Null();
	for (SQObjectPtr *t : {&_registry, &_consts, &_metamethodsmap}) {
		if (sqtype(*t) == OT_TABLE) {
			// Emptied first, because contents that refer back to the table would keep it alive
			// past Null.
			_table(*t)->Finalize();
		}
		t->Null();
	}
	if (_systemstrings) {
		while (!_systemstrings->empty()) {
			_systemstrings->pop_back();
		}
	}
	if (sqtype(_root_vm) == OT_THREAD) {
		static_cast<SQCollectable *>(_refcounted(_root_vm))->Finalize();
	}
	_root_vm.Null();
	for (SQObjectPtr *d : {&_table_default_delegate, &_array_default_delegate, &_string_default_delegate,
			 &_number_default_delegate, &_closure_default_delegate, &_generator_default_delegate,
			 &_thread_default_delegate, &_class_default_delegate, &_instance_default_delegate,
			 &_weakref_default_delegate}) {
		d->Null();
	}
	_refs_table.Finalize();

	// Every object still alive is finalised; the extra count on the next one keeps it alive meanwhile.
	SQCollectable *t = _gc_chain;
	if (t) {
		t->_uiRef++;
		while (t) {
			t->Finalize();
			// Read only after Finalize, which may free neighbours in the chain. The count on the
			// next object is raised before this one is released, since that release could
			// otherwise destroy it.
			SQCollectable *nx = t->_next;
			if (nx) {
				nx->_uiRef++;
			}
			if (--t->_uiRef == 0) {
				sq_release_object(t);
			}
			t = nx;
		}
	}
	assert(_gc_chain == nullptr && "_gc_chain==NULL");

	if (_metamethods) {
		sq_delete(_metamethods);
	}
	if (_systemstrings) {
		sq_delete(_systemstrings);
	}
	// Goes after the objects, whose release may still drop strings.
	if (_stringtable) {
		sq_delete(_stringtable);
	}
	if (_scratchpad) {
		sq_vm_free(_scratchpad, SQUnsignedInteger(_scratchpadsize));
	}
}

SQInteger SQSharedState::GetMetaMethodIdxByName(const SQObjectPtr &name)
{
	if (sqtype(name) != OT_STRING) {
		return -1;
	}
	SQObjectPtr ret;
	if (_table(_metamethodsmap)->Get(name, ret) && sqtype(ret) == OT_INTEGER) {
		return _integer(ret);
	}
	return -1;
}

// Grows to one and a half times the request and halves when the buffer is at least 32 times the
// request: asking for 100 bytes makes a smaller buffer 150, and one of 3200 shrinks to 1600. A
// size of 0 or less returns the buffer as it is, possibly null.
SQChar *SQSharedState::GetScratchPad(SQInteger size)
{
	if (size > 0) {
		if (_scratchpadsize < size) {
			const SQInteger newsize = size + (size >> 1);
			_scratchpad = static_cast<SQChar *>(
				sq_vm_realloc(_scratchpad, SQUnsignedInteger(_scratchpadsize), SQUnsignedInteger(newsize)));
			_scratchpadsize = newsize;
		} else if (_scratchpadsize >= (size << 5)) {
			const SQInteger newsize = _scratchpadsize >> 1;
			_scratchpad = static_cast<SQChar *>(
				sq_vm_realloc(_scratchpad, SQUnsignedInteger(_scratchpadsize), SQUnsignedInteger(newsize)));
			_scratchpadsize = newsize;
		}
	}
	return _scratchpad;
}

namespace {

// Marking deeper than this defers objects to a list that the marking pass drains, so that long
// chains of objects do not recurse without bound.
constexpr SQInteger SQ_MARK_DEPTH = 64;
// Shared by every state, so only one marking pass may run at a time.
SQInteger mark_depth = 0;
sqvector<SQCollectable *> *pending_marks = nullptr;

} // namespace

// The cases must name each tag whose class derives from SQCollectable, as the cast relies on it;
// objects of a tag left out would not be marked through their handles.
void SQSharedState::MarkObject(SQObjectPtr &o, SQCollectable **chain)
{
	switch (sqtype(o)) {
	case OT_TABLE:
	case OT_ARRAY:
	case OT_USERDATA:
	case OT_CLOSURE:
	case OT_NATIVECLOSURE:
	case OT_GENERATOR:
	case OT_THREAD:
	case OT_FUNCPROTO:
	case OT_CLASS:
	case OT_INSTANCE:
	case OT_OUTER: MarkCollectable(static_cast<SQCollectable *>(_refcounted(o)), chain); break;
	default: break;
	}
}

// In a chain of 100 unmarked tables linked by delegate, 64 are marked by nesting and the 65th is
// put in pending_marks. The outermost call takes it up once the nesting has unwound, and the rest
// follow from there.
void SQSharedState::MarkCollectable(SQCollectable *c, SQCollectable **chain)
{
	if (c->_uiRef & MARK_FLAG) {
		return;
	}
	if (mark_depth >= SQ_MARK_DEPTH) {
		if (!pending_marks) {
			pending_marks = sq_new<sqvector<SQCollectable *>>();
		}
		pending_marks->push_back(c);
		return;
	}
	mark_depth++;
	c->Mark(chain);
	mark_depth--;
	if (mark_depth == 0 && pending_marks) {
		while (!pending_marks->empty()) {
			SQCollectable *q = pending_marks->back();
			pending_marks->pop_back();
			// Keeps nested calls from returning to depth 0, where they would drain and delete the
			// list this loop is using.
			mark_depth++;
			q->Mark(chain);
			mark_depth--;
		}
		sq_delete(pending_marks);
		pending_marks = nullptr;
	}
}
