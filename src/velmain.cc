#include "velmain.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "bauer/vehicle_builder.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/tabfile.h"
#include "dataobj/translator.h"
#include "descriptor/reader/obj_reader.h"
#include "descriptor/sound_desc.h"
#include "display/velcolor.h"
#include "display/velgraph16.h"
#include "display/velview.h"
#include "gui/gui_theme.h"
#include "gui/banner.h"
#include "gui/help_frame.h"
#include "gui/join_progress_frame.h"
#include "gui/messagebox.h"
#include "gui/pakselector.h"
#include "gui/sprachen.h"
#include "gui/velwin.h"
#include "gui/welt.h"
#include "network/network.h"
#include "network/network_join.h"
#include "obj/baum.h"
#include "obj/repositioning.h"
#include "network/pakset_info.h"
#include "player/velplayer.h"
#include "utils/quit_signal.h"
#include "utils/searchfolder.h"
#include "utils/velrandom.h"
#include "utils/velstring.h"
#include "vehicle/velvehicle.h"
#include "velcity.h"
#include "veldebug.h"
#include "velevent.h"
#include "velinteraction.h"
#include "velintr.h"
#include "velmain_options.h"
#include "velmesg.h"
#include "velsound.h"
#include "music/music.h"
#include "sound/sound.h"
#include "velsys.h"
#include "velticker.h"
#include "veltool.h"
#include "velversion.h"
#include "velworld.h"

namespace {

constexpr const char *CONFIG_FILE = "config/veluconf.tab";
constexpr uint32 NEVER = 2147483647;

/// What the configuration files ask for besides settings. Only the program's and the user's file count here.
struct launch_request_t {
	screen_request_t screen;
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

/// The game that the outer loop starts with.
struct game_choice_t {
	std::string name;
	bool new_world = true;
	bool pause = false;
	uint32 quit_month = NEVER;
	bool show_overlay = false;
	bool restore_UI = false;
	/// Named on the command line.
	bool named = false;
	/// The server that "-load net:ADDRESS" joins beside the start screen; empty for none.
	std::string join;
	/// Why the game to start with did not load, as its notice said; empty when it loaded or there was none.
	std::string load_failure;
};

void vel_new_handler()
{
	dbg->fatal("vel_new_handler()", "OUT OF MEMORY");
}

std::string user_path(const std::string &name)
{
	return env_t::user_dir + name;
}

bool is_server()
{
	return env_t::server != 0;
}

void find_program_folder(const command_line_t &line, const std::string &executable)
{
	std::string folder = executable.substr(0, executable.rfind('/') + 1);
	if (char working[sizeof(env_t::program_dir)]; line.has("-use_workdir") && dr_getcwd(working, sizeof(working))) {
		folder = std::string(working) + "/";
	}
	tstrncpy(env_t::program_dir, folder.c_str(), sizeof(env_t::program_dir));
	dr_chdir(env_t::program_dir);
	printf("Use work dir %s\n", env_t::program_dir);
}

/// True when the program's configuration file exists.
bool find_user_folder(const command_line_t &line)
{
	puts("Reading low level config data ...");
	tabfile_t file;
	tabfileobj_t keys;
	const bool found = file.open(CONFIG_FILE);
	bool single_user = line.has("-singleuser");
	if (found) {
		file.read(keys);
		single_user = keys.get_int("singleuser_install", single_user ? 1 : 0) == 1 || single_user;
	}
	env_t::user_dir = single_user ? env_t::program_dir : dr_query_homedir();
	dr_chdir(env_t::user_dir);
	for (const char *folder : {"maps", "save", "screenshot"}) {
		dr_mkdir(folder);
	}
	return found;
}

void start_log(const command_line_t &line)
{
	const bool debug = line.has("-debug");
	env_t::verbose_debug = debug ? debug_level_option(line) : 0;
	std::string log_file = user_path("velu.log");
	if (line.has("-server")) {
		log_file = user_path("velu-server" + std::to_string(server_port_option(line, "-server", 13353)) + ".log");
	}
	const char *target = line.has("-log") ? log_file.c_str() : debug ? "stderr" : nullptr;
	init_logging(target, true, true, VERSION_BANNER, nullptr, &env_t::verbose_debug);
}

void log_start_messages()
{
	const char *locale = dr_get_locale_string();
	dbg->message("velmain::main()", "Version: " VERSION_NUMBER "  Date: " VERSION_DATE);
	dbg->message("Debuglevel", "%i", env_t::verbose_debug);
	dbg->message("program_dir", "%s", env_t::program_dir);
	dbg->message("home_dir", "%s", env_t::user_dir);
	dbg->message("locale", "%s", locale ? locale : "(null)");
}

/// False when there is no such file. The pak folder and screen of the file land in `request`.
bool read_config(const std::string &path, launch_request_t &request, bool colours_too)
{
	tabfile_t file;
	if (!file.open(path.c_str())) {
		return false;
	}
	printf("parse_veluconf() at %s: ", path.c_str());
	env_t::default_settings.parse_veluconf(
	    file, request.screen.width, request.screen.height, request.screen.fullscreen, request.pak_folder);
	if (colours_too) {
		settings_t::parse_colours(file);
	}
	return true;
}

void read_colours(const std::string &path)
{
	tabfile_t file;
	if (file.open(path.c_str())) {
		printf("parse_colours() at %s: ", path.c_str());
		settings_t::parse_colours(file);
	}
}

/// The program's configuration, then the user's: they choose the pak set and the screen.
void read_base_config(bool program_config_found, launch_request_t &request)
{
	dr_chdir(env_t::program_dir);
	if (program_config_found) {
		// The program folder's configuration cannot choose the font.
		const std::string users_font = env_t::fontname;
		read_config(CONFIG_FILE, request, false);
		env_t::fontname = users_font;
	}
	read_config(user_path("veluconf.tab"), request, false);
	env_t::objfilename = request.pak_folder.empty() ? std::string() : pak_folder_option(request.pak_folder.c_str());
}

/// -freeplay, -objects and the pak set of -load, and the easy server.
void read_game_options(const command_line_t &line)
{
	if (line.empty()) {
		return;
	}
	if (line.has("-freeplay")) {
		env_t::default_settings.freeplay = true;
	}
	if (const char *folder = line.value("-objects")) {
		env_t::objfilename = pak_folder_option(folder);
	}
	else if (const char *name = line.value("-load")) {
		loadsave_t file;
		const std::string path = user_path("save/" + searchfolder_t::complete(name, "sve"));
		if (file.rd_open(path.c_str()) && strcmp(file.get_pak_name(), "(unknown)") != 0) {
			env_t::objfilename = std::string(file.get_pak_name()) + "/";
		}
		file.close();
	}
	if (line.has("-easyserver")) {
		env_t::server_port = server_port_option(line, "-easyserver", env_t::server_port);
		dbg->message("velmain", "Server started on port %i", env_t::server_port);
		env_t::networkmode = network_init_server(env_t::server_port);
		char address[256] = "", alternative[256] = "";
		if (prepare_for_server(address, alternative, env_t::server_port)) {
			env_t::server_dns = address;
			if (env_t::server_name.empty()) {
				env_t::server_name = std::string("Server at ") + address;
			}
			env_t::server_announce = 1;
			env_t::easy_server = true;
			env_t::server_alt_dns = alternative;
		}
	}
}

void start_server(const command_line_t &line)
{
	if (network_server_port != 0) {
		return;
	}
	if (line.has("-server")) {
		env_t::server_port = server_port_option(line, "-server", env_t::server_port);
		dbg->message("velmain", "Server started on port %i", env_t::server_port);
		env_t::networkmode = network_init_server(env_t::server_port);
	}
	else {
		env_t::server_announce = 0;
	}
}

void log_sizes()
{
	dbg->message("Debug", "size of structures");
	dbg->message("sizes", "koord: %d", int(sizeof(koord)));
	dbg->message("sizes", "koord3d: %d", int(sizeof(koord3d)));
	dbg->message("sizes", "planquadrat_t: %d\n", int(sizeof(planquadrat_t)));
	dbg->message("sizes", "karte_t: %d", int(sizeof(karte_t)));
	dbg->message("sizes", "player_t: %d\n", int(sizeof(player_t)));
}

/// The screen options. 0 to go on, else the exit status after an invalid option.
int read_screen_options(const command_line_t &line, screen_request_t &screen, int flags[2])
{
	if (!line.empty()) {
		if (line.has("-sizes")) {
			log_sizes();
		}
		// A last "-res" without a value is ignored.
		if (const char *res = line.value("-res"); res && !resolution_option(res, screen)) {
			fputs("invalid resolution, argument must be 1,2,3 or 4\n1=640x480, 2=800x600, 3=1024x768, 4=1280x1024, "
			      "5=windowed\n",
			    stderr);
			return -1;
		}
		screen.fullscreen |= line.has("-fullscreen");
		if (line.has("-screensize") && !screensize_option(line.value("-screensize"), screen)) {
			fputs("invalid argument for -screensize option\nargument must be of format like 800x600\n", stderr);
			return 1;
		}
		if (line.has("-autodpi")) {
			dr_auto_scale(true);
		}
	}
	flags[0] = line.has("-async");
	flags[1] = line.has("-use_hw");
	return 0;
}

} // namespace

bool open_display(screen_request_t screen, const int flags[2])
{
	if (!dr_os_init(flags)) {
		dr_fatal_notify("Failed to initialize backend.\n");
		return false;
	}
	if (screen.width == 0 || screen.height == 0) {
		const scr_size display = dr_query_screen_resolution();
		screen.width = sint16(screen.fullscreen ? display.w : std::min<scr_coord_val>(display.w, 704));
		screen.height = sint16(screen.fullscreen ? display.h : std::min<scr_coord_val>(display.h, 560));
	}
	dbg->message("velmain", "velgraph_init disp_width=%d, disp_height=%d, fullscreen=%d", screen.width, screen.height,
	    screen.fullscreen);
	velgraph_init(screen.width, screen.height, screen.fullscreen != 0);
	dbg->message("velmain", ".. results in disp_width=%d, disp_height=%d", display_get_width(), display_get_height());
	env_t_rgb_to_system_colors();
	return true;
}

namespace {

void read_colour_config(bool program_config_found)
{
	if (program_config_found) {
		const std::string users_font = env_t::fontname;
		read_colours(CONFIG_FILE);
		env_t::fontname = users_font;
	}
	read_colours(user_path("veluconf.tab"));
}

/// Looks before loading, so that a folder without the file logs no warning.
bool try_theme_file(const std::string &path)
{
	return unique_file_t(dr_fopen(path.c_str(), "rb")) && gui_theme_t::themes_init(path.c_str(), true);
}

/// A name in the user's theme folder or the program's. The theme that was loaded last is stored with its full path.
bool try_theme(const std::string &name)
{
	if (name.starts_with('/')) {
		return try_theme_file(name);
	}
	for (const std::string &folder : {user_path("themes/"), std::string(env_t::program_dir) + "themes/"}) {
		if (try_theme_file(folder + name)) {
			return true;
		}
	}
	return false;
}

void load_theme(const command_line_t &line)
{
	if (const char *name = line.value("-theme"); name && try_theme(name)) {
		return;
	}
	if (env_t::default_theme.c_str() && *env_t::default_theme.c_str() && try_theme(env_t::default_theme.c_str())) {
		return;
	}
	if (!gui_theme_t::themes_init((std::string(env_t::program_dir) + "themes/themes.tab").c_str(), true)) {
		dbg->fatal("velmain()", "No GUI themes found! Please re-install!");
	}
}

bool empty_objfilename()
{
	return !env_t::objfilename.empty();
}

bool no_language()
{
	return translator::get_language() != -1;
}

/// The start screen and the new map's dialogue end once a join has come: the main loop loads its game.
bool joined_game_waits()
{
	return network_join_t::get_joined_address() != nullptr;
}

bool wait_for_key()
{
	event_t ev;
	display_poll_event(&ev);
	if (ev.event_class == EVC_KEY && (ev.event_code == KEY_BACKSPACE || ev.event_code == KEY_ENTER ||
	                                     ev.event_code == KEY_ESCAPE || ev.event_code == ' ')) {
		return true;
	}
	if (ev.event_class != EVC_NONE) {
		queue_event(new event_t(ev));
	}
	return false;
}

void ask_objfilename()
{
	pakselector_t *chooser = new pakselector_t();
	event_t open;
	open.event_class = EVC_WINDOW;
	open.event_code = WIN_OPEN;
	chooser->infowin_event(&open);
	if (chooser->get_entries().get_count() > 0) {
		destroy_all_win(true);
		modal_dialogue(chooser, magic_none, nullptr, empty_objfilename);
		destroy_win(chooser);
	}
	else {
		delete chooser;
	}
}

/// False when there is no pak set to play with: the notice is given and the display closed.
bool choose_pak_set()
{
	const char *notice = "*** No pak set found ***\n\nMost likely, you have no pak set installed.\nPlease download "
	                     "and install a pak set (graphics).\n";
	if (env_t::objfilename.empty()) {
		ask_objfilename();
		if (env_t::quit_velmardon) {
			return false;
		}
		if (env_t::objfilename.empty() && dr_download_pakset(env_t::program_dir, env_t::user_dir == env_t::program_dir)) {
			ask_objfilename();
			if (env_t::quit_velmardon) {
				return false;
			}
		}
	}
	if (env_t::objfilename.empty() || !unique_file_t(dr_fopen((env_t::objfilename + "ground.Outside.pak").c_str(), "r"))) {
		dr_fatal_notify(notice);
		return false;
	}
	return true;
}

/// The configuration of the pak set and of its add-ons, each followed by the user's.
void read_pak_config(const command_line_t &line, pak_fixed_values_t pak_fixed)
{
	settings_t &settings = env_t::default_settings;
	launch_request_t ignored;

	tabfile_t pak_config;
	if (pak_config.open((env_t::objfilename + CONFIG_FILE).c_str())) {
		pak_config.close();
		settings.way_height_clearance = 0;
		dbg->message("karte_t::distribute_groundobjs_cities()", "parse_veluconf() at %s: ",
		    (env_t::objfilename + CONFIG_FILE).c_str());
		read_config(env_t::objfilename + CONFIG_FILE, ignored, true);
		pak_fixed = pak_fixed_values_t();
		if (settings.way_height_clearance == 0) {
			settings.way_height_clearance = sint8(env_t::pak_height_conversion_factor);
		}
	}
	dbg->message("velmain()", "parse_veluconf() at %s: ", user_path("veluconf.tab").c_str());
	read_config(user_path("veluconf.tab"), ignored, true);
	repositioning_t::read_tabfile((std::string(env_t::program_dir) + env_t::objfilename + "config/reposition.tab").c_str());

	if (line.value("-objects")) {
		if (line.has("-addons")) {
			settings.with_private_paks = true;
		}
		if (line.has("-noaddons")) {
			settings.with_private_paks = false;
		}
	}
	if (settings.with_private_paks) {
		read_config(user_path("addons/" + env_t::objfilename + CONFIG_FILE), ignored, true);
		read_config(user_path("veluconf.tab"), ignored, true);
	}
	pak_fixed.restore();
	vehicle_base_t::set_diagonal_multiplier(settings.diagonal_multiplier, settings.diagonal_multiplier);
}

void load_languages(const command_line_t &line, bool settings_read)
{
	if (!translator::load(env_t::objfilename)) {
		dbg->fatal("velmain::main()",
		    "Unable to load any language files\n*** PLEASE INSTALL PROPER BASE FILES ***\n\neither run "
		    "./get_lang_files.sh\n\nor\n\ndownload a complete velmardon archive and put the text/ folder here.");
	}
	if (const char *code = line.value("-lang"); code && strlen(code) >= 2) {
		translator::set_language(code);
		if (translator::get_language() == -1) {
			dbg->fatal("velmain", "Illegal language definition \"%s\"", code);
		}
		env_t::language_iso = translator::get_lang()->iso.c_str();
	}
	else if (settings_read) {
		translator::set_language(env_t::language_iso);
	}
}

bool is_folder(const std::string &path)
{
	struct stat info;
	return dr_stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string doubled_objects_text(const char *heading)
{
	std::string text = std::string(translator::translate(heading)) + env_t::objfilename +
	    translator::translate("contains the following doubled objects:</strong><p>") + dbg->get_doubled_list();
	dbg->clear_doubled_list();
	return text;
}

/// The refused pak files for the start-up's warning window, empty when none were.
std::string refused_paks_text()
{
	const std::vector<std::string> files = obj_reader_t::take_refused_files();
	if (files.empty()) {
		return {};
	}
	std::string text = std::string(translator::translate("<h1>Error</h1><p><strong>")) +
	    translator::translate("These pak files are damaged and were not loaded:") + "</strong><p>";
	for (const std::string &file : files) {
		// A file's name is no markup.
		for (const char c : file) {
			text += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&#38;" : std::string(1, c);
		}
		text += "<br/>";
	}
	return text + "<p>";
}

/// Loads the pak set and its add-ons. Returns the text that warns of doubled objects, empty when none were.
std::string load_pak_set()
{
	dbg->message("velmain", "Reading object data from %s...", env_t::objfilename.c_str());
	obj_reader_t::load(env_t::objfilename.c_str(), translator::translate("Loading paks ..."));
	std::string warning;
	if (!dbg->get_doubled_list().empty()) {
		warning = doubled_objects_text("<h1>Error</h1><p><strong>") + "<p>";
	}
	bool &with_addons = env_t::default_settings.with_private_paks;
	if (with_addons) {
		dr_chdir(env_t::user_dir);
		const std::string addons = "addons/" + env_t::objfilename;
		// Add-ons are on by default and most users have none: no folder is no failure, and the choice stays.
		if (!is_folder(addons)) {
			dbg->message("velmain", "no add-ons in %s", addons.c_str());
		}
		else if (!obj_reader_t::load(addons.c_str(), translator::translate("Loading addon paks ..."))) {
			fputs("reading addon object data failed (disabling).\n", stderr);
			with_addons = false;
		}
		dr_chdir(env_t::program_dir);
		if (!dbg->get_doubled_list().empty()) {
			warning += doubled_objects_text("<h1>Warning</h1><p><strong>addons for");
		}
	}
	if (!obj_reader_t::finish_loading()) {
		dbg->fatal("velmain::main()", "The pak set %s lacks objects that the game needs.", env_t::objfilename.c_str());
	}
	pakset_info_t::calculate_checksum();
	pakset_info_t::debug();
	return warning;
}

void show_overlay_warning(std::string warning, bool show_overlay)
{
	if (warning.empty() || !(show_overlay || is_server())) {
		return;
	}
	if (dr_is_headless()) {
		// Nobody could press a key to go on.
		dbg->warning("velmain", "%s", warning.c_str());
		return;
	}
	warning += "<p>Continue by ESC, SPACE, or BACKSPACE.<br>";
	help_frame_t *frame = new help_frame_t();
	frame->set_text(warning.c_str(), true);
	modal_dialogue(frame, 205, nullptr, wait_for_key);
	destroy_all_win(true);
}

void ask_language()
{
	const bool nobody_sees = display_get_width() == 0 || dr_is_headless();
	if (translator::get_language() != -1) {
		if (nobody_sees) {
			dbg->message("ask_language", "Language %s (%s)", translator::get_lang()->name.c_str(),
			    translator::get_lang()->iso.c_str());
		}
		return;
	}
	if (nobody_sees) {
		// Nobody could answer the chooser, a dedicated server least of all: the configured language, else English.
		translator::set_language(env_t::language_iso);
		if (translator::get_language() == -1) {
			translator::set_language("en");
		}
		if (translator::get_language() == -1) {
			translator::set_language(0);
		}
		dbg->warning("ask_language", "No language selected, will use %s (%s)! Another one: -lang CODE",
		    translator::get_lang()->name.c_str(), translator::get_lang()->iso.c_str());
		return;
	}
	sprachengui_t *chooser = new sprachengui_t();
	destroy_all_win(true);
	modal_dialogue(chooser, magic_none, nullptr, no_language);
	destroy_win(chooser);
}

/// Steps 41 to 44: a named game, the server's game, the automatic save or the demo.
void choose_game(const command_line_t &line, game_choice_t &game)
{
	env_t::commandline_snapshot = false;
	if (!line.empty()) {
		if (snapshot_request_t snapshot; snapshot_option(line.value("-snapshot"), snapshot)) {
			dbg->message("velmain", "-snapshot x,y,z,f=%d,%d,%d,%d", snapshot.pos.x, snapshot.pos.y, snapshot.pos.z,
			    snapshot.zoom);
			env_t::commandline_snapshot = true;
			env_t::commandline_snapshot_world_position = snapshot.pos;
			env_t::commandline_snapshot_zoom_factor = snapshot.zoom;
		}
		game.pause = line.has("-pause");
		if (const char *name = line.value("-load")) {
			dr_chdir(env_t::user_dir);
			if (strncmp(name, "net:", 4) == 0 && !is_server()) {
				// The join goes on beside the start screen; the player's own game stays where it is.
				game.join = name + 4;
				dbg->message("velmain", "joining \"%s\"", game.join.c_str());
				return;
			}
			game.name = strncmp(name, "net:", 4) == 0 ? std::string(name)
			                                          : "save/" + searchfolder_t::complete(name, "sve");
			dbg->message("velmain", "loading savegame \"%s\"", game.name.c_str());
			game.restore_UI = env_t::restore_UI;
			game.new_world = false;
			game.named = true;
			return;
		}
	}
	if (is_server()) {
		dr_chdir(env_t::user_dir);
		// The game the server saved when it was stopped, unless a join has sent a newer one since.
		const std::string port = std::to_string(env_t::server);
		const std::string restore_game = "server" + port + "-restore.sve";
		const std::string network_game = "server" + port + "-network.sve";
		std::error_code none;
		const auto restore_time = std::filesystem::last_write_time(restore_game, none);
		const auto network_time = std::filesystem::last_write_time(network_game, none);
		const bool restore_first = std::filesystem::exists(restore_game, none) &&
		                           (!std::filesystem::exists(network_game, none) || restore_time >= network_time);
		for (const std::string &server_game :
		    restore_first ? std::vector{restore_game, network_game} : std::vector{network_game}) {
			if (!std::filesystem::exists(server_game, none)) {
				continue;
			}
			loadsave_t file;
			const bool fits = file.rd_open(server_game.c_str()) && env_t::objfilename.starts_with(file.get_pak_name());
			file.close();
			if (fits) {
				game.name = server_game;
				game.new_world = false;
				dbg->message("velmain", "the server goes on from %s", server_game.c_str());
				break;
			}
		}
	}
	game.restore_UI = env_t::restore_UI;
	if (game.name.empty() && env_t::reload_and_save_on_quit) {
		dr_chdir(env_t::user_dir);
		const std::string autosave =
		    "autosave-" + env_t::objfilename.substr(0, env_t::objfilename.size() - 1) + ".sve";
		// The game is loaded where it is: should this run end without saving (a crash, a kill), the next start
		// finds it again, and saving on quit replaces it only once the new file is whole.
		if (unique_file_t(dr_fopen(autosave.c_str(), "rb"))) {
			game.name = autosave;
			game.new_world = false;
		}
		env_t::restore_UI = true;
	}
	if (game.name.empty()) {
		dr_chdir(env_t::program_dir);
		const std::string demo = env_t::objfilename + "demo.sve";
		if (unique_file_t(dr_fopen(demo.c_str(), "rb"))) {
			game.name = demo;
			dbg->message("velmain", "loadgame file found at %s", demo.c_str());
		}
	}
}

void start_music(const command_line_t &line)
{
	dr_chdir(env_t::user_dir);
	if (!dr_init_midi()) {
		dbg->message("velmain", "Midi disabled ...");
		midi_set_mute(true);
	}
	else {
		dbg->message("velmain", "Reading midi data ...");
		const std::string pak_folder = std::string(env_t::program_dir) + env_t::objfilename;
		if (!midi_init(pak_folder.c_str()) && !midi_init(env_t::user_dir) && !midi_init(env_t::program_dir)) {
			dbg->message("velmain", "Midi disabled ...");
		}
		if (line.has("-nomidi")) {
			midi_set_mute(true);
		}
	}
	if (line.has("-mute")) {
		sound_set_mute(true);
		midi_set_mute(true);
	}
	sound_set_shuffle_midi(env_t::shuffle_midi);
	sound_set_mute(env_t::global_mute_sound || sound_get_mute());
	midi_set_mute(env_t::mute_midi || midi_get_mute());
	sound_set_global_volume(env_t::global_volume);
	sound_set_midi_volume(env_t::midi_volume);
	if (!midi_get_mute()) {
		midi_play(-1);
		sound_set_midi_volume(env_t::midi_volume);
	}
}

void read_server_options(const command_line_t &line)
{
	if (!line.empty()) {
		if (const char *fps = line.value("-fps")) {
			env_t::fps = fps_option(fps);
		}
		if (line.has("-announce")) {
			env_t::server_announce = 1;
			dbg->message("velmain", "Server will be announced.");
		}
		if (const char *dns = line.value("-server_dns")) {
			env_t::server_dns = dns;
			dbg->message("velmain", "Server IP set to '%s'.", dns);
		}
		if (const char *dns = line.value("-server_altdns")) {
			env_t::server_alt_dns = dns;
			dbg->message("velmain", "Server IP set to '%s'.", dns);
		}
		if (const char *name = line.value("-server_name")) {
			env_t::server_name = name;
			dbg->message("velmain", "Server name set to '%s'.", name);
		}
		if (const char *password = line.value("-server_admin_pw")) {
			env_t::server_admin_pw = password;
		}
	}
	if (env_t::server_dns.empty() && !env_t::server_alt_dns.empty()) {
		dbg->warning("velmain", "server_altdns but not server_dns set. Please use server_dns first!");
		env_t::server_dns = std::exchange(env_t::server_alt_dns, std::string());
	}
}

void open_main_toolbar(karte_t *world)
{
	if (!tool_t::toolbar_tool.empty()) {
		tool_t::toolbar_tool[0]->init(world->get_active_player());
	}
}

/// Step 49: the named game, or the small default map that the start screen runs over.
void load_or_build_world(karte_t *world, main_view_t *view, const command_line_t &line, game_choice_t &game)
{
	if (!game.name.empty()) {
		if (world->load(game.name.c_str())) {
			if (line.has("-freeplay")) {
				world->get_settings().freeplay = true;
			}
			intr_set(world, view);
			win_set_world(world);
			open_main_toolbar(world);
			return;
		}
		game.load_failure = std::string(translator::translate("Kann Spielstand\nnicht laden.\n")) + game.name + ":\n" +
		    world->get_load_error();
		if (is_server() && game.named) {
			// Another map would be served to clients as if it were the game asked for. A dedicated server has
			// nobody to press a key under the message.
			if (dr_is_headless()) {
				log_t::set_fatal_display(nullptr);
			}
			dbg->fatal("velmain", "the server cannot load %s: %s", game.name.c_str(), world->get_load_error().c_str());
		}
	}
	dbg->message("init with default map", "(failing will be a pak error!)");
	game.name.clear();
	const sint32 autosave = std::exchange(env_t::autosave, 0);
	settings_t settings;
	settings.copy_city_road(env_t::default_settings);
	settings.set_default_climates();
	settings.size_x = settings.size_y = 64;
	settings.factory_count = 3;
	settings.tourist_attractions = 1;
	settings.city_count = 1;
	settings.citycar_level = 7;
	settings.use_timeline = 1;
	world->init(&settings, nullptr);
	intr_set(world, view);
	win_set_world(world);
	open_main_toolbar(world);
	world->set_fast_forward(true);
	world->sync_step(5000, true, false);
	world->step_month(5);
	world->step();
	world->step();
	env_t::autosave = autosave;
	game.new_world = true;
}

/// "-times": how fast drawing and simulation run on this machine.
void show_times(karte_t *world, main_view_t *view)
{
	intr_set(world, view);
	world->set_fast_forward(true);
	intr_disable();
	dbg->message("show_times()", "simple profiling of drawing routines");
	auto timed = [](const char *name, int iterations, auto &&work) {
		const uint32 start = dr_time();
		for (int i = 0; i < iterations; i++) {
			work(i);
		}
		dbg->message(name, "%i iterations took %li ms", iterations, long(dr_time() - start));
	};
	timed("display_flush_buffer()", 600000 / 100, [](int) { display_flush_buffer(); });
	timed("display_text_proportional_len_clip_rgb()", 300000, [](int) {
		display_text_proportional_len_clip_rgb(
		    100, 120, "Dies ist ein kurzer Textetxt ...", 0, color_idx_to_rgb(COL_WHITE), false);
	});
	timed("display_fillbox_wh_rgb()", 300000,
	    [](int) { display_fillbox_wh_rgb(100, 120, 300, 50, color_idx_to_rgb(COL_WHITE), false); });
	timed("view->display(true)", 2000, [&](int) { view->display(true); });
	timed("welt->sync_step/step(200,1,1)", 2000, [&](int) {
		world->sync_step(200, true, true);
		world->step();
	});
}

void finish_start_up(karte_t *world, const game_choice_t &game)
{
	world->reset_timer();
	if (!env_t::networkmode && !is_server()) {
		intr_enable();
	}
	else {
		intr_disable();
	}
	display_show_pointer(true);
	display_show_load_pointer(false);
	world->set_dirty();
	sprachengui_t::init_font_from_lang(env_t::fontname == env_t::DEFAULT_FONT);
	if (game.new_world || !env_t::reload_and_save_on_quit) {
		destroy_all_win(true);
	}
	env_t::restore_UI = game.restore_UI;
	if (!env_t::networkmode && !is_server() && game.new_world) {
		world->get_message()->clear();
	}
	// Closing the windows took the notice of the game that did not load: the player reads it before the start screen.
	if (!game.load_failure.empty() && !is_server() && !dr_is_headless()) {
		news_img *notice = new news_img(game.load_failure.c_str());
		modal_dialogue(notice, magic_none, world, [] { return false; });
		destroy_win(notice);
	}
}

/// "-load net:ADDRESS": the join's window over the start screen, whose map is not the player's own game.
void start_join(karte_t *world, const std::string &address)
{
	world->set_foreign();
	// Above the start screen's window in the middle.
	if (join_progress_frame_t *frame = join_progress_frame_t::open(address.c_str())) {
		win_set_pos(frame, (display_get_width() - frame->get_windowsize().w) / 2, env_t::iconsize.h);
	}
}

void start_unattended_world(karte_t *world)
{
	dbg->message("velmain", "Starting a new world without a screen");
	env_t::default_settings.heightfield.clear();
	world->init(&env_t::default_settings, nullptr);
	destroy_all_win(true);
	world->step_month(env_t::default_settings.starting_month);
	world->set_pause(false);
}

void outer_loop(karte_t *world, game_choice_t &game)
{
	while (!env_t::quit_velmardon) {
		check_midi();
		if (game.new_world && !env_t::networkmode) {
			dbg->message("velmain", "Show banner ... ");
			ticker::add_msg("Welcome to Velmardon", koord::invalid, color_idx_to_rgb(100) | 0x800000);
			banner_t *banner = new banner_t();
			modal_dialogue(banner, magic_none, world, joined_game_waits);
			destroy_win(banner);
			game.new_world = win_get_open_count() == 0 && !joined_game_waits();
		}
		if (env_t::quit_velmardon) {
			break;
		}
		world->get_message()->set_message_flags(
		    env_t::message_flags[0], env_t::message_flags[1], env_t::message_flags[2], env_t::message_flags[3]);
		if (!env_t::networkmode && !is_server()) {
			world->set_pause(game.pause);
			game.pause = false;
		}
		if (game.new_world && is_server() && dr_is_headless()) {
			// A dedicated server has nobody to answer the dialogue: it starts a map of the configured settings.
			start_unattended_world(world);
		}
		else if (game.new_world) {
			welt_gui_t *dialog = new welt_gui_t(&env_t::default_settings);
			modal_dialogue(dialog, magic_welt_gui_t, world, joined_game_waits);
			destroy_win(dialog);
			if (env_t::quit_velmardon) {
				break;
			}
		}
		dbg->message("velmain", "Running world, pause=%i, fast forward=%i ... ", world->is_paused(),
		    world->is_fast_forward());
		game.name.clear();
		world->interactive(game.quit_month);
		// Every way out of a running game keeps it: the window's close, the quit button, a new map, "-until".
		interaction_t::save_on_quit();
		if (env_t::quit_velmardon) {
			destroy_all_win(true);
		}
		world->get_message()->get_message_flags(
		    &env_t::message_flags[0], &env_t::message_flags[1], &env_t::message_flags[2], &env_t::message_flags[3]);
		world->set_fast_forward(false);
		world->set_pause(false);
		setvelrand(dr_time(), dr_time());
		game.new_world = true;
		dbg->message("velmain", "World finished ...");
	}
}

} // namespace

int velu_main(int argc, char **argv)
{
	std::set_new_handler(vel_new_handler);
	env_t::init();
	const command_line_t line(argc, argv);
	for (const char *help : {"-h", "-?", "-help", "--help"}) {
		if (line.has(help)) {
			fputs(velu_help_text, stdout);
			return 0;
		}
	}

	find_program_folder(line, argv[0]);
	const pak_fixed_values_t pak_defaults;
	const bool program_config_found = find_user_folder(line);
	start_log(line);

	const std::string settings_file = user_path("settings.xml");
	const bool settings_read = env_t::load_settings_file(settings_file.c_str());
	launch_request_t request;
	read_base_config(program_config_found, request);
	read_game_options(line);
	start_server(line);
	log_start_messages();

	int flags[2];
	if (const int status = read_screen_options(line, request.screen, flags); status != 0) {
		return status < 0 ? 0 : status;
	}
	if (!open_display(request.screen, flags)) {
		return 1;
	}
	// After the window layer, whose handler turns the signal into a quit request, so that ours comes first.
	quit_signal_install();
	read_colour_config(program_config_found);
	load_theme(line);
	// From here a window can show a fatal error until a key is pressed; without a screen nobody could press one.
	if (!dr_is_headless()) {
		log_t::set_fatal_display([](const char *text) { win_show_fatal(text); });
	}
	dr_chdir(env_t::program_dir);
	display_show_pointer(true);

	if (!choose_pak_set()) {
		velgraph_exit();
		return 0;
	}
	read_pak_config(line, pak_defaults);
	convoihandle_t::init(1024);
	halthandle_t::init(1024);
	if (const char *threads = line.value("-threads")) {
		env_t::num_threads = threads_option(threads);
	}

	if (line.has("-nosound") || !dr_init_sound()) {
		sound_set_mute(true);
	}
	else {
		dbg->message("velmain", "Reading compatibility sound data ...");
		sound_desc_t::init();
	}

	load_languages(line, settings_read);
	game_choice_t game;
	game.show_overlay = line.has("-showoverlay");
	if (!game.show_overlay && !is_server()) {
		dbg->message("velmain", "overlaid warning is disabled.");
	}

	sprachengui_t::init_font_from_lang(env_t::fontname == env_t::DEFAULT_FONT);
	dr_chdir(env_t::program_dir);
	dbg->message("velmain", "Reading city configuration ...");
	stadt_t::cityrules_init(env_t::objfilename);
	dbg->message("velmain", "Reading speedbonus configuration ...");
	vehicle_builder_t::speedbonus_init(env_t::objfilename);
	dbg->message("velmain", "Reading menu configuration ...");
	tool_t::init_menu();
	const std::string overlay_warning = load_pak_set();
	// The zoom of the last run, once the pak set's tile size can tell whether it is too small.
	if (env_t::zoom_factor != get_zoom_factor()) {
		set_zoom_factor_safe(env_t::zoom_factor);
	}
	// Damaged files are told whether or not doubled objects are.
	const bool show_overlay = game.show_overlay || is_server();
	show_overlay_warning(refused_paks_text() + (show_overlay ? overlay_warning : std::string()), true);
	dbg->message("velmain", "Reading menu configuration ...");
	tool_t::read_menu(env_t::objfilename);
	ask_language();

	choose_game(line, game);
	if (!line.empty()) {
		if (const char *timeline = line.value("-timeline")) {
			env_t::default_settings.use_timeline = uint8(atoi(timeline));
		}
		if (const char *year = line.value("-startyear")) {
			env_t::default_settings.starting_year = startyear_option(year);
		}
	}
	start_music(line);

	karte_t *world = new karte_t();
	main_view_t *view = new main_view_t(world);
	world->set_main_view(view);
	interaction_t *interaction = new interaction_t();
	world->set_eventmanager(interaction);
	world->get_message()->set_message_flags(0, 0, 0, 0);
	read_server_options(line);

	dr_chdir(env_t::user_dir);
	setvelrand(dr_time(), dr_time());
	clear_random_mode(7);

	load_or_build_world(world, view, line, game);
	world->set_fast_forward(false);
	baum_t::outline_color =
	    env_t::hide_trees && env_t::hide_with_transparency ? uint32(color_idx_to_rgb(COL_BLACK)) | 0x280000 : 0;

	if (!line.empty() && line.has("-times")) {
		show_times(world, view);
	}
	if (const char *until = line.value("-until")) {
		game.quit_month = until_option(until);
		world->set_fast_forward(true);
	}
	finish_start_up(world, game);
	if (!game.join.empty()) {
		start_join(world, game.join);
	}

	outer_loop(world, game);

	intr_disable();
	env_t::zoom_factor = sint8(get_zoom_factor());
	env_t::save_settings_file(settings_file.c_str());
	repositioning_t::write_tabfile();
	destroy_all_win(true);
	tool_t::exit_menu();
	delete world;
	delete view;
	delete interaction;
	remove_port_forwarding(env_t::server);
	network_core_shutdown();
	velgraph_exit();
	close_midi();
	return 0;
}
