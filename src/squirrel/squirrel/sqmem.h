// The engine's only allocation entry points. Callers pass the true sizes: they are what the memory limit counts.
#pragma once

#include "squirrel/squirrel.h"

#include <new>

void *sq_vm_malloc(SQUnsignedInteger size);
void *sq_vm_realloc(void *p, SQUnsignedInteger oldsize, SQUnsignedInteger size);
void sq_vm_free(void *p, SQUnsignedInteger size);
// Bytes the engine holds on this thread, every machine together.
SQInteger sq_vm_bytes_in_use();

// Objects are built in place in memory from sq_vm_malloc and destroyed before sq_vm_free.
template <class T, class... Args> T *sq_new(Args &&...args)
{
	return new (sq_vm_malloc(sizeof(T))) T(static_cast<Args &&>(args)...);
}

template <class T> void sq_delete(T *p)
{
	p->~T();
	sq_vm_free(p, sizeof(T));
}
