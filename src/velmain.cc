/*
 * Runs the program from its argument list to its exit status: folders and settings, display, pak
 * set, languages, a first world, the loop of start screen and game, then the teardown. The steps
 * share their results largely through env_t, so their order decides which value wins. choose_game
 * fills a game_choice_t, which the later steps use to load the world, report a failed load and run
 * the loop. The working folder is shared state too and is set again before steps that use relative
 * paths.
 */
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

int velu_main(int argc, char **argv)
{
	using namespace start_up;
	std::set_new_handler(vel_new_handler);
	env_t::init();
	const command_line_t line(argc, argv);
	// Answered before any folder is searched or display opened, so the help needs neither.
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

	// Kept for the whole run: the same file is read here and written after the outer loop.
	const std::string settings_file = user_path("settings.xml");
	const bool settings_read = env_t::load_settings_file(settings_file.c_str());
	launch_request_t request;
	read_base_config(program_config_found, request);
	// Comes after settings.xml and the base configuration, so that what an option sets replaces
	// their value.
	read_game_options(line);
	start_server(line);
	log_start_messages();

	int flags[2];
	// A negative status is a plain end and becomes 0, a positive one is the exit status itself: -1
	// returns 0, 2 returns 2.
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

	// Leaving without a pak set is no error, but the display is already open and must be closed
	// here, as the teardown below is not reached.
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

	// With -nosound the || skips dr_init_sound altogether; a device that fails to open ends in the
	// same muted state.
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
	// env_t::objfilename is relative to the program folder, so the readers below depend on this.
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

	// This function keeps ownership of world, view and interaction, though the world is given
	// pointers to the other two.
	karte_t *world = new karte_t();
	main_view_t *view = new main_view_t(world);
	world->set_main_view(view);
	interaction_t *interaction = new interaction_t();
	world->set_eventmanager(interaction);
	// Zero only for the start-up; outer_loop puts the player's env_t::message_flags in before a
	// game runs.
	world->get_message()->set_message_flags(0, 0, 0, 0);
	read_server_options(line);

	// choose_game names saved games relative to the user folder, such as "save/x.sve".
	dr_chdir(env_t::user_dir);
	setvelrand(dr_time(), dr_time());
	clear_random_mode(7);

	load_or_build_world(world, view, line, game);
	// The default map is built with fast forward on, which would otherwise last into the start
	// screen.
	world->set_fast_forward(false);
	baum_t::outline_color =
	    env_t::hide_trees && env_t::hide_with_transparency ? uint32(color_idx_to_rgb(COL_BLACK)) | 0x280000 : 0;

	if (!line.empty() && line.has("-times")) {
		show_times(world, view);
	}
	// Must follow the reset of fast forward above, or the run to that month would go at normal
	// speed.
	if (const char *until = line.value("-until")) {
		game.quit_month = until_option(until);
		world->set_fast_forward(true);
	}
	finish_start_up(world, game);
	// finish_start_up may close all windows, so the join's window can only be opened after it.
	if (!game.join.empty()) {
		start_join(world, game.join);
	}

	outer_loop(world, game);

	// Stops the periodic work that intr_set tied to world and view before either is deleted.
	intr_disable();
	// Has to precede the saving, so that the next start finds this zoom.
	env_t::zoom_factor = sint8(get_zoom_factor());
	env_t::save_settings_file(settings_file.c_str());
	repositioning_t::write_tabfile();
	// Windows go while the world they were shown over still exists.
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
