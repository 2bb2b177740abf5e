#pragma once

#include <cstdio>

/// Like fgets(), but skips lines that begin with '#'.
char *read_line(char *buffer, int size, FILE *file);

/// Cuts the carriage returns and line feeds at the end of a line off.
void strip_line_end(char *line);
