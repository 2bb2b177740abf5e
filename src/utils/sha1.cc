/*
 * Hashes a stream with SHA-1: bytes collect in a 64-byte block, and each full block is mixed into
 * the five state words. Result() sends its padding down the same path once, so asking again
 * without new input gives the same digest.
 */
#include "utils/sha1.h"

#include <bit>

void SHA1::Input(const char *data, size_t size)
{
	if (size == 0) {
		return;
	}
	corrupted |= computed || size > (UINT64_MAX - bit_length) / 8;
	if (corrupted) {
		return;
	}
	bit_length += uint64(size) * 8;
	for (size_t i = 0; i < size; i++) {
		add_byte(data[i]);
	}
}

bool SHA1::Result(uint8 *digest)
{
	if (corrupted) {
		return false;
	}
	if (!computed) {
		add_byte(0x80);
		// The last 8 bytes of a block belong to the length. If 60 bytes are pending, 4 zeros
		// complete this block and 56 more start the next.
		while (block_index != BLOCK_SIZE - 8) {
			add_byte(0);
		}
		for (int shift = 56; shift >= 0; shift -= 8) {
			add_byte(static_cast<uint8>(bit_length >> shift));
		}
		computed = true;
	}
	for (size_t i = 0; i < DIGEST_SIZE; i++) {
		digest[i] = static_cast<uint8>(state[i / 4] >> (i % 4 * 8));
	}
	return true;
}

void SHA1::add_byte(uint8 byte)
{
	block[block_index++] = byte;
	if (block_index == BLOCK_SIZE) {
		process_block();
		block_index = 0;
	}
}

void SHA1::process_block()
{
	uint32 w[80];
	for (int t = 0; t < 16; t++) {
		const uint8 *bytes = block + t * 4;
		w[t] = uint32(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
	}
	for (int t = 16; t < 80; t++) {
		w[t] = std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
	}

	// This copies the array, so the old state is still there to be added to after the rounds.
	auto [a, b, c, d, e] = state;
	for (int t = 0; t < 80; t++) {
		uint32 mixed;
		if (t < 20) {
			mixed = ((b & c) | (~b & d)) + 0x5A827999;
		}
		else if (t < 40) {
			mixed = (b ^ c ^ d) + 0x6ED9EBA1;
		}
		else if (t < 60) {
			mixed = ((b & c) | (b & d) | (c & d)) + 0x8F1BBCDC;
		}
		else {
			mixed = (b ^ c ^ d) + 0xCA62C1D6;
		}
		mixed += std::rotl(a, 5) + e + w[t];
		e = d;
		d = c;
		c = std::rotl(b, 30);
		b = a;
		a = mixed;
	}
	state[0] += a;
	state[1] += b;
	state[2] += c;
	state[3] += d;
	state[4] += e;
}
