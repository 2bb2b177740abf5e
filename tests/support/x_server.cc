#include "support/x_server.h"

#include <csignal>
#include <cstring>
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

bool x_server_t::save_bmp(const std::string &path, scr_size size) const
{
	constexpr int HEADER_SIZE_AT = 0, ROW_SIZE_AT = 48, COLOR_COUNT_AT = 76, COLOR_SIZE = 12;
	const std::string xwd = read_file(folder.path("Xvfb_screen0"));
	const auto header = [&](size_t offset) {
		uint32 word = 0;
		if (offset + 4 <= xwd.size()) {
			memcpy(&word, xwd.data() + offset, 4);
		}
		return __builtin_bswap32(word);
	};
	const size_t pixels = header(HEADER_SIZE_AT) + header(COLOR_COUNT_AT) * COLOR_SIZE;
	const size_t row_size = header(ROW_SIZE_AT);
	if (xwd.size() < pixels + row_size * size_t(size.h)) {
		return false;
	}

	const uint32 row_bytes = (uint32(size.w) * 3 + 3) & ~3u;
	std::string bmp = "BM";
	const auto put = [&](uint32 v, int bytes) {
		for (int i = 0; i < bytes; i++) {
			bmp += char((v >> (8 * i)) & 0xFF);
		}
	};
	put(54 + row_bytes * size.h, 4);
	put(0, 4);
	put(54, 4);
	put(40, 4);
	put(uint32(size.w), 4);
	put(uint32(size.h), 4);
	put(1, 2);
	put(24, 2);
	bmp.append(24, '\0');
	for (scr_coord_val y = size.h - 1; y >= 0; y--) {
		for (scr_coord_val x = 0; x < size.w; x++) {
			uint32 rgb;
			memcpy(&rgb, xwd.data() + pixels + size_t(y) * row_size + size_t(x) * 4, 4);
			put(rgb & 0xFFFFFF, 3);
		}
		bmp.append(row_bytes - uint32(size.w) * 3, '\0');
	}
	write_file(path, bmp);
	return true;
}
