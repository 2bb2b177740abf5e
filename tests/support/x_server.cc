#include "support/x_server.h"

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "utils/velstring.h"

namespace {

/// Display numbers for the tests' servers, above those that a server started without a number takes from 0 up.
constexpr int FIRST_DISPLAY = 100, DISPLAYS = 500;
/// Numbers where a server of someone else may stand are passed over; so many tried servers are enough.
constexpr int SERVER_TRIES = 16;
/// The longest wait for a server to accept clients.
constexpr int READY_MS = 60000;

/// Holds the display number for this process: a socket bound to a name of the abstract namespace, which the kernel
/// frees with the last descriptor, so a test that crashed leaves no number taken, and no two tests hold one at a
/// time. The descriptor, or -1 when another test holds the number.
int hold_display(int number)
{
	const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (fd < 0) {
		return -1;
	}
	sockaddr_un address{};
	address.sun_family = AF_UNIX;
	const std::string name = "velu-test-display-" + std::to_string(number);
	memcpy(address.sun_path + 1, name.data(), name.size());
	const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
	if (bind(fd, reinterpret_cast<const sockaddr *>(&address), length) != 0) {
		close(fd);
		return -1;
	}
	return fd;
}

} // namespace

x_server_t::x_server_t(scr_size size, int dpi)
{
	const std::string screen = format_string("%dx%dx24", size.w, size.h);
	const std::string resolution = std::to_string(dpi);
	const std::string screen_folder = folder.path();
	const std::string log = folder.path("Xvfb.log");
	// Starting where the process number points spreads parallel tests over the numbers.
	const int first = int(getpid() % DISPLAYS);
	int tries = 0;
	for (int i = 0; i < DISPLAYS && tries < SERVER_TRIES && display.empty(); i++) {
		const int number = FIRST_DISPLAY + (first + i) % DISPLAYS;
		const int held = hold_display(number);
		if (held < 0) {
			continue;
		}
		tries++;
		if (start(number, screen, resolution, screen_folder, log)) {
			lock = held;
			display = ":" + std::to_string(number);
		}
		else {
			close(held);
		}
	}
	if (display.empty()) {
		fprintf(stderr, "Xvfb did not start\n%s", access(log.c_str(), R_OK) == 0 ? read_file(log).c_str() : "");
	}
}

bool x_server_t::start(int number, const std::string &screen, const std::string &resolution,
    const std::string &screen_folder, const std::string &log)
{
	int ends[2];
	if (pipe(ends) != 0) {
		return false;
	}
	const std::string ready_fd = std::to_string(ends[1]);
	const std::string name = ":" + std::to_string(number);
	process = fork();
	if (process == 0) {
		prctl(PR_SET_PDEATHSIG, SIGTERM); // a test that crashes leaves no server behind
		// A server that finds the number taken by someone else's says so; the reason stays in the folder.
		const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		if (out >= 0) {
			dup2(out, STDOUT_FILENO);
			dup2(out, STDERR_FILENO);
			close(out);
		}
		close(ends[0]);
		execlp("Xvfb", "Xvfb", name.c_str(), "-displayfd", ready_fd.c_str(), "-screen", "0", screen.c_str(), "-dpi",
		    resolution.c_str(), "-fbdir", screen_folder.c_str(), "-nolisten", "tcp", "-noreset", "-nocursor", nullptr);
		_exit(127);
	}
	close(ends[1]);
	if (process < 0) {
		close(ends[0]);
		return false;
	}

	// The server writes a line with its number when it accepts clients, and ends without one when it cannot.
	std::string written;
	pollfd ready{ends[0], POLLIN, 0};
	for (char digit; poll(&ready, 1, READY_MS) == 1 && read(ends[0], &digit, 1) == 1 && digit != '\n';) {
		written += digit;
	}
	close(ends[0]);
	if (written == std::to_string(number)) {
		return true;
	}
	kill(process, SIGTERM);
	waitpid(process, nullptr, 0);
	process = -1;
	return false;
}

x_server_t::~x_server_t()
{
	if (process > 0) {
		kill(process, SIGTERM);
		waitpid(process, nullptr, 0);
	}
	if (lock >= 0) {
		close(lock);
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
