// Harnesses of pak files and fonts.
#include "descriptor/reader/obj_reader.h"
#include "display/font.h"
#include "fuzz/fuzz_harness.h"

void fuzz_pak(const uint8_t *data, size_t size)
{
	const std::string path = fuzz_input_file("objects.pak", data, size);
	fuzz_guard([&] { obj_reader_t::read_file(path.c_str()); });
}

void fuzz_font(const uint8_t *data, size_t size)
{
	// The name lets every reader have its turn: the proportional one looks for ".fnt".
	const std::string path = fuzz_input_file("font.fnt", data, size);
	font_t font;
	fuzz_guard([&] {
		if (load_font(&font, path.c_str())) {
			font.get_advance('n');
		}
	});
}
