// Script file loading and the file stream class.
#include <cstring>

#include "squirrel/sqstdlib/sqstdio.h"
#include "squirrel/sqstdlib/sqstdreg.h"
#include "squirrel/sqstdlib/sqstdstream.h"

SQFILE sqstd_fopen(const SQChar *path, const SQChar *mode)
{
	return std::fopen(path, mode);
}

SQInteger sqstd_fread(SQUserPointer buffer, SQInteger size, SQInteger count, SQFILE file)
{
	return SQInteger(std::fread(buffer, size_t(size), size_t(count), file));
}

SQInteger sqstd_fwrite(const SQUserPointer buffer, SQInteger size, SQInteger count, SQFILE file)
{
	return SQInteger(std::fwrite(buffer, size_t(size), size_t(count), file));
}

// Translates the origins by name, so the library's constants need not equal those of the C
// library. Returns 0 on success, and an unknown origin gives -1 without touching the file.
SQInteger sqstd_fseek(SQFILE file, SQInteger offset, SQInteger origin)
{
	int realorigin;
	switch (origin) {
	case SQ_SEEK_CUR: realorigin = SEEK_CUR; break;
	case SQ_SEEK_END: realorigin = SEEK_END; break;
	case SQ_SEEK_SET: realorigin = SEEK_SET; break;
	default: return -1;
	}
	return std::fseek(file, long(offset), realorigin);
}

SQInteger sqstd_ftell(SQFILE file)
{
	return std::ftell(file);
}

SQInteger sqstd_fflush(SQFILE file)
{
	return std::fflush(file);
}

SQInteger sqstd_fclose(SQFILE file)
{
	return std::fclose(file);
}

SQInteger sqstd_feof(SQFILE file)
{
	return std::feof(file);
}

namespace {

// A stream over a C file handle. With _owns set it closes the handle on Close() or destruction;
// otherwise it just forgets it. After Close() the handle is null and IsValid() is false, so a
// second Close() does nothing, and the other operations need a valid stream.
struct SQFile : public SQStream {
	SQFile(SQFILE file, bool owns) : _handle(file), _owns(owns) {}
	~SQFile() override { Close(); }
	void Close()
	{
		if (_handle && _owns) {
			sqstd_fclose(_handle);
		}
		_handle = nullptr;
		_owns = false;
	}
	SQInteger Read(void *buffer, SQInteger size) override { return sqstd_fread(buffer, 1, size, _handle); }
	SQInteger Write(const void *buffer, SQInteger size) override
	{
		// The cast is needed because a const SQUserPointer is a constant pointer, not a pointer to
		// constant data; fwrite() only reads the buffer.
		return sqstd_fwrite(const_cast<void *>(buffer), 1, size, _handle);
	}
	SQInteger Flush() override { return sqstd_fflush(_handle); }
	SQInteger Tell() override { return sqstd_ftell(_handle); }
	// Finds the size by seeking to the end and back, so it works on files that can seek and moves
	// the position for a moment.
	SQInteger Len() override
	{
		const SQInteger prevpos = Tell();
		Seek(0, SQ_SEEK_END);
		const SQInteger size = Tell();
		Seek(prevpos, SQ_SEEK_SET);
		return size;
	}
	SQInteger Seek(SQInteger offset, SQInteger origin) override { return sqstd_fseek(_handle, offset, origin); }
	bool IsValid() override { return _handle != nullptr; }
	// Compares positions instead of asking feof(), which turns true only after a read has run past
	// the end; here the end is seen as soon as the last byte is read.
	bool EOS() override { return Tell() == Len(); }
	SQFILE GetHandle() { return _handle; }

private:
	SQFILE _handle;
	bool _owns;
};

SQInteger _file__typeof(HSQUIRRELVM v)
{
	sq_pushstring(v, "file", -1);
	return 1;
}

// A C library mode string: r, w or a, then any of b and +.
bool valid_mode(const SQChar *mode)
{
	if (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a') {
		return false;
	}
	for (const SQChar *m = mode + 1; *m; m++) {
		if (*m != 'b' && *m != '+') {
			return false;
		}
	}
	// Room for the longest useful forms, such as rb+ or r+b. Other letters that some C libraries
	// accept, such as x or e, were refused above.
	return std::strlen(mode) <= 3;
}

// Takes either a path and a mode, or an open handle as a user pointer and an ownership value; the
// second form is the one sqstd_createfile() uses.
SQInteger _file_constructor(HSQUIRRELVM v)
{
	SQFILE newf;
	bool owns = true;
	if (sq_gettype(v, 2) == OT_STRING && sq_gettype(v, 3) == OT_STRING) {
		const SQChar *filename, *mode;
		sq_getstring(v, 2, &filename);
		sq_getstring(v, 3, &mode);
		if (!valid_mode(mode)) {
			return sq_throwerror(v, "invalid file mode");
		}
		newf = sqstd_fopen(filename, mode);
		if (!newf) {
			return sq_throwerror(v, "cannot open file");
		}
	} else if (sq_gettype(v, 2) == OT_USERPOINTER) {
		// Any value but null hands the handle over to the new object.
		owns = sq_gettype(v, 3) != OT_NULL;
		SQUserPointer p;
		sq_getuserpointer(v, 2, &p);
		newf = static_cast<SQFILE>(p);
	} else {
		return sq_throwerror(v, "wrong parameter");
	}
	SQFile *f = new SQFile(newf, owns);
	return SQ_SUCCEEDED(sqstd_attach(v, reinterpret_cast<SQUserPointer>(SQSTD_FILE_TYPE_TAG), sqstd_file_releasehook, f,
			   "invalid type tag"))
		? 0
		: SQ_ERROR;
}

SQInteger _file_close(HSQUIRRELVM v)
{
	SQUserPointer p = nullptr;
	if (SQ_SUCCEEDED(sq_getinstanceup(v, 1, &p, reinterpret_cast<SQUserPointer>(SQSTD_FILE_TYPE_TAG))) && p &&
		sq_getreleasehook(v, 1) == sqstd_file_releasehook) {
		// Closes the handle but keeps the SQFile, which the release hook deletes later.
		static_cast<SQFile *>(p)->Close();
	} else {
		// Clears the error of the failed lookup, so closing something that is no file stream does
		// nothing.
		sq_reseterror(v);
	}
	return 0;
}

const SQRegFunction _file_methods[] = {
	{"constructor", _file_constructor, 3, "x"},
	{"_typeof", _file__typeof, 1, "x"},
	{"close", _file_close, 1, "x"},
	{nullptr, nullptr, 0, nullptr},
};

// The loader's input: one character per request from a buffer refilled from the file.
struct IOBuffer {
	unsigned char buffer[2048];
	SQInteger size = 0;
	SQInteger ptr = 0;
	SQFILE file;

	explicit IOBuffer(SQFILE f) : file(f) {}

	// The next byte, or -1 at the end of the file.
	SQInteger next()
	{
		// Both counters start at 0, so the first request fills the buffer from the file's current
		// position. The caller must therefore have skipped or rewound the encoding mark before.
		if (ptr >= size) {
			size = sqstd_fread(buffer, 1, SQInteger(sizeof(buffer)), file);
			ptr = 0;
			if (size <= 0) {
				size = 0;
				return -1;
			}
		}
		return buffer[ptr++];
	}
};

SQInteger _io_file_lexfeed_PLAIN(SQUserPointer iobuf)
{
	const SQInteger c = static_cast<IOBuffer *>(iobuf)->next();
	// The compiler takes 0 as the end of the text, so a zero byte in the file ends the script as
	// well.
	return c < 0 ? 0 : c;
}

// A UTF-16 unit's low-order byte; anything that is not ASCII ends the text.
SQInteger lexfeed_ucs2(SQUserPointer iobuf, bool big_endian)
{
	IOBuffer *b = static_cast<IOBuffer *>(iobuf);
	const SQInteger first = b->next();
	if (first < 0) {
		return 0;
	}
	const SQInteger second = b->next();
	// A lone byte at the end is half a unit and counts as the end.
	if (second < 0) {
		return 0;
	}
	const SQInteger c = big_endian ? second : first;
	return c >= 0x80 ? 0 : c;
}

SQInteger _io_file_lexfeed_UCS2_LE(SQUserPointer iobuf)
{
	return lexfeed_ucs2(iobuf, false);
}

SQInteger _io_file_lexfeed_UCS2_BE(SQUserPointer iobuf)
{
	return lexfeed_ucs2(iobuf, true);
}

// Reader for sq_readclosure(): a short read returns its count, and no bytes at all become -1.
SQInteger file_read(SQUserPointer file, SQUserPointer buf, SQInteger size)
{
	const SQInteger ret = sqstd_fread(buf, 1, size, static_cast<SQFILE>(file));
	return ret != 0 ? ret : -1;
}

SQInteger file_write(SQUserPointer file, SQUserPointer p, SQInteger size)
{
	return sqstd_fwrite(p, 1, size, static_cast<SQFILE>(file));
}

// Closes the file when it leaves the scope.
struct file_closer_t {
	SQFILE f;
	~file_closer_t() { sqstd_fclose(f); }
};

} // namespace

SQInteger sqstd_file_releasehook(SQUserPointer p, SQInteger)
{
	delete static_cast<SQFile *>(p);
	return 1;
}

// Looks at the first two bytes to tell compiled bytecode from source text and to choose the
// character reader, then leaves the closure on the stack. The file is closed on each way out by
// closer.
SQRESULT sqstd_loadfile(HSQUIRRELVM v, const SQChar *filename, SQBool printerror)
{
	SQFILE file = sqstd_fopen(filename, "rb");
	if (!file) {
		return sq_throwerror(v, "cannot open the file");
	}
	file_closer_t closer{file};
	unsigned char mark[2];
	SQInteger us = 0;
	if (sqstd_fread(mark, 1, 2, file) == 2) {
		// Built low byte first whatever the host's byte order: the UTF-8 mark EF BB BF gives
		// 0xBBEF, and the UTF-16 mark FF FE gives 0xFEFF. A file shorter than two bytes keeps 0
		// and is read as plain text.
		us = SQInteger(mark[0]) | (SQInteger(mark[1]) << 8);
	}
	SQLEXREADFUNC func = _io_file_lexfeed_PLAIN;
	switch (us) {
	case SQ_BYTECODE_STREAM_TAG:
		// The tag is part of the bytecode stream, so the reader has to see it again.
		sqstd_fseek(file, 0, SQ_SEEK_SET);
		return sq_readclosure(v, file_read, file);
	case 0xBBEF: {
		unsigned char uc;
		if (sqstd_fread(&uc, 1, 1, file) == 0) {
			return sq_throwerror(v, "io error");
		}
		if (uc != 0xBF) {
			return sq_throwerror(v, "Unrecognized encoding");
		}
		// All three mark bytes are consumed, and the text starts at the current position.
		break;
	}
	case 0xFEFF: func = _io_file_lexfeed_UCS2_LE; break;
	case 0xFFFE: func = _io_file_lexfeed_UCS2_BE; break;
	// No mark: the two bytes belong to the script and must be read again.
	default: sqstd_fseek(file, 0, SQ_SEEK_SET); break;
	}
	IOBuffer buffer(file);
	return sq_compile(v, func, &buffer, filename, printerror);
}

// Expects the environment table on top of the stack and leaves it there, with the result above it
// when retval is set.
SQRESULT sqstd_dofile(HSQUIRRELVM v, const SQChar *filename, SQBool retval, SQBool printerror)
{
	if (sq_gettop(v) == 0) {
		return sq_throwerror(v, "environment table expected");
	}
	if (SQ_FAILED(sqstd_loadfile(v, filename, printerror))) {
		return SQ_ERROR;
	}
	// The closure is now on top, so -2 is the environment, copied as the call's this.
	sq_push(v, -2);
	if (SQ_SUCCEEDED(sq_call(v, 1, retval, SQTrue))) {
		// The call took its argument but left the closure, which lies under the result if there is
		// one.
		sq_remove(v, retval ? -2 : -1);
		return 1;
	}
	sq_pop(v, 1);
	return SQ_ERROR;
}

// Writes the closure on top of the stack. The file is emptied on opening, so a failed write does
// not bring its former content back.
SQRESULT sqstd_writeclosuretofile(HSQUIRRELVM v, const SQChar *filename)
{
	SQFILE file = sqstd_fopen(filename, "wb+");
	if (!file) {
		return sq_throwerror(v, "cannot open the file");
	}
	file_closer_t closer{file};
	if (SQ_SUCCEEDED(sq_writeclosure(v, file_write, file))) {
		return SQ_OK;
	}
	return SQ_ERROR;
}

namespace {

// The path and the optional printerror flag of loadfile and dofile.
const SQChar *load_args(HSQUIRRELVM v, SQBool &printerror)
{
	// The pointer refers to the string at index 2, so it is good while that argument stays on the
	// stack.
	const SQChar *filename;
	printerror = SQFalse;
	sq_getstring(v, 2, &filename);
	if (sq_gettop(v) >= 3) {
		sq_getbool(v, 3, &printerror);
	}
	return filename;
}

SQInteger _g_io_loadfile(HSQUIRRELVM v)
{
	SQBool printerror;
	const SQChar *filename = load_args(v, printerror);
	return SQ_SUCCEEDED(sqstd_loadfile(v, filename, printerror)) ? 1 : SQ_ERROR;
}

SQInteger _g_io_writeclosuretofile(HSQUIRRELVM v)
{
	const SQChar *filename;
	sq_getstring(v, 2, &filename);
	return SQ_SUCCEEDED(sqstd_writeclosuretofile(v, filename)) ? 1 : SQ_ERROR;
}

SQInteger _g_io_dofile(HSQUIRRELVM v)
{
	SQBool printerror;
	const SQChar *filename = load_args(v, printerror);
	// sqstd_dofile() takes its environment from the top, so the caller's this is copied there.
	sq_push(v, 1);
	return SQ_SUCCEEDED(sqstd_dofile(v, filename, SQTrue, printerror)) ? 1 : SQ_ERROR;
}

// -2 asks for at least this and the path, which leaves the flag optional; writeclosuretofile needs
// exactly three, which puts the closure on top.
const SQRegFunction iolib_funcs[] = {
	{"loadfile", _g_io_loadfile, -2, ".sb"},
	{"dofile", _g_io_dofile, -2, ".sb"},
	{"writeclosuretofile", _g_io_writeclosuretofile, 3, ".sc"},
	{nullptr, nullptr, 0, nullptr},
};

} // namespace

// Builds an instance through the std_file class in the registry, so the library must be registered
// first. On success only the instance is added to the stack; on failure the old height is
// restored.
SQRESULT sqstd_createfile(HSQUIRRELVM v, SQFILE file, SQBool owns)
{
	const SQInteger top = sq_gettop(v);
	sq_pushregistrytable(v);
	sq_pushstring(v, "std_file", -1);
	if (SQ_SUCCEEDED(sq_get(v, -2))) {
		sq_remove(v, -2);
		sq_pushroottable(v);
		sq_pushuserpointer(v, file);
		// The constructor reads ownership from this argument: 1 for owned, null for borrowed.
		if (owns) {
			sq_pushinteger(v, 1);
		} else {
			sq_pushnull(v);
		}
		if (SQ_SUCCEEDED(sq_call(v, 3, SQTrue, SQFalse))) {
			sq_remove(v, -2);
			return SQ_OK;
		}
	}
	sq_settop(v, top);
	return SQ_ERROR;
}

// The handle still belongs to the instance, and it is null once the file has been closed.
SQRESULT sqstd_getfile(HSQUIRRELVM v, SQInteger idx, SQFILE *file)
{
	SQUserPointer p = nullptr;
	if (SQ_SUCCEEDED(sq_getinstanceup(v, idx, &p, reinterpret_cast<SQUserPointer>(SQSTD_FILE_TYPE_TAG))) && p &&
		sq_getreleasehook(v, idx) == sqstd_file_releasehook) {
		*file = static_cast<SQFile *>(p)->GetHandle();
		return SQ_OK;
	}
	return sq_throwerror(v, "not a file");
}

SQRESULT sqstd_register_iolib(HSQUIRRELVM v)
{
	if (sq_gettype(v, -1) != OT_TABLE) {
		return sq_throwerror(v, "table expected");
	}
	const SQInteger top = sq_gettop(v);
	if (SQ_FAILED(declare_stream(v, "file", reinterpret_cast<SQUserPointer>(SQSTD_FILE_TYPE_TAG), "std_file",
			_file_methods, iolib_funcs))) {
		sq_settop(v, top);
		return SQ_ERROR;
	}
	const struct {
		const SQChar *name;
		SQFILE file;
	} standard[] = {{"stdout", stdout}, {"stdin", stdin}, {"stderr", stderr}};
	for (const auto &[name, file] : standard) {
		sq_pushstring(v, name, -1);
		// Not owned, so a script that closes one of these objects does not close the stream of the
		// whole process.
		if (SQ_SUCCEEDED(sqstd_createfile(v, file, SQFalse))) {
			// The stack holds table, name and file, which puts the table at -3.
			sq_newslot(v, -3, SQFalse);
		} else {
			// sqstd_createfile() has already cleaned up after itself, so just the name is left to
			// drop.
			sq_pop(v, 1);
		}
	}
	sq_settop(v, top);
	return SQ_OK;
}
