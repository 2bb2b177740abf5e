// Harness of a pak set's menu configuration, read as the game reads it at start.
#include <cstdlib>
#include <filesystem>

#include "fuzz/fuzz_harness.h"
#include "veltool.h"

void fuzz_menu(const uint8_t *data, size_t size)
{
	static const std::string pak = [] {
		std::filesystem::create_directories(fuzz_folder() + "menu/config");
		return fuzz_folder() + "menu/";
	}();
	fuzz_input_file("menu/config/menuconf.tab", data, size);
	tool_t::init_menu();
	// Only a toolbar that calls the main toolbar ends the game; every other fault is warned about and skipped.
	if (!fuzz_guard([&] { tool_t::read_menu(pak); }) &&
	    !fuzz_last_fatal_is("tool_t::read_menu()", "Error in menuconf: toolbar cannot call main toolbar")) {
		std::abort();
	}
	tool_t::exit_menu();
}
