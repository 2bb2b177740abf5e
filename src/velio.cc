/*
 * Helpers for line-based text files: one reads the next line that is no comment, one trims its
 * end.
 */
#include "velio.h"

#include <cstring>

char *read_line(char *buffer, int size, FILE *file)
{
	while (fgets(buffer, size, file)) {
		if (buffer[0] != '#') {
			return buffer;
		}
	}
	return nullptr;
}

void strip_line_end(char *line)
{
	size_t length = strlen(line);
	while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) {
		line[--length] = '\0';
	}
}
