/*
 * Gives the global settings their starting values, from display and windows to sound and map
 * creation. init() calls set_defaults() and then adds the debug level and the listening addresses,
 * which set_defaults() leaves alone. Since set_defaults() overwrites whatever was there, values
 * from elsewhere have to be applied after it.
 */
#include "dataobj/environment.h"

#include <algorithm>

#include "network/network.h"
#include "velversion.h"

// A read-only alias of the network port, not a copy, so it follows later changes to that variable.
const uint16 &env_t::server = network_server_port;

void env_t::init()
{
	set_defaults();
	verbose_debug = 0;
	// Appending uniquely keeps a repeated init() from listing an address twice; the two entries
	// are the IPv6 and IPv4 wildcard addresses.
	listen.append_unique("::");
	listen.append_unique("0.0.0.0");
}

void env_t::set_defaults()
{
	fontsize = 11;
	savegame_version_str = SAVEGAME_VERSION;
	previous_MELQ_data = false;

	fps = 25;
	max_acceleration = 50;
	zoom_factor = 3;
	num_threads = 4;
	script_memory_limit = DEFAULT_SCRIPT_MEMORY_LIMIT;
	scroll_multi = -1;
	night_shift = false;
	daynight_level = 0;
	water_animation = 250;
	show_month = 3;
	show_names = 3;
	use_transparency_station_coverage = true;
	station_coverage_show = 0;
	hide_with_transparency = true;
	hide_buildings = NOT_HIDE;
	hide_trees = false;
	hide_under_cursor = false;
	cursor_hide_range = 5;
	draw_earth_border = true;
	draw_outside_tile = false;
	show_vehicle_states = 1;
	visualize_schedule = true;
	show_money_message = 0;
	follow_convoi_underground = 2;
	simple_drawing_default = 24;
	simple_drawing_normal = 4;
	simple_drawing_fast_forward = true;
	simple_drawing = false;

	// Colours are written as 0xRRGGBB: 0xFF8000 is full red, half green and no blue.
	tooltip_color_rgb = 0x3964D0;
	tooltip_textcolor_rgb = 0x000000;
	cursor_overlay_color_rgb = 0xFF8000;
	background_color_rgb = 0x404040;
	default_window_title_color_rgb = 0xD76B00;
	front_window_text_color_rgb = 0xFFFFFF;
	bottom_window_text_color_rgb = 0xDDDDDD;
	bottom_window_darkness = 25;

	show_tooltips = true;
	tooltip_delay = 500;
	tooltip_duration = 5000;
	left_to_right_graphs = false;
	window_buttons_right = false;
	window_frame_active = false;
	second_open_closes_win = false;
	remember_window_positions = true;
	window_snap_distance = 8;
	show_delete_buttons = false;
	road_user_info = false;
	tree_info = true;
	ground_info = false;
	townhall_info = false;
	single_info = true;
	default_sortmode = 1;
	default_mapmode = 0;
	// Copies four values in order, so message_flags needs room for at least four.
	std::ranges::copy(std::array{0x17F, 0x108, 0x80, 0}, message_flags);
	toolbar_max_width = 0;
	toolbar_max_height = 0;
	compass_map_position = 13;
	compass_screen_position = 0;
	chat_window_transparency = 75;
	hide_rail_return_ticket = true;
	player_finance_display_account = true;
	hide_keyboard = false;
	straight_way_without_control = false;

	ground_object_probability = 10;
	moving_object_probability = 1000;
	new_height_map_conversion = false;
	pak_tile_height_step = 16;
	pak_height_conversion_factor = 1;
	intercity_road_length = 200;
	river_types = 0;
	autosave = 0;
	just_in_time = 1;
	default_ai_construction_speed = 8000;

	global_volume = 127;
	midi_volume = 127;
	global_mute_sound = false;
	mute_midi = false;
	shuffle_midi = true;
	// Sets every element, however many kinds of sound the array covers.
	std::ranges::fill(specific_volume, 255);
	sound_distance_scaling = 10;
}
