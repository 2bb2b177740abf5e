#pragma once

#include <bit>

#include "veltypes.h"

class plainstring;

static_assert(std::endian::native == std::endian::little, "Values are sent as their bytes in memory");

/// Reads or writes values in a caller's block of memory. A transfer that does not fit is cut at the block's end and
/// sets the overflow flag for good.
class memory_rw_t {
public:
	memory_rw_t(void *block, uint32 size, bool saving) : block(static_cast<char *>(block)), size(size), saving(saving)
	{
	}

	bool is_saving() const { return saving; }
	bool is_loading() const { return !saving; }
	bool is_overflow() const { return overflow; }
	uint32 get_position() const { return position; }

	/// The bytes that a cut read cannot deliver become zero.
	void rdwr(void *data, uint32 length);

	void rdwr_byte(sint8 &value) { rdwr(&value, sizeof(value)); }
	void rdwr_byte(uint8 &value) { rdwr(&value, sizeof(value)); }
	void rdwr_short(sint16 &value) { rdwr(&value, sizeof(value)); }
	void rdwr_short(uint16 &value) { rdwr(&value, sizeof(value)); }
	void rdwr_long(sint32 &value) { rdwr(&value, sizeof(value)); }
	void rdwr_long(uint32 &value) { rdwr(&value, sizeof(value)); }
	void rdwr_longlong(sint64 &value) { rdwr(&value, sizeof(value)); }
	void rdwr_bool(bool &value);

	// Texts: a 16-bit length and the bytes. The empty text reads back as null.

	/// Reading calls free() on the old text and gives one from malloc().
	void rdwr_str(char *&text);
	void rdwr_str(plainstring &text);

	/// Writes what another stream has written.
	void append(const memory_rw_t &mem);
	/// Writes what another stream has not read yet.
	void append_tail(const memory_rw_t &mem);

protected:
	// For packets, which learn their length from their own header.
	void set_size(uint32 new_size) { size = new_size; }
	void set_position(uint32 new_position) { position = new_position; }
	/// Moves the stream onto another block, for a buffer that has grown.
	void set_block(void *new_block, uint32 new_size)
	{
		block = static_cast<char *>(new_block);
		size = new_size;
	}

private:
	void write_str(const char *text);

	char *block;
	uint32 size;
	uint32 position = 0;
	bool saving;
	bool overflow = false;
};
