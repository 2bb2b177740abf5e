// Where the tests work and which user folder they give the game.
#pragma once

#include <string>
#include <utility>

#include "dataobj/environment.h"

/// The working folder of every test, in the test build: what a test writes by a relative name lands there.
#define TEST_WORK_FOLDER VELU_PROGRAM_DIR "../work/"

/// Makes the folder, ending in '/', the user folder (env_t::user_dir) while it lives.
class scoped_user_dir_t {
public:
	explicit scoped_user_dir_t(std::string folder) : folder(std::move(folder)), previous(env_t::user_dir)
	{
		env_t::user_dir = this->folder.c_str();
	}
	~scoped_user_dir_t() { env_t::user_dir = previous; }
	scoped_user_dir_t(const scoped_user_dir_t &) = delete;
	scoped_user_dir_t &operator=(const scoped_user_dir_t &) = delete;

private:
	std::string folder;
	const char *previous;
};
