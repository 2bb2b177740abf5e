// The start of the program, apart from the platform layer so that using files does not link in the whole game.
#include <filesystem>
#include <string>

#include "velmain.h"
#include "velsys.h"

int sysmain(int argc, char **argv)
{
	std::error_code error;
	std::string path = std::filesystem::read_symlink("/proc/self/exe", error);
	if (error && argc > 0) {
		path = std::filesystem::canonical(argv[0], error);
	}
	if (!error && argc > 0) {
		argv[0] = path.data();
	}
	return velu_main(argc, argv);
}
