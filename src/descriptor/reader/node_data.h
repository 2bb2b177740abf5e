#pragma once

#include <string_view>

#include "descriptor/pak_format.h"

/// Reads little-endian values from bytes in memory. Reading past their end gives zeros and marks them as damaged,
/// so a reader can take all its fields and leave the check to its caller.
class node_data_t {
public:
	explicit node_data_t(std::string_view bytes, const char *file_name = "") : bytes(bytes), file_name(file_name) {}

	const char *get_file_name() const { return file_name; }
	size_t get_size() const { return bytes.size(); }
	size_t get_remaining() const { return bytes.size() - position; }

	/// What is wrong with the bytes, or null.
	const char *get_fault() const { return fault; }
	/// Only the first fault is kept.
	void set_fault(const char *text) { fault = fault ? fault : text; }

	/// Empty when there are not as many.
	std::string_view get_bytes(size_t count)
	{
		if (count > get_remaining()) {
			set_fault("the data end too early");
			position = bytes.size();
			return {};
		}
		position += count;
		return bytes.substr(position - count, count);
	}

	void skip(size_t count) { get_bytes(count); }
	void rewind() { position = 0; }

	uint8 get_uint8() { return get_number(1); }
	uint16 get_uint16() { return get_number(2); }
	sint16 get_sint16() { return static_cast<sint16>(get_number(2)); }
	uint32 get_uint32() { return get_number(4); }

	/// The text up to the next zero byte.
	std::string_view get_text()
	{
		const size_t end = bytes.find('\0', position);
		if (end == bytes.npos) {
			set_fault("a text has no end");
			return {};
		}
		const size_t length = end - position;
		return get_bytes(length + 1).substr(0, length);
	}

	/// The version in the first word. Data of version 0 have no such word, so nothing is taken from them.
	uint16 get_version()
	{
		const uint16 word = get_uint16();
		if (word & PAK_NODE_VERSIONED) {
			return word & ~PAK_NODE_VERSIONED;
		}
		rewind();
		return 0;
	}

private:
	uint32 get_number(size_t width)
	{
		const std::string_view digits = get_bytes(width);
		uint32 value = 0;
		for (size_t i = 0; i < digits.size(); i++) {
			value |= uint32(uint8(digits[i])) << (8 * i);
		}
		return value;
	}

	std::string_view bytes;
	const char *file_name;
	size_t position = 0;
	const char *fault = nullptr;
};
