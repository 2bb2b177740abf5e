#include <string>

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

// The hash: h = len; step = (len >> 5) | 1; each sampled byte (sign-extended to 16 bits) mixed in.
TEST(SqString, HashFunction)
{
	const auto reference = [](const std::string &s) {
		unsigned long long h = s.size();
		const unsigned long long step = (s.size() >> 5) | 1;
		unsigned long long remaining = s.size();
		for (size_t i = 0; remaining >= step; i++, remaining -= step) {
			const int b = (signed char)s[i];
			const unsigned long long c = b < 0 ? 0x10000 + b : b;
			h ^= (h << 5) + (h >> 2) + c;
		}
		return h;
	};
	const std::string cases[] = {"", "a", "abc", std::string(31, 'x'), std::string(63, 'y'), std::string(64, 'z'),
		std::string(1000, 'q'), "\xe9\x80\xff"};
	for (const std::string &s : cases) {
		EXPECT_EQ(_hashstr(s.data(), s.size()), reference(s)) << s.size();
	}
	EXPECT_EQ(_hashstr("", 0), 0u);
	EXPECT_EQ(_hashstr("a", 1), (1ull ^ ((1ull << 5) + 0 + 'a')));
	// Byte 0xE9 mixes in as 0xFFE9.
	EXPECT_EQ(_hashstr("\xe9", 1), (1ull ^ ((1ull << 5) + 0 + 0xFFE9)));
}

TEST_F(SqStateTest, LongStringsDifferingLateShareAHashButNotAnObject)
{
	std::string a(64, 'x');
	std::string b = a;
	b[21] = 'y';
	std::string c = a;
	c[20] = 'y';
	SQObjectPtr sa = str(a.c_str()), sb = str(b.c_str()), sc = str(c.c_str());
	EXPECT_EQ(_string(sa)->_hash, _string(sb)->_hash) << "only the first 21 bytes are sampled";
	EXPECT_NE(_string(sa), _string(sb));
	EXPECT_NE(_string(sa)->_hash, _string(sc)->_hash);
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
