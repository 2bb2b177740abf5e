// The game to start with, the world it is loaded or built in, and the outer loop of start screen and world.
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

/// The start screen and the new map's dialogue end once a join has come: the main loop loads its game.
bool joined_game_waits()
{
	return network_join_t::get_joined_address() != nullptr;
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

} // namespace start_up
