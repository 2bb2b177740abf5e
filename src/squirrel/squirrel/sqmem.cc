#include "squirrel/squirrel/sqmem.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

namespace {

// The engine cannot go on without memory; nothing it holds would be safe to keep using.
[[noreturn]] void out_of_memory(SQUnsignedInteger size)
{
	std::fprintf(stderr, "script engine: out of memory (%llu bytes)\n", size);
	std::abort();
}

// The engine runs on one thread at a time; what one thread allocates it also frees.
thread_local SQInteger bytes_in_use = 0;
thread_local sq_memory_account_t *charged = nullptr;

/// In front of every block: the account it is charged to. Its size keeps the block aligned as malloc's.
struct alignas(alignof(std::max_align_t)) block_header_t {
	sq_memory_account_t *account;
};

void *charge(block_header_t *header, sq_memory_account_t *account, SQInteger bytes)
{
	header->account = account;
	if (account) {
		account->bytes += bytes;
	}
	bytes_in_use += bytes;
	return header + 1;
}

block_header_t *header_of(void *p)
{
	return static_cast<block_header_t *>(p) - 1;
}

} // namespace

sq_memory_account_t *sq_new_memory_account()
{
	// A few bytes for each instance that ever ran; a deque keeps the places of those handed out.
	static std::mutex mutex;
	static std::deque<sq_memory_account_t> accounts;
	const std::lock_guard lock(mutex);
	return &accounts.emplace_back();
}

sq_memory_charge_t::sq_memory_charge_t(sq_memory_account_t *account) : outer(charged)
{
	charged = account;
}

sq_memory_charge_t::~sq_memory_charge_t()
{
	charged = outer;
}

void *sq_vm_malloc(SQUnsignedInteger size)
{
	auto *header = static_cast<block_header_t *>(std::malloc(sizeof(block_header_t) + size));
	if (!header) {
		out_of_memory(size);
	}
	return charge(header, charged, SQInteger(size));
}

void *sq_vm_realloc(void *p, SQUnsignedInteger oldsize, SQUnsignedInteger size)
{
	if (!p) {
		return sq_vm_malloc(size);
	}
	sq_memory_account_t *const account = header_of(p)->account;
	auto *header = static_cast<block_header_t *>(std::realloc(header_of(p), sizeof(block_header_t) + size));
	if (!header) {
		out_of_memory(size);
	}
	return charge(header, account, SQInteger(size) - SQInteger(oldsize));
}

void sq_vm_free(void *p, SQUnsignedInteger size)
{
	if (!p) {
		return;
	}
	block_header_t *header = header_of(p);
	if (header->account) {
		header->account->bytes -= SQInteger(size);
	}
	bytes_in_use -= SQInteger(size);
	std::free(header);
}

SQInteger sq_vm_bytes_in_use()
{
	return bytes_in_use;
}
