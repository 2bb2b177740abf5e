#include "squirrel/squirrel/sqmem.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The engine cannot go on without memory; nothing it holds would be safe to keep using.
[[noreturn]] void out_of_memory(SQUnsignedInteger size)
{
	std::fprintf(stderr, "script engine: out of memory (%llu bytes)\n", size);
	std::abort();
}

} // namespace

void *sq_vm_malloc(SQUnsignedInteger size)
{
	void *p = std::malloc(size ? size : 1);
	if (!p) {
		out_of_memory(size);
	}
	return p;
}

void *sq_vm_realloc(void *p, SQUnsignedInteger, SQUnsignedInteger size)
{
	void *q = std::realloc(p, size ? size : 1);
	if (!q) {
		out_of_memory(size);
	}
	return q;
}

void sq_vm_free(void *p, SQUnsignedInteger)
{
	std::free(p);
}
