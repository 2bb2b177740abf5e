#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "veltypes.h"

/// A log whose lines are filtered by a level that its owner keeps. `who` names the reporting function.
class log_t {
public:
	enum level_t { LEVEL_FATAL, LEVEL_ERROR, LEVEL_WARNING, LEVEL_MESSAGE, LEVEL_DEBUG };

	/// `filename` is a file, "stdio", "stderr", or null for no target. With `console`, the lines of a
	/// file are echoed to standard error. The tag has no effect on this platform. `verbosity` is read at every
	/// line and must outlive the log: lines above its level are dropped; null drops all but fatal errors.
	log_t(const char *filename, bool flush_each_line, bool debug_allowed, bool console, const char *greeting,
	    const char *tag, const uint8 *verbosity);
	~log_t();
	log_t(const log_t &) = delete;
	log_t &operator=(const log_t &) = delete;

	[[gnu::format(printf, 3, 4)]] void error(const char *who, const char *format, ...);
	[[gnu::format(printf, 3, 4)]] void warning(const char *who, const char *format, ...);
	[[gnu::format(printf, 3, 4)]] void message(const char *who, const char *format, ...);
	[[gnu::format(printf, 3, 4)]] void debug(const char *who, const char *format, ...);

	/// A line with the prefix `what`, written at every level above 0.
	void vmessage(const char *what, const char *who, const char *format, va_list args);

	/// Writes the text to the log and to standard error and ends the program with a failure status.
	[[noreturn, gnu::cold, gnu::format(printf, 3, 4)]] void fatal(const char *who, const char *format, ...);

	/// Shows the text of a fatal error to the player before the program ends; null for none.
	using fatal_display_fn = void (*)(const char *text);
	static void set_fatal_display(fatal_display_fn display) { fatal_display = display; }

	/// Reports a pak object that was loaded twice.
	void doubled(const char *type, const char *name);
	const std::string &get_doubled_list() const { return doubled_list; }
	void clear_doubled_list() { doubled_list.clear(); }

	void close();

	/// A log file that grows beyond this many bytes goes on in a new file, the lines before it in the file's name
	/// with ".old"; a line in each file says so.
	static constexpr uint64 FILE_LIMIT = uint64(32) << 20;
	void set_file_limit(uint64 bytes) { file_limit = bytes; }

private:
	bool shows(level_t level) const;
	void write(const std::string &text);
	/// Moves a full file aside and begins a new one.
	void rotate();
	void write_line(
	    level_t level, const char *what, const char *who, const char *format, va_list args, const char *trailer = "");

	static inline fatal_display_fn fatal_display = nullptr;

	FILE *main_stream = nullptr;
	/// The file's name, empty for a standard stream, and the bytes written to it.
	std::string file_name;
	uint64 file_bytes = 0, file_limit = FILE_LIMIT;
	FILE *echo_stream = nullptr;
	const uint8 *verbosity;
	bool flush_each_line;
	bool debug_allowed;
	std::string doubled_list;
};
