/*
 * Owns a heap copy of a text or holds null: construction from a pointer duplicates the text, a
 * move takes the buffer over and leaves null behind, and the destructor frees it.
 */
#pragma once

#include <cstring>
#include <utility>

/// An owned C string that, unlike std::string, may be null.
class plainstring {
public:
	plainstring() = default;
	plainstring(const char *text) : str(duplicate(text)) {}
	plainstring(const plainstring &other) : plainstring(other.str) {}
	plainstring(plainstring &&other) noexcept : str(std::exchange(other.str, nullptr)) {}
	~plainstring() { delete[] str; }

	// The by-value parameter has done its copying before the swap, so self-assignment works, and
	// the old buffer is freed with the parameter.
	plainstring &operator=(plainstring other) noexcept
	{
		std::swap(str, other.str);
		return *this;
	}

	const char *c_str() const { return str; }
	operator const char *() const { return str; }

	/// Compares the texts; null equals only null.
	bool operator==(const char *other) const { return str && other ? strcmp(str, other) == 0 : str == other; }
	bool operator==(const plainstring &other) const { return *this == other.str; }

private:
	static char *duplicate(const char *text)
	{
		if (!text) {
			return nullptr;
		}
		const size_t size = strlen(text) + 1;
		return static_cast<char *>(memcpy(new char[size], text, size));
	}

	char *str = nullptr;
};
