// A virtual X server for tests with a real window.
#pragma once

#include <string>
#include <sys/types.h>

#include "display/scr_coord.h"
#include "support/test_support.h"

/// Runs Xvfb on a free display number while it lives. There is no window manager.
class x_server_t {
public:
	x_server_t(scr_size size, int dpi);
	~x_server_t();

	/// The value for DISPLAY; empty when the server did not start.
	const std::string &get_display() const { return display; }
	/// What the screen shows at a position, as 0xRRGGBB.
	uint32 get_pixel(scr_coord pos) const;
	/// Writes what the screen shows as a 24-bit BMP file. False when that failed.
	bool save_bmp(const std::string &path, scr_size size) const;

private:
	temp_dir_t folder;
	pid_t process = -1;
	std::string display;
};
