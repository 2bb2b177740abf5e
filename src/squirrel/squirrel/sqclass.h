// Script classes (fields, methods, metamethods, attributes, single inheritance) and their instances.
#pragma once

#include "squirrel/squirrel/sqobject.h"

struct SQClassMember {
	SQObjectPtr val;
	SQObjectPtr attrs;
	void Null()
	{
		val.Null();
		attrs.Null();
	}
};

typedef sqvector<SQClassMember> SQClassMemberVec;

// A member name maps to an integer: the low 24 bits are the index, a type bit says where it points.
#define MEMBER_TYPE_METHOD 0x01000000
#define MEMBER_TYPE_FIELD 0x02000000
#define MEMBER_MAX_COUNT 0x01000000

#define _ismethod(o) (_integer(o) & MEMBER_TYPE_METHOD)
#define _isfield(o) (_integer(o) & MEMBER_TYPE_FIELD)
#define _make_method_idx(i) ((SQInteger)(MEMBER_TYPE_METHOD | (i)))
#define _make_field_idx(i) ((SQInteger)(MEMBER_TYPE_FIELD | (i)))
#define _member_type(o) (_integer(o) & 0xFF000000)
#define _member_idx(o) (_integer(o) & 0x00FFFFFF)

struct SQInstance;

struct SQClass : public SQCollectable {
	static SQClass *Create(SQSharedState *ss, SQClass *base);
	SQClass(SQSharedState *ss, SQClass *base);
	~SQClass() override;

	// Adds or replaces a member; false when the class is locked and the member would be a field,
	// or when the class has no room for another member.
	bool NewSlot(SQSharedState *ss, const SQObjectPtr &key, const SQObjectPtr &val, bool bstatic);
	// A field's default value (weak references resolved) or a method's value.
	bool Get(const SQObjectPtr &key, SQObjectPtr &val);
	bool GetConstructor(SQObjectPtr &ctor);
	bool SetAttributes(const SQObjectPtr &key, const SQObjectPtr &val);
	bool GetAttributes(const SQObjectPtr &key, SQObjectPtr &outval);
	// Locks this class and its bases.
	void Lock();
	SQInstance *CreateInstance();
	SQInteger Next(const SQObjectPtr &refpos, SQObjectPtr &outkey, SQObjectPtr &outval);

	void Release() override;
	SQObjectType GetType() override { return OT_CLASS; }
	void Mark(SQCollectable **chain) override;
	void Finalize() override;

	SQTable *_members;
	SQClass *_base;
	SQClassMemberVec _defaultvalues;
	SQClassMemberVec _methods;
	SQObjectPtr _metamethods[MT_LAST];
	SQObjectPtr _attributes;
	SQUserPointer _typetag = nullptr;
	// Called with the type tag and 0 when the class is freed.
	SQRELEASEHOOK _hook = nullptr;
	bool _locked = false;
	SQInteger _constructoridx = -1;
	SQInteger _udsize = 0;
};

struct SQInstance : public SQDelegable {
	// A new instance of the class (which it locks) in one block with the class's user data bytes.
	static SQInstance *Create(SQSharedState *ss, SQClass *theclass);
	// A copy of this instance: same class, copies of its field values.
	SQInstance *Clone(SQSharedState *ss);

	// A field's value of this instance (weak references resolved), or the class's method value.
	bool Get(const SQObjectPtr &key, SQObjectPtr &val);
	// Replaces a field's value; false for methods, static values and names that are no members.
	bool Set(const SQObjectPtr &key, const SQObjectPtr &val);
	bool GetMetaMethod(SQVM *v, SQMetaMethod mm, SQObjectPtr &res) override;
	bool InstanceOf(SQClass *trg);

	// The release hook may take a new reference, which keeps the instance alive.
	void Release() override;
	SQObjectType GetType() override { return OT_INSTANCE; }
	void Mark(SQCollectable **chain) override;
	void Finalize() override;

	SQClass *_class = nullptr;
	SQUserPointer _userpointer = nullptr;
	// Called with the user pointer and 0 before the instance is freed.
	SQRELEASEHOOK _hook = nullptr;
	SQInteger _memsize = 0;
	SQInteger _nvalues = 0;
	// One value per field of the class, in the same allocation behind the record.
	SQObjectPtr *_values = nullptr;

private:
	SQInstance(SQSharedState *ss, SQClass *c, SQInteger memsize);
	SQInstance(SQSharedState *ss, SQInstance *i, SQInteger memsize);
	~SQInstance() override;
	void Init(SQSharedState *ss);
	static SQInteger AllocSize(SQInteger nvalues, SQInteger udsize);
};
