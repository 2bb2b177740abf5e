// The steps of the start-up that velu_main runs in turn, and what they hand on.
#pragma once

#include <string>

#include "dataobj/environment.h"
#include "velmain_options.h"

class karte_t;
class main_view_t;

namespace start_up {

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

void vel_new_handler();
std::string user_path(const std::string &name);
bool is_server();
void find_program_folder(const command_line_t &line, const std::string &executable);
/// True when the program's configuration file exists.
bool find_user_folder(const command_line_t &line);
void start_log(const command_line_t &line);
void log_start_messages();
/// The program's configuration, then the user's: they choose the pak set and the screen.
void read_base_config(bool program_config_found, launch_request_t &request);
/// -freeplay, -objects and the pak set of -load, and the easy server.
void read_game_options(const command_line_t &line);
void start_server(const command_line_t &line);
/// The screen options. 0 to go on, else the exit status after an invalid option.
int read_screen_options(const command_line_t &line, screen_request_t &screen, int flags[2]);
void read_colour_config(bool program_config_found);
void load_theme(const command_line_t &line);
/// False when there is no pak set to play with: the notice is given and the display closed.
bool choose_pak_set();
/// The configuration of the pak set and of its add-ons, each followed by the user's.
void read_pak_config(const command_line_t &line, pak_fixed_values_t pak_fixed);
void load_languages(const command_line_t &line, bool settings_read);
/// The refused pak files for the start-up's warning window, empty when none were.
std::string refused_paks_text();
/// Loads the pak set and its add-ons. Returns the text that warns of doubled objects, empty when none were.
std::string load_pak_set();
void show_overlay_warning(std::string warning, bool show_overlay);
void ask_language();

/// Steps 41 to 44: a named game, the server's game, the automatic save or the demo.
void choose_game(const command_line_t &line, game_choice_t &game);
void start_music(const command_line_t &line);
void read_server_options(const command_line_t &line);
/// Step 49: the named game, or the small default map that the start screen runs over.
void load_or_build_world(karte_t *world, main_view_t *view, const command_line_t &line, game_choice_t &game);
/// "-times": how fast drawing and simulation run on this machine.
void show_times(karte_t *world, main_view_t *view);
void finish_start_up(karte_t *world, const game_choice_t &game);
/// "-load net:ADDRESS": the join's window over the start screen, whose map is not the player's own game.
void start_join(karte_t *world, const std::string &address);
void outer_loop(karte_t *world, game_choice_t &game);

} // namespace start_up
