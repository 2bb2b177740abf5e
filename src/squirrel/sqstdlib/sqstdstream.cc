// The stream base class "stream" shared by files and blobs.
#include <cstring>
#include <vector>

#include "squirrel/sqstdlib/sqstdblob.h"
#include "squirrel/sqstdlib/sqstdreg.h"

namespace {

// Gives scripts the methods shared by files and blobs and builds the classes that inherit them.
// Each method but _cloned begins with this macro, which takes the native SQStream from "this"
// through sqstd_getstream, leaves it in self, and returns from the method with the error when that
// fails. declare_stream first makes sure the base class is in the registry table, then derives a
// class from it and publishes it in the caller's table.
#define SETUP_STREAM(v) \
	SQStream *self = sqstd_getstream(v, reinterpret_cast<SQUserPointer>(SQSTD_STREAM_TYPE_TAG), "the stream is invalid"); \
	if (!self) { \
		return SQ_ERROR; \
	}

// Reads into a buffer first, so that the blob is made at the size really read. Capping at Len()
// keeps a huge request from allocating that much; a size of 0 or less ends in the error below.
SQInteger _stream_readblob(HSQUIRRELVM v)
{
	SETUP_STREAM(v);
	SQInteger size;
	sq_getinteger(v, 2, &size);
	if (size > self->Len()) {
		size = self->Len();
	}
	std::vector<unsigned char> data(size_t(size > 0 ? size : 0));
	const SQInteger res = size > 0 ? self->Read(data.data(), size) : 0;
	if (res <= 0) {
		return sq_throwerror(v, "no data left to read");
	}
	SQUserPointer blobp = sqstd_createblob(v, res);
	if (!blobp) {
		return SQ_ERROR;
	}
	std::memcpy(blobp, data.data(), size_t(res));
	return 1;
}

// Reads one value of type T and pushes it as Pushed.
template <typename T, typename Pushed> SQInteger read_push(HSQUIRRELVM v, SQStream *self, void (*push)(HSQUIRRELVM, Pushed))
{
	T t;
	if (self->Read(&t, SQInteger(sizeof(t))) != SQInteger(sizeof(t))) {
		return sq_throwerror(v, "io error");
	}
	push(v, Pushed(t));
	return 1;
}

// format is a character code and selects the width and sign of the bytes read: FF FF gives -1 with
// 's' and 65535 with 'w'. 'l' is as wide as SQInteger, while 'i' is fixed at 32 bits.
SQInteger _stream_readn(HSQUIRRELVM v)
{
	SETUP_STREAM(v);
	SQInteger format;
	sq_getinteger(v, 2, &format);
	switch (format) {
	case 'l': return read_push<SQInteger>(v, self, sq_pushinteger);
	case 'i': return read_push<SQInt32>(v, self, sq_pushinteger);
	case 's': return read_push<short>(v, self, sq_pushinteger);
	case 'w': return read_push<unsigned short>(v, self, sq_pushinteger);
	case 'c': return read_push<signed char>(v, self, sq_pushinteger);
	case 'b': return read_push<unsigned char>(v, self, sq_pushinteger);
	case 'f': return read_push<float>(v, self, sq_pushfloat);
	case 'd': return read_push<double>(v, self, sq_pushfloat);
	default: return sq_throwerror(v, "invalid format");
	}
}

SQInteger _stream_writeblob(HSQUIRRELVM v)
{
	SETUP_STREAM(v);
	SQUserPointer data;
	if (SQ_FAILED(sqstd_getblob(v, 2, &data))) {
		return sq_throwerror(v, "invalid parameter");
	}
	const SQInteger size = sqstd_getblobsize(v, 2);
	if (self->Write(data, size) != size) {
		return sq_throwerror(v, "io error");
	}
	sq_pushinteger(v, size);
	return 1;
}

template <typename T> void write_value(SQStream *self, T t)
{
	self->Write(&t, SQInteger(sizeof(t)));
}

// The value is at index 2 and the format at 3. Narrow formats keep the low bits: 300 written with
// 'b' stores 44.
SQInteger _stream_writen(HSQUIRRELVM v)
{
	SETUP_STREAM(v);
	SQInteger format, ti;
	SQFloat tf;
	sq_getinteger(v, 3, &format);
	switch (format) {
	case 'l': sq_getinteger(v, 2, &ti); write_value(self, ti); break;
	case 'i': sq_getinteger(v, 2, &ti); write_value(self, SQInt32(ti)); break;
	case 's': sq_getinteger(v, 2, &ti); write_value(self, static_cast<short>(ti)); break;
	case 'w': sq_getinteger(v, 2, &ti); write_value(self, static_cast<unsigned short>(ti)); break;
	case 'c': sq_getinteger(v, 2, &ti); write_value(self, static_cast<signed char>(ti)); break;
	case 'b': sq_getinteger(v, 2, &ti); write_value(self, static_cast<unsigned char>(ti)); break;
	case 'f': sq_getfloat(v, 2, &tf); write_value(self, float(tf)); break;
	case 'd': sq_getfloat(v, 2, &tf); write_value(self, double(tf)); break;
	default: return sq_throwerror(v, "invalid format");
	}
	return 0;
}

SQInteger _stream_seek(HSQUIRRELVM v)
{
	SETUP_STREAM(v);
	SQInteger offset, origin = SQ_SEEK_SET;
	sq_getinteger(v, 2, &offset);
	// The origin is optional, so index 3 is read only when it was passed.
	if (sq_gettop(v) > 2) {
		SQInteger t;
		sq_getinteger(v, 3, &t);
		switch (t) {
		case 'b': origin = SQ_SEEK_SET; break;
		case 'c': origin = SQ_SEEK_CUR; break;
		case 'e': origin = SQ_SEEK_END; break;
		default: return sq_throwerror(v, "invalid origin");
		}
	}
	sq_pushinteger(v, self->Seek(offset, origin));
	return 1;
}

SQInteger _stream_tell(HSQUIRRELVM v)
{
	SETUP_STREAM(v);
	sq_pushinteger(v, self->Tell());
	return 1;
}

SQInteger _stream_len(HSQUIRRELVM v)
{
	SETUP_STREAM(v);
	sq_pushinteger(v, self->Len());
	return 1;
}

// Flush returning 0 counts as success and gives 1, anything else null; eos below goes the other
// way round, a nonzero EOS giving 1.
SQInteger _stream_flush(HSQUIRRELVM v)
{
	SETUP_STREAM(v);
	if (!self->Flush()) {
		sq_pushinteger(v, 1);
	} else {
		sq_pushnull(v);
	}
	return 1;
}

SQInteger _stream_eos(HSQUIRRELVM v)
{
	SETUP_STREAM(v);
	if (self->EOS()) {
		sq_pushinteger(v, 1);
	} else {
		sq_pushnull(v);
	}
	return 1;
}

SQInteger _stream__cloned(HSQUIRRELVM v)
{
	return sq_throwerror(v, "this object cannot be cloned");
}

// A negative count is a minimum, which leaves seek's last parameter optional; 'x' demands an
// instance.
const SQRegFunction _stream_methods[] = {
	{"readblob", _stream_readblob, 2, "xn"},
	{"readn", _stream_readn, 2, "xn"},
	{"writeblob", _stream_writeblob, -2, "xx"},
	{"writen", _stream_writen, 3, "xnn"},
	{"seek", _stream_seek, -2, "xnn"},
	{"tell", _stream_tell, 1, "x"},
	{"len", _stream_len, 1, "x"},
	{"eos", _stream_eos, 1, "x"},
	{"flush", _stream_flush, 1, "x"},
	{"_cloned", _stream__cloned, 0, nullptr},
	{nullptr, nullptr, 0, nullptr},
};

// Creates the base class once: later calls find it in the registry table and change nothing. Both
// paths leave the stack as it was.
void init_streamclass(HSQUIRRELVM v)
{
	sq_pushregistrytable(v);
	sq_pushstring(v, "std_stream", -1);
	if (SQ_FAILED(sq_get(v, -2))) {
		sq_reseterror(v);
		// The failed sq_get popped the key, so it is pushed again for the slot filled last.
		sq_pushstring(v, "std_stream", -1);
		sq_newclass(v, SQFalse);
		sq_settypetag(v, -1, reinterpret_cast<SQUserPointer>(SQSTD_STREAM_TYPE_TAG));
		for (const SQRegFunction *f = _stream_methods; f->name; f++) {
			sq_pushstring(v, f->name, -1);
			sq_newclosure(v, f->f, 0);
			sq_setparamscheck(v, f->nparamscheck, f->typemask);
			sq_newslot(v, -3, SQFalse);
		}
		sq_pushroottable(v);
		sq_pushstring(v, "stream", -1);
		sq_push(v, -3);
		sq_newslot(v, -3, SQFalse);
		sq_pop(v, 1);
		sq_newslot(v, -3, SQFalse);
	} else {
		sq_pop(v, 1);
	}
	sq_pop(v, 1);
}

} // namespace

// Returns nullptr with the error already raised. The release hook shows which kind of native
// object the instance holds, so it is checked before the cast; without a given hook, a blob's or a
// file's is accepted. An instance with nothing attached gets the invalid message.
SQStream *sqstd_getstream(HSQUIRRELVM v, SQUserPointer typetag, const SQChar *invalid, SQRELEASEHOOK hook)
{
	SQUserPointer p = nullptr;
	if (SQ_FAILED(sq_getinstanceup(v, 1, &p, typetag))) {
		sq_throwerror(v, "invalid type tag");
		return nullptr;
	}
	const SQRELEASEHOOK held = sq_getreleasehook(v, 1);
	if (p && (hook ? held != hook : held != sqstd_blob_releasehook && held != sqstd_file_releasehook)) {
		sq_throwerror(v, "invalid type tag");
		return nullptr;
	}
	SQStream *self = static_cast<SQStream *>(p);
	if (!self || !self->IsValid()) {
		sq_throwerror(v, invalid);
		return nullptr;
	}
	return self;
}

SQRESULT declare_stream(HSQUIRRELVM v, const SQChar *name, SQUserPointer typetag, const SQChar *reg_name,
	const SQRegFunction *methods, const SQRegFunction *globals)
{
	if (sq_gettype(v, -1) != OT_TABLE) {
		return sq_throwerror(v, "table expected");
	}
	const SQInteger top = sq_gettop(v);
	init_streamclass(v);
	sq_pushregistrytable(v);
	// Pushed ahead of the base class, so that once sq_newclass has replaced the base with the new
	// class, key and value lie ready for the slot.
	sq_pushstring(v, reg_name, -1);
	sq_pushstring(v, "std_stream", -1);
	if (SQ_FAILED(sq_get(v, -3))) {
		sq_settop(v, top);
		return SQ_ERROR;
	}
	sq_newclass(v, SQTrue);
	sq_settypetag(v, -1, typetag);
	sqstd_register_funcs(v, methods);
	sq_newslot(v, -3, SQFalse);
	// Dropping the registry table brings the caller's table back to the top, where the globals go.
	sq_pop(v, 1);
	sqstd_register_funcs(v, globals);
	sq_pushstring(v, name, -1);
	sq_pushregistrytable(v);
	sq_pushstring(v, reg_name, -1);
	sq_get(v, -2);
	// With the registry table removed, name and class sit directly above the caller's table, which
	// is then at -3.
	sq_remove(v, -2);
	sq_newslot(v, -3, SQFalse);
	sq_settop(v, top);
	return SQ_OK;
}
