// velsq: runs a script file (source or compiled closure stream); -d lists its functions and
// instructions, -c FILE OUT writes its compiled closure stream.
#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "squirrel/squirrel/sqcompiler.h"
#include "squirrel/squirrel/sqfuncproto.h"
#include "squirrel/squirrel/sqstate.h"
#include "squirrel/squirrel/sqstring.h"
#include "squirrel/squirrel/sqvm.h"
#include "squirrel/sq_extensions.h"
#include "squirrel/sqstdlib/sqstdaux.h"
#include "squirrel/sqstdlib/sqstdmath.h"
#include "squirrel/sqstdlib/sqstdstring.h"
#include "squirrel/sqstdlib/sqstdsystem.h"

namespace {

struct buffer_reader_t {
	const std::string *text;
	size_t pos;
};

// The bytes as signed values, as the lexer takes them; 0 at the end.
SQInteger read_buffer(SQUserPointer up)
{
	buffer_reader_t *r = static_cast<buffer_reader_t *>(up);
	if (r->pos >= r->text->size()) {
		return 0;
	}
	return (signed char)(*r->text)[r->pos++];
}

void print_compile_error(HSQUIRRELVM, const SQChar *desc, const SQChar *source, SQInteger line, SQInteger column)
{
	std::fprintf(stderr, "%s line = (%lld) column = (%lld) : error %s\n", source, line, column, desc);
}

std::string describe(const SQObject &o)
{
	char buf[64];
	switch (sqtype(o)) {
	case OT_NULL:
		return "null";
	case OT_INTEGER:
		std::snprintf(buf, sizeof(buf), "%lld", _integer(o));
		return buf;
	case OT_FLOAT:
		std::snprintf(buf, sizeof(buf), "%.9g", double(_float(o)));
		return buf;
	case OT_BOOL:
		return _integer(o) ? "true" : "false";
	case OT_STRING: {
		std::string s = "\"";
		for (SQInteger i = 0; i < _string(o)->_len; i++) {
			const unsigned char c = (unsigned char)_stringval(o)[i];
			if (c < 32 || c >= 127 || c == '"' || c == '\\') {
				std::snprintf(buf, sizeof(buf), "\\x%02x", c);
				s += buf;
			}
			else {
				s += char(c);
			}
		}
		return s + "\"";
	}
	default:
		return GetTypeName(o);
	}
}

void list_function(const SQFunctionProto *f, const std::string &path)
{
	std::printf("function %s%s: stack %lld, parameters", path.c_str(), f->_varparams ? " (variable arguments)" : "",
	    f->_stacksize);
	for (SQInteger i = 0; i < f->_nparameters; i++) {
		std::printf(" %s", _stringval(f->_parameters[i]));
	}
	std::printf("%s\n", f->_bgenerator ? ", generator" : "");
	for (SQInteger i = 0; i < f->_noutervalues; i++) {
		const SQOuterVar &o = f->_outervalues[i];
		std::printf("  outer %lld: %s from %s %lld\n", i, _stringval(o._name), o._type == otLOCAL ? "slot" : "outer",
		    _integer(o._src));
	}
	for (SQInteger i = 0; i < f->_ndefaultparams; i++) {
		std::printf("  default %lld: slot %lld\n", i, f->_defaultparams[i]);
	}
	for (SQInteger i = 0; i < f->_nliterals; i++) {
		std::printf("  literal %lld: %s\n", i, describe(f->_literals[i]).c_str());
	}
	SQInteger line = 0;
	for (SQInteger i = 0; i < f->_ninstructions; i++) {
		for (SQInteger l = 0; l < f->_nlineinfos; l++) {
			if (f->_lineinfos[l]._op == i && f->_lineinfos[l]._line != line) {
				line = f->_lineinfos[l]._line;
				std::printf("  ; line %lld\n", line);
			}
		}
		const SQInstruction &ins = f->_instructions[i];
		const SQChar *name = sq_opcode_name(ins.op);
		if (name && std::strncmp(name, "SQOP_", 5) == 0) {
			name += 5;
		}
		std::printf("  %4lld %-12s A %3d  W %6d  B %3d  C %3d\n", i, name ? name : "?", ins.A, ins.W, ins.B, ins.C);
	}
	for (SQInteger i = 0; i < f->_nlocalvarinfos; i++) {
		const SQLocalVarInfo &l = f->_localvarinfos[i];
		std::printf(
		    "  local %s: slot %lld, instructions %lld to %lld\n", _stringval(l._name), l._pos, l._start_op, l._end_op);
	}
	for (SQInteger i = 0; i < f->_nfunctions; i++) {
		const SQFunctionProto *child = _funcproto(f->_functions[i]);
		const std::string name = sqtype(child->_name) == OT_STRING ? _stringval(child->_name) : "(anonymous)";
		list_function(child, path + "/" + std::to_string(i) + " " + name);
	}
}

void print_out(HSQUIRRELVM, const SQChar *format, ...)
{
	va_list vl;
	va_start(vl, format);
	std::vprintf(format, vl);
	va_end(vl);
}

void print_err(HSQUIRRELVM, const SQChar *format, ...)
{
	va_list vl;
	va_start(vl, format);
	std::vfprintf(stderr, format, vl);
	va_end(vl);
}

struct stream_reader_t {
	const std::string *text;
	size_t pos;
};

SQInteger read_stream(SQUserPointer up, SQUserPointer dest, SQInteger size)
{
	stream_reader_t *r = static_cast<stream_reader_t *>(up);
	const size_t n = std::min(size_t(size), r->text->size() - r->pos);
	std::memcpy(dest, r->text->data() + r->pos, n);
	r->pos += n;
	return SQInteger(n);
}

SQInteger write_file(SQUserPointer up, SQUserPointer src, SQInteger size)
{
	return SQInteger(std::fwrite(src, 1, size_t(size), static_cast<FILE *>(up)));
}

// Compiles or reads the script into a closure on top of the stack; false after reporting.
bool load_script(HSQUIRRELVM v, const std::string &text, const char *file)
{
	if (text.size() >= 2 && (unsigned char)text[0] == 0xFA && (unsigned char)text[1] == 0xFA) {
		stream_reader_t reader{&text, 0};
		if (SQ_FAILED(sq_readclosure(v, read_stream, &reader))) {
			const SQChar *err = "unknown";
			sq_getlasterror(v);
			sq_getstring(v, -1, &err);
			std::fprintf(stderr, "velsq: %s: %s\n", file, err);
			sq_pop(v, 1);
			return false;
		}
		return true;
	}
	return SQ_SUCCEEDED(sq_compilebuffer(v, text.data(), SQInteger(text.size()), file, SQTrue));
}

int run_script(const std::string &text, const char *file, const char *out)
{
	HSQUIRRELVM v = sq_open(1024);
	sq_setprintfunc(v, print_out, print_err);
	sqstd_seterrorhandlers(v);
	// The libraries the game's script host registers.
	sq_pushroottable(v);
	sqstd_register_mathlib(v);
	sqstd_register_stringlib(v);
	sqstd_register_systemlib(v);
	sq_pop(v, 1);
	int status = 0;
	if (!load_script(v, text, file)) {
		status = 1;
	}
	else if (out) {
		FILE *fp = std::fopen(out, "wb");
		if (!fp) {
			std::fprintf(stderr, "velsq: cannot write %s\n", out);
			status = 1;
		}
		else {
			if (SQ_FAILED(sq_writeclosure(v, write_file, fp))) {
				std::fprintf(stderr, "velsq: cannot write %s\n", out);
				status = 1;
			}
			if (std::fclose(fp) != 0) {
				status = 1;
			}
		}
	}
	else {
		// A tool run has no frame budget: practically unlimited, strict.
		sq_pushroottable(v);
		if (SQ_FAILED(sq_call_restricted(v, 1, SQFalse, SQTrue, SQInteger(1) << 60))) {
			status = 1;
		}
	}
	std::fflush(stdout);
	sq_close(v);
	return status;
}

int usage()
{
	std::fprintf(stderr, "usage: velsq [-d] FILE | velsq -c FILE OUT\n");
	return 2;
}

} // namespace

int main(int argc, char **argv)
{
	bool list = false;
	const char *file = nullptr;
	const char *out = nullptr;
	for (int i = 1; i < argc; i++) {
		if (std::strcmp(argv[i], "-d") == 0) {
			list = true;
		}
		else if (std::strcmp(argv[i], "-c") == 0 && i + 2 < argc && !file) {
			file = argv[++i];
			out = argv[++i];
		}
		else if (!file) {
			file = argv[i];
		}
		else {
			return usage();
		}
	}
	if (!file) {
		return usage();
	}
	FILE *fp = std::fopen(file, "rb");
	if (!fp) {
		std::fprintf(stderr, "velsq: cannot open %s\n", file);
		return 1;
	}
	std::string text;
	char chunk[4096];
	size_t n;
	while ((n = std::fread(chunk, 1, sizeof(chunk), fp)) > 0) {
		text.append(chunk, n);
	}
	std::fclose(fp);

	if (!list) {
		return run_script(text, file, out);
	}
	int status = 0;
	{
		SQSharedState ss;
		ss.Init();
		SQVM *vm = sq_new<SQVM>(&ss);
		ss._root_vm = vm;
		ss._compilererrorhandler = print_compile_error;
		buffer_reader_t reader{&text, 0};
		SQObjectPtr proto;
		if (Compile(vm, read_buffer, &reader, file, proto, true, false)) {
			if (list) {
				list_function(_funcproto(proto), _stringval(_funcproto(proto)->_name));
			}
		}
		else {
			status = 1;
		}
	}
	return status;
}
