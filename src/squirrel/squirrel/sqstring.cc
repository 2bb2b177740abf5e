#include "squirrel/squirrel/sqstring.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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

constexpr uint64_t lane_keys[8] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
	0xD6E8FEB86659FD93ull, 0x27D4EB2F165667C5ull, 0x85EBCA77C2B2AE63ull, 0xFF51AFD7ED558CCDull,
	0xC4CEB9FE1A85EC53ull};
// Added to every lane's key after each stripe, so that the same 64 bytes count differently at every place.
constexpr uint64_t key_step = 0x9FB21C651E98DF25ull;

// Long strings, 64 bytes and more, go in stripes of 64 bytes through eight lanes of 8 bytes: each lane adds the
// product of the two 32-bit halves of its keyed word, and the plain word to its neighbour lane, so that no bit is
// lost to a zero half. This is what vector units do two or four lanes at a time; the plain code, the SSE2 code and
// the AVX2 code give the same sums. A last stripe that would run past the end is read from the end instead, over
// bytes already read.
struct lanes_t {
	uint64_t acc[8];
	uint64_t key[8];
};

constexpr lanes_t start_lanes = {{lane_keys[7], lane_keys[6], lane_keys[5], lane_keys[4], lane_keys[3],
	lane_keys[2], lane_keys[1], lane_keys[0]}, {lane_keys[0], lane_keys[1], lane_keys[2], lane_keys[3], lane_keys[4],
	lane_keys[5], lane_keys[6], lane_keys[7]}};

// Hashes count stripes from src, from the start when fresh, else from the lanes; when dst is given, copies them
// there on the way. Fresh lanes come from the constants: vector loads of scalars just stored would wait.
using stripes_fn = void (*)(lanes_t &, bool fresh, SQChar *dst, const SQChar *src, uint64_t count);

void stripes_plain(lanes_t &l, bool fresh, SQChar *dst, const SQChar *src, uint64_t count)
{
	if (fresh) {
		l = start_lanes;
	}
	for (; count > 0; count--, src += 64) {
		if (dst) {
			std::memcpy(dst, src, 64);
			dst += 64;
		}
		for (int i = 0; i < 8; i++) {
			const uint64_t d = load_le64(src + 8 * i);
			const uint64_t x = d ^ l.key[i];
			l.acc[i] += (x & 0xFFFFFFFFu) * (x >> 32);
			l.acc[i ^ 1] += d;
			l.key[i] += key_step;
		}
	}
}

#if defined(__x86_64__) || defined(__i386__)
// x86 is little-endian, so vector loads read the words as load_le64() does.
__attribute__((target("sse2"))) void stripes_sse2(lanes_t &l, bool fresh, SQChar *dst, const SQChar *src, uint64_t count)
{
	const lanes_t &from = fresh ? start_lanes : l;
	__m128i acc[4], key[4];
	std::memcpy(acc, from.acc, sizeof(acc));
	std::memcpy(key, from.key, sizeof(key));
	const __m128i step = _mm_set1_epi64x(int64_t(key_step));
	for (; count > 0; count--, src += 64) {
		for (int i = 0; i < 4; i++) {
			const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src) + i);
			if (dst) {
				_mm_storeu_si128(reinterpret_cast<__m128i *>(dst) + i, d);
			}
			const __m128i x = _mm_xor_si128(d, key[i]);
			const __m128i product = _mm_mul_epu32(x, _mm_srli_epi64(x, 32));
			acc[i] = _mm_add_epi64(acc[i], _mm_add_epi64(product, _mm_shuffle_epi32(d, _MM_SHUFFLE(1, 0, 3, 2))));
			key[i] = _mm_add_epi64(key[i], step);
		}
		if (dst) {
			dst += 64;
		}
	}
	std::memcpy(l.acc, acc, sizeof(acc));
	std::memcpy(l.key, key, sizeof(key));
}

__attribute__((target("avx2"))) void stripes_avx2(lanes_t &l, bool fresh, SQChar *dst, const SQChar *src, uint64_t count)
{
	const lanes_t &from = fresh ? start_lanes : l;
	__m256i acc[2], key[2];
	std::memcpy(acc, from.acc, sizeof(acc));
	std::memcpy(key, from.key, sizeof(key));
	const __m256i step = _mm256_set1_epi64x(int64_t(key_step));
	for (; count > 0; count--, src += 64) {
		for (int i = 0; i < 2; i++) {
			const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src) + i);
			if (dst) {
				_mm256_storeu_si256(reinterpret_cast<__m256i *>(dst) + i, d);
			}
			const __m256i x = _mm256_xor_si256(d, key[i]);
			const __m256i product = _mm256_mul_epu32(x, _mm256_srli_epi64(x, 32));
			acc[i] = _mm256_add_epi64(
				acc[i], _mm256_add_epi64(product, _mm256_shuffle_epi32(d, _MM_SHUFFLE(1, 0, 3, 2))));
			key[i] = _mm256_add_epi64(key[i], step);
		}
		if (dst) {
			dst += 64;
		}
	}
	std::memcpy(l.acc, acc, sizeof(acc));
	std::memcpy(l.key, key, sizeof(key));
}
#endif

struct stripe_units_t {
	// Plain, SSE2, AVX2; null where this machine lacks the instructions.
	stripes_fn units[3] = {stripes_plain, nullptr, nullptr};
	stripes_fn best = stripes_plain;
};

// Chosen at the first use, which may come before this file's static objects are made.
const stripe_units_t &stripe_units()
{
	static const stripe_units_t u = [] {
		stripe_units_t r;
#if defined(__x86_64__) || defined(__i386__)
		__builtin_cpu_init();
		if (__builtin_cpu_supports("sse2")) {
			r.units[1] = r.best = stripes_sse2;
		}
		if (__builtin_cpu_supports("avx2")) {
			r.units[2] = r.best = stripes_avx2;
		}
#endif
		return r;
	}();
	return u;
}

// Pairs of lanes folded side by side, then the pairs.
SQHash finish_lanes(const lanes_t &l, uint64_t n)
{
	uint64_t m[4];
	for (int j = 0; j < 4; j++) {
		m[j] = fold_product(l.acc[2 * j] ^ lane_keys[2 * j], l.acc[2 * j + 1] ^ lane_keys[2 * j + 1]);
	}
	const uint64_t u = fold_product(m[0] ^ lane_keys[4], m[1] ^ lane_keys[5]);
	const uint64_t v = fold_product(m[2] ^ lane_keys[6], m[3] ^ lane_keys[7]);
	return fold_product(u ^ v ^ n, lane_keys[1]);
}

SQHash hash_long(stripes_fn stripes, const SQChar *s, uint64_t n)
{
	lanes_t l;
	stripes(l, true, nullptr, s, n / 64);
	if (n % 64) {
		stripes(l, false, nullptr, s + n - 64, 1);
	}
	return finish_lanes(l, n);
}

// Bytes from..to of a followed by b, to the same place in dst.
void copy_joined(SQChar *dst, const SQChar *a, uint64_t la, const SQChar *b, uint64_t from, uint64_t to)
{
	if (from < la) {
		const uint64_t end = std::min(to, la);
		std::memcpy(dst + from, a + from, size_t(end - from));
		from = end;
	}
	if (from < to) {
		std::memcpy(dst + from, b + (from - la), size_t(to - from));
	}
}

// Copies a and b behind each other to dst and hashes them in the same pass, while the bytes are in registers.
SQHash copy_and_hash_long(SQChar *dst, const SQChar *a, uint64_t la, const SQChar *b, uint64_t lb)
{
	const stripes_fn stripes = stripe_units().best;
	const uint64_t n = la + lb;
	lanes_t l;
	const uint64_t head = la / 64;
	stripes(l, true, dst, a, head);
	uint64_t at = head * 64;
	if (at < la && at + 64 <= n) {
		copy_joined(dst, a, la, b, at, at + 64);
		stripes(l, false, nullptr, dst + at, 1);
		at += 64;
	}
	if (const uint64_t rest = (n - at) / 64) {
		stripes(l, false, dst + at, b + (at - la), rest);
		at += rest * 64;
	}
	if (at < n) {
		copy_joined(dst, a, la, b, at, n);
		stripes(l, false, nullptr, dst + n - 64, 1);
	}
	return finish_lanes(l, n);
}

} // namespace

bool _hashstr_long_by(int unit, const SQChar *s, SQUnsignedInteger l, SQHash &hash)
{
	const stripe_units_t &u = stripe_units();
	if (unit < 0 || unit >= int(std::size(u.units)) || !u.units[unit] || l < 64) {
		return false;
	}
	hash = hash_long(u.units[unit], s, l);
	return true;
}

SQHash _hashstr(const SQChar *s, SQUnsignedInteger l)
{
	if (l >= 64) {
		return hash_long(stripe_units().best, s, l);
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
	SQHash newhash;
	if (len >= 64) {
		newhash = copy_and_hash_long(val, a, uint64_t(la), b, uint64_t(lb));
	} else {
		std::memcpy(val, a, size_t(la));
		std::memcpy(val + la, b, size_t(lb));
		newhash = _hashstr(val, SQUnsignedInteger(len));
	}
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
