// Returns to the current folder when it goes out of scope.
#pragma once

#include <string>

#include "velsys.h"

class folder_keeper_t {
public:
	folder_keeper_t()
	{
		char buffer[4096];
		if (dr_getcwd(buffer, sizeof(buffer))) {
			folder = buffer;
		}
	}
	~folder_keeper_t()
	{
		if (!folder.empty()) {
			dr_chdir(folder.c_str());
		}
	}
	folder_keeper_t(const folder_keeper_t &) = delete;
	folder_keeper_t &operator=(const folder_keeper_t &) = delete;

private:
	std::string folder;
};
