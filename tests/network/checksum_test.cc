/*
 * Checks the game's checksum and password hash against known SHA-1 digests, which both hold with
 * the bytes of each group of four reversed. Typed values are compared with the bytes they should
 * feed in, and one digest is folded into another. A checksum takes input until it is finished; the
 * last test shows what stops the program when that order is broken.
 */
#include "network/checksum.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <utility>

#include "network/pwd_hash.h"
#include "utils/velstring.h"

namespace {

/// A published digest in the game's byte order: every group of four bytes reversed.
std::string in_game_order(const std::string &published)
{
	std::string result;
	for (size_t i = 0; i < 20; i++) {
		// i ^ 3 counts 3, 2, 1, 0, 7, 6 and so on, and a byte is two digits: "DA39A3EE" becomes
		// "EEA339DA".
		result += published.substr((i ^ 3) * 2, 2);
	}
	return result;
}

TEST(Checksum, MatchesThePublishedSha1Vectors)
{
	const std::pair<std::string, std::string> cases[] = {
	    {"", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
	    {"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
	    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
	    {std::string(1000000, 'a'), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F"},
	};
	for (const auto &[text, published] : cases) {
		checksum_t checksum;
		checksum.input(text.c_str());
		checksum.finish();
		// Asking for more than the 20 bytes gives the whole digest.
		EXPECT_EQ(checksum.get_str(99), in_game_order(published));

		SHA1 sha;
		std::ranges::for_each(text, [&](char c) { sha.Input(c); });
		pwd_hash_t hash;
		EXPECT_TRUE(hash.empty());
		hash.set(sha);
		EXPECT_FALSE(hash.empty());
		std::string digest;
		for (size_t i = 0; i < SHA1::DIGEST_SIZE; i++) {
			digest += format_string("%02X", hash[i]);
		}
		EXPECT_EQ(digest, in_game_order(published));
	}
}

TEST(Checksum, Sha1InputAfterTheResultCorruptsItUntilReset)
{
	SHA1 sha;
	uint8 first[20], again[20];
	ASSERT_TRUE(sha.Result(first));
	ASSERT_TRUE(sha.Result(again));
	EXPECT_TRUE(std::ranges::equal(first, again));
	// Input after a result is an error that stays until Reset().
	sha.Input('x');
	EXPECT_FALSE(sha.Result(again));
	sha.Reset();
	EXPECT_TRUE(sha.Result(again));
	EXPECT_TRUE(std::ranges::equal(first, again));
}

TEST(Checksum, TypedInputsAreLittleEndianBytes)
{
	checksum_t typed, bytes;
	typed.input(true);
	typed.input(sint8(-3));
	typed.input(sint16(-2));
	typed.input(uint16(0x0201));
	typed.input(uint32(0x06050403));
	typed.input(sint32(-5));
	typed.input(static_cast<const char *>(nullptr));
	// The lowest byte comes first: -2 is fe ff and 0x06050403 is 03 04 05 06. A null text counts
	// as "null". No value contains a zero byte, which would end this string early.
	bytes.input("\x01\xfd\xfe\xff\x01\x02\x03\x04\x05\x06\xfb\xff\xff\xffnull");
	EXPECT_TRUE(typed == bytes);
	// Neither was finished by hand; the comparison did it.
	EXPECT_TRUE(typed.is_valid() && bytes.is_valid());

	bytes.reset();
	EXPECT_FALSE(typed == bytes);
}

TEST(Checksum, FoldsItsDigestIntoAnother)
{
	checksum_t abc, total, expected;
	abc.input("abc");
	abc.finish();
	const checksum_t copy = abc;
	// Four bytes make eight digits.
	EXPECT_STREQ(copy.get_str(4), "363E99A9");
	copy.calc_checksum(&total);
	expected.input("\x36\x3e\x99\xa9\x6a\x81\x06\x47\x71\x25\x3e\xba\x6c\xc2\x50\x78\x9d\xd8\xd0\x9c");
	EXPECT_TRUE(total == expected);
}

TEST(ChecksumDeathTest, MisuseStopsTheProgram)
{
	checksum_t open, finished;
	finished.finish();
	EXPECT_DEATH(finished.input(true), "sha");
	// Copying, like comparing constant checksums, needs finished ones, as neither can finish its
	// source.
	EXPECT_DEATH(checksum_t{open}, "other.valid");
	EXPECT_DEATH((void)(std::as_const(open) == std::as_const(finished)), "valid && other.valid");
}

} // namespace
