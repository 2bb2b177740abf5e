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

// The engine runs on one thread at a time; what one thread allocates it also frees.
thread_local SQInteger bytes_in_use = 0;

} // namespace

void *sq_vm_malloc(SQUnsignedInteger size)
{
	void *p = std::malloc(size ? size : 1);
	if (!p) {
		out_of_memory(size);
	}
	bytes_in_use += SQInteger(size);
	return p;
}

void *sq_vm_realloc(void *p, SQUnsignedInteger oldsize, SQUnsignedInteger size)
{
	void *q = std::realloc(p, size ? size : 1);
	if (!q) {
		out_of_memory(size);
	}
	bytes_in_use += SQInteger(size) - (p ? SQInteger(oldsize) : 0);
	return q;
}

void sq_vm_free(void *p, SQUnsignedInteger size)
{
	if (p) {
		bytes_in_use -= SQInteger(size);
	}
	std::free(p);
}

SQInteger sq_vm_bytes_in_use()
{
	return bytes_in_use;
}
