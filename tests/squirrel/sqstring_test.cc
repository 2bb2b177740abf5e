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

// Hashes decide where keys sit in a table and so the order in which scripts see them: they must be the same on
// every machine. The values were worked out apart from the engine.
TEST(SqString, HashIsTheSameEverywhere)
{
	const std::pair<std::string, unsigned long long> cases[] = {{"", 0x0000000000000000ull},
		{"a", 0xCD67BBC96F5BE907ull}, {"abc", 0xA7A057A392674A37ull}, {"constructor", 0x43A690E3D6AFF5ABull},
		{"\xe9", 0xD59E6DA732CCFBD7ull}, {"0123456789abcdef0123", 0xF31C2598662844E3ull},
		{std::string(1000, 'q'), 0x3E9C9473684986AEull}, {std::string("a\0b", 3), 0x183B9E95F75B5BAAull}};
	for (const auto &[text, hash] : cases) {
		EXPECT_EQ(_hashstr(text.data(), text.size()), hash) << text.size();
	}
}

// Keys that differ in one byte anywhere, at the head or at the tail of a long common part, spread over the low
// bits that place them in a table.
TEST(SqString, EveryByteSpreadsKeysOverTheTable)
{
	const std::string common(200, 'x');
	struct case_t {
		const char *name;
		std::string (*key)(const std::string &common, int i);
	};
	const case_t cases[] = {
		{"number first", [](const std::string &c, int i) { return std::to_string(i) + c; }},
		{"number last", [](const std::string &c, int i) { return c + std::to_string(i); }},
		{"number between", [](const std::string &c, int i) { return c.substr(0, 70) + std::to_string(i) + c; }},
	};
	constexpr int keys = 20000;
	constexpr SQHash buckets = 1 << 15;
	for (const auto &[name, key] : cases) {
		std::vector<int> load(buckets);
		int most = 0;
		for (int i = 0; i < keys; i++) {
			const std::string k = key(common, i);
			most = std::max(most, ++load[_hashstr(k.data(), k.size()) & (buckets - 1)]);
		}
		// A fair spread puts at most about 8 keys in one bucket; the old sampled hash put thousands there.
		EXPECT_LE(most, 12) << name;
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
