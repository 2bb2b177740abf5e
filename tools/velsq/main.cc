// velsq: runs a script file (source or compiled closure stream, read as the game's script loader reads it);
// -d lists its functions and instructions, -c FILE OUT writes its compiled closure stream.
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "squirrel/squirrel/sqclosure.h"
#include "squirrel/squirrel/sqfuncproto.h"
#include "squirrel/squirrel/sqstate.h"
#include "squirrel/squirrel/sqstring.h"
#include "squirrel/squirrel/sqvm.h"
#include "squirrel/sq_extensions.h"
#include "squirrel/sqstdlib/sqstdaux.h"
#include "squirrel/sqstdlib/sqstdio.h"
#include "squirrel/sqstdlib/sqstdmath.h"
#include "squirrel/sqstdlib/sqstdstring.h"
#include "squirrel/sqstdlib/sqstdsystem.h"

namespace {

// Gives a literal as one printable line; types without a short text form show only their type
// name.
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
		// Nine significant digits are enough to tell any two single-precision values apart.
		std::snprintf(buf, sizeof(buf), "%.9g", double(_float(o)));
		return buf;
	case OT_BOOL:
		return _integer(o) ? "true" : "false";
	case OT_STRING: {
		std::string s = "\"";
		// Goes by the stored length, so a zero byte inside the string is shown and does not end
		// it.
		for (SQInteger i = 0; i < _string(o)->_len; i++) {
			// Without the unsigned cast a byte such as 0xe9 could be negative and come out as
			// \xffffffe9.
			const unsigned char c = (unsigned char)_stringval(o)[i];
			// Quotes and backslashes are escaped as hex too, so the output is unambiguous: a
			// newline becomes \x0a and a quote \x22.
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

// Prints one function completely and then recurses into its nested functions, so the listing runs
// parent first. The path grows by index and name, as in "main/0 foo/1 (anonymous)", which keeps
// functions of the same name apart.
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
		// A captured variable comes either from a stack slot of the enclosing function or from
		// that function's own outer values; the number is an index into one or the other.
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
			// A heading appears only where an entry starts at this instruction and the line
			// differs from the last one shown. Instructions without an entry belong to the heading
			// above them.
			if (f->_lineinfos[l]._op == i && f->_lineinfos[l]._line != line) {
				line = f->_lineinfos[l]._line;
				std::printf("  ; line %lld\n", line);
			}
		}
		const SQInstruction &ins = f->_instructions[i];
		const SQChar *name = sq_opcode_name(ins.op);
		if (name && std::strncmp(name, "SQOP_", 5) == 0) {
			// Drops the common prefix, so the names fit the 12-character column.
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

// Write callback for sq_writeclosure, with the open file as its user pointer. With an element size
// of 1 the result counts bytes, so a short write shows as a smaller number than size.
SQInteger write_file(SQUserPointer up, SQUserPointer src, SQInteger size)
{
	return SQInteger(std::fwrite(src, 1, size_t(size), static_cast<FILE *>(up)));
}

// The handler that was installed before load_script put its own in place; note_compile_error
// passes each error on to it.
SQCOMPILERERROR report_compile_error = nullptr;
// Tells load_script that the failure has already been printed with its position.
bool compile_error_reported = false;

void note_compile_error(HSQUIRRELVM v, const SQChar *desc, const SQChar *source, SQInteger line, SQInteger column)
{
	compile_error_reported = true;
	report_compile_error(v, desc, source, line, column);
}

// Reads or compiles the file into a closure on top of the stack, as the game's script loader does; false after
// reporting.
bool load_script(HSQUIRRELVM v, const char *file)
{
	// The handler must be saved before it is replaced. Call this once per VM: a second call would
	// save note_compile_error itself, which would then call itself without end.
	report_compile_error = v->_sharedstate->_compilererrorhandler;
	v->_sharedstate->_compilererrorhandler = note_compile_error;
	if (SQ_SUCCEEDED(sqstd_loadfile(v, file, SQTrue))) {
		return true;
	}
	// A failure without a compile error, such as a file that cannot be opened, has not been
	// printed yet and is reported below.
	if (compile_error_reported) {
		return false;
	}
	// Stays in place when the last error is not a string, as sq_getstring then leaves the pointer
	// alone.
	const SQChar *err = "unknown";
	sq_getlasterror(v);
	sq_getstring(v, -1, &err);
	std::fprintf(stderr, "velsq: %s: %s\n", file, err);
	// Popped only after printing, because err points into the string that the stack holds.
	sq_pop(v, 1);
	return false;
}

enum class velsq_mode_t { run, list, compile };

// Returns the exit status: 0 on success, 1 when loading, writing or running fails. The out path is
// used in compile mode only.
int run_script(const char *file, velsq_mode_t mode, const char *out)
{
	// The report of an error in a deep recursion has lines for every call: a write for each would take seconds.
	std::setvbuf(stderr, nullptr, _IOFBF, size_t(1) << 16);
	HSQUIRRELVM v = sq_open(1024);
	sq_setprintfunc(v, print_out, print_err);
	// Comes before load_script, which wraps the compile error handler that this installs.
	sqstd_seterrorhandlers(v);
	// The libraries the game's script host registers.
	sq_pushroottable(v);
	sqstd_register_mathlib(v);
	sqstd_register_stringlib(v);
	sqstd_register_systemlib(v);
	sq_pop(v, 1);
	int status = 0;
	if (!load_script(v, file)) {
		status = 1;
	}
	else if (mode == velsq_mode_t::list) {
		HSQOBJECT closure;
		// Takes no reference of its own: the closure lives through the listing because it stays on
		// the stack.
		sq_getstackobj(v, -1, &closure);
		const SQFunctionProto *f = _closure(closure)->_function;
		list_function(f, sqtype(f->_name) == OT_STRING ? _stringval(f->_name) : "main");
	}
	else if (mode == velsq_mode_t::compile) {
		FILE *fp = std::fopen(out, "wb");
		if (!fp) {
			std::fprintf(stderr, "velsq: cannot write %s\n", out);
			status = 1;
		}
		else {
			// Writes the closure on top of the stack, which is where load_script left it.
			if (SQ_FAILED(sq_writeclosure(v, write_file, fp))) {
				std::fprintf(stderr, "velsq: cannot write %s\n", out);
				status = 1;
			}
			// Buffered data may reach the disk only at the close, so a full disk can show up here
			// first.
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
	std::fflush(stderr);
	sq_close(v);
	return status;
}

// Returns 2, so a caller can tell a wrong command line from a script that failed with 1.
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
	// Listing takes precedence: with both -d and -c the file is listed and nothing is written to
	// OUT.
	return run_script(file, list ? velsq_mode_t::list : (out ? velsq_mode_t::compile : velsq_mode_t::run), out);
}
