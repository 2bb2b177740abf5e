#include "velmem.h"

#include <cstdlib>

#include "veldebug.h"

// A size of 0 asks for one byte, so that null always means failure.

void *xmalloc(size_t size)
{
	void *memory = malloc(size ? size : 1);
	if (!memory) {
		dbg->fatal("xmalloc()", "Could not alloc %li bytes.", static_cast<long>(size));
	}
	return memory;
}

void *xrealloc(void *memory, size_t size)
{
	void *moved = realloc(memory, size ? size : 1);
	if (!moved) {
		dbg->fatal("realloc()", "Could not alloc %li bytes.", static_cast<long>(size));
	}
	return moved;
}
