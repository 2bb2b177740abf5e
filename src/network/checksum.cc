/*
 * Feeds typed values into a SHA-1 state and turns that into a digest once. The state object exists
 * while input is accepted; finish() takes the digest from it and deletes it, so further input
 * needs reset() first. Saving and the non-const comparison finish an open checksum on the way,
 * whereas copying and the const comparison demand finished ones.
 */
#include "network/checksum.h"

#include "dataobj/loadsave.h"
#include "network/memory_rw.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>

checksum_t &checksum_t::operator=(const checksum_t &other)
{
	assert(other.valid);
	message_digest = other.message_digest;
	valid = true;
	sha.reset();
	return *this;
}

void checksum_t::reset()
{
	sha = std::make_unique<SHA1>();
	valid = false;
}

void checksum_t::finish()
{
	if (!valid) {
		assert(sha);
		sha->Result(message_digest.data());
		sha.reset();
		valid = true;
	}
}

void checksum_t::input_bytes(uint32 value, int count)
{
	assert(sha);
	for (int i = 0; i < count; i++) {
		// Lowest byte first: 0x1234 with a count of 2 goes in as 0x34, then 0x12.
		sha->Input(static_cast<char>(value >> (8 * i)));
	}
}

void checksum_t::input(const char *text)
{
	assert(sha);
	text = text ? text : "null";
	sha->Input(text, strlen(text));
}

bool checksum_t::operator==(checksum_t &other)
{
	finish();
	other.finish();
	return message_digest == other.message_digest;
}

bool checksum_t::operator==(const checksum_t &other) const
{
	assert(valid && other.valid);
	return message_digest == other.message_digest;
}

const char *checksum_t::get_str(size_t len) const
{
	// The 20 bytes need 40 digits and a terminator; all checksums share this buffer.
	static char text[48];
	text[0] = '\0';
	for (size_t i = 0; i < std::min(len, message_digest.size()); i++) {
		snprintf(text + 2 * i, 3, "%2.2X", message_digest[i]);
	}
	return text;
}

void checksum_t::calc_checksum(checksum_t *other) const
{
	for (const uint8 byte : message_digest) {
		other->input(byte);
	}
}

void checksum_t::rdwr(memory_rw_t *stream)
{
	if (stream->is_saving()) {
		finish();
	}
	else {
		sha.reset();
		valid = true;
	}
	stream->rdwr(message_digest.data(), uint32(message_digest.size()));
}

void checksum_t::rdwr(loadsave_t *file)
{
	if (file->is_saving()) {
		finish();
	}
	else {
		sha.reset();
		valid = true;
	}
	for (uint8 &byte : message_digest) {
		file->rdwr_byte(byte);
	}
}
