#include "squirrel/squirrel/sqstring.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "squirrel/squirrel/sqstate.h"
#include "squirrel/squirrel/sqtable.h"

namespace {

// Eight bytes as a little-endian number, whatever the machine, so that hashes and with them the order of tables
// are the same everywhere.
inline uint64_t load_le64(const SQChar *s)
{
	uint64_t w;
	std::memcpy(&w, s, sizeof(w));
	if constexpr (std::endian::native == std::endian::big) {
		w = __builtin_bswap64(w);
	}
	return w;
}

// Both halves of the full product, folded.
inline uint64_t fold_product(uint64_t a, uint64_t b)
{
	const unsigned __int128 r = (unsigned __int128)a * b;
	return uint64_t(r) ^ uint64_t(r >> 64);
}

constexpr uint64_t K0 = 0x9E3779B97F4A7C15ull;
constexpr uint64_t K1 = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t K2 = 0x165667B19E3779F9ull;
constexpr uint64_t K3 = 0xD6E8FEB86659FD93ull;

// Long strings, 64 bytes and more: four independent lanes of 16 bytes, so that hashing keeps up with copying.
// The last 64 bytes are read from the end, over bytes already read when the length is no multiple of 64.
SQHash hash_long(const SQChar *s, uint64_t n)
{
	uint64_t h0 = n * K0, h1 = h0 ^ K1, h2 = h0 ^ K2, h3 = h0 ^ K3;
	const auto round = [&](const SQChar *p) {
		h0 = fold_product(load_le64(p) ^ K0 ^ h0, load_le64(p + 8) ^ K1);
		h1 = fold_product(load_le64(p + 16) ^ K1 ^ h1, load_le64(p + 24) ^ K2);
		h2 = fold_product(load_le64(p + 32) ^ K2 ^ h2, load_le64(p + 40) ^ K3);
		h3 = fold_product(load_le64(p + 48) ^ K3 ^ h3, load_le64(p + 56) ^ K0);
	};
	const SQChar *p = s;
	for (uint64_t left = n; left > 64; left -= 64, p += 64) {
		round(p);
	}
	round(s + n - 64);
	return fold_product(fold_product(h0 ^ K2, h1 ^ K3) ^ fold_product(h2 ^ K0, h3 ^ K1) ^ n, K0);
}

} // namespace

SQHash _hashstr(const SQChar *s, SQUnsignedInteger l)
{
	if (l >= 64) {
		return hash_long(s, l);
	}
	// Short strings, table keys mostly: every byte, through a hash that puts keys differing in their last
	// character near each other in a table.
	SQHash h = l;
	for (; l > 0; l--) {
		const unsigned short c = (unsigned short)(signed char)*s++;
		h = h ^ ((h << 5) + (h >> 2) + c);
	}
	return h;
}

SQString *SQString::Create(SQSharedState *ss, const SQChar *s, SQInteger len)
{
	return ss->_stringtable->Add(s, len);
}

void SQString::Release()
{
	_sharedstate->_stringtable->Remove(this);
}

SQInteger SQString::Next(const SQObjectPtr &refpos, SQObjectPtr &outkey, SQObjectPtr &outval)
{
	const SQInteger idx = TranslateIndex(refpos);
	if (idx >= 0 && idx < _len) {
		outkey = idx;
		outval = SQInteger((signed char)_val[idx]);
		return idx + 1;
	}
	return -1;
}

SQStringTable::SQStringTable(SQSharedState *ss) : _sharedstate(ss)
{
	AllocNodes(4);
}

SQStringTable::~SQStringTable()
{
	for (SQUnsignedInteger i = 0; i < spare_sizes; i++) {
		while (void *block = _spare[i]) {
			std::memcpy(&_spare[i], block, sizeof(void *));
			sq_vm_free(block, sizeof(SQString) + (i + 1) * spare_step);
		}
	}
	sq_vm_free(_strings, sizeof(SQString *) * _numofslots);
	_strings = nullptr;
}

// Blocks of the record and up to spare_step bytes, of the record and up to twice that, and so on.
void *SQStringTable::AllocBlock(SQUnsignedInteger size)
{
	const SQUnsignedInteger i = (size - sizeof(SQString) - 1) / spare_step;
	if (i >= spare_sizes) {
		return sq_vm_malloc(size);
	}
	void *block = _spare[i];
	if (!block) {
		return sq_vm_malloc(sizeof(SQString) + (i + 1) * spare_step);
	}
	std::memcpy(&_spare[i], block, sizeof(void *));
	_nspare[i]--;
	return block;
}

void SQStringTable::FreeBlock(void *block, SQUnsignedInteger size)
{
	const SQUnsignedInteger i = (size - sizeof(SQString) - 1) / spare_step;
	if (i >= spare_sizes) {
		sq_vm_free(block, size);
		return;
	}
	if (_nspare[i] == spare_limit) {
		sq_vm_free(block, sizeof(SQString) + (i + 1) * spare_step);
		return;
	}
	std::memcpy(block, &_spare[i], sizeof(void *));
	_spare[i] = block;
	_nspare[i]++;
}

void SQStringTable::AllocNodes(SQInteger size)
{
	_numofslots = SQUnsignedInteger(size);
	_strings = static_cast<SQString **>(sq_vm_malloc(sizeof(SQString *) * _numofslots));
	std::memset(_strings, 0, sizeof(SQString *) * _numofslots);
}

SQString *SQStringTable::Add(const SQChar *news, SQInteger len)
{
	if (len < 0) {
		len = SQInteger(std::strlen(news));
	}
	const SQHash newhash = _hashstr(news, SQUnsignedInteger(len));
	if (SQString *s = Find(news, len, newhash)) {
		return s;
	}
	char *block = static_cast<char *>(AllocBlock(sizeof(SQString) + SQUnsignedInteger(len) + 1));
	std::memcpy(block + sizeof(SQString), news, size_t(len));
	return Link(block, len, newhash);
}

SQString *SQStringTable::Concat(const SQChar *a, SQInteger la, const SQChar *b, SQInteger lb)
{
	const SQInteger len = la + lb;
	const SQUnsignedInteger size = sizeof(SQString) + SQUnsignedInteger(len) + 1;
	char *block = static_cast<char *>(AllocBlock(size));
	SQChar *val = block + sizeof(SQString);
	std::memcpy(val, a, size_t(la));
	std::memcpy(val + la, b, size_t(lb));
	const SQHash newhash = _hashstr(val, SQUnsignedInteger(len));
	if (SQString *s = Find(val, len, newhash)) {
		FreeBlock(block, size);
		return s;
	}
	return Link(block, len, newhash);
}

SQString *SQStringTable::Find(const SQChar *news, SQInteger len, SQHash hash) const
{
	for (SQString *s = _strings[hash & (_numofslots - 1)]; s; s = s->_next) {
		if (s->_len == len && !std::memcmp(news, s->_val, size_t(len))) {
			return s;
		}
	}
	return nullptr;
}

SQString *SQStringTable::Link(char *block, SQInteger len, SQHash hash)
{
	const SQHash h = hash & (_numofslots - 1);
	SQString *t = new (block) SQString;
	t->_val = block + sizeof(SQString);
	t->_sharedstate = _sharedstate;
	t->_val[len] = '\0';
	t->_len = len;
	t->_hash = hash;
	t->_next = _strings[h];
	_strings[h] = t;
	_slotused++;
	if (_slotused > _numofslots) {
		Resize(SQInteger(_numofslots * 2));
	}
	return t;
}

void SQStringTable::Resize(SQInteger size)
{
	const SQUnsignedInteger oldsize = _numofslots;
	SQString **oldtable = _strings;
	AllocNodes(size);
	for (SQUnsignedInteger i = 0; i < oldsize; i++) {
		SQString *p = oldtable[i];
		while (p) {
			SQString *next = p->_next;
			const SQHash h = p->_hash & (_numofslots - 1);
			p->_next = _strings[h];
			_strings[h] = p;
			p = next;
		}
	}
	sq_vm_free(oldtable, oldsize * sizeof(SQString *));
}

void SQStringTable::Remove(SQString *bs)
{
	const SQHash h = bs->_hash & (_numofslots - 1);
	SQString *prev = nullptr;
	for (SQString *s = _strings[h]; s; prev = s, s = s->_next) {
		if (s == bs) {
			if (prev) {
				prev->_next = s->_next;
			} else {
				_strings[h] = s->_next;
			}
			_slotused--;
			const SQUnsignedInteger size = sizeof(SQString) + SQUnsignedInteger(s->_len) + 1;
			s->~SQString();
			FreeBlock(s, size);
			return;
		}
	}
	assert(0);
}
