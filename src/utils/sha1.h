#pragma once

#include "veltypes.h"

/// The Secure Hash Algorithm 1 over a stream of bytes.
class SHA1 {
public:
	static constexpr size_t DIGEST_SIZE = 20;

	void Reset() { *this = SHA1(); }

	/// Input after Result() corrupts the state.
	void Input(const char *data, size_t size);
	void Input(char byte) { Input(&byte, 1); }

	/// Writes the five state words, each LITTLE-endian: every group of four bytes is the reverse of the
	/// standard digest's. False, and nothing written, when the state is corrupted.
	bool Result(uint8 *digest);

private:
	static constexpr size_t BLOCK_SIZE = 64;

	void add_byte(uint8 byte);
	void process_block();

	uint32 state[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
	uint64 bit_length = 0;
	uint8 block[BLOCK_SIZE] = {};
	uint8 block_index = 0;
	bool computed = false;
	bool corrupted = false;
};
