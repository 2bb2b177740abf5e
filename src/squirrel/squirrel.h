// Public types of the script engine: what the native interface, the libraries and the host share.
#pragma once

#include <cstddef>

typedef long long SQInteger;
typedef unsigned long long SQUnsignedInteger;
typedef unsigned long long SQHash;
typedef int SQInt32;
typedef unsigned int SQUnsignedInteger32;
typedef float SQFloat;
typedef char SQChar;
typedef unsigned long long SQRawObjectVal;
typedef SQUnsignedInteger SQBool;
typedef SQInteger SQRESULT;
typedef void *SQUserPointer;

#define SQTrue (1)
#define SQFalse (0)

#define SQ_OK (0)
#define SQ_ERROR (-1)
// What a native function returns to suspend the machine; no failure.
#define SQ_SUSPEND_FLAG (-666)

#define SQ_VMSTATE_IDLE 0
#define SQ_VMSTATE_RUNNING 1
#define SQ_VMSTATE_SUSPENDED 2

#define SQUIRREL_VERSION_NUMBER 310
// The two bytes FA FA in front of a compiled closure stream.
#define SQ_BYTECODE_STREAM_TAG 0xFAFA

struct SQVM;
struct SQTable;
struct SQArray;
struct SQString;
struct SQClosure;
struct SQGenerator;
struct SQNativeClosure;
struct SQUserData;
struct SQFunctionProto;
struct SQRefCounted;
struct SQClass;
struct SQInstance;
struct SQDelegable;
struct SQOuter;
struct SQWeakRef;
struct SQSharedState;

// The low 24 bits hold exactly one bit, the raw type; the high byte holds flags.
#define _RT_NULL 0x00000001
#define _RT_INTEGER 0x00000002
#define _RT_FLOAT 0x00000004
#define _RT_BOOL 0x00000008
#define _RT_STRING 0x00000010
#define _RT_TABLE 0x00000020
#define _RT_ARRAY 0x00000040
#define _RT_USERDATA 0x00000080
#define _RT_CLOSURE 0x00000100
#define _RT_NATIVECLOSURE 0x00000200
#define _RT_GENERATOR 0x00000400
#define _RT_USERPOINTER 0x00000800
#define _RT_THREAD 0x00001000
#define _RT_FUNCPROTO 0x00002000
#define _RT_CLASS 0x00004000
#define _RT_INSTANCE 0x00008000
#define _RT_WEAKREF 0x00010000
#define _RT_OUTER 0x00020000

#define SQOBJECT_REF_COUNTED 0x08000000
#define SQOBJECT_NUMERIC 0x04000000
#define SQOBJECT_DELEGABLE 0x02000000
#define SQOBJECT_CANBEFALSE 0x01000000

#define ISREFCOUNTED(t) ((t) & SQOBJECT_REF_COUNTED)
#define _RAW_TYPE(type) ((type) & 0x00FFFFFF)

enum tagSQObjectType : unsigned int {
	OT_NULL = _RT_NULL | SQOBJECT_CANBEFALSE,
	OT_INTEGER = _RT_INTEGER | SQOBJECT_NUMERIC | SQOBJECT_CANBEFALSE,
	OT_FLOAT = _RT_FLOAT | SQOBJECT_NUMERIC | SQOBJECT_CANBEFALSE,
	OT_BOOL = _RT_BOOL | SQOBJECT_CANBEFALSE,
	OT_STRING = _RT_STRING | SQOBJECT_REF_COUNTED,
	OT_TABLE = _RT_TABLE | SQOBJECT_REF_COUNTED | SQOBJECT_DELEGABLE,
	OT_ARRAY = _RT_ARRAY | SQOBJECT_REF_COUNTED,
	OT_USERDATA = _RT_USERDATA | SQOBJECT_REF_COUNTED | SQOBJECT_DELEGABLE,
	OT_CLOSURE = _RT_CLOSURE | SQOBJECT_REF_COUNTED,
	OT_NATIVECLOSURE = _RT_NATIVECLOSURE | SQOBJECT_REF_COUNTED,
	OT_GENERATOR = _RT_GENERATOR | SQOBJECT_REF_COUNTED,
	OT_USERPOINTER = _RT_USERPOINTER,
	OT_THREAD = _RT_THREAD | SQOBJECT_REF_COUNTED,
	OT_FUNCPROTO = _RT_FUNCPROTO | SQOBJECT_REF_COUNTED,
	OT_CLASS = _RT_CLASS | SQOBJECT_REF_COUNTED,
	OT_INSTANCE = _RT_INSTANCE | SQOBJECT_REF_COUNTED | SQOBJECT_DELEGABLE,
	OT_WEAKREF = _RT_WEAKREF | SQOBJECT_REF_COUNTED,
	OT_OUTER = _RT_OUTER | SQOBJECT_REF_COUNTED,
};
typedef tagSQObjectType SQObjectType;

// The 64-bit payload. Objects are held by their SQRefCounted base address; a float sits in the low
// 4 bytes and every producer clears the whole word first, because payloads are compared as words.
union tagSQObjectValue {
	SQRefCounted *pRefCounted;
	SQInteger nInteger;
	SQFloat fFloat;
	SQUserPointer pUserPointer;
	SQRawObjectVal raw;
};
typedef tagSQObjectValue SQObjectValue;

struct tagSQObject {
	SQObjectType _type;
	SQObjectValue _unVal;
};
typedef tagSQObject SQObject;

// A fast handle to a class member.
struct tagSQMemberHandle {
	SQBool _static;
	SQInteger _index;
};
typedef tagSQMemberHandle SQMemberHandle;

struct tagSQStackInfos {
	const SQChar *funcname;
	const SQChar *source;
	SQInteger line;
};
typedef tagSQStackInfos SQStackInfos;

typedef SQVM *HSQUIRRELVM;
typedef tagSQObject HSQOBJECT;
typedef tagSQMemberHandle HSQMEMBERHANDLE;

typedef SQInteger (*SQFUNCTION)(HSQUIRRELVM);
typedef SQInteger (*SQRELEASEHOOK)(SQUserPointer, SQInteger size);
typedef void (*SQCOMPILERERROR)(HSQUIRRELVM, const SQChar *desc, const SQChar *source, SQInteger line,
	SQInteger column);
typedef void (*SQPRINTFUNCTION)(HSQUIRRELVM, const SQChar *format, ...);
typedef void (*SQDEBUGHOOK)(HSQUIRRELVM, SQInteger type, const SQChar *sourcename, SQInteger line,
	const SQChar *funcname);
// Stream callbacks: the number of bytes moved; anything but the size asked for is a failure.
typedef SQInteger (*SQWRITEFUNC)(SQUserPointer, SQUserPointer, SQInteger);
typedef SQInteger (*SQREADFUNC)(SQUserPointer, SQUserPointer, SQInteger);
// The compiler's reader: the next character code, 0 at the end of the text.
typedef SQInteger (*SQLEXREADFUNC)(SQUserPointer);

// One row of a registration list; a null name ends the list.
struct tagSQRegFunction {
	const SQChar *name;
	SQFUNCTION f;
	SQInteger nparamscheck;
	const SQChar *typemask;
};
typedef tagSQRegFunction SQRegFunction;

struct tagSQFunctionInfo {
	SQUserPointer funcid;
	const SQChar *name;
	const SQChar *source;
	SQInteger line;
};
typedef tagSQFunctionInfo SQFunctionInfo;
