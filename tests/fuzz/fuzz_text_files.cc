// Harnesses of the files of lines: tab files, the configuration and the languages.
#include <filesystem>

#include "dataobj/environment.h"
#include "dataobj/settings.h"
#include "dataobj/tabfile.h"
#include "dataobj/translator.h"
#include "fuzz/fuzz_harness.h"
#include "utils/velstring.h"

namespace {

constexpr int MAX_OBJECTS = 64;

// Every key goes through every getter whatever its value looks like, so one text such as that of
// "name" is also parsed as a number, a list, a size and a colour.
void use_values(tabfileobj_t &object)
{
	for (const char *key : {"name", "a", "b[0]", "x[1][2]", "cost", "intro_date", "color"}) {
		object.get_string(key, nullptr);
		object.get_int(key, 0);
		object.get_int64(key, 0);
		object.get_ints(key);
		object.get_sint64s(key);
		object.get_koord(key, koord(1, 2));
		object.get_scr_size(key, scr_size(3, 4));
		uint32 rgb;
		object.get_color(key, 5, &rgb);
	}
	object.unused("");
}

} // namespace

void fuzz_tabfile(const uint8_t *data, size_t size)
{
	const std::string path = fuzz_input_file("objects.tab", data, size);
	tabfile_t file;
	tabfileobj_t object;
	// A fatal error leaves the body by siglongjmp, which runs no destructors inside it; the file
	// and the object are therefore declared outside and released when the function returns.
	fuzz_guard([&] {
		if (file.open(path.c_str())) {
			for (int count = 0; count < MAX_OBJECTS && file.read(object); count++) {
				use_values(object);
			}
		}
	});
}

void fuzz_config(const uint8_t *data, size_t size)
{
	const std::string path = fuzz_input_file("veluconf.tab", data, size);
	tabfile_t file;
	settings_t settings;
	sint16 width = 0, height = 0, fullscreen = 0;
	std::string pak_path;
	fuzz_guard([&] {
		if (file.open(path.c_str())) {
			settings.parse_veluconf(file, width, height, fullscreen, pak_path);
			settings_t::parse_colours(file);
			settings.clamp_to_limits();
		}
	});
	// Placed after the guard so that the defaults are also reset when a fatal error cuts the
	// parsing short, and no input starts from the settings of the one before.
	env_t::default_settings = settings_t();
	env_t::init();
}

void fuzz_translator(const uint8_t *data, size_t size)
{
	// The initialiser runs at the first call only. The folder "text" must exist before the input
	// is written, as fopen creates no folders.
	static const bool prepared = [] {
		std::filesystem::create_directories(fuzz_folder() + "text");
		std::filesystem::create_directories(fuzz_folder() + "user");
		return true;
	}();
	(void)prepared;
	fuzz_input_file("text/xx.tab", data, size);
	tstrncpy(env_t::program_dir, fuzz_folder().c_str(), sizeof(env_t::program_dir));
	// env_t keeps only a pointer here, unlike the copied program_dir, so the string has to outlive
	// the call.
	static const std::string user_dir = fuzz_folder() + "user/";
	env_t::user_dir = user_dir.c_str();
	// Loading moves into the program folder; the fuzzer works in its own.
	const std::filesystem::path working_folder = std::filesystem::current_path();
	fuzz_guard([&] {
		if (translator::load("pak/")) {
			translator::set_language("xx");
			translator::translate("PROP_FONT_FILE");
			translator::translate("PROP_FONT_FILE", 0);
			translator::get_date(1930, 4, 3, "");
		}
	});
	std::filesystem::current_path(working_folder);
}
