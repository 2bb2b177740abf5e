#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "squirrel/squirrel/sqtable.h"
#include "sq_state_fixture.h"

TEST_F(SqStateTest, StringsAreInternedByTheirBytes)
{
	SQObjectPtr abc = str("abc");
	SQObjectPtr again = str("abc", 3);
	SQObjectPtr ab = str("abc", 2);
	EXPECT_EQ(_string(abc), _string(again));
	EXPECT_NE(_string(abc), _string(ab));
	EXPECT_EQ(_string(ab)->_len, 2);
	EXPECT_STREQ(_stringval(ab), "ab") << "terminated after its length";

	const char with_zero[] = {'a', 0, 'b'};
	SQObjectPtr z = str(with_zero, 3);
	SQObjectPtr prefix = str(with_zero);
	EXPECT_NE(_string(z), _string(prefix));
	EXPECT_EQ(_string(z)->_len, 3);
	EXPECT_EQ(_string(prefix)->_len, 1);
}

// Below 64 bytes: h = len, then each byte (sign-extended to 16 bits) mixed in.
TEST(SqString, HashFunction)
{
	const auto reference = [](const std::string &s) {
		unsigned long long h = s.size();
		for (size_t i = 0; i < s.size(); i++) {
			const int b = (signed char)s[i];
			const unsigned long long c = b < 0 ? 0x10000 + b : b;
			h ^= (h << 5) + (h >> 2) + c;
		}
		return h;
	};
	const std::string cases[] = {"", "a", "abc", std::string(31, 'x'), std::string(63, 'y'), "\xe9\x80\xff"};
	for (const std::string &s : cases) {
		EXPECT_EQ(_hashstr(s.data(), s.size()), reference(s)) << s.size();
	}
	EXPECT_EQ(_hashstr("", 0), 0u);
	EXPECT_EQ(_hashstr("a", 1), (1ull ^ ((1ull << 5) + 0 + 'a')));
	// Byte 0xE9 mixes in as 0xFFE9.
	EXPECT_EQ(_hashstr("\xe9", 1), (1ull ^ ((1ull << 5) + 0 + 0xFFE9)));
}

// Hashes decide where keys sit in a table and so the order in which scripts see them: they must be the same on
// every machine. The values of the long strings come from this Python model of the hash:
//
//   M = 2**64 - 1
//   K = [0x9E3779B97F4A7C15, 0xC2B2AE3D27D4EB4F, 0x165667B19E3779F9, 0xD6E8FEB86659FD93,
//        0x27D4EB2F165667C5, 0x85EBCA77C2B2AE63, 0xFF51AFD7ED558CCD, 0xC4CEB9FE1A85EC53]
//   def fold(a, b): r = a * b; return (r & M) ^ (r >> 64)
//   def h(s):
//       n, acc, key = len(s), K[::-1], K[:]
//       for at in list(range(0, n - 63, 64)) + ([n - 64] if n % 64 else []):
//           for i in range(8):
//               d = int.from_bytes(s[at + 8 * i:at + 8 * i + 8], 'little'); x = d ^ key[i]
//               acc[i] = (acc[i] + (x & 0xFFFFFFFF) * (x >> 32)) & M
//               acc[i ^ 1] = (acc[i ^ 1] + d) & M
//               key[i] = (key[i] + 0x9FB21C651E98DF25) & M
//       m = [fold(acc[2 * j] ^ K[2 * j], acc[2 * j + 1] ^ K[2 * j + 1]) for j in range(4)]
//       return fold(fold(m[0] ^ K[4], m[1] ^ K[5]) ^ fold(m[2] ^ K[6], m[3] ^ K[7]) ^ n, K[1])
TEST(SqString, HashOfLongStringsIsTheSameEverywhere)
{
	std::string bytes(64, '\0');
	for (int i = 0; i < 64; i++) {
		bytes[i] = char(i);
	}
	std::string digits;
	for (int i = 0; i < 13; i++) {
		digits += "0123456789";
	}
	std::string all;
	for (int i = 0; i < 3 * 256; i++) {
		all += char(i);
	}
	all += "tail";
	const std::pair<std::string, unsigned long long> cases[] = {{std::string(64, 'x'), 0xFC89834506D31A25ull},
		{bytes, 0xF4069C587E093638ull}, {std::string(1000, 'q'), 0xBDD8BB7124179A14ull},
		{digits, 0x58BDF3ED89851A78ull}, {all, 0xB6D944A388AB410Eull}};
	for (const auto &[text, hash] : cases) {
		EXPECT_EQ(_hashstr(text.data(), text.size()), hash) << text.size();
		for (int unit = 0; unit < 3; unit++) {
			SQHash by_unit = 0;
			if (_hashstr_long_by(unit, text.data(), text.size(), by_unit)) {
				EXPECT_EQ(by_unit, hash) << "unit " << unit << ", " << text.size() << " bytes";
			}
		}
	}
}

// The plain code stands for machines without vector units: every unit must come to the same value at every
// length, whole stripes or not, and with any bytes.
TEST(SqString, EveryHashUnitAgreesWithThePlainCode)
{
	std::string text;
	unsigned x = 12345;
	for (int i = 0; i < 5000; i++) {
		x = x * 1103515245 + 12345;
		text += char(x >> 23);
	}
	SQHash unused;
	EXPECT_TRUE(_hashstr_long_by(0, text.data(), 64, unused)) << "the plain code runs everywhere";
	EXPECT_FALSE(_hashstr_long_by(0, text.data(), 63, unused)) << "short strings have their own hash";
	EXPECT_FALSE(_hashstr_long_by(3, text.data(), 64, unused));
	for (const size_t length : {64u, 65u, 100u, 127u, 128u, 129u, 191u, 1000u, 4096u, 4999u}) {
		for (const size_t at : {size_t(0), size_t(1), size_t(7), text.size() - length}) {
			SQHash plain = 0;
			ASSERT_TRUE(_hashstr_long_by(0, text.data() + at, length, plain));
			EXPECT_EQ(_hashstr(text.data() + at, length), plain) << length << " from " << at;
			for (int unit = 1; unit < 3; unit++) {
				SQHash by_unit = 0;
				if (_hashstr_long_by(unit, text.data() + at, length, by_unit)) {
					EXPECT_EQ(by_unit, plain) << "unit " << unit << ", " << length << " from " << at;
				}
			}
		}
	}
}

// The same bytes count differently at different places: strings made of the same pieces in another order differ.
TEST(SqString, LongHashDependsOnWhereBytesAre)
{
	const std::string a(64, 'a'), b(64, 'b'), c = std::string(32, 'c') + std::string(32, 'd');
	const std::string word = "01234567", other = "76543210";
	const std::pair<std::string, std::string> cases[] = {
		{a + b, b + a},
		{a + b + c, c + b + a},
		{a + a + b, a + b + a},
		{word + other + std::string(48, '-'), other + word + std::string(48, '-')},
		{std::string(60, '-') + word + other, std::string(60, '-') + other + word},
	};
	for (const auto &[one, two] : cases) {
		ASSERT_EQ(one.size(), two.size());
		EXPECT_NE(_hashstr(one.data(), one.size()), _hashstr(two.data(), two.size())) << one;
	}
}

// Keys that differ in one byte anywhere, at the head or at the tail of a long common part, spread over the low
// bits that place them in a table.
TEST(SqString, EveryByteSpreadsKeysOverTheTable)
{
	struct case_t {
		const char *name;
		std::string (*key)(const std::string &common, int i);
	};
	const case_t cases[] = {
		{"number first", [](const std::string &c, int i) { return std::to_string(i) + c; }},
		{"number last", [](const std::string &c, int i) { return c + std::to_string(i); }},
		{"number between",
			[](const std::string &c, int i) { return c.substr(0, c.size() / 2) + std::to_string(i) + c; }},
	};
	constexpr int keys = 20000;
	constexpr SQHash buckets = 1 << 15;
	for (const size_t length : {30u, 200u}) {
		const std::string common(length, 'x');
		for (const auto &[name, key] : cases) {
			std::vector<int> load(buckets);
			int most = 0;
			for (int i = 0; i < keys; i++) {
				const std::string k = key(common, i);
				most = std::max(most, ++load[_hashstr(k.data(), k.size()) & (buckets - 1)]);
			}
			// A fair spread puts at most about 8 keys in one bucket; a hash that skips bytes puts thousands there.
			EXPECT_LE(most, 12) << name << " " << length;
		}
	}
}

TEST_F(SqStateTest, LongStringsDifferingAnywhereHaveDifferentHashes)
{
	for (const size_t length : {64u, 65u, 200u, 4096u}) {
		const std::string a(length, 'x');
		SQObjectPtr sa = str(a.c_str());
		for (size_t at = 0; at < length; at += length / 16 + 1) {
			std::string b = a;
			b[at] = 'y';
			SQObjectPtr sb = str(b.c_str());
			EXPECT_NE(_string(sa), _string(sb));
			EXPECT_NE(_string(sa)->_hash, _string(sb)->_hash) << length << " at " << at;
		}
	}
}

TEST(SqString, TableDoublesWhenStringsOutnumberBuckets)
{
	SQSharedState *ss = sq_new<SQSharedState>();
	SQStringTable table(ss);
	EXPECT_EQ(table.NumBuckets(), 4u);
	sqvector<SQObjectPtr> keep;
	const char *names[] = {"a", "b", "c", "d", "e"};
	for (int i = 0; i < 5; i++) {
		keep.push_back(SQObjectPtr(table.Add(names[i], -1)));
		EXPECT_EQ(table.NumBuckets(), i < 4 ? 4u : 8u) << i;
	}
	EXPECT_EQ(table.NumStrings(), 5u);
	for (int i = 0; i < 5; i++) {
		EXPECT_EQ(table.Add(names[i], 1), _string(keep[i])) << "found again after the rebuild";
	}
	// The strings leave through the table they live in; a state with its own table stays untouched.
	ss->_stringtable = &table;
	keep.resize(0);
	EXPECT_EQ(table.NumStrings(), 0u);
	EXPECT_EQ(table.NumBuckets(), 8u) << "never shrinks";
	ss->_stringtable = nullptr;
	sq_delete(ss);
}

TEST_F(SqStateTest, StringDiesWithItsLastReference)
{
	const SQUnsignedInteger before = ss->_stringtable->NumStrings();
	SQObjectPtr s = str("a string seen once");
	SQString *first = _string(s);
	EXPECT_EQ(ss->_stringtable->NumStrings(), before + 1);
	SQObjectPtr w(first->GetWeakRef(OT_STRING));
	s.Null();
	EXPECT_EQ(ss->_stringtable->NumStrings(), before);
	EXPECT_EQ(sqtype(sq_resolve_weakref(w)), OT_NULL);
	s = str("a string seen once");
	EXPECT_EQ(_string(s)->_uiRef, 1u);
}

TEST_F(SqStateTest, IteratingOverStringBytes)
{
	SQObjectPtr s = str("\xe9");
	SQObjectPtr key, val;
	EXPECT_EQ(_string(s)->Next(SQObjectPtr(), key, val), 1);
	EXPECT_EQ(_integer(key), 0);
	EXPECT_EQ(_integer(val), -23);
	EXPECT_EQ(_string(s)->Next(SQObjectPtr(SQInteger(1)), key, val), -1);
	SQObjectPtr ab = str("ab");
	EXPECT_EQ(_string(ab)->Next(SQObjectPtr(SQInteger(1)), key, val), 2);
	EXPECT_EQ(_integer(val), 'b');
}

TEST_F(SqStateTest, ManyStringsStayInternedThroughGrowth)
{
	sqvector<SQObjectPtr> keep;
	for (int i = 0; i < 1000; i++) {
		keep.push_back(str(("s" + std::to_string(i)).c_str()));
	}
	const SQUnsignedInteger buckets = ss->_stringtable->NumBuckets();
	EXPECT_GE(buckets, ss->_stringtable->NumStrings());
	EXPECT_EQ(buckets & (buckets - 1), 0u) << "a power of two";
	for (int i = 0; i < 1000; i++) {
		EXPECT_EQ(_string(str(("s" + std::to_string(i)).c_str())), _string(keep[SQUnsignedInteger(i)])) << i;
	}
	for (int i = 0; i < 1000; i += 2) {
		keep[SQUnsignedInteger(i)].Null();
	}
	for (int i = 1; i < 1000; i += 2) {
		EXPECT_EQ(_string(str(("s" + std::to_string(i)).c_str())), _string(keep[SQUnsignedInteger(i)])) << i;
	}
	EXPECT_EQ(ss->_stringtable->NumBuckets(), buckets);
}

TEST_F(SqStateTest, ConcatenationsAreInternedLikeTheirBytes)
{
	const std::pair<std::string, std::string> cases[] = {
		{"", ""}, {"ab", ""}, {"", "cd"}, {"ab", "cd"}, {std::string(40, 'a'), std::string(23, 'b')},
		{std::string(40, 'a'), std::string(24, 'b')}, {std::string(63, 'c'), "d"}, {std::string(500, 'e'), "f"},
		{std::string(3, 'g'), std::string(3000, 'h')}};
	for (const auto &[a, b] : cases) {
		const std::string both = a + b;
		const size_t before = ss->_stringtable->NumStrings();
		SQObjectPtr made(ss->_stringtable->Concat(a.data(), SQInteger(a.size()), b.data(), SQInteger(b.size())));
		EXPECT_EQ(ss->_stringtable->NumStrings(), before + 1) << both.size();
		EXPECT_EQ(_string(made)->_len, SQInteger(both.size()));
		EXPECT_EQ(std::string(_stringval(made), both.size()), both);
		EXPECT_EQ(_stringval(made)[both.size()], '\0');
		EXPECT_EQ(_string(made)->_hash, _hashstr(both.data(), both.size()));
		EXPECT_EQ(_string(made), _string(str(both.data(), SQInteger(both.size()))));
		// Once the string exists, its concatenation finds it instead of adding another.
		SQObjectPtr again(ss->_stringtable->Concat(a.data(), SQInteger(a.size()), b.data(), SQInteger(b.size())));
		EXPECT_EQ(_string(again), _string(made));
		EXPECT_EQ(ss->_stringtable->NumStrings(), before + 1);
	}
}

// A concatenation copies and hashes in one pass, stripe by stripe from either part: wherever the parts meet, the
// string and its hash are those of its bytes.
TEST_F(SqStateTest, ConcatenationAtEverySplitHasTheHashOfItsBytes)
{
	std::string text;
	for (int i = 0; i < 300; i++) {
		text += char(i * 37 + 11);
	}
	for (const size_t length : {63u, 64u, 65u, 127u, 128u, 200u, 300u}) {
		const std::string whole = text.substr(0, length);
		const SQHash expected = _hashstr(whole.data(), whole.size());
		for (size_t split = 0; split <= length; split++) {
			// Both parts copied out, so that nothing is read from where the whole string lies.
			const std::string a = whole.substr(0, split), b = whole.substr(split);
			SQObjectPtr made(
				ss->_stringtable->Concat(a.data(), SQInteger(a.size()), b.data(), SQInteger(b.size())));
			ASSERT_EQ(std::string(_stringval(made), size_t(_string(made)->_len)), whole) << length << "/" << split;
			EXPECT_EQ(_string(made)->_hash, expected) << length << "/" << split;
		}
	}
}
