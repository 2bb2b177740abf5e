#include "support/x_server.h"

#include <csignal>
#include <fstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "utils/velstring.h"

x_server_t::x_server_t(scr_size size, int dpi)
{
	int ends[2];
	if (pipe(ends) != 0) {
		return;
	}
	const std::string ready_fd = std::to_string(ends[1]);
	const std::string screen = format_string("%dx%dx24", size.w, size.h);
	const std::string resolution = std::to_string(dpi);
	const std::string screen_folder = folder.path();

	process = fork();
	if (process == 0) {
		prctl(PR_SET_PDEATHSIG, SIGTERM); // a test that crashes leaves no server behind
		execlp("Xvfb", "Xvfb", "-displayfd", ready_fd.c_str(), "-screen", "0", screen.c_str(), "-dpi",
		    resolution.c_str(), "-fbdir", screen_folder.c_str(), "-nolisten", "tcp", "-noreset", "-nocursor", nullptr);
		_exit(127);
	}
	close(ends[1]);

	// The server writes a line with its number when it accepts clients.
	std::string number;
	for (char digit; read(ends[0], &digit, 1) == 1 && digit != '\n';) {
		number += digit;
	}
	close(ends[0]);
	display = number.empty() ? "" : ":" + number;
}

x_server_t::~x_server_t()
{
	if (process > 0) {
		kill(process, SIGTERM);
		waitpid(process, nullptr, 0);
	}
}

uint32 x_server_t::get_pixel(scr_coord pos) const
{
	// The screen is kept as an XWD file: a header of big-endian words, a colour table, then the pixels.
	constexpr int HEADER_SIZE_AT = 0, ROW_SIZE_AT = 48, COLOR_COUNT_AT = 76, COLOR_SIZE = 12;

	std::ifstream file(folder.path("Xvfb_screen0"), std::ios::binary);
	const auto word_at = [&](size_t offset) {
		uint32 word = 0;
		file.seekg(offset).read(reinterpret_cast<char *>(&word), sizeof(word));
		return word;
	};
	const auto header = [&](size_t offset) { return __builtin_bswap32(word_at(offset)); };
	const size_t pixels = header(HEADER_SIZE_AT) + header(COLOR_COUNT_AT) * COLOR_SIZE;
	return word_at(pixels + pos.y * header(ROW_SIZE_AT) + pos.x * sizeof(uint32)) & 0xFFFFFF;
}
