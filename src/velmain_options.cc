/*
 * Looks up words of the command line and turns their text into numbers, folders and screen sizes.
 * The lookups compare whole arguments and return null or false when nothing fits; the converters
 * then clamp the value, fall back to a default or report failure. Converters that return bool
 * write to their output only after the whole text was accepted, so a caller's earlier values
 * survive bad input.
 */
#include "velmain_options.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

bool command_line_t::has(std::string_view option) const
{
	return std::ranges::find(arguments, option) != arguments.end();
}

// The first match that has a word after it wins: "-fps 30 -fps 60" gives "30". The following word
// is returned unchecked, even if it is an option itself, and an option at the very end has no
// value.
const char *command_line_t::value(std::string_view option) const
{
	// Written as i + 1 < size, because size() - 1 would wrap round for an empty list.
	for (size_t i = 0; i + 1 < arguments.size(); i++) {
		if (arguments[i] == option) {
			return arguments[i + 1];
		}
	}
	return nullptr;
}

bool command_line_t::is_last(std::string_view option) const
{
	return !arguments.empty() && arguments.back() == option;
}

// "-server 14000" gives 14000. In "-server -pause" the next word is no number, atoi returns 0 and
// the configured port stays. Only a closing "-server" without a value takes the built-in port.
sint32 server_port_option(const command_line_t &line, const char *option, sint32 configured)
{
	if (const char *value = line.value(option)) {
		const int port = atoi(value);
		return port != 0 ? port : configured;
	}
	return line.is_last(option) ? 13353 : configured;
}

// The result is 4 when the option is absent as well, so it does not tell whether -debug was given.
uint8 debug_level_option(const command_line_t &line)
{
	const char *value = line.value("-debug");
	// isdigit is undefined for negative values, hence the cast; the test also keeps a following
	// option from being read as a level.
	if (value && isdigit((unsigned char)*value)) {
		// Limited before narrowing: 300 becomes 255, where the bare cast would make it 44.
		return uint8(std::min<unsigned long>(strtoul(value, nullptr, 10), 255));
	}
	return 4;
}

// Ends the folder in exactly one added or converted slash, so a file name can be appended
// directly: "pak" and "pak\" both become "pak/". Backslashes further in stay.
std::string pak_folder_option(const char *value)
{
	std::string folder(value);
	if (!folder.empty() && folder.back() == '\\') {
		folder.back() = '/';
	}
	if (folder.empty() || folder.back() != '/') {
		folder += '/';
	}
	return folder;
}

bool resolution_option(const char *value, screen_request_t &screen)
{
	static const sint16 resolutions[5][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {704, 560}};
	// Only the first character counts, and null or anything outside 1 to 5 gives 0. "3" picks row
	// 2 of the table, 1024 x 768.
	const int n = value && *value >= '1' && *value <= '5' ? *value - '0' : 0;
	if (n == 0) {
		return false;
	}
	screen.width = resolutions[n - 1][0];
	screen.height = resolutions[n - 1][1];
	screen.fullscreen = n < 5;
	return true;
}

bool screensize_option(const char *value, screen_request_t &screen)
{
	// Read into locals first: "800x" fills w but fails, and must not leave half a size in screen.
	short w, h;
	if (!value || sscanf(value, "%hdx%hd", &w, &h) != 2) {
		return false;
	}
	screen.width = w;
	screen.height = h;
	return true;
}

uint8 threads_option(const char *value)
{
	// Text without a number counts as 0 and so becomes 1; 300 becomes 12, as the clamp works on
	// the int before it is narrowed.
	return uint8(std::clamp(atoi(value), 1, 12));
}

uint32 fps_option(const char *value)
{
	return uint32(std::clamp(atoi(value), 5, 100));
}

sint16 startyear_option(const char *value)
{
	return sint16(std::clamp(atoi(value), 1, 2999));
}

// Months are counted from year 0 with January as 0: "1950.3" gives 1950 * 12 + 3 - 1 = 23402. A
// number without a dot is taken as such a count already.
uint32 until_option(const char *value)
{
	int year, month;
	if (sscanf(value, "%i.%i", &year, &month) == 2) {
		return uint32(year * 12 + month - 1);
	}
	return uint32(atoi(value));
}

bool snapshot_option(const char *value, snapshot_request_t &snapshot)
{
	int x, y, z, f;
	// Accepts null, so that the result of value() can be passed straight in; fewer than four
	// numbers are refused.
	if (!value || sscanf(value, "%d,%d,%d,%d", &x, &y, &z, &f) != 4) {
		return false;
	}
	snapshot.pos = koord3d(sint16(x), sint16(y), sint8(z));
	snapshot.zoom = sint8(f);
	return true;
}

// The ranges and screen sizes named here repeat the limits in the functions above and have to be
// changed with them.
const char *const velu_help_text =
    "Velmardon, a transport simulation\n"
    "\n"
    "Usage: velu [options]\n"
    "\n"
    " -addons             with -objects: load the user's add-ons of the pak set\n"
    " -announce           announce the server on the server list\n"
    " -async              present frames in step with the display\n"
    " -autodpi            scale the window for the display's resolution\n"
    " -debug NUM          log level 1 (errors) to 4 (everything) to standard error\n"
    " -easyserver [PORT]  like -server, and find the own address and announce it\n"
    " -freeplay           play with endless money\n"
    " -fps NUM            frames per second, 5 to 100\n"
    " -fullscreen         fullscreen\n"
    " -h, -help, --help   this text\n"
    " -lang CODE          start in the language with this code (such as en or de)\n"
    " -load NAME          load the saved game NAME from the save folder\n"
    " -log                log to velu.log in the user folder\n"
    " -mute               neither sound nor music\n"
    " -noaddons           with -objects: do not load add-ons\n"
    " -nomidi             no music\n"
    " -nosound            no sound\n"
    " -objects DIR        the pak set's folder, relative to the program folder\n"
    " -pause              start the first game paused\n"
    " -res N              1 640x480, 2 800x600, 3 1024x768, 4 1280x1024 fullscreen, 5 704x560 window\n"
    " -screensize WxH     the window's size\n"
    " -server [PORT]      run as network server on PORT\n"
    " -server_admin_pw PW the server's administration password\n"
    " -server_altdns NAME another address of the server\n"
    " -server_dns NAME    the server's address\n"
    " -server_name NAME   the server's name on the list\n"
    " -showoverlay        list the objects that were loaded twice\n"
    " -singleuser         keep settings and saved games in the program folder\n"
    " -sizes              log the sizes of some structures\n"
    " -snapshot x,y,z,f   take a picture of the map at x,y,z with zoom f and quit\n"
    " -startyear N        the starting year of new games\n"
    " -theme NAME         the theme file to load first\n"
    " -threads N          drawing threads, 1 to 12\n"
    " -timeline N         the timeline setting of new games\n"
    " -times              measure drawing and simulation before the game starts\n"
    " -until YEAR.MONTH   quit when that month begins, running at full speed\n"
    " -use_hw             copy the whole screen every frame\n"
    " -use_workdir        use the working folder as the program folder\n";
