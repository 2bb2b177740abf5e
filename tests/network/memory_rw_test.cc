/*
 * Checks that a memory stream writes and reads values in a fixed byte layout, stops at the end of
 * its block and copies bytes between streams. A single transfer routine serves both directions, so
 * the stream's saving flag alone decides whether a field is written or filled.
 */
#include "network/memory_rw.h"

#include <gtest/gtest.h>

#include "utils/plainstring.h"

using namespace std::string_literals;

namespace {

struct record_t {
	sint8 byte = 0;
	bool flag = false;
	uint16 word = 0;
	sint32 number = 0;
	sint64 money = 0;
	plainstring text, empty = "";

	// The order of these calls is the byte layout that the first test spells out.
	void rdwr(memory_rw_t &stream)
	{
		stream.rdwr_byte(byte);
		stream.rdwr_bool(flag);
		stream.rdwr_short(word);
		stream.rdwr_long(number);
		stream.rdwr_longlong(money);
		stream.rdwr_str(text);
		stream.rdwr_str(empty);
	}
};

TEST(MemoryRw, ValuesAreLittleEndianAndMayFillTheBlock)
{
	const std::string expected = "\xFE\1\2\1\xFD\xFF\xFF\xFF\x08\7\6\5\4\3\2\1\2\0hi\0\0"s;
	std::string block(expected.size(), 'x');
	memory_rw_t writer(block.data(), block.size(), true);
	record_t{-2, true, 0x0102, -3, 0x0102030405060708, "hi"}.rdwr(writer);
	EXPECT_EQ(block, expected);

	// Any nonzero byte must read back as true, not just the 1 that was written.
	block[1] = 77;
	memory_rw_t reader(block.data(), block.size(), false);
	record_t r;
	r.rdwr(reader);
	EXPECT_EQ(std::tuple(r.byte, r.flag, r.word, r.number, r.money), std::tuple(-2, true, 258, -3, 0x0102030405060708));
	EXPECT_STREQ(r.text, "hi");
	// A zero length gives a null pointer, replacing the "" that the record started with.
	EXPECT_STREQ(r.empty, nullptr);
	EXPECT_FALSE(writer.is_overflow() || reader.is_overflow());
}

TEST(MemoryRw, TransfersAreCutAtTheEndOfTheBlock)
{
	char block[4];
	memory_rw_t writer(block, sizeof(block), true);
	uint16 length = 3;
	// In little-endian order these are the letters "abcd"; after the two length bytes only "ab"
	// fits.
	uint32 letters = 0x64636261;
	writer.rdwr_short(length);
	writer.rdwr_long(letters);
	EXPECT_EQ(std::string(block, 4), "\3\0ab"s);
	EXPECT_EQ(writer.get_position(), 4u);
	EXPECT_TRUE(writer.is_overflow());

	// With one byte even the length is cut, giving null; with four, length 3 finds two letters.
	for (const auto &[size, expected] : {std::pair<uint32, const char *>{1, nullptr}, {4, "ab"}}) {
		memory_rw_t reader(block, size, false);
		plainstring text = "old";
		reader.rdwr_str(text);
		EXPECT_STREQ(text, expected);
		EXPECT_TRUE(reader.is_overflow());
	}
}

TEST(MemoryRwDeathTest, AppendsWrittenOrUnreadBytes)
{
	char source[] = "abcdef", skipped[2];
	memory_rw_t reader(source, 6, false);
	reader.rdwr(skipped, 2);

	char block[10] = {};
	memory_rw_t writer(block, 9, true);
	// Two bytes were read, so the tail is the remaining four.
	writer.append_tail(reader);
	EXPECT_STREQ(block, "cdef");

	char small[4] = {};
	memory_rw_t target(small, 3, true);
	target.append(writer);
	EXPECT_STREQ(small, "cde");
	EXPECT_TRUE(target.is_overflow() && !writer.is_overflow());

	EXPECT_DEATH(writer.append(reader), "saving && mem.saving");
	EXPECT_DEATH(writer.append_tail(target), "saving && !mem.saving");
}

} // namespace
