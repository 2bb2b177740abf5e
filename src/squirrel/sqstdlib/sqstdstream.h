// Streams: the abstract stream, the script class "stream" and the declaration of stream classes.
#pragma once

#include "squirrel/squirrel.h"

#define SQSTD_STREAM_TYPE_TAG 0x80000000
#define SQSTD_FILE_TYPE_TAG (SQSTD_STREAM_TYPE_TAG | 0x00000001)
#define SQSTD_BLOB_TYPE_TAG (SQSTD_STREAM_TYPE_TAG | 0x00000002)

// Seek origins.
#define SQ_SEEK_CUR 0
#define SQ_SEEK_END 1
#define SQ_SEEK_SET 2

struct SQStream {
	virtual ~SQStream() = default;
	// Copies up to size bytes and advances the position; the number copied.
	virtual SQInteger Read(void *buffer, SQInteger size) = 0;
	virtual SQInteger Write(const void *buffer, SQInteger size) = 0;
	// 0 on success.
	virtual SQInteger Flush() = 0;
	virtual SQInteger Tell() = 0;
	virtual SQInteger Len() = 0;
	// 0 on success, -1 otherwise (nothing changes then).
	virtual SQInteger Seek(SQInteger offset, SQInteger origin) = 0;
	virtual bool IsValid() = 0;
	virtual bool EOS() = 0;
};

// The release hooks that free the native objects of blob and file instances: an instance holding
// either is known to hold a stream.
SQInteger sqstd_blob_releasehook(SQUserPointer p, SQInteger size);
SQInteger sqstd_file_releasehook(SQUserPointer p, SQInteger size);

// The stream of "this" when its class chain carries typetag, its native object is a stream freed
// by hook (null: any stream) and it is valid; null with the error "invalid type tag" or the given
// message raised.
SQStream *sqstd_getstream(HSQUIRRELVM v, SQUserPointer typetag, const SQChar *invalid, SQRELEASEHOOK hook = nullptr);

// Declares a stream class derived from "std_stream" into the table on top of the stack, and the
// global functions with it; 0, or -1.
SQRESULT declare_stream(HSQUIRRELVM v, const SQChar *name, SQUserPointer typetag, const SQChar *reg_name,
	const SQRegFunction *methods, const SQRegFunction *globals);
