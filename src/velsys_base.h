// The platform services that need no window: files, folders, system texts and the clock. The lowest folders
// use these, so this header names no screen type.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <zlib.h>

#include "veltypes.h"

// Files and folders. The int results are 0 or -1, with errno set.

int dr_mkdir(const char *path);
int dr_remove(const char *path);
/// Replaces the target atomically; a failure leaves it as it was.
int dr_rename(const char *from, const char *to);
/// There is no trash here, so the file is deleted. True when that FAILED.
bool dr_movetotrash(const char *path);
bool dr_cantrash();
int dr_chdir(const char *path);
char *dr_getcwd(char *buffer, size_t size);
FILE *dr_fopen(const char *path, const char *mode);
/// Waits until everything written to the file is on the disk.
int dr_fsync(FILE *file);
/// Opens a file for writing, created when missing, with an exclusive lock that lasts until it is closed. An
/// existing file is emptied only once the lock is held. Null with errno EWOULDBLOCK when another holds the lock.
FILE *dr_fopen_locked(const char *path);
/// Waits until the names in the folder (a rename, say) are on the disk.
int dr_sync_folder(const char *path);
gzFile dr_gzopen(const char *path, const char *mode);
int dr_stat(const char *path, struct stat *info);
/// The names in a folder as the system lists them, "." and ".." included; none when it cannot be opened.
std::vector<std::string> dr_list_folder(const char *path);

struct file_closer_t {
	void operator()(FILE *file) const { fclose(file); }
};
/// Owns the result of dr_fopen().
using unique_file_t = std::unique_ptr<FILE, file_closer_t>;

// System services. Returned texts stay valid until the next call of the same function.

/// The per-user folder, ending in '/'. It is created when missing.
const char *dr_query_homedir();
/// The n-th (from 0) of the font folders that exist, ending in '/'; null when there are fewer.
const char *dr_query_fontpath(int n);
/// Up to three lower-case letters that name the system language, or null.
const char *dr_get_locale_string();
void dr_fatal_notify(const char *text);
/// Runs get_pak.sh of the program folder and waits for it. Always true: the caller looks for the pak set.
bool dr_download_pakset(const char *program_dir, bool portable);

/// Milliseconds of a monotonic clock since the program started.
uint32 dr_time();
/// The clock of dr_time() when set; a test runs one of its own to force the timing.
inline uint32 (*dr_clock)() = nullptr;
void dr_sleep(uint32 ms);
