// The platform layer: everything the game needs of the operating system.
#pragma once

#include <cstdio>
#include <sys/stat.h>
#include <zlib.h>

#include "veltypes.h"

/// Makes the program's own path absolute and runs velu_main().
int sysmain(int argc, char **argv);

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
gzFile dr_gzopen(const char *path, const char *mode);
int dr_stat(const char *path, struct stat *info);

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
void dr_sleep(uint32 ms);
