#include "support/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <utility>

#include "dataobj/environment.h"

namespace fs = std::filesystem;

namespace {

void assign_variable(const char *name, const char *value)
{
	value ? setenv(name, value, 1) : unsetenv(name);
}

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
	fs::create_directories(fs::absolute(path).parent_path());
	std::ofstream file(path, std::ios::binary);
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
	const int status = pclose(pipe);
	return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

temp_dir_t::temp_dir_t() : folder(fs::temp_directory_path() / "velu-test-XXXXXX")
{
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
