#pragma once

#include "utils/log.h"

/// The program log. Never null: until init_logging() it is a log without targets.
extern log_t *dbg;

/// Replaces the program log, with console output on. See log_t for the arguments.
void init_logging(const char *filename, bool flush_each_line, bool debug_allowed, const char *greeting, const char *tag,
    const uint8 *verbosity);
