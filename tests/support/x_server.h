// A virtual X server for tests with a real window.
#pragma once

#include <string>
#include <sys/types.h>

#include "display/scr_coord.h"
#include "support/test_support.h"

/// Runs Xvfb on a display number that no other test holds while it lives, so that no test reaches another's
/// server, not even after one of them ended. There is no window manager.
class x_server_t {
public:
	x_server_t(scr_size size, int dpi);
	~x_server_t();

	/// The value for DISPLAY; empty when the server did not start.
	const std::string &get_display() const { return display; }
	/// The server's process, to end it as a crash would.
	pid_t get_process() const { return process; }
	/// What the screen shows at a position, as 0xRRGGBB.
	uint32 get_pixel(scr_coord pos) const;
	/// Writes what the screen shows as a 24-bit BMP file. False when that failed.
	bool save_bmp(const std::string &path, scr_size size) const;

private:
	/// Runs the server on the display number; false when it did not come up there.
	bool start(int number, const std::string &screen, const std::string &resolution, const std::string &screen_folder,
	    const std::string &log);

	temp_dir_t folder;
	pid_t process = -1;
	/// Holds the display number while the server lives; -1 without a server.
	int lock = -1;
	std::string display;
};
