#include "velio.h"

char *read_line(char *buffer, int size, FILE *file)
{
	while (fgets(buffer, size, file)) {
		if (buffer[0] != '#') {
			return buffer;
		}
	}
	return nullptr;
}
