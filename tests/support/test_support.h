// Helpers shared by all tests.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "veldebug.h"
#include "veltypes.h"

/// Expects the statement to end the program through the log's fatal path, with a text that matches the regex.
#define EXPECT_FATAL(statement, regex) EXPECT_EXIT(statement, ::testing::ExitedWithCode(1), "FATAL ERROR: .*" regex)

std::string read_file(const std::string &path);
/// The first `count` lines where two texts differ, each with its line number: "N: line of a | line of b".
std::string first_differences(const std::string &a, const std::string &b, int count = 12);
/// Creates the missing folders too.
void write_file(const std::string &path, std::string_view content);

struct command_result_t {
	int status;         ///< exit status, or -1 when a signal ended the command
	std::string output; ///< standard output
};

command_result_t run_command(const std::string &shell_command);

/// Runs a shell command (which should exec the program, so that the signal reaches it) with its standard error joined to its output and asks it to quit (SIGTERM) once the marker shows
/// in the output. Killed when it has not ended `seconds` after that request or after the start.
/// `at_marker` runs once the marker has shown, before the request to quit.
command_result_t run_until_marker(const std::string &shell_command, const std::string &marker, int seconds,
    const std::function<void()> &at_marker = {});

/// A fresh folder that is deleted with its contents.
class temp_dir_t {
public:
	temp_dir_t();
	~temp_dir_t();
	temp_dir_t(const temp_dir_t &) = delete;

	/// The path of an entry; without a name the folder's own, ending in '/'.
	std::string path(const std::string &name = "") const { return folder + name; }
	/// Writes a file and returns its path.
	std::string write(const std::string &name, std::string_view content) const;

private:
	std::string folder;
};

/// Changes the working folder while it lives.
class scoped_chdir_t {
public:
	explicit scoped_chdir_t(const std::string &folder);
	~scoped_chdir_t();

private:
	std::string previous;
};

/// Sets an environment variable, or unsets it for null, while it lives.
class scoped_env_t {
public:
	scoped_env_t(const char *name, const char *value);
	~scoped_env_t();

private:
	std::string name;
	std::optional<std::string> previous;
};

/// Collects what is written to the program log while it lives.
class log_capture_t {
public:
	explicit log_capture_t(uint8 level = log_t::LEVEL_DEBUG);
	~log_capture_t();

	std::string text() const;

private:
	temp_dir_t folder;
	log_t log;
	log_t *previous_log;
	uint8 previous_level;
};
