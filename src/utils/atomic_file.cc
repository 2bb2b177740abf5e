#include "utils/atomic_file.h"

#include <cerrno>
#include <filesystem>
#include <utility>

#include "utils/velstring.h"
#include "velsys_base.h"

namespace fs = std::filesystem;

namespace {

/// Writers that may work in one folder at the same time.
constexpr uint32 MAX_TEMPORARIES = 64;

} // namespace

atomic_file_t::~atomic_file_t()
{
	if (!temporary.empty()) {
		dr_remove(temporary.c_str());
	}
	if (file) {
		fclose(file);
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
	// Each writer holds a lock on its temporary file, so one without a lock is what a crash has left behind and is
	// taken over.
	for (uint32 number = 0; number < MAX_TEMPORARIES; number++) {
		const std::string name = format_string("%s/velu-%u.tmp", folder.c_str(), number);
		file = dr_fopen_locked(name.c_str());
		if (file) {
			temporary = name;
			return true;
		}
		if (errno != EWOULDBLOCK) {
			return false;
		}
	}
	errno = EBUSY;
	return false;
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
	if (temporary.empty()) {
		check(fclose(std::exchange(file, nullptr)) == 0);
		return failure;
	}
	// Renamed and removed while the lock is held, so that no other writer takes the name over in between.
	check(dr_fsync(file) == 0);
	if (failure == 0) {
		check(dr_rename(temporary.c_str(), target.c_str()) == 0);
	}
	if (failure != 0) {
		dr_remove(temporary.c_str());
	}
	temporary.clear();
	fclose(std::exchange(file, nullptr));
	if (failure == 0) {
		// The new file is in place either way; this makes the rename survive a power failure.
		dr_sync_folder(fs::path(target).parent_path().c_str());
	}
	return failure;
}
