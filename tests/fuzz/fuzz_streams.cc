// Harnesses of the save-game stream and of settings.xml, which is written through it.
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "fuzz/fuzz_harness.h"

namespace {

constexpr int MAX_ROUNDS = 512;

/// Reads one value of every kind in turn, as records do, until the file ends or is damaged.
void read_everything(loadsave_t &file)
{
	for (int round = 0; round < MAX_ROUNDS && !file.has_error() && !file.is_eof(); round++) {
		sint8 i8;
		uint8 u8;
		sint16 i16;
		uint16 u16;
		sint32 i32;
		uint32 u32;
		sint64 i64;
		bool flag;
		double number;
		std::string text;
		char name[16];
		const xml_tag_t tag(&file, "sample");
		file.rdwr(i8, u8, i16, u16, i32, u32, i64, flag, number, text);
		file.rdwr_str(name, sizeof(name));
		file.rd_obj_id();
		file.rd_obj_id(name, sizeof(name));
	}
}

} // namespace

void fuzz_loadsave(const uint8_t *data, size_t size)
{
	const std::string path = fuzz_input_file("game.sve", data, size);
	loadsave_t file;
	fuzz_guard([&] {
		if (file.rd_open(path.c_str())) {
			file.set_buffered(size % 2);
			read_everything(file);
			file.close();
		}
	});
}

void fuzz_settings_xml(const uint8_t *data, size_t size)
{
	const std::string path = fuzz_input_file("settings.xml", data, size);
	fuzz_guard([&] { env_t::load_settings_file(path.c_str()); });
	env_t::default_settings = settings_t();
	env_t::init();
}
