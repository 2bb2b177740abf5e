#pragma once

#include <array>
#include <cassert>

#include "utils/sha1.h"

/// The SHA-1 digest of a password; all zero stands for no password.
class pwd_hash_t {
public:
	void set(SHA1 &sha)
	{
		[[maybe_unused]] const bool intact = sha.Result(hash.data());
		assert(intact);
	}

	void clear() { hash = {}; }
	bool empty() const { return *this == pwd_hash_t(); }

	uint8 &operator[](size_t index) { return hash[index]; }
	uint8 operator[](size_t index) const { return hash[index]; }
	bool operator==(const pwd_hash_t &) const = default;

private:
	std::array<uint8, SHA1::DIGEST_SIZE> hash = {};
};
