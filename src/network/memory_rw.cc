/*
 * Moves values between variables and a memory block, in the direction fixed at construction. The
 * typed transfers end in rdwr(), which does the bounds check and advances the position, so the
 * layout is simply the order of the calls.
 */
#include "network/memory_rw.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "utils/plainstring.h"
#include "velmem.h"

void memory_rw_t::rdwr(void *data, uint32 length)
{
	char *bytes = static_cast<char *>(data);
	// With size 10, position 8 and length 4, count is 2; a position beyond size gives 0 instead of
	// wrapping round.
	const uint32 count = std::min(length, size - std::min(position, size));
	if (saving) {
		std::copy_n(bytes, count, block + position);
	}
	else {
		std::fill(std::copy_n(block + position, count, bytes), bytes + length, 0);
	}
	position += count;
	overflow |= count < length;
}

void memory_rw_t::rdwr_bool(bool &value)
{
	uint8 byte = saving && value;
	rdwr_byte(byte);
	value = byte != 0;
}

void memory_rw_t::write_str(const char *text)
{
	uint16 length = text ? strlen(text) : 0;
	rdwr_short(length);
	if (!overflow) {
		rdwr(const_cast<char *>(text), length);
	}
}

void memory_rw_t::rdwr_str(char *&text)
{
	if (saving) {
		write_str(text);
		return;
	}
	free(std::exchange(text, nullptr));
	uint16 length = 0;
	rdwr_short(length);
	// After an overflow the length cannot be relied on, so nothing is allocated and the text stays
	// null.
	if (length != 0 && !overflow) {
		text = static_cast<char *>(xmalloc(length + 1));
		rdwr(text, length);
		text[length] = '\0';
	}
}

void memory_rw_t::rdwr_str(plainstring &text)
{
	if (saving) {
		write_str(text);
		return;
	}
	char *received = nullptr;
	rdwr_str(received);
	text = received;
	free(received);
}

void memory_rw_t::append(const memory_rw_t &mem)
{
	assert(saving && mem.saving);
	rdwr(mem.block, mem.position);
}

void memory_rw_t::append_tail(const memory_rw_t &mem)
{
	assert(saving && !mem.saving);
	rdwr(mem.block + mem.position, mem.size - std::min(mem.position, mem.size));
}
