#include "squirrel/squirrel/sqstring.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "squirrel/squirrel/sqstate.h"
#include "squirrel/squirrel/sqtable.h"

namespace {

// Eight bytes as a little-endian number, whatever the machine, so that hashes and with them the order of tables
// are the same everywhere.
inline SQHash load_le64(const SQChar *s)
{
	uint64_t w;
	std::memcpy(&w, s, sizeof(w));
	if constexpr (std::endian::native == std::endian::big) {
		w = __builtin_bswap64(w);
	}
	return w;
}

inline SQHash mix_word(SQHash h, SQHash w)
{
	w *= 0x9E3779B97F4A7C15ull;
	w ^= w >> 32;
	h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
	return (h << 23) | (h >> 41);
}

} // namespace

SQHash _hashstr(const SQChar *s, SQUnsignedInteger l)
{
	SQHash h = l * 0xC2B2AE3D27D4EB4Full;
	SQUnsignedInteger left = l;
	for (; left >= 8; left -= 8, s += 8) {
		h = mix_word(h, load_le64(s));
	}
	if (left) {
		SQHash w = 0;
		for (SQUnsignedInteger i = 0; i < left; i++) {
			w |= SQHash((unsigned char)s[i]) << (8 * i);
		}
		h = mix_word(h, w);
	}
	// The table takes the low bits: every byte must reach them.
	h ^= h >> 33;
	h *= 0xFF51AFD7ED558CCDull;
	h ^= h >> 33;
	h *= 0xC4CEB9FE1A85EC53ull;
	h ^= h >> 33;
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
	const SQHash h = newhash & (_numofslots - 1);
	for (SQString *s = _strings[h]; s; s = s->_next) {
		if (s->_len == len && !std::memcmp(news, s->_val, size_t(len))) {
			return s;
		}
	}
	const SQUnsignedInteger size = sizeof(SQString) + SQUnsignedInteger(len) + 1;
	char *block = static_cast<char *>(AllocBlock(size));
	SQString *t = new (block) SQString;
	t->_val = block + sizeof(SQString);
	t->_sharedstate = _sharedstate;
	std::memcpy(t->_val, news, size_t(len));
	t->_val[len] = '\0';
	t->_len = len;
	t->_hash = newhash;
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
