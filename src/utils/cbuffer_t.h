#pragma once

#include <cstdarg>

#include "veltypes.h"

/// A growable, always zero-terminated text. Appended texts and arguments may come from the buffer itself.
class cbuffer_t {
public:
	cbuffer_t();
	cbuffer_t(const cbuffer_t &other);
	cbuffer_t &operator=(const cbuffer_t &other);
	~cbuffer_t();

	const char *get_str() const { return buf; }
	operator const char *() const { return buf; }
	uint32 len() const { return size; }
	uint32 get_capacity() const { return capacity; }

	/// Empties the text and keeps the storage.
	void clear();
	/// Makes room for n more characters.
	void extend(size_t n);

	void append(const char *text);
	void append(const char *text, size_t max_len);
	/// With the language's separators.
	void append(double number, int decimals);
	/// An amount in currency units, with decimals and currency sign.
	void append_money(double amount);

	/// Appends formatted text. A format that contains "%1$" names its up to nine arguments by position;
	/// every occurrence of a position then shows the value as its first occurrence formats it.
	[[gnu::format(printf, 2, 3)]] void printf(const char *format, ...);
	void vprintf(const char *format, va_list args);

	/// True when `translated` can safely stand in for the format `master`; logs a warning when not.
	static bool check_format_strings(const char *master, const char *translated);

private:
	void append_bytes(const char *bytes, size_t length);
	void append_positional(const char *format, va_list args);
	void copy(const cbuffer_t &other);
	void free();

	uint32 capacity;
	uint32 size;
	char *buf;
};
