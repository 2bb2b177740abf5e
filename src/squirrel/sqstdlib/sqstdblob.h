// The blob: a growable in-memory byte stream, and its script class.
#pragma once

#include <memory>

#include "squirrel/sqstdlib/sqstdstream.h"

struct SQBlob : public SQStream {
	// A blob of size zero bytes; a size it cannot allocate leaves it invalid.
	explicit SQBlob(SQInteger size);

	SQInteger Read(void *buffer, SQInteger size) override;
	SQInteger Write(const void *buffer, SQInteger size) override;
	// Changes the capacity; length and position are lowered to n when above it. False when the
	// storage cannot be changed.
	bool Resize(SQInteger n);
	SQInteger Flush() override { return 0; }
	SQInteger Tell() override { return _ptr; }
	SQInteger Len() override { return _size; }
	SQInteger Seek(SQInteger offset, SQInteger origin) override;
	bool IsValid() override { return _buf != nullptr; }
	bool EOS() override { return _ptr == _size; }
	unsigned char *GetBuf() { return _buf.get(); }

	// The largest blob a script may make.
	static const SQInteger max_size = SQInteger(1) << 28;

private:
	SQInteger _size = 0;
	SQInteger _allocated = 0;
	SQInteger _ptr = 0;
	std::unique_ptr<unsigned char[]> _buf;
	bool _owns = true;
};

SQRESULT sqstd_register_bloblib(HSQUIRRELVM v);
// A new blob instance of the given size left on the stack, and its buffer; null on failure.
SQUserPointer sqstd_createblob(HSQUIRRELVM v, SQInteger size);
SQRESULT sqstd_getblob(HSQUIRRELVM v, SQInteger idx, SQUserPointer *ptr);
SQInteger sqstd_getblobsize(HSQUIRRELVM v, SQInteger idx);
