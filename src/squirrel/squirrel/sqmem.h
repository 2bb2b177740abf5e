// The engine's only allocation entry points. Callers pass the true sizes: they are what the memory limit counts.
#pragma once

#include "squirrel/squirrel.h"

#include <new>

/// The bytes of one engine instance, which its memory limit counts: one machine must not starve the others.
struct sq_memory_account_t {
	SQInteger bytes = 0;
};

/// Charges what this thread allocates to the account while the guard lives; every block is credited back to the
/// account it was charged to, wherever it is freed. Outside every guard, allocations are charged to none.
class sq_memory_charge_t {
public:
	explicit sq_memory_charge_t(sq_memory_account_t *account);
	~sq_memory_charge_t();
	sq_memory_charge_t(const sq_memory_charge_t &) = delete;
	sq_memory_charge_t &operator=(const sq_memory_charge_t &) = delete;

private:
	sq_memory_account_t *outer;
};

/// An account that lasts as long as the program.
sq_memory_account_t *sq_new_memory_account();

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
