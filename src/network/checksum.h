#pragma once

#include <array>
#include <memory>

#include "utils/sha1.h"

/// An SHA-1 digest over typed values. It is open for input until finish(); only then can it be copied.
class checksum_t {
public:
	checksum_t() { reset(); }
	checksum_t(const checksum_t &other) { *this = other; }
	checksum_t &operator=(const checksum_t &other);

	/// Opens the checksum again, without any input.
	void reset();
	void finish();
	bool is_valid() const { return valid; }

	// Numbers are fed little-endian.
	void input(bool value) { input_bytes(value, 1); }
	void input(uint8 value) { input_bytes(value, 1); }
	void input(sint8 value) { input_bytes(value, 1); }
	void input(uint16 value) { input_bytes(value, 2); }
	void input(sint16 value) { input_bytes(value, 2); }
	void input(uint32 value) { input_bytes(value, 4); }
	void input(sint32 value) { input_bytes(value, 4); }
	/// Without the terminator; a null text counts as "null".
	void input(const char *text);

	template <class... values_t>
	void input_all(values_t... values)
	{
		(input(values), ...);
	}

	/// Finishes both checksums first.
	bool operator==(checksum_t &other);
	/// Both checksums must be finished.
	bool operator==(const checksum_t &other) const;

	/// The first `len` digest bytes in hexadecimal, valid until the next call.
	const char *get_str(size_t len = SHA1::DIGEST_SIZE) const;

	/// The 20 digest bytes; an open checksum is finished before it is written, a read one is complete.
	void rdwr(class loadsave_t *file);
	void rdwr(class memory_rw_t *stream);

	/// Feeds this digest into the open checksum `other`.
	void calc_checksum(checksum_t *other) const;

private:
	void input_bytes(uint32 value, int count);

	std::array<uint8, SHA1::DIGEST_SIZE> message_digest = {};
	bool valid = false;
	std::unique_ptr<SHA1> sha;
};
