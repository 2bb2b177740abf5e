// The start-up up to the world: folders, logging, configuration files, the display and theme, the pak set and
// the languages.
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
#include "velmain_start.h"
#include "velmesg.h"
#include "velsound.h"
#include "music/music.h"
#include "sound/sound.h"
#include "velsys.h"
#include "velticker.h"
#include "veltool.h"
#include "velversion.h"
#include "velworld.h"

namespace start_up {

// Has the form of a handler for std::set_new_handler. operator new calls such a handler again and
// again until memory turns up, so it must not simply return; the fatal error ends the program
// instead.
void vel_new_handler()
{
	dbg->fatal("vel_new_handler()", "OUT OF MEMORY");
}

// Joins the two without a separator, so user_dir has to end in a slash, as program_dir does after
// find_program_folder.
std::string user_path(const std::string &name)
{
	return env_t::user_dir + name;
}

bool is_server()
{
	return env_t::server != 0;
}

// Sets program_dir and makes it the current folder. The trailing slash is part of the value,
// because other steps append names such as "themes/" directly.
void find_program_folder(const command_line_t &line, const std::string &executable)
{
	// "/opt/game/velu" gives "/opt/game/". Without any slash rfind returns npos, npos + 1 wraps to
	// 0 and the folder is empty.
	std::string folder = executable.substr(0, executable.rfind('/') + 1);
	// The working folder is only asked for when the option is given; if it cannot be read, the
	// executable's folder stays.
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
	// CONFIG_FILE is a relative path, so find_program_folder must have changed into the program
	// folder before this.
	const bool found = file.open(CONFIG_FILE);
	bool single_user = line.has("-singleuser");
	if (found) {
		file.read(keys);
		// The file can switch single-user mode on but cannot switch off the option: with
		// "-singleuser" and singleuser_install = 0 the result is still true. Only the value 1
		// counts in the file.
		single_user = keys.get_int("singleuser_install", single_user ? 1 : 0) == 1 || single_user;
	}
	// In single-user mode user_dir points at the program_dir array itself. choose_pak_set relies
	// on that when it compares the two pointers.
	env_t::user_dir = single_user ? env_t::program_dir : dr_query_homedir();
	dr_chdir(env_t::user_dir);
	// These are relative names, so they are made in the user folder entered just before. The
	// results are not looked at: a folder that cannot be made does not stop the start.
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
		// The port in the name keeps the logs of several servers apart: "-server 13400" writes
		// velu-server13400.log. A bare "-server" at the end of the line gives 13353 here, whatever
		// port is configured.
		log_file = user_path("velu-server" + std::to_string(server_port_option(line, "-server", 13353)) + ".log");
	}
	// "-log" wins over "-debug" for the target; "-debug" alone logs to stderr, and with neither
	// the target is null.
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
	// The locale can be null, which must not be passed on to %s.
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
	// find_user_folder left the user folder as the current one, and CONFIG_FILE is relative to the
	// program folder.
	dr_chdir(env_t::program_dir);
	if (program_config_found) {
		// The program folder's configuration cannot choose the font.
		const std::string users_font = env_t::fontname;
		read_config(CONFIG_FILE, request, false);
		env_t::fontname = users_font;
	}
	// Read second, so that the user's values replace the program's. The font is put back before
	// this, so the user's file can still set it.
	read_config(user_path("veluconf.tab"), request, false);
	// "pak" becomes "pak/". An empty name must stay empty rather than become "/", because
	// choose_pak_set takes an empty name as the sign to ask.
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
	// "-objects" replaces the configured pak set, and the saved game of "-load" is then not
	// consulted for its own.
	if (const char *folder = line.value("-objects")) {
		env_t::objfilename = pak_folder_option(folder);
	}
	else if (const char *name = line.value("-load")) {
		loadsave_t file;
		const std::string path = user_path("save/" + searchfolder_t::complete(name, "sve"));
		// A game that does not open or names no pak set leaves the configured one in place. The
		// name in the game has no trailing slash, so one is added.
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
		// The server has been started by now whatever this returns; only the announcement and the
		// easy_server mark depend on it. A configured server name is kept, and an empty one is
		// made from the address.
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
	// With a server port already set nothing below may run: the else branch would clear
	// server_announce, which read_game_options sets for the easy server.
	if (network_server_port != 0) {
		return;
	}
	if (line.has("-server")) {
		env_t::server_port = server_port_option(line, "-server", env_t::server_port);
		dbg->message("velmain", "Server started on port %i", env_t::server_port);
		env_t::networkmode = network_init_server(env_t::server_port);
	}
	else {
		// Without "-server" there is nothing to announce, even if the configuration asks for it.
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
		// The option can only add fullscreen; it does not clear what the configuration or "-res"
		// asked for.
		screen.fullscreen |= line.has("-fullscreen");
		if (line.has("-screensize") && !screensize_option(line.value("-screensize"), screen)) {
			fputs("invalid argument for -screensize option\nargument must be of format like 800x600\n", stderr);
			return 1;
		}
		if (line.has("-autodpi")) {
			dr_auto_scale(true);
		}
	}
	// Set outside the block above, so that both flags have a value even when the command line is
	// empty.
	flags[0] = line.has("-async");
	flags[1] = line.has("-use_hw");
	return 0;
}

} // namespace start_up

bool open_display(screen_request_t screen, const int flags[2])
{
	if (!dr_os_init(flags)) {
		dr_fatal_notify("Failed to initialize backend.\n");
		return false;
	}
	// One missing dimension replaces both. On a 1920x1080 display a window becomes 704x560 and
	// fullscreen 1920x1080; on a 640x480 display the window is limited to 640x480.
	if (screen.width == 0 || screen.height == 0) {
		const scr_size display = dr_query_screen_resolution();
		screen.width = sint16(screen.fullscreen ? display.w : std::min<scr_coord_val>(display.w, 704));
		screen.height = sint16(screen.fullscreen ? display.h : std::min<scr_coord_val>(display.h, 560));
	}
	dbg->message("velmain", "velgraph_init disp_width=%d, disp_height=%d, fullscreen=%d", screen.width, screen.height,
	    screen.fullscreen);
	velgraph_init(screen.width, screen.height, screen.fullscreen != 0);
	// The size is read back from the display, since it need not be the one requested.
	dbg->message("velmain", ".. results in disp_width=%d, disp_height=%d", display_get_width(), display_get_height());
	env_t_rgb_to_system_colors();
	return true;
}

namespace start_up {

// A second pass over the files of read_base_config, which left the colours out. CONFIG_FILE is
// relative, so the program folder must be the current one. The font is saved around the program's
// file here too, and the user's file again comes last.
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
	// The user's folder comes first, so a theme there hides one of the same name in the program's
	// folder.
	for (const std::string &folder : {user_path("themes/"), std::string(env_t::program_dir) + "themes/"}) {
		if (try_theme_file(folder + name)) {
			return true;
		}
	}
	return false;
}

// Tries three sources in turn: "-theme", the theme in env_t::default_theme, then the program's
// themes.tab. A name that cannot be loaded falls through to the next source without an error; only
// the failure of the last one is fatal.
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

// True once a pak folder is set. ask_objfilename hands this to modal_dialogue as the test for
// ending the dialogue.
bool empty_objfilename()
{
	return !env_t::objfilename.empty();
}

// True once a language is set, -1 being the translator's value for none. It ends the dialogue of
// ask_language.
bool no_language()
{
	return translator::get_language() != -1;
}

// Looks at one event per call and does not itself wait; modal_dialogue calls it as its end test.
// The key that ends the dialogue is consumed here.
bool wait_for_key()
{
	event_t ev;
	display_poll_event(&ev);
	if (ev.event_class == EVC_KEY && (ev.event_code == KEY_BACKSPACE || ev.event_code == KEY_ENTER ||
	                                     ev.event_code == KEY_ESCAPE || ev.event_code == ' ')) {
		return true;
	}
	if (ev.event_class != EVC_NONE) {
		// Any other event goes back into the queue, so that polling here does not swallow it. It
		// is copied to the heap because `ev` ends with this call.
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
	// The open event is sent by hand before the chooser is shown, so that its entries can be
	// counted first and an empty chooser never appears.
	chooser->infowin_event(&open);
	if (chooser->get_entries().get_count() > 0) {
		destroy_all_win(true);
		modal_dialogue(chooser, magic_none, nullptr, empty_objfilename);
		destroy_win(chooser);
	}
	else {
		// This chooser never became a window, so it is deleted directly instead of through
		// destroy_win.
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
		// Leaving the program from the chooser returns false without the notice.
		if (env_t::quit_velmardon) {
			return false;
		}
		// Only reached when the chooser brought no pak set. After a successful download the
		// chooser is asked again. The second argument is true in single-user mode, where both
		// pointers are the same.
		if (env_t::objfilename.empty() && dr_download_pakset(env_t::program_dir, env_t::user_dir == env_t::program_dir)) {
			ask_objfilename();
			if (env_t::quit_velmardon) {
				return false;
			}
		}
	}
	// The set counts as present when this one file opens: "pak/" is tested as
	// "pak/ground.Outside.pak". A wrong name from "-objects" or the configuration therefore ends
	// here too.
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
		// Opened only to see whether it exists; read_config opens it again by itself.
		pak_config.close();
		// 0 marks the clearance as not set. If the pak file leaves it at 0, it follows the height
		// conversion factor, so a factor of 2 gives a clearance of 2. It is not among the fixed
		// values, so later files may still change it.
		settings.way_height_clearance = 0;
		dbg->message("karte_t::distribute_groundobjs_cities()", "parse_veluconf() at %s: ",
		    (env_t::objfilename + CONFIG_FILE).c_str());
		read_config(env_t::objfilename + CONFIG_FILE, ignored, true);
		// A new object takes its members from the current settings, which now hold the pak file's
		// values.
		pak_fixed = pak_fixed_values_t();
		if (settings.way_height_clearance == 0) {
			settings.way_height_clearance = sint8(env_t::pak_height_conversion_factor);
		}
	}
	dbg->message("velmain()", "parse_veluconf() at %s: ", user_path("veluconf.tab").c_str());
	read_config(user_path("veluconf.tab"), ignored, true);
	repositioning_t::read_tabfile((std::string(env_t::program_dir) + env_t::objfilename + "config/reposition.tab").c_str());

	// "-addons" and "-noaddons" count only together with "-objects"; if both are given,
	// "-noaddons" wins.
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
		// The user's file is read once more, because the add-ons' file may just have overwritten
		// its values.
		read_config(user_path("veluconf.tab"), ignored, true);
	}
	pak_fixed.restore();
	// Must follow restore(), or the vehicles would get a multiplier from the user's or the
	// add-ons' file.
	vehicle_base_t::set_diagonal_multiplier(settings.diagonal_multiplier, settings.diagonal_multiplier);
}

void load_languages(const command_line_t &line, bool settings_read)
{
	if (!translator::load(env_t::objfilename)) {
		dbg->fatal("velmain::main()",
		    "Unable to load any language files\n*** PLEASE INSTALL PROPER BASE FILES ***\n\neither run "
		    "./get_lang_files.sh\n\nor\n\ndownload a complete velmardon archive and put the text/ folder here.");
	}
	// A code of fewer than two characters is treated as if "-lang" were not given. An unknown code
	// is fatal here, while an unknown configured language leaves -1 for ask_language to settle.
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
	// Emptied after each report, so that the text for the add-ons does not repeat the doubled
	// objects of the pak set.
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
			// The window reads its text as markup, so these three characters are replaced by their
			// escapes. The std::string in the last branch gives the whole expression that type,
			// and the literals convert to it.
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
	// The result is not checked here; a pak set that lacks needed objects is caught by
	// finish_loading below.
	obj_reader_t::load(env_t::objfilename.c_str(), translator::translate("Loading paks ..."));
	std::string warning;
	if (!dbg->get_doubled_list().empty()) {
		warning = doubled_objects_text("<h1>Error</h1><p><strong>") + "<p>";
	}
	// A reference, so that a failed load of the add-ons switches the setting itself off.
	bool &with_addons = env_t::default_settings.with_private_paks;
	if (with_addons) {
		// The add-on path is relative to the user folder. The program folder must be current again
		// afterwards, since the pak set's path is relative to it.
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
	// Runs after the add-ons, so that their objects are included, and before the checksum is
	// calculated.
	if (!obj_reader_t::finish_loading()) {
		dbg->fatal("velmain::main()", "The pak set %s lacks objects that the game needs.", env_t::objfilename.c_str());
	}
	pakset_info_t::calculate_checksum();
	pakset_info_t::debug();
	return warning;
}

// Does nothing for an empty warning, or when neither `show_overlay` is set nor this is a server.
// `warning` is a copy, so the closing hint can be appended to it.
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
		// -1 means that the language just tried is not available. The order is the configured one,
		// then English, then the translator's first, number 0.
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
	// Other windows are closed first, so that the chooser stands alone until no_language reports a
	// choice.
	destroy_all_win(true);
	modal_dialogue(chooser, magic_none, nullptr, no_language);
	destroy_win(chooser);
}

} // namespace start_up
