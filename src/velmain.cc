#include "velmain.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <utility>

#include "dataobj/environment.h"
#include "dataobj/tabfile.h"
#include "dataobj/translator.h"
#include "descriptor/reader/obj_reader.h"
#include "network/pakset_info.h"
#include "utils/velstring.h"
#include "veldebug.h"
#include "velsys.h"
#include "velversion.h"

namespace {

constexpr const char *CONFIG_FILE = "config/veluconf.tab";

class command_line_t {
public:
	command_line_t(int argc, char **argv) : arguments(argv + 1, argv + argc) {}

	bool has(std::string_view option) const { return std::ranges::find(arguments, option) != arguments.end(); }

	/// The argument that follows the option, or null.
	const char *value(std::string_view option) const
	{
		const auto found = std::ranges::find(arguments, option);
		return arguments.end() - found > 1 ? found[1] : nullptr;
	}

private:
	std::span<char *> arguments;
};

/// What the configuration files ask for besides settings. Only the program's and the user's file count here.
struct launch_request_t {
	sint16 width = 0, height = 0, fullscreen = 0;
	std::string pak_folder;
};

/// The values that belong to the pak set's graphics, so that no other configuration file may set them.
struct pak_fixed_values_t {
	uint16 diagonal_multiplier = env_t::default_settings.diagonal_multiplier;
	sint8 tile_height_step = env_t::pak_tile_height_step;
	uint8 height_conversion_factor = env_t::pak_height_conversion_factor;

	void restore() const
	{
		env_t::default_settings.diagonal_multiplier = diagonal_multiplier;
		env_t::pak_tile_height_step = tile_height_step;
		env_t::pak_height_conversion_factor = height_conversion_factor;
	}
};

void vel_new_handler()
{
	dbg->fatal("vel_new_handler()", "OUT OF MEMORY");
}

std::string user_path(const std::string &name)
{
	return env_t::user_dir + name;
}

void find_program_folder(const command_line_t &command_line, const std::string &executable)
{
	std::string folder = executable.substr(0, executable.rfind('/') + 1);
	if (char working[sizeof(env_t::program_dir)];
	    command_line.has("-use_workdir") && dr_getcwd(working, sizeof(working))) {
		folder = std::string(working) + "/";
	}
	tstrncpy(env_t::program_dir, folder.c_str(), sizeof(env_t::program_dir));
	dr_chdir(env_t::program_dir);
	printf("Use work dir %s\n", env_t::program_dir);
}

void find_user_folder(const command_line_t &command_line)
{
	puts("Reading low level config data ...");
	tabfile_t file;
	tabfileobj_t keys;
	file.open(CONFIG_FILE);
	file.read(keys);
	const bool single_user = command_line.has("-singleuser") || keys.get_int("singleuser_install", 0) == 1;
	env_t::user_dir = single_user ? env_t::program_dir : dr_query_homedir();
	for (const char *folder : {"maps", "save", "screenshot"}) {
		dr_mkdir(user_path(folder).c_str());
	}
}

void start_log(const command_line_t &command_line)
{
	const bool debug = command_line.has("-debug");
	if (debug) {
		const char *level = command_line.value("-debug");
		const bool is_number = level && isdigit(static_cast<unsigned char>(*level));
		env_t::verbose_debug = is_number ? std::min<unsigned long>(strtoul(level, nullptr, 10), UINT8_MAX) : 4;
	}
	const std::string log_file = user_path("velu.log");
	const char *target = command_line.has("-log") ? log_file.c_str() : debug ? "stderr" : nullptr;
	init_logging(target, true, true, VERSION_BANNER, nullptr, &env_t::verbose_debug);

	const char *locale = dr_get_locale_string();
	dbg->message("velmain::main()", "Version: " VERSION_NUMBER "  Date: " VERSION_DATE);
	dbg->message("Debuglevel", "%i", env_t::verbose_debug);
	dbg->message("program_dir", "%s", env_t::program_dir);
	dbg->message("home_dir", "%s", env_t::user_dir);
	dbg->message("locale", "%s", locale ? locale : "(null)");
}

/// False when there is no such file.
bool read_config(const std::string &path, launch_request_t &request)
{
	tabfile_t file;
	if (!file.open(path.c_str())) {
		return false;
	}
	printf("parse_veluconf() at %s: ", path.c_str());
	env_t::default_settings.parse_veluconf(file, request.width, request.height, request.fullscreen, request.pak_folder);
	settings_t::parse_colours(file);
	return true;
}

/// The program's configuration, then the user's. They and the command line choose the pak set.
void read_base_config(const command_line_t &command_line)
{
	launch_request_t request;
	const std::string users_font = env_t::fontname;
	read_config(CONFIG_FILE, request);
	env_t::fontname = users_font;
	read_config(user_path("veluconf.tab"), request);

	const char *option = command_line.value("-objects");
	std::string &folder = env_t::objfilename;
	folder = option ? option : request.pak_folder;
	if (folder.ends_with('\\')) {
		folder.pop_back();
	}
	if (!folder.empty() && !folder.ends_with('/')) {
		folder += '/';
	}
}

/// The configuration of the pak set and of its add-ons, each followed by the user's.
void read_pak_config(const command_line_t &command_line, pak_fixed_values_t pak_fixed)
{
	settings_t &settings = env_t::default_settings;
	launch_request_t ignored;
	pak_fixed.restore();

	const sint8 clearance = std::exchange(settings.way_height_clearance, 0);
	if (read_config(env_t::objfilename + CONFIG_FILE, ignored)) {
		pak_fixed = pak_fixed_values_t();
		if (settings.way_height_clearance == 0) {
			settings.way_height_clearance = env_t::pak_height_conversion_factor;
		}
	}
	else {
		settings.way_height_clearance = clearance;
	}
	read_config(user_path("veluconf.tab"), ignored);

	if (command_line.value("-objects")) {
		settings.with_private_paks =
		    (settings.with_private_paks || command_line.has("-addons")) && !command_line.has("-noaddons");
	}
	if (settings.with_private_paks) {
		read_config(user_path("addons/" + env_t::objfilename + CONFIG_FILE), ignored);
		read_config(user_path("veluconf.tab"), ignored);
	}
	pak_fixed.restore();
}

void load_languages(bool language_was_saved)
{
	if (!translator::load(env_t::objfilename)) {
		dbg->fatal("velmain::main()",
		    "Unable to load any language files\n*** PLEASE INSTALL PROPER BASE FILES ***\n\neither run "
		    "./get_lang_files.sh\n\nor\n\ndownload a complete velmardon archive and put the text/ folder here.");
	}
	if (language_was_saved) {
		translator::set_language(env_t::language_iso);
	}
}

void load_pak_set()
{
	dbg->message("velmain", "Reading object data from %s...", env_t::objfilename.c_str());
	obj_reader_t::load(env_t::objfilename.c_str(), translator::translate("Loading paks ..."));
	const std::string addons = user_path("addons/" + env_t::objfilename);
	bool &with_addons = env_t::default_settings.with_private_paks;
	if (with_addons && !obj_reader_t::load(addons.c_str(), translator::translate("Loading addon paks ..."))) {
		fputs("reading addon object data failed (disabling).\n", stderr);
		with_addons = false;
	}
	if (!obj_reader_t::finish_loading()) {
		dbg->fatal("velmain::main()", "The pak set %s lacks objects that the game needs.", env_t::objfilename.c_str());
	}
	pakset_info_t::calculate_checksum();
	pakset_info_t::debug();
}

bool has_pak_set()
{
	struct stat info;
	return !env_t::objfilename.empty() && dr_stat((env_t::objfilename + "ground.Outside.pak").c_str(), &info) == 0;
}

} // namespace

int velu_main(int argc, char **argv)
{
	std::set_new_handler(vel_new_handler);
	env_t::init();
	const command_line_t command_line(argc, argv);
	const pak_fixed_values_t pak_defaults;

	find_program_folder(command_line, argv[0]);
	find_user_folder(command_line);
	start_log(command_line);

	const std::string settings_file = user_path("settings.xml");
	const bool settings_read = env_t::load_settings_file(settings_file.c_str());
	read_base_config(command_line);

	if (!has_pak_set()) {
		dr_fatal_notify("*** No pak set found ***\n\nMost likely, you have no pak set installed.\n"
		                "Please download and install a pak set (graphics).\n");
		return 0;
	}
	read_pak_config(command_line, pak_defaults);
	load_languages(settings_read);
	load_pak_set();

	env_t::save_settings_file(settings_file.c_str());
	return 0;
}
