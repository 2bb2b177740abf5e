#include "utils/atomic_file.h"

#include <cerrno>
#include <filesystem>
#include <utility>

#include "utils/velstring.h"
#include "velsys.h"

namespace fs = std::filesystem;

atomic_file_t::~atomic_file_t()
{
	if (file) {
		fclose(file);
	}
	if (!temporary.empty()) {
		dr_remove(temporary.c_str());
	}
}

bool atomic_file_t::open(const char *name)
{
	std::error_code error;
	const fs::file_status old_file = fs::status(name, error);
	const bool replaces = fs::exists(old_file);
	if (replaces && !fs::is_regular_file(old_file)) {
		// A device or a pipe must stay what it is.
		file = dr_fopen(name, "wb");
		return file;
	}

	// The working folder may change before the commit, and a link should keep pointing to the file.
	const fs::path path = fs::weakly_canonical(fs::absolute(name, error), error);
	target = path.string();
	if (error || !path.has_filename() || (replaces && !unique_file_t(dr_fopen(name, "r+b"))) ||
	    !open_temporary(path.parent_path().string())) {
		return false;
	}
	if (replaces) {
		fs::permissions(temporary, old_file.permissions(), error);
	}
	return true;
}

bool atomic_file_t::open_temporary(const std::string &folder)
{
	// Exclusive creation steps around other writers and around what a crash has left behind.
	for (uint32 number = 0;; number++) {
		const std::string name = format_string("%s/velu-%u.tmp", folder.c_str(), number);
		file = dr_fopen(name.c_str(), "wbx");
		if (file) {
			temporary = name;
			return true;
		}
		if (errno != EEXIST) {
			return false;
		}
	}
}

void atomic_file_t::check(bool succeeded)
{
	if (!succeeded && failure == 0) {
		failure = errno != 0 ? errno : EIO;
	}
}

void atomic_file_t::write(const void *data, size_t length)
{
	check(failure == 0 && fwrite(data, 1, length, file) == length);
}

int atomic_file_t::commit()
{
	check(temporary.empty() || dr_fsync(file) == 0);
	check(fclose(std::exchange(file, nullptr)) == 0);
	if (failure == 0 && !temporary.empty()) {
		check(dr_rename(temporary.c_str(), target.c_str()) == 0);
	}
	if (failure == 0) {
		temporary.clear();
	}
	return failure;
}
