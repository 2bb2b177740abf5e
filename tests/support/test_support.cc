/*
 * Gives the tests files, child processes, temporary surroundings and a captured program log. The
 * temp_dir_t, scoped_* and log_capture_t objects undo their change in the destructor, so nested
 * ones have to end in reverse order. Before the first test, a global environment moves the process
 * into the work folder, where relative names then land.
 */
#include "support/test_support.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>
#include <utility>

#include "dataobj/environment.h"
#include "support/work_folder.h"

namespace fs = std::filesystem;

namespace {

void assign_variable(const char *name, const char *value)
{
	value ? setenv(name, value, 1) : unsetenv(name);
}

/// What a test writes by a relative name (a script's log, a settings file) lands in the test build, wherever the
/// tests were started: never in the source tree.
class work_folder_t : public testing::Environment {
public:
	void SetUp() override
	{
		fs::create_directories(TEST_WORK_FOLDER);
		fs::current_path(TEST_WORK_FOLDER);
	}
};

// Registered during static initialisation, before the tests run; googletest takes ownership of the
// object.
[[maybe_unused]] testing::Environment *const work_folder = testing::AddGlobalTestEnvironment(new work_folder_t);

} // namespace

std::string read_file(const std::string &path)
{
	std::ifstream file(path, std::ios::binary);
	EXPECT_TRUE(file) << "cannot read " << path;
	std::ostringstream content;
	content << file.rdbuf();
	return content.str();
}

void write_file(const std::string &path, std::string_view content)
{
	// The absolute form gives a bare file name a parent folder too.
	fs::create_directories(fs::absolute(path).parent_path());
	std::ofstream file(path, std::ios::binary);
	// The flush brings a failed write to light while the stream is still being checked.
	EXPECT_TRUE(file << content << std::flush) << "cannot write " << path;
}

command_result_t run_command(const std::string &shell_command)
{
	FILE *pipe = popen(shell_command.c_str(), "r");
	if (!pipe) {
		return {-1, ""};
	}
	std::string output;
	char block[4096];
	while (const size_t size = fread(block, 1, sizeof(block), pipe)) {
		output.append(block, size);
	}
	// pclose() waits for the shell and returns a wait status, which has to be unpacked; an end by
	// signal becomes -1.
	const int status = pclose(pipe);
	return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

command_result_t run_until_marker(
    const std::string &shell_command, const std::string &marker, int seconds, const std::function<void()> &at_marker)
{
	int pipe_ends[2];
	if (pipe(pipe_ends) != 0) {
		return {-1, ""};
	}
	const pid_t child = fork();
	if (child == 0) {
		dup2(pipe_ends[1], STDOUT_FILENO);
		dup2(pipe_ends[1], STDERR_FILENO);
		close(pipe_ends[0]);
		close(pipe_ends[1]);
		execl("/bin/sh", "sh", "-c", shell_command.c_str(), nullptr);
		_exit(127);
	}
	// While the parent held its own write end open, read() would never report the end of the
	// output.
	close(pipe_ends[1]);
	std::string output;
	bool asked = false, killed = false;
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
	for (;;) {
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
		pollfd wait = {pipe_ends[0], POLLIN, 0};
		// With no time left, ready is 0 just as after a poll that timed out, so both take the same
		// branch below. A negative result, as from an interrupted poll, goes round the loop again.
		const int ready = left.count() > 0 ? poll(&wait, 1, int(left.count())) : 0;
		if (ready > 0) {
			char block[4096];
			const ssize_t got = read(pipe_ends[0], block, sizeof(block));
			// Ends the loop once every holder of the write end has closed it, normally when the
			// program exits.
			if (got <= 0) {
				break;
			}
			output.append(block, size_t(got));
			// The whole output is searched, not just the new block, because a marker can be split
			// between two reads.
			if (!asked && output.find(marker) != std::string::npos) {
				if (at_marker) {
					at_marker();
				}
				kill(child, SIGTERM);
				asked = true;
				// The program gets the full time again for quitting.
				deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
			}
		}
		else if (ready == 0) {
			if (killed) {
				break;
			}
			// Out of time: a run that hangs fails instead of holding the suite up.
			kill(child, SIGKILL);
			// Five more seconds collect the remaining output. The second timeout leaves the loop
			// even if a process started by the child still holds the pipe open.
			killed = true;
			deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
		}
	}
	close(pipe_ends[0]);
	int status = 0;
	waitpid(child, &status, 0);
	// A run that had to be killed for time gives -1, whatever its wait status says.
	return {WIFEXITED(status) && !killed ? WEXITSTATUS(status) : -1, output};
}

temp_dir_t::temp_dir_t() : folder(fs::temp_directory_path() / "velu-test-XXXXXX")
{
	// mkdtemp() replaces the X characters in place, so folder holds the real name afterwards; the
	// slash must be added only then.
	if (!mkdtemp(folder.data())) {
		dbg->fatal("temp_dir_t", "cannot create %s", folder.c_str());
	}
	folder += '/';
}

temp_dir_t::~temp_dir_t()
{
	std::error_code ignored;
	fs::remove_all(folder, ignored);
}

std::string temp_dir_t::write(const std::string &name, std::string_view content) const
{
	write_file(path(name), content);
	return path(name);
}

scoped_chdir_t::scoped_chdir_t(const std::string &folder) : previous(fs::current_path())
{
	fs::current_path(folder);
}

scoped_chdir_t::~scoped_chdir_t()
{
	fs::current_path(previous);
}

scoped_env_t::scoped_env_t(const char *name, const char *value) : name(name)
{
	// The old value is copied, since the pointer from getenv() may not survive the change. An
	// unset variable leaves previous empty and is unset again at the end.
	if (const char *old = getenv(name)) {
		previous = old;
	}
	assign_variable(name, value);
}

scoped_env_t::~scoped_env_t()
{
	assign_variable(name.c_str(), previous ? previous->c_str() : nullptr);
}

log_capture_t::log_capture_t(uint8 level)
    : log(folder.path("log").c_str(), true, true, false, nullptr, nullptr, &env_t::verbose_debug),
      previous_log(std::exchange(dbg, &log)), previous_level(std::exchange(env_t::verbose_debug, level))
{
}

log_capture_t::~log_capture_t()
{
	// dbg must stop pointing to log before that member is destroyed, which happens after this
	// body.
	dbg = previous_log;
	env_t::verbose_debug = previous_level;
}

std::string log_capture_t::text() const
{
	return read_file(folder.path("log"));
}

// The leak check can crash when it guesses where the thread-local data of libraries loaded by SDL lie.
// Without the guess it still scans them, as allocations of the dynamic linker.
extern "C" const char *__asan_default_options()
{
	return "intercept_tls_get_addr=0";
}

std::string first_differences(const std::string &a, const std::string &b, int count)
{
	std::istringstream in_a(a), in_b(b);
	std::string line_a, line_b, out;
	// The comma operator reads from both texts in each round, so the loop runs to the end of the
	// longer one. "a\nb" against "a\nc\nd" gives "2: b | c" and "3:  | d".
	for (int line = 1; count > 0 && (std::getline(in_a, line_a), std::getline(in_b, line_b), in_a || in_b); line++) {
		if (line_a != line_b) {
			out += std::to_string(line) + ": " + line_a + " | " + line_b + "\n";
			count--;
		}
		// Reading from an exhausted stream leaves the string as it was, so without clearing the
		// shorter text would seem to repeat its last line.
		line_a.clear();
		line_b.clear();
	}
	return out;
}
