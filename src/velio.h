#pragma once

#include <cstdio>

/// Like fgets(), but skips lines that begin with '#'.
char *read_line(char *buffer, int size, FILE *file);
