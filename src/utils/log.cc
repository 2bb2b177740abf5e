/*
 * Writes filtered log lines to a file or a standard stream, with an optional echo. The reporting
 * methods with a format, except fatal(), pass through write_line(), which filters and formats, to
 * write(), which counts bytes and calls rotate() before a file outgrows its limit. The level is
 * read through the verbosity pointer, so a change there takes effect at once. fatal() formats into
 * static buffers and writes without the filter.
 */
#include "utils/log.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "utils/velstring.h"
#include "velsys_base.h"

namespace {

constexpr const char *HELP_LINES = "For help with this error, see the README that came with Velmardon.\n"
                                   "If it persists, please report it to the developers together with this log.\n";

} // namespace

log_t::log_t(const char *filename, bool flush_each_line, bool debug_allowed, bool console, const char *greeting,
    const char *, const uint8 *verbosity)
    : verbosity(verbosity), flush_each_line(flush_each_line), debug_allowed(debug_allowed)
{
	if (!filename) {
		return;
	}
	if (strcmp(filename, "stdio") == 0) {
		main_stream = stdout;
	}
	else if (strcmp(filename, "stderr") == 0) {
		main_stream = stderr;
	}
	else {
		main_stream = dr_fopen(filename, "wb");
		if (!main_stream) {
			fprintf(stderr, "log_t::log_t: can't open file '%s' for writing\n", filename);
		}
		else {
			file_name = filename;
		}
		// Set even when the file could not be opened, so that lines still reach standard error.
		echo_stream = console ? stderr : nullptr;
	}
	if (greeting) {
		// Goes out unfiltered, whatever the level.
		write(greeting);
	}
}

log_t::~log_t()
{
	if (main_stream) {
		close();
	}
}

void log_t::close()
{
	// Has to come before the stream is closed. It reads the level, which must therefore still
	// exist when the destructor runs.
	message("log_t::~log_t", "stop logging, closing log file");
	if (main_stream && main_stream != stdout && main_stream != stderr) {
		fclose(main_stream);
	}
	main_stream = nullptr;
}

bool log_t::shows(level_t level) const
{
	return verbosity && *verbosity >= level;
}

void log_t::rotate()
{
	const std::string old = file_name + ".old";
	// Writes directly, because write() would call rotate() again.
	fprintf(main_stream, "Message: log_t:\tthe log reached %llu bytes; it goes on in %s, this file becomes %s\n",
	    static_cast<unsigned long long>(file_bytes), file_name.c_str(), old.c_str());
	fclose(main_stream);
	remove(old.c_str());
	rename(file_name.c_str(), old.c_str());
	main_stream = dr_fopen(file_name.c_str(), "wb");
	file_bytes = 0;
	if (!main_stream) {
		fprintf(stderr, "log_t::log_t: can't open file '%s' for writing\n", file_name.c_str());
		// The empty name keeps write() from rotating again; an echo goes on.
		file_name.clear();
		return;
	}
	const std::string first = "Message: log_t:\tthe lines before these are in " + old + "\n";
	fputs(first.c_str(), main_stream);
	file_bytes = first.size();
}

void log_t::write(const std::string &text)
{
	// Checked before writing, so no text is split between files. With a limit of 100 and 90 bytes
	// written, 10 more fit and 11 rotate. A text longer than the limit is still written whole.
	if (main_stream && !file_name.empty() && file_bytes + text.size() > file_limit) {
		rotate();
	}
	// Tested again, since rotate() leaves null when it cannot reopen the file.
	if (main_stream) {
		file_bytes += text.size();
		fputs(text.c_str(), main_stream);
		if (flush_each_line) {
			fflush(main_stream);
		}
	}
	if (echo_stream) {
		fputs(text.c_str(), echo_stream);
	}
}

void log_t::write_line(
    level_t level, const char *what, const char *who, const char *format, va_list args, const char *trailer)
{
	// Tested before formatting, so a dropped line costs little.
	if (shows(level) && (main_stream || echo_stream)) {
		write(std::string(what) + ": " + who + ":\t" + vformat_string(format, args) + "\n" + trailer);
	}
}

void log_t::error(const char *who, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	write_line(LEVEL_ERROR, "ERROR", who, format, args, HELP_LINES);
	va_end(args);
}

void log_t::warning(const char *who, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	write_line(LEVEL_WARNING, "Warning", who, format, args);
	va_end(args);
}

void log_t::message(const char *who, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	write_line(LEVEL_MESSAGE, "Message", who, format, args);
	va_end(args);
}

void log_t::debug(const char *who, const char *format, ...)
{
	if (!debug_allowed) {
		return;
	}
	va_list args;
	va_start(args, format);
	write_line(LEVEL_DEBUG, "Debug", who, format, args);
	va_end(args);
}

void log_t::vmessage(const char *what, const char *who, const char *format, va_list args)
{
	write_line(LEVEL_ERROR, what, who, format, args);
}

void log_t::doubled(const char *type, const char *name)
{
	const std::string object = std::string(type) + "::" + name;
	if (shows(LEVEL_WARNING)) {
		write("Warning: object " + object + " is overlaid!\n");
	}
	// Listed even when the level hides the warning.
	doubled_list += object + "<br/>";
}

void log_t::fatal(const char *who, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	// Fixed buffers: running out of memory is reported through here too.
	static char reason[7680];
	vsnprintf(reason, sizeof(reason), format, args);
	va_end(args);
	static char text[8184];
	// With who cut to 256 bytes and reason to 7679, the help lines at the end still fit.
	snprintf(
	    text, sizeof(text), "FATAL ERROR: %.256s - %s\nAborting program execution ...\n\n%s", who, reason, HELP_LINES);

	// From here on ordinary lines are dropped, such as those reported while the display function
	// runs.
	verbosity = nullptr;
	if (main_stream && main_stream != stderr) {
		fputs(text, main_stream);
	}
	dr_fatal_notify(text);
	if (fatal_display_fn display = std::exchange(fatal_display, nullptr)) {
		display(text); // a fatal error while it shows ends the program at once
	}

	// Other threads may still be running, so no static is destroyed on the way out.
	fflush(nullptr);
	std::_Exit(EXIT_FAILURE);
}
