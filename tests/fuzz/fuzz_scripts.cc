// Harnesses of the script engine: script sources and compiled closure streams, run as the script host runs them,
// under an operation budget and a memory limit.
#include <algorithm>
#include <cstring>

#include "fuzz/fuzz_harness.h"
#include "squirrel/sq_extensions.h"
#include "squirrel/sqstdlib/sqstdaux.h"
#include "squirrel/sqstdlib/sqstdmath.h"
#include "squirrel/sqstdlib/sqstdstring.h"
#include "squirrel/sqstdlib/sqstdsystem.h"
#include "squirrel/squirrel.h"

namespace {

constexpr SQInteger OPS_PER_STEP = 50000;
constexpr int MAX_STEPS = 8;
constexpr SQInteger MEMORY_LIMIT = SQInteger(32) << 20;

void discard(HSQUIRRELVM, const SQChar *, ...) {}

void discard_compile_error(HSQUIRRELVM, const SQChar *, const SQChar *, SQInteger, SQInteger) {}

struct bytes_t {
	const uint8_t *data;
	size_t size;
	size_t pos;
};

SQInteger read_bytes(SQUserPointer up, SQUserPointer dest, SQInteger size)
{
	bytes_t *b = static_cast<bytes_t *>(up);
	const size_t n = std::min(size_t(size), b->size - b->pos);
	if (n > 0) {
		std::memcpy(dest, b->data + b->pos, n);
	}
	b->pos += n;
	return SQInteger(n);
}

SQInteger write_nowhere(SQUserPointer, SQUserPointer, SQInteger size)
{
	return size;
}

/// A machine as the script host opens it, closed at the end of the scope.
class machine_t {
public:
	machine_t() : v(sq_open(1024))
	{
		sq_setprintfunc(v, discard, discard);
		sqstd_seterrorhandlers(v);
		sq_setcompilererrorhandler(v, discard_compile_error);
		sq_setmemorylimit(v, MEMORY_LIMIT);
		sq_pushroottable(v);
		sqstd_register_mathlib(v);
		sqstd_register_stringlib(v);
		sqstd_register_systemlib(v);
		sq_pop(v, 1);
	}
	~machine_t() { sq_close(v); }

	/// Runs the closure on top of the stack in steps, as the game does, and pops it.
	void run()
	{
		const SQInteger top = sq_gettop(v) - 1;
		// Writing exercises the stream writer; closures with free variables are refused.
		sq_writeclosure(v, write_nowhere, nullptr);
		sq_pushroottable(v);
		SQRESULT r = sq_call_restricted(v, 1, SQFalse, SQFalse, OPS_PER_STEP);
		for (int step = 1; SQ_SUCCEEDED(r) && sq_getvmstate(v) == SQ_VMSTATE_SUSPENDED && step < MAX_STEPS; step++) {
			r = sq_resumevm(v, SQFalse, OPS_PER_STEP);
		}
		// A machine still suspended keeps its frames until it is closed.
		if (sq_getvmstate(v) != SQ_VMSTATE_SUSPENDED) {
			sq_settop(v, top);
		}
	}

	HSQUIRRELVM v;
};

} // namespace

void fuzz_script(const uint8_t *data, size_t size)
{
	machine_t machine;
	if (SQ_SUCCEEDED(
	        sq_compilebuffer(machine.v, reinterpret_cast<const SQChar *>(data), SQInteger(size), "fuzz.nut", SQTrue))) {
		machine.run();
	}
}

void fuzz_closure(const uint8_t *data, size_t size)
{
	machine_t machine;
	bytes_t bytes{data, size, 0};
	if (SQ_SUCCEEDED(sq_readclosure(machine.v, read_bytes, &bytes))) {
		machine.run();
	}
}
