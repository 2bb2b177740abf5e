// The command line of the game: how each option reads its value.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "dataobj/koord3d.h"
#include "veltypes.h"

/// Options are matched exactly from the second argument on; the first match counts.
class command_line_t {
public:
	command_line_t(int argc, char **argv) : arguments(argv + 1, argv + argc) {}

	bool has(std::string_view option) const;
	/// The argument after the first occurrence that has one, or null.
	const char *value(std::string_view option) const;
	/// Whether the option is the last argument.
	bool is_last(std::string_view option) const;
	bool empty() const { return arguments.empty(); }

private:
	std::span<char *> arguments;
};

/// The port of "-server" and "-easyserver": its number, 13353 when the option ends the line, else `configured`.
sint32 server_port_option(const command_line_t &line, const char *option, sint32 configured);
/// The level of "-debug": its number when the value starts with a digit, else 4.
uint8 debug_level_option(const command_line_t &line);
/// A pak folder from "-objects": a trailing backslash becomes a slash, and a slash is added when missing.
std::string pak_folder_option(const char *value);

struct screen_request_t {
	sint16 width = 0, height = 0;
	sint16 fullscreen = 0;
};
/// "-res": false for anything but a first digit of 1 to 5.
bool resolution_option(const char *value, screen_request_t &screen);
/// "-screensize" WxH: false when it does not give two numbers.
bool screensize_option(const char *value, screen_request_t &screen);

/// Out-of-range values are brought into their limits.
uint8 threads_option(const char *value);
uint32 fps_option(const char *value);
sint16 startyear_option(const char *value);
/// "-until": YEAR.MONTH gives YEAR x 12 + MONTH - 1, a plain number counts months.
uint32 until_option(const char *value);

struct snapshot_request_t {
	koord3d pos;
	sint8 zoom;
};
/// "-snapshot x,y,z,f"; false when it does not parse.
bool snapshot_option(const char *value, snapshot_request_t &snapshot);

extern const char *const velu_help_text;
