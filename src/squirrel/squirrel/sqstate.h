// What all virtual machines of one script environment share.
#pragma once

#include "squirrel/squirrel/sqmem.h"
#include "squirrel/squirrel/sqobject.h"

struct SQStringTable;

// The host's explicit references: registered objects stay alive and are roots for the collector.
struct RefTable {
	struct RefNode {
		SQObjectPtr obj;
		SQUnsignedInteger refs;
		RefNode *next;
	};

	RefTable();
	~RefTable();
	RefTable(const RefTable &) = delete;
	RefTable &operator=(const RefTable &) = delete;

	void AddRef(SQObject &obj);
	// True when that removed the object's last explicit reference.
	bool Release(SQObject &obj);
	// The object's explicit references; registers it with 0 when absent.
	SQUnsignedInteger GetRefCount(SQObject &obj);
	void Mark(SQCollectable **chain);
	void Finalize();

	SQUnsignedInteger NumSlots() const { return _numofslots; }
	SQUnsignedInteger SlotsUsed() const { return _slotused; }

private:
	RefNode *Get(SQObject &obj, SQHash &mainpos, RefNode **prev, bool add);
	RefNode *Add(SQHash mainpos, SQObject &obj);
	void Resize(SQUnsignedInteger size);
	void AllocNodes(SQUnsignedInteger size);

	SQUnsignedInteger _numofslots = 0;
	SQUnsignedInteger _slotused = 0;
	RefNode *_nodes = nullptr;
	RefNode *_freelist = nullptr;
	RefNode **_buckets = nullptr;
};

struct SQSharedState {
	SQSharedState();
	// Tears the state down: every collectable still alive is finalised and freed.
	~SQSharedState();
	SQSharedState(const SQSharedState &) = delete;
	SQSharedState &operator=(const SQSharedState &) = delete;

	void Init();
	// The scratch buffer, sized for at least size bytes when size is positive; valid until the
	// next request.
	SQChar *GetScratchPad(SQInteger size);
	// -1 when the value is not a string or no metamethod name.
	SQInteger GetMetaMethodIdxByName(const SQObjectPtr &name);
	// Calls the object's Mark when it is collectable.
	static void MarkObject(SQObjectPtr &o, SQCollectable **chain);
	// The same for an object a collectable holds by pointer (a delegate, a base class): however long such a chain,
	// marking does not recurse along it without bound.
	static void MarkCollectable(SQCollectable *c, SQCollectable **chain);
	// Marks everything reachable from the roots into chain.
	void RunMark(SQVM *vm, SQCollectable **chain);
	// Finalises every unreachable collectable; the number finalised.
	SQInteger CollectGarbage(SQVM *vm);
	// Pushes an array of the unreachable objects (or null) onto vm; their number.
	SQInteger ResurrectUnreachable(SQVM *vm);
	SQInteger ScratchPadSize() const { return _scratchpadsize; }

	SQObjectPtrVec *_metamethods = nullptr;
	SQObjectPtr _metamethodsmap;
	SQObjectPtrVec *_systemstrings = nullptr;
	SQStringTable *_stringtable = nullptr;
	RefTable _refs_table;
	SQObjectPtr _registry;
	SQObjectPtr _consts;
	SQObjectPtr _constructorname;
	SQCollectable *_gc_chain = nullptr;
	SQObjectPtr _root_vm;
	SQObjectPtr _table_default_delegate;
	static const SQRegFunction _table_default_delegate_funcz[];
	SQObjectPtr _array_default_delegate;
	static const SQRegFunction _array_default_delegate_funcz[];
	SQObjectPtr _string_default_delegate;
	static const SQRegFunction _string_default_delegate_funcz[];
	SQObjectPtr _number_default_delegate;
	static const SQRegFunction _number_default_delegate_funcz[];
	SQObjectPtr _generator_default_delegate;
	static const SQRegFunction _generator_default_delegate_funcz[];
	SQObjectPtr _closure_default_delegate;
	static const SQRegFunction _closure_default_delegate_funcz[];
	SQObjectPtr _thread_default_delegate;
	static const SQRegFunction _thread_default_delegate_funcz[];
	SQObjectPtr _class_default_delegate;
	static const SQRegFunction _class_default_delegate_funcz[];
	SQObjectPtr _instance_default_delegate;
	static const SQRegFunction _instance_default_delegate_funcz[];
	SQObjectPtr _weakref_default_delegate;
	static const SQRegFunction _weakref_default_delegate_funcz[];

	SQCOMPILERERROR _compilererrorhandler = nullptr;
	SQPRINTFUNCTION _printfunc = nullptr;
	SQPRINTFUNCTION _errorfunc = nullptr;
	bool _debuginfo = false;
	bool _notifyallexceptions = false;
	// Interpreter runs and native calls nested on the C stack, over all machines of this state: a thread runs
	// inside the call that started or woke it, so the limit of native nesting holds across threads.
	SQInteger _nnativecalls = 0;
	SQUserPointer _foreignptr = nullptr;
	SQRELEASEHOOK _releasehook = nullptr;
	// Scripts fail with an error where they would take the engine past this many bytes.
	SQInteger _memory_limit = SQ_DEFAULT_MEMORY_LIMIT;
	// What this instance holds. The account outlives the instance: a block charged here may belong to another
	// instance, whose host pushed values into it while this one ran, and is credited back when that one frees it.
	sq_memory_account_t *const _memory = sq_new_memory_account();

private:
	SQChar *_scratchpad = nullptr;
	SQInteger _scratchpadsize = 0;
};

#define _sp(s) (_sharedstate->GetScratchPad(s))
#define _spval (_sharedstate->GetScratchPad(-1))

#define _table_ddel _table(_sharedstate->_table_default_delegate)
#define _array_ddel _table(_sharedstate->_array_default_delegate)
#define _string_ddel _table(_sharedstate->_string_default_delegate)
#define _number_ddel _table(_sharedstate->_number_default_delegate)
#define _generator_ddel _table(_sharedstate->_generator_default_delegate)
#define _closure_ddel _table(_sharedstate->_closure_default_delegate)
#define _thread_ddel _table(_sharedstate->_thread_default_delegate)
#define _class_ddel _table(_sharedstate->_class_default_delegate)
#define _instance_ddel _table(_sharedstate->_instance_default_delegate)
#define _weakref_ddel _table(_sharedstate->_weakref_default_delegate)

// One default delegate table from a registration list; null when a type mask does not compile.
SQTable *CreateDefaultDelegate(SQSharedState *ss, const SQRegFunction *funcz);
// Appends one raw-type mask per parameter position (-1: any); false on a malformed text.
bool CompileTypemask(SQIntVec &res, const SQChar *typemask);
