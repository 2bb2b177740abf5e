// Reads a tab file with its colours, to show which parts of the game that takes (see check_link_map.cmake).
#include "dataobj/tabfile.h"

int main(int argc, char **argv)
{
	tabfile_t file;
	tabfileobj_t object;
	if (argc > 1 && file.open(argv[1])) {
		file.read(object);
	}
	uint32 rgb = 0;
	return object.get_color("color", 0, &rgb) + object.get_int("number", 0);
}
