#include "velsys.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>


namespace {

std::string environment_value(const char *name)
{
	const char *value = getenv(name);
	return value ? value : "";
}

std::string home_folder()
{
	if (std::string home = environment_value("HOME"); !home.empty()) {
		return home;
	}
	const passwd *user = getpwuid(getuid());
	return user && user->pw_dir ? user->pw_dir : ".";
}

std::string data_home_folder()
{
	const std::string folder = environment_value("XDG_DATA_HOME");
	return folder.empty() ? home_folder() + "/.local/share" : folder;
}

} // namespace

int dr_mkdir(const char *path)
{
	return mkdir(path, 0777);
}

int dr_remove(const char *path)
{
	return remove(path);
}

int dr_rename(const char *from, const char *to)
{
	return rename(from, to);
}

bool dr_movetotrash(const char *path)
{
	return dr_remove(path) != 0;
}

bool dr_cantrash()
{
	return false;
}

int dr_chdir(const char *path)
{
	return chdir(path);
}

char *dr_getcwd(char *buffer, size_t size)
{
	return getcwd(buffer, size);
}

FILE *dr_fopen(const char *path, const char *mode)
{
	return fopen(path, mode);
}

int dr_fsync(FILE *file)
{
	// EINVAL: the file system has no such operation.
	return fflush(file) == 0 && (fsync(fileno(file)) == 0 || errno == EINVAL) ? 0 : -1;
}

uint16 get_system_color(unsigned r, unsigned g, unsigned b)
{
	// The back buffer of the window is RGB565 (velsys_s2.cc); here, so that reading colours needs no window.
	return (r & 0xF8) << 8 | (g & 0xFC) << 3 | (b & 0xF8) >> 3;
}

FILE *dr_fopen_locked(const char *path)
{
	const int descriptor = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
	if (descriptor < 0) {
		return nullptr;
	}
	// Between our opening and our locking, the writer that held the file may have renamed it into place or removed
	// it: then this is no longer the file of that name and must not be emptied.
	struct stat opened, named;
	const bool locked = flock(descriptor, LOCK_EX | LOCK_NB) == 0;
	const bool still_named = locked && fstat(descriptor, &opened) == 0 && stat(path, &named) == 0 &&
	    opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
	if (locked && !still_named) {
		errno = EWOULDBLOCK;
	}
	if (still_named && ftruncate(descriptor, 0) == 0) {
		if (FILE *file = fdopen(descriptor, "wb")) {
			return file;
		}
	}
	const int error = errno;
	close(descriptor);
	errno = error;
	return nullptr;
}

int dr_sync_folder(const char *path)
{
	const int descriptor = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (descriptor < 0) {
		return -1;
	}
	const int result = fsync(descriptor) == 0 || errno == EINVAL ? 0 : -1;
	const int error = errno;
	close(descriptor);
	errno = error;
	return result;
}

gzFile dr_gzopen(const char *path, const char *mode)
{
	return gzopen(path, mode);
}

int dr_stat(const char *path, struct stat *info)
{
	return stat(path, info);
}

std::vector<std::string> dr_list_folder(const char *path)
{
	std::vector<std::string> names;
	if (DIR *folder = opendir(path)) {
		while (const dirent *entry = readdir(folder)) {
			names.emplace_back(entry->d_name);
		}
		closedir(folder);
	}
	return names;
}

const char *dr_query_homedir()
{
	static std::string folder;
	// Absolute, because the game changes its working folder.
	std::error_code ignored;
	folder = std::filesystem::absolute(data_home_folder() + "/velmardon/", ignored);
	std::filesystem::create_directories(folder, ignored);
	return folder.c_str();
}

const char *dr_query_fontpath(int n)
{
	static std::string found;
	// The user's font folders first, then the system's, with the folders of Debian's TrueType packages.
	const std::string candidates[] = {data_home_folder() + "/fonts/", home_folder() + "/.fonts/",
	    "/usr/local/share/fonts/", "/usr/share/fonts/", "/usr/share/fonts/truetype/",
	    "/usr/share/fonts/truetype/dejavu/"};
	for (const std::string &folder : candidates) {
		if (!dr_list_folder(folder.c_str()).empty() && n-- == 0) {
			found = folder;
			return found.c_str();
		}
	}
	return nullptr;
}

const char *dr_get_locale_string()
{
	// The language of messages: the name for LC_ALL is a list when the categories differ.
	const char *name = setlocale(LC_MESSAGES, "");
	static char language[4];
	size_t length = 0;
	while (name && length < 3 && isalpha(static_cast<unsigned char>(name[length]))) {
		language[length] = static_cast<char>(tolower(name[length]));
		length++;
	}
	language[length] = '\0';
	setlocale(LC_ALL, "C");
	return length > 0 ? language : nullptr;
}

void dr_fatal_notify(const char *text)
{
	fputs(text, stderr);
}

bool dr_download_pakset(const char *program_dir, bool)
{
	std::string script = std::filesystem::path(program_dir) / "get_pak.sh";
	char *const arguments[] = {script.data(), nullptr};
	pid_t child;
	if (posix_spawn(&child, script.c_str(), nullptr, nullptr, arguments, environ) == 0) {
		while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
		}
	}
	return true;
}

uint32 dr_time()
{
	if (dr_clock) {
		return dr_clock();
	}
	using namespace std::chrono;
	static const steady_clock::time_point start = steady_clock::now();
	return static_cast<uint32>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

void dr_sleep(uint32 ms)
{
	std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
