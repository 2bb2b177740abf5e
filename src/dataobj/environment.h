#pragma once

#include <string>

#include "dataobj/koord3d.h"
#include "dataobj/settings.h"
#include "display/scr_coord.h"
#include "tpl/vector_tpl.h"
#include "utils/plainstring.h"
#include "veltypes.h"

class loadsave_t;

/// The user's preferences and the program-wide environment.
/// Members without an initialiser get their default in set_defaults(), which also runs before main().
class env_t {
public:
	static constexpr const char *DEFAULT_FONT = "font/prop.fnt";
	static constexpr const char *DEFAULT_LANGUAGE = "en";
	static constexpr sint32 DEFAULT_PORT = 13353;
	/// The script engine's own default, in megabytes.
	static constexpr sint32 DEFAULT_SCRIPT_MEMORY_LIMIT = 256;
	static constexpr int MAX_THREADS = 12;
	static constexpr int MAX_RIVER_TYPES = 10;
	static constexpr int MAX_SOUND_TYPES = 6;

	enum hide_buildings_t : uint8 { NOT_HIDE, SOME_HIDDEN_BUILDING, ALL_HIDDEN_BUILDING };

	/// Restores the defaults. Leaves the folders, the texts, default_settings and the network members alone.
	static void init();

	/// The preferences' record, without default_settings.
	static void rdwr(loadsave_t *file);

	/// Reads the preferences and default_settings; true when the file was used. A file of an unusable version is
	/// deleted. A damaged one is logged, and everything it would have set has its default.
	static bool load_settings_file(const char *path);
	/// A failure is logged and leaves the previous file as it was.
	static bool save_settings_file(const char *path);

	// Folders and start-up state. Folder names end in '/'.

	static inline char program_dir[1024] = "";
	static inline const char *user_dir = nullptr;
	/// The pak set's folder, relative to the program folder.
	static inline std::string objfilename;
	/// Null until the user has chosen a theme.
	static inline plainstring default_theme;
	static inline std::string fontname = DEFAULT_FONT;
	static inline uint8 fontsize;
	/// Not owned: the text must outlive its use here.
	static inline const char *language_iso = DEFAULT_LANGUAGE;
	static inline const char *savegame_version_str;
	/// Log level, see log_t::level_t.
	static inline uint8 verbose_debug = 0;
	static inline bool quit_velmardon = false;
	/// Restore the windows stored in the game to be loaded.
	static inline bool restore_UI = false;
	/// Save on quitting and continue from there at the next start.
	static inline bool reload_and_save_on_quit = true;
	static inline bool commandline_snapshot = false;
	static inline koord3d commandline_snapshot_world_position;
	static inline sint8 commandline_snapshot_zoom_factor = 3;
	static inline bool previous_MELQ_data;

	// Display

	static inline uint32 fps;
	/// Speed factor of fast forward.
	static inline sint16 max_acceleration;
	/// The world view's zoom level at the last quit, taken up again at the next start.
	static inline sint8 zoom_factor;
	static inline uint8 num_threads;
	/// Megabytes that scripts may make the script engine hold; the script host hands it to each machine.
	static inline sint32 script_memory_limit;
	/// Speed and direction of dragging the map.
	static inline sint16 scroll_multi;
	static inline bool night_shift;
	static inline sint8 daynight_level;
	/// Milliseconds per animation step.
	static inline uint32 water_animation;
	/// The date format.
	static inline uint8 show_month;
	static inline sint32 show_names;
	static inline bool use_transparency_station_coverage;
	static inline uint8 station_coverage_show;
	static inline bool hide_with_transparency;
	/// See hide_buildings_t.
	static inline uint8 hide_buildings;
	static inline bool hide_trees;
	static inline bool hide_under_cursor;
	static inline uint16 cursor_hide_range;
	static inline bool draw_earth_border;
	static inline bool draw_outside_tile;
	/// Convoy tooltips: 0 errors only, 1 under the mouse, 2 all.
	static inline uint8 show_vehicle_states;
	static inline bool visualize_schedule;
	/// Revenue messages: 0 all, 1 the own player's, 2 none.
	static inline sint8 show_money_message;
	/// 0 leave the view alone, 1 underground mode, 2 sliced mode.
	static inline uint8 follow_convoi_underground;
	/// The tile size below which drawing is simplified: as configured, and as adjusted while running.
	static inline sint16 simple_drawing_default, simple_drawing_normal;
	static inline bool simple_drawing_fast_forward;
	/// Simplified drawing is active now.
	static inline bool simple_drawing;

	// Colours as 0xRRGGBB, and as the screen colours that env_t_rgb_to_system_colors() derives from them.

	static inline uint32 tooltip_color_rgb, tooltip_textcolor_rgb;
	static inline uint32 cursor_overlay_color_rgb, background_color_rgb;
	static inline uint32 default_window_title_color_rgb, front_window_text_color_rgb, bottom_window_text_color_rgb;
	static inline uint16 tooltip_color = 0, tooltip_textcolor = 0;
	static inline uint16 cursor_overlay_color = 0, background_color = 0;
	static inline uint16 default_window_title_color = 0, front_window_text_color = 0, bottom_window_text_color = 0;
	/// How much the title bars below the top window are darkened.
	static inline uint8 bottom_window_darkness;

	// Interface

	static inline bool show_tooltips;
	/// In milliseconds.
	static inline uint32 tooltip_delay, tooltip_duration;
	static inline bool left_to_right_graphs;
	static inline bool window_buttons_right;
	static inline bool window_frame_active;
	static inline bool second_open_closes_win;
	static inline bool remember_window_positions;
	static inline sint16 window_snap_distance;
	static inline bool show_delete_buttons;
	/// Which objects open an information window.
	static inline bool road_user_info, tree_info, ground_info, townhall_info;
	/// One information window per click.
	static inline bool single_info;
	static inline uint8 default_sortmode;
	static inline uint32 default_mapmode;
	/// The message kinds that go to the ticker, to windows, to self-closing windows, and nowhere.
	static inline sint32 message_flags[4];
	static inline scr_size iconsize{32, 32};
	/// In icons; 0 is no limit.
	static inline sint8 toolbar_max_width, toolbar_max_height;
	/// Alignment bits.
	static inline sint16 compass_map_position, compass_screen_position;
	/// In percent.
	static inline uint8 chat_window_transparency;
	static inline bool hide_rail_return_ticket;
	static inline bool player_finance_display_account;
	/// Text input starts only when a text field asks for it.
	static inline bool hide_keyboard;
	static inline bool straight_way_without_control;

	// World and pak set

	static inline uint32 ground_object_probability, moving_object_probability;
	static inline bool new_height_map_conversion;
	/// Pixels per height step.
	static inline sint8 pak_tile_height_step;
	/// Height levels per step of a height map.
	static inline uint8 pak_height_conversion_factor;
	static inline sint32 intercity_road_length;
	/// The way names of the first river_types kinds of river.
	static inline plainstring river_type[MAX_RIVER_TYPES];
	static inline uint8 river_types;
	/// Months between automatic saves; 0 is off.
	static inline sint32 autosave;
	/// Set while a modal dialogue runs the world: no automatic saves then, and `autosave` still shows the setting.
	static inline bool autosave_suspended;
	static inline uint8 just_in_time;
	static inline uint32 default_ai_construction_speed;

	// Sound

	static inline sint16 global_volume, midi_volume;
	static inline bool global_mute_sound, mute_midi, shuffle_midi;
	static inline uint16 specific_volume[MAX_SOUND_TYPES];
	static inline uint32 sound_distance_scaling;

	// Network

	static inline bool networkmode = false;
	/// The port being served; 0 unless this program is a server.
	static const uint16 &server;
	static inline std::string nickname;
	/// The port to serve when asked to.
	static inline sint32 server_port = DEFAULT_PORT;
	static inline sint32 server_announce = 0;
	/// In seconds.
	static inline sint32 server_announce_interval = 900;
	static inline bool easy_server = false;
	static inline std::string server_dns, server_alt_dns, server_name, server_comments, server_email;
	static inline std::string server_pakurl, server_infurl, server_admin_pw, server_motd_filename;
	/// The services a server and the join dialog talk to, each "host:port"; the list has none until the user
	/// names one, as no public list runs for this game.
	static inline std::string server_list_address;
	static inline std::string announce_address;
	/// Answers with the caller's address, IPv6 when it has one; the second only ever with IPv4.
	static inline std::string address_service = "ip.velmardon.net:80";
	static inline std::string address_service_ipv4 = "ipv4.velmardon.net:80";
	/// The addresses a server listens on.
	static inline vector_tpl<std::string> listen;
	static inline bool server_save_game_on_quit = false;
	static inline bool pause_server_no_clients = false;
	static inline uint32 server_frames_ahead = 4;
	static inline uint32 additional_client_frames_behind = 4;
	static inline uint32 network_frames_per_step = 4;
	static inline uint32 server_sync_steps_between_checks = 24;

	// What one connection may cost a server; every wait is in seconds unless named otherwise.
	/// Connections in all, kept well below what select() can watch, and from one address.
	static inline uint32 server_max_connections = 64;
	static inline uint32 server_max_connections_per_address = 4;
	/// Commands taken from one client in one sync step; the rest waits in the socket.
	static inline uint32 server_commands_per_step = 8;
	/// More commands than this from one client within a second is a flood: the client is dropped.
	static inline uint32 server_commands_per_second = 200;
	/// Received commands waiting for the world; beyond it the clients are not read.
	static inline uint32 server_command_queue = 1024;
	/// Bytes waiting for one client, in KiB; a client whose queue overflows is dropped.
	static inline uint32 server_send_queue_kib = 1024;
	/// A client that takes no bytes for this long while some wait for it is dropped.
	static inline uint32 server_send_timeout = 30;
	/// A connection that has not joined and sends nothing for this long is closed.
	static inline uint32 server_idle_timeout = 30;
	/// A packet begun and not finished within this time drops its client.
	static inline uint32 server_packet_timeout = 10;
	/// The whole game file must reach a joining client within this time.
	static inline uint32 server_transfer_timeout = 300;
	/// From one address at most one join or game information request in this many seconds.
	static inline uint32 server_join_interval = 2;
	/// Wrong passwords before a client is dropped and its address refused for server_auth_lockout seconds.
	static inline uint32 server_auth_attempts = 5;
	/// After a wrong password the next attempt is not checked for this many milliseconds.
	static inline uint32 server_auth_delay_ms = 1000;
	static inline uint32 server_auth_lockout = 300;
	/// A client refuses a game file larger than this, in MiB, or one that takes longer than the time-out.
	static inline uint32 network_max_game_file_mib = 1024;
	static inline uint32 network_transfer_timeout = 600;

private:
	static void set_defaults();
	// After the members it sets and before default_settings, which is built from some of them.
	static inline const bool defaults_set = (set_defaults(), true);

public:
	/// The settings for new games.
	static inline settings_t default_settings;
};
