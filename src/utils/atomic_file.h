#pragma once

#include <cstdio>
#include <string>

/// Writes a file under a temporary name in its folder, so that the real name never shows a half-written file.
class atomic_file_t {
public:
	atomic_file_t() = default;
	/// Discards what was not committed.
	~atomic_file_t();
	atomic_file_t(const atomic_file_t &) = delete;
	atomic_file_t &operator=(const atomic_file_t &) = delete;

	/// Once per object. Also fails for an existing file that is write-protected.
	bool open(const char *name);
	/// A failure is reported by commit().
	void write(const void *data, size_t length);
	/// Puts the file in its place. 0, or the error number of the first failure, which leaves the old file as it was.
	int commit();

private:
	bool open_temporary(const std::string &folder);
	void check(bool succeeded);

	FILE *file = nullptr;
	std::string target;
	/// Empty when the target is written directly.
	std::string temporary;
	int failure = 0;
};
