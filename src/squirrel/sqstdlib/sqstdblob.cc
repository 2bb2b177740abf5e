// The blob class and the byte-swapping functions.
#include <cstring>
#include <new>

#include "squirrel/sqstdlib/sqstdblob.h"
#include "squirrel/sqstdlib/sqstdreg.h"

namespace {

// Refuses a negative size or one above max_size with null. A size of 0 still gets one byte,
// because a null buffer marks a blob as invalid and an empty blob has to be valid.
unsigned char *alloc_zeroed(SQInteger n)
{
	if (n < 0 || n > SQBlob::max_size) {
		return nullptr;
	}
	return new (std::nothrow) unsigned char[size_t(n > 0 ? n : 1)]();
}

} // namespace

SQBlob::SQBlob(SQInteger size) : _buf(alloc_zeroed(size))
{
	if (_buf) {
		_size = _allocated = size;
	}
}

// A changed capacity means a new array, so pointers taken from GetBuf() before are dead
// afterwards. Growing leaves the length as it is. With length 10 and position 8, Resize(4) lowers
// both to 4.
bool SQBlob::Resize(SQInteger n)
{
	if (!_owns) {
		return false;
	}
	if (n == _allocated) {
		return true;
	}
	// The old array stays until the new one exists, so a failed allocation leaves the blob
	// unchanged.
	std::unique_ptr<unsigned char[]> newbuf(alloc_zeroed(n));
	if (!newbuf) {
		return false;
	}
	std::memcpy(newbuf.get(), _buf.get(), size_t(_size < n ? _size : n));
	_buf = std::move(newbuf);
	_allocated = n;
	if (_size > n) {
		_size = n;
	}
	if (_ptr > n) {
		_ptr = n;
	}
	return true;
}

SQInteger SQBlob::Write(const void *buffer, SQInteger size)
{
	if (size <= 0) {
		return 0;
	}
	if (_ptr + size > _size) {
		if (_ptr + size > _allocated) {
			// Asks for at least twice the length, so that a run of small writes does not copy the
			// content each time: with length and capacity 10, appending 4 bytes gives capacity 20
			// and length 14.
			const SQInteger want = _ptr + size > _size * 2 ? _ptr + size : _size * 2;
			if (!Resize(want)) {
				return 0;
			}
		}
		_size = _ptr + size;
	}
	std::memcpy(_buf.get() + _ptr, buffer, size_t(size));
	_ptr += size;
	return size;
}

SQInteger SQBlob::Read(void *buffer, SQInteger size)
{
	if (_ptr >= _size || size <= 0) {
		return 0;
	}
	const SQInteger n = size < _size - _ptr ? size : _size - _ptr;
	std::memcpy(buffer, _buf.get() + _ptr, size_t(n));
	_ptr += n;
	return n;
}

// Positions run from 0 to the length itself, where the next write appends; a target outside fails
// and leaves the position alone.
SQInteger SQBlob::Seek(SQInteger offset, SQInteger origin)
{
	SQInteger pos;
	switch (origin) {
	case SQ_SEEK_SET: pos = offset; break;
	case SQ_SEEK_END:
		if (offset > 0) {
			return -1;
		}
		pos = _size + offset;
		break;
	case SQ_SEEK_CUR: pos = _ptr + offset; break;
	default: return -1;
	}
	if (pos < 0 || pos > _size) {
		return -1;
	}
	_ptr = pos;
	return 0;
}

namespace {

// Declares self and returns from the enclosing function when the instance holds no valid blob, so
// it has to come before other uses of the blob.
#define SETUP_BLOB(v) \
	SQBlob *self = static_cast<SQBlob *>( \
		sqstd_getstream(v, reinterpret_cast<SQUserPointer>(SQSTD_BLOB_TYPE_TAG), "the blob is invalid", \
			sqstd_blob_releasehook)); \
	if (!self) { \
		return SQ_ERROR; \
	}

SQInteger _blob_resize(HSQUIRRELVM v)
{
	SETUP_BLOB(v);
	SQInteger size;
	sq_getinteger(v, 2, &size);
	// The memory limit is asked only when the new size exceeds the length, so a script already at
	// its limit can still shrink a blob.
	if (!(size <= self->Len() || SQ_SUCCEEDED(sq_checkmemory(v, size))) || !self->Resize(size)) {
		return sq_throwerror(v, "resize failed");
	}
	return 0;
}

void swap_bytes(unsigned char *p, SQInteger width)
{
	for (SQInteger i = 0; i < width / 2; i++) {
		const unsigned char t = p[i];
		p[i] = p[width - 1 - i];
		p[width - 1 - i] = t;
	}
}

SQInteger blob_swap(HSQUIRRELVM v, SQInteger width)
{
	SETUP_BLOB(v);
	// A tail shorter than width is left alone: 7 bytes at width 2 make 3 units, and the last byte
	// stays.
	const SQInteger units = self->Len() / width;
	for (SQInteger i = 0; i < units; i++) {
		swap_bytes(self->GetBuf() + i * width, width);
	}
	return 0;
}

SQInteger _blob_swap2(HSQUIRRELVM v)
{
	return blob_swap(v, 2);
}

SQInteger _blob_swap4(HSQUIRRELVM v)
{
	return blob_swap(v, 4);
}

SQInteger _blob__set(HSQUIRRELVM v)
{
	SETUP_BLOB(v);
	SQInteger idx, val;
	sq_getinteger(v, 2, &idx);
	sq_getinteger(v, 3, &val);
	if (idx < 0 || idx >= self->Len()) {
		return sq_throwerror(v, "index out of range");
	}
	// Stores the low 8 bits, while the method returns its argument unchanged: 300 is stored as 44
	// and returned as 300.
	self->GetBuf()[idx] = static_cast<unsigned char>(val);
	sq_push(v, 3);
	return 1;
}

SQInteger _blob__get(HSQUIRRELVM v)
{
	SETUP_BLOB(v);
	SQInteger idx;
	if (sq_gettype(v, 2) != OT_INTEGER && sq_gettype(v, 2) != OT_FLOAT) {
		return sq_throwerror(v, "index out of range");
	}
	sq_getinteger(v, 2, &idx);
	if (idx < 0 || idx >= self->Len()) {
		return sq_throwerror(v, "index out of range");
	}
	sq_pushinteger(v, self->GetBuf()[idx]);
	return 1;
}

// Drives foreach: null asks for the first index, an index asks for the one after it, and returning
// no value ends the loop.
SQInteger _blob__nexti(HSQUIRRELVM v)
{
	SETUP_BLOB(v);
	if (sq_gettype(v, 2) == OT_NULL) {
		if (self->Len() > 0) {
			sq_pushinteger(v, 0);
			return 1;
		}
		return 0;
	}
	SQInteger idx;
	if (sq_gettype(v, 2) == OT_INTEGER && SQ_SUCCEEDED(sq_getinteger(v, 2, &idx))) {
		if (idx + 1 < self->Len()) {
			sq_pushinteger(v, idx + 1);
			return 1;
		}
		return 0;
	}
	return sq_throwerror(v, "internal error (_nexti) wrong argument type");
}

SQInteger _blob__typeof(HSQUIRRELVM v)
{
	sq_pushstring(v, "blob", -1);
	return 1;
}

SQRESULT attach_blob(HSQUIRRELVM v, SQBlob *b)
{
	return sqstd_attach(
		v, reinterpret_cast<SQUserPointer>(SQSTD_BLOB_TYPE_TAG), sqstd_blob_releasehook, b, "invalid type tag");
}

SQInteger _blob_constructor(HSQUIRRELVM v)
{
	SQInteger size = 0;
	if (sq_gettop(v) == 2) {
		sq_getinteger(v, 2, &size);
	}
	if (size < 0) {
		return sq_throwerror(v, "cannot create blob with negative size");
	}
	// Past the scripts' memory limit the blob is refused like one the system cannot give.
	if (SQ_FAILED(sq_checkmemory(v, size))) {
		return sq_throwerror(v, "cannot create blob");
	}
	SQBlob *b = new SQBlob(size);
	if (!b->IsValid()) {
		delete b;
		return sq_throwerror(v, "cannot create blob");
	}
	return SQ_SUCCEEDED(attach_blob(v, b)) ? 0 : SQ_ERROR;
}

// Runs on the new instance, with the original as argument 2. The clone needs a blob of its own,
// because the release hook deletes the one its instance holds. Spare capacity is not copied, and
// the position starts at 0.
SQInteger _blob__cloned(HSQUIRRELVM v)
{
	SQUserPointer p = nullptr;
	if (SQ_FAILED(sq_getinstanceup(v, 2, &p, reinterpret_cast<SQUserPointer>(SQSTD_BLOB_TYPE_TAG))) || !p ||
		sq_getreleasehook(v, 2) != sqstd_blob_releasehook) {
		return sq_throwerror(v, "the blob is invalid");
	}
	SQBlob *other = static_cast<SQBlob *>(p);
	SQBlob *thisone = new SQBlob(other->Len());
	if (!thisone->IsValid()) {
		delete thisone;
		return sq_throwerror(v, "cannot create blob");
	}
	std::memcpy(thisone->GetBuf(), other->GetBuf(), size_t(thisone->Len()));
	return SQ_SUCCEEDED(attach_blob(v, thisone)) ? 0 : SQ_ERROR;
}

// A negative count is a minimum, so the constructor's size may be left out; in the masks x is an
// instance and n a number.
const SQRegFunction _blob_methods[] = {
	{"constructor", _blob_constructor, -1, "xn"},
	{"resize", _blob_resize, 2, "xn"},
	{"swap2", _blob_swap2, 1, "x"},
	{"swap4", _blob_swap4, 1, "x"},
	{"_set", _blob__set, 3, "xnn"},
	{"_get", _blob__get, 2, "xn"},
	{"_typeof", _blob__typeof, 1, "x"},
	{"_nexti", _blob__nexti, 2, "x"},
	{"_cloned", _blob__cloned, 2, "xx"},
	{nullptr, nullptr, 0, nullptr},
};

SQInteger _g_blob_swap2(HSQUIRRELVM v)
{
	SQInteger i;
	sq_getinteger(v, 2, &i);
	// Only the swapped low 16 bits, as an unsigned value.
	const unsigned int s = static_cast<unsigned int>(i) & 0xFFFF;
	// 0x1234 becomes 0x3412; the mask drops what the left shift moved above bit 15.
	sq_pushinteger(v, SQInteger(((s << 8) | (s >> 8)) & 0xFFFF));
	return 1;
}

SQInteger _g_blob_swap4(HSQUIRRELVM v)
{
	SQInteger i;
	sq_getinteger(v, 2, &i);
	// Unsigned, so the widened result is not negative: 1 becomes 16777216 and 0x80 becomes
	// 2147483648.
	SQUnsignedInteger32 t = static_cast<SQUnsignedInteger32>(i);
	swap_bytes(reinterpret_cast<unsigned char *>(&t), 4);
	sq_pushinteger(v, SQInteger(t));
	return 1;
}

SQInteger _g_blob_swapfloat(HSQUIRRELVM v)
{
	SQFloat f;
	sq_getfloat(v, 2, &f);
	swap_bytes(reinterpret_cast<unsigned char *>(&f), 4);
	sq_pushfloat(v, f);
	return 1;
}

const SQRegFunction bloblib_funcs[] = {
	{"swap2", _g_blob_swap2, 2, ".n"},
	{"swap4", _g_blob_swap4, 2, ".n"},
	{"swapfloat", _g_blob_swapfloat, 2, ".n"},
	{nullptr, nullptr, 0, nullptr},
};

} // namespace

// Also serves as the mark of a blob instance: the lookups here compare the hook as well as the
// type tag before they cast the pointer.
SQInteger sqstd_blob_releasehook(SQUserPointer p, SQInteger)
{
	delete static_cast<SQBlob *>(p);
	return 1;
}

SQRESULT sqstd_getblob(HSQUIRRELVM v, SQInteger idx, SQUserPointer *ptr)
{
	SQUserPointer p = nullptr;
	if (SQ_FAILED(sq_getinstanceup(v, idx, &p, reinterpret_cast<SQUserPointer>(SQSTD_BLOB_TYPE_TAG))) || !p ||
		sq_getreleasehook(v, idx) != sqstd_blob_releasehook) {
		return SQ_ERROR;
	}
	*ptr = static_cast<SQBlob *>(p)->GetBuf();
	return SQ_OK;
}

SQInteger sqstd_getblobsize(HSQUIRRELVM v, SQInteger idx)
{
	SQUserPointer p = nullptr;
	if (SQ_FAILED(sq_getinstanceup(v, idx, &p, reinterpret_cast<SQUserPointer>(SQSTD_BLOB_TYPE_TAG))) || !p ||
		sq_getreleasehook(v, idx) != sqstd_blob_releasehook) {
		return -1;
	}
	return static_cast<SQBlob *>(p)->Len();
}

// Calls the class kept in the registry as std_blob, so the library must be registered first. The
// value at stack index 1 is passed as the call's environment, so the stack must not be empty.
SQUserPointer sqstd_createblob(HSQUIRRELVM v, SQInteger size)
{
	const SQInteger top = sq_gettop(v);
	sq_pushregistrytable(v);
	sq_pushstring(v, "std_blob", -1);
	if (SQ_SUCCEEDED(sq_get(v, -2))) {
		sq_remove(v, -2);
		sq_push(v, 1);
		sq_pushinteger(v, size);
		if (SQ_SUCCEEDED(sq_call(v, 2, SQTrue, SQFalse))) {
			sq_remove(v, -2);
			SQUserPointer p = nullptr;
			if (SQ_SUCCEEDED(sqstd_getblob(v, -1, &p))) {
				return p;
			}
		}
	}
	// Drops whatever the failed step left, so the caller finds the stack at its old height.
	sq_settop(v, top);
	return nullptr;
}

SQRESULT sqstd_register_bloblib(HSQUIRRELVM v)
{
	return declare_stream(v, "blob", reinterpret_cast<SQUserPointer>(SQSTD_BLOB_TYPE_TAG), "std_blob", _blob_methods,
		bloblib_funcs);
}
