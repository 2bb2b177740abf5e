/*
 * Builds and runs the dialog in which a new world is set up, with a small picture of the map to
 * come. Input reaches action_triggered(), which writes it into the shared settings object,
 * rescales the counts that depend on the map size and redraws the picture. The picture comes
 * either from noise chosen by the map number or from a height file, and loaded_heightfield tells
 * which of the two is in force. The settings and climate windows are handed the same settings
 * object, so draw() refreshes what is shown on each pass. start_game() closes the windows, has the
 * world generated and stores the settings used.
 */
#include "gui/welt.h"

#include <algorithm>
#include <cmath>

#include "bauer/hausbauer.h"
#include "bauer/wegbauer.h"
#include "dataobj/environment.h"
#include "dataobj/height_map_loader.h"
#include "dataobj/loadsave.h"
#include "dataobj/settings.h"
#include "dataobj/translator.h"
#include "descriptor/building_desc.h"
#include "descriptor/skin_desc.h"
#include "gui/climates_gui.h"
#include "gui/components/gui_textarea.h"
#include "gui/gui_theme.h"
#include "gui/load_relief_frame.h"
#include "gui/loadsave_frame.h"
#include "gui/messagebox.h"
#include "gui/minimap.h"
#include "gui/scenario_frame.h"
#include "gui/settings_frame.h"
#include "gui/velwin.h"
#include "utils/velrandom.h"
#include "veldebug.h"
#include "velmesg.h"
#include "velskin.h"
#include "velversion.h"
#include "velworld.h"

namespace {

/// Steps of the size fields by the size they show.
sint32 size_step(sint32 size)
{
	// The limits are exclusive and inclusive in turn: 512 steps by 128, 511 and 64 step by 64, and
	// 63 steps by 8.
	return size > 511 ? 128 : size >= 64 ? 64 : 8;
}

// Spacing of objects: the side of a square with the map's area, divided by the count. On 256 x 256
// tiles, 16 towns give 256 / 16 = 16.0. A count of 0 gives 0.0, which stands for "none wanted" and
// is no usable divisor.
double density(const settings_t *sets, sint32 count)
{
	return count == 0 ? 0.0 : std::sqrt(double(sets->size_x) * double(sets->size_y)) / count;
}

// Inverse of density(), rounded to the nearest whole number and at least 1. A spacing of 16.0 on
// 256 x 1024 tiles gives 512 / 16 = 32. The spacing must not be 0, so callers test for that first.
sint32 count_for(const settings_t *sets, double per)
{
	return std::max(1, int(std::floor(std::sqrt(double(sets->size_x) * double(sets->size_y)) / per + 0.5)));
}

/// A date in months as the year in which it lies, counted up.
sint32 year_of(sint32 months)
{
	// A date that falls exactly on a year boundary keeps its year, any later month moves on to the
	// next: 23160 gives 1930, 23161 gives 1931.
	return (months + 11) / 12;
}

} // namespace

welt_gui_t::welt_gui_t(settings_t *settings) : gui_frame_t(translator::translate("Neue Welt")), settings(settings)
{
	// The densities are kept as fractions beside the whole counts. Resizing derives the counts
	// from them and leaves them alone, so rounding does not pile up over many size changes.
	city_density = density(settings, settings->city_count);
	industry_density = density(settings, settings->factory_count);
	attraction_density = density(settings, settings->tourist_attractions);
	river_density = density(settings, settings->river_number);

	// The range starts inverted so that the first town hall found replaces both ends. With no town
	// hall it stays inverted and triggers the fallback below.
	sint32 town_hall_first = 4999, town_hall_last = 0;
	if (const vector_tpl<const building_desc_t *> *halls = hausbauer_t::get_list(building_desc_t::townhall)) {
		for (const building_desc_t *desc : *halls) {
			town_hall_first = std::min(town_hall_first, year_of(desc->intro_date));
			town_hall_last = std::max(town_hall_last, year_of(desc->retire_date));
		}
	}
	const way_desc_t *earliest = way_builder_t::get_earliest_way(road_wt);
	const way_desc_t *latest = way_builder_t::get_latest_way(road_wt);
	// The years offered are those in which both roads and town halls exist. Roads from 1850 to
	// 2999 and town halls from 1900 to 2050 leave 1900 to 2050.
	first_year = std::max(earliest ? year_of(earliest->intro_date) : 1, town_hall_first);
	last_year = std::min(latest ? year_of(latest->retire_date) : 2999, town_hall_last);
	if (last_year < first_year) {
		// A pak set without town halls or roads limits nothing.
		first_year = 1;
		last_year = 2999;
	}

	// The name must go together with the flag: draw() loads whatever file settings->heightfield
	// names while the flag is false.
	loaded_heightfield = false;
	settings->heightfield.clear();

	set_table_layout(1, 0);
	const PIXVAL text = gui_theme_t::gui_color_text;
	new_component<gui_label_t>("1WORLD_CHOOSE", text);
	new_component<gui_divider_t>();

	const auto number = [this](gui_numberinput_t &input, sint32 value, sint32 min, sint32 max, sint32 step, bool wrap) {
		input.init(value, min, max, step, wrap, max > 999999 ? 10 : 5);
		input.add_listener(this);
		add_component(&input);
	};

	add_table(3, 1);
	{
		add_table(2, 3);
		new_component<gui_label_t>("2WORLD_CHOOSE", text);
		number(inp_map_number, std::abs(settings->map_number), 0, 0x7FFFFFFF, 1, true);
		memory.init(text, gui_label_t::left);
		// The label gets its text before it joins the table, so the layout can measure the real
		// width.
		update_memory(&memory, settings);
		add_component(&memory);
		number(inp_x_size, settings->size_x, 8, 32766, settings->size_x > 511 ? 128 : 64, false);
		new_component<gui_empty_t>(&memory);
		number(inp_y_size, settings->size_y, 8, 32766, settings->size_y > 511 ? 128 : 64, false);
		end_table();
		new_component<gui_fill_t>();
		add_component(&map_preview);
	}
	end_table();

	const auto push = [this](gui_aligned_container_t *table, button_t &button, const char *label,
	                      const char *tooltip = nullptr) {
		button.init(button_t::round_box | button_t::flexible, label);
		if (tooltip) {
			button.set_tooltip(tooltip);
		}
		button.add_listener(this);
		table->add_component(&button);
	};

	gui_aligned_container_t *choice = add_table(2, 1);
	choice->set_force_equal_columns(true);
	push(choice, random_map, "Random map", "chooses a random map");
	push(choice, load_map, "Lade Relief", "load height data from file");
	end_table();

	add_table(2, 0);
	{
		new_component<gui_label_t>("5WORLD_CHOOSE", text);
		number(inp_number_of_towns, std::abs(settings->city_count), 0, 999, 1, true);
		new_component<gui_label_t>("Median Citizen per town", text);
		number(inp_town_size, settings->mean_citizen_count, 0, 999999, 50, true);
		new_component<gui_label_t>("Intercity road len:", text);
		number(inp_intercity_road_len, env_t::intercity_road_length, 0, 9999,
		    env_t::intercity_road_length > 999 ? 100 : 20, true);
		new_component<gui_label_t>("No. of Factories", text);
		number(inp_other_industries, std::abs(settings->factory_count), 0, 999, 1, true);
		new_component<gui_label_t>("Tourist attractions", text);
		number(inp_tourist_attractions, std::abs(settings->tourist_attractions), 0, 999, 1, true);

		use_intro_dates.init(button_t::checkbox | button_t::keeps_state, "Use timeline start year");
		// Bit 0 of use_timeline switches the timeline on; bit 1 decides whether this checkbox may
		// change it, see action_triggered().
		use_intro_dates.pressed = settings->use_timeline & 1;
		use_intro_dates.add_listener(this);
		add_component(&use_intro_dates);
		// std::clamp needs first_year <= last_year, which the fallback above guarantees. Only the
		// field gets the clamped year here; settings->starting_year is written when the player
		// edits the field.
		number(inp_intro_date, std::clamp<sint32>(settings->starting_year, first_year, last_year), first_year,
		    last_year, 10, true);

		use_beginner_mode.init(button_t::checkbox | button_t::keeps_state, "Use beginner mode");
		use_beginner_mode.set_tooltip("Higher transport fees, crossconnect all factories");
		use_beginner_mode.pressed = settings->first_beginner;
		use_beginner_mode.add_listener(this);
		add_component(&use_beginner_mode);
		new_component<gui_empty_t>();
	}
	end_table();
	new_component<gui_divider_t>();

	gui_aligned_container_t *windows = add_table(2, 1);
	windows->set_force_equal_columns(true);
	push(windows, open_setting_gui, "Setting");
	push(windows, open_climate_gui, "Climate Control");
	open_setting_gui.pressed = win_get_magic(magic_settings_frame_t) != nullptr;
	open_climate_gui.pressed = win_get_magic(magic_climate) != nullptr;
	end_table();
	new_component<gui_divider_t>();

	gui_aligned_container_t *buttons = add_table(2, 2);
	buttons->set_force_equal_columns(true);
	push(buttons, load_game, "Load game");
	push(buttons, load_scenario, "Load scenario");
	push(buttons, start_game_button, "Starte Spiel");
	push(buttons, quit_game, "Beenden");
	end_table();

	// Allocates the preview array for the first time and hands it to map_preview.
	update_preview(false);
	update_memory(&memory, settings);

	set_resizemode(diagonal_resize);
	// The minimum size is worked out from the components, so this has to follow the last of them.
	reset_min_windowsize();
	set_windowsize(get_min_windowsize());
}

// Shows an estimate made of a share per tile, per edge length and per town, plus a fixed part.
// With trees and no towns, 256 x 256 tiles need 6291456 + 849920 + 1282080 bytes, shown as 8 MB.
// The sum is 64 bits wide because the largest map, 32766 x 32766, goes far beyond 32 bits. A
// negative town count adds nothing.
void welt_gui_t::update_memory(gui_label_buf_t *label, const settings_t *sets)
{
	const uint64 per_tile = sets->no_trees ? 72 : 96;
	const uint64 bytes = uint64(sets->size_x) * uint64(sets->size_y) * per_tile +
	    uint64(sets->size_x + sets->size_y) * 1660 + uint64(std::max<sint32>(sets->city_count, 0)) * 2888 + 1282080;
	label->buf().printf(translator::translate("Size (%d MB):"), int(bytes / 1048576));
	label->update();
}

// Adapts the counts to a changed map size, so settings->size_x and size_y must already hold the
// new values.
void welt_gui_t::update_densities()
{
	const struct {
		double per;
		gui_numberinput_t &input;
		sint32 &count;
	} counts[] = {{city_density, inp_number_of_towns, settings->city_count},
	    {industry_density, inp_other_industries, settings->factory_count},
	    {attraction_density, inp_tourist_attractions, settings->tourist_attractions}};
	// The entries hold references, so the loop writes into the fields and the settings themselves.
	// A density of 0 is skipped, as count_for() would otherwise turn "no towns" into at least one.
	for (const auto &[per, input, count] : counts) {
		if (per != 0) {
			input.set_value(count_for(settings, per));
			// Read back from the field, so that the settings and the display hold the same number.
			count = input.get_value();
		}
	}
	if (river_density != 0) {
		// Rivers have no field in this dialog; the count is capped to fit its 16 bits.
		settings->river_number = sint16(std::min(count_for(settings, river_density), 0x7FFF));
	}
	if (auto *climates = dynamic_cast<climate_gui_t *>(win_get_magic(magic_climate))) {
		climates->update_river_number(settings->river_number);
	}
}

// Fits the preview to the map's shape: the longer side gets 62 pixels, the shorter its share but
// at least 14. A 512 x 256 map gives 62 x 31; 1024 x 128 would give 7 rows and gets 14. The array
// may be replaced here, so callers fill it and pass it to map_preview again.
void welt_gui_t::resize_preview()
{
	const float ratio = float(settings->size_x) / float(std::max<sint32>(1, settings->size_y));
	uint16 w = 62, h = 62;
	if (ratio > 1) {
		h = uint16(std::max(14, int(62 / ratio)));
	}
	else {
		w = uint16(std::max(14, int(ratio * 62)));
	}
	if (!map || uint32(w) * h != uint32(map->get_width()) * map->get_height()) {
		map = std::make_unique<array2d_tpl<PIXVAL>>(w, h);
	}
	else if (map->get_width() != w) {
		// As many pixels the other way round.
		map = std::make_unique<array2d_tpl<PIXVAL>>(w, h);
	}
}

void welt_gui_t::update_preview(bool load_heightfield)
{
	if (loaded_heightfield || load_heightfield) {
		loaded_heightfield = true;
		update_from_heightfield(settings->heightfield.c_str());
		return;
	}
	resize_preview();
	// The noise is seeded with the map number before any height is sampled, so that the picture
	// follows the number.
	setvelrand(KEEP_SEED, uint32(settings->map_number));
	const sint16 water = settings->groundwater;
	const sint32 w = map->get_width(), h = map->get_height();
	const sint32 dx = settings->size_x / w, dy = settings->size_y / h;
	for (sint32 i = 0; i < h; i++) {
		for (sint32 j = 0; j < w; j++) {
			const sint32 height =
			    karte_t::perlin_hoehe(settings, koord(sint16(j * dx), sint16(i * dy)), koord::invalid);
			map->at(j, i) = minimap_t::calc_height_color(sint16(height), water);
		}
	}
	// Without this, draw() would take a leftover name for a file waiting to be loaded.
	settings->heightfield.clear();
	map_preview.set_map_data(map.get());
}

// Reads the file and takes its size as the map size. On failure it returns false before the
// settings, fields or preview are touched.
bool welt_gui_t::update_from_heightfield(const char *filename)
{
	dbg->message("welt_gui_t::update_from_heightfield()", "%s", filename);
	height_map_loader_t loader(env_t::new_height_map_conversion);
	std::unique_ptr<sint8[]> heights;
	sint16 w = 0, h = 0;
	if (!loader.get_height_data_from_file(filename, sint8(settings->groundwater), heights, w, h, false) || w <= 0 ||
	    h <= 0) {
		return false;
	}
	// The size goes in first, because update_densities() and resize_preview() both work from it.
	settings->size_x = w;
	settings->size_y = h;
	update_densities();
	inp_x_size.set_value(w);
	inp_y_size.set_value(h);
	resize_preview();
	const sint32 pw = map->get_width(), ph = map->get_height();
	// A map smaller than the preview would give a step of 0. With 40 tiles on 62 pixels the step
	// becomes 1, and the cap below repeats tile 39 for the remaining pixels.
	const sint32 dx = std::max<sint32>(1, w / pw), dy = std::max<sint32>(1, h / ph);
	for (sint32 i = 0; i < ph; i++) {
		for (sint32 j = 0; j < pw; j++) {
			const sint32 x = std::min<sint32>(j * dx, w - 1), y = std::min<sint32>(i * dy, h - 1);
			map->at(j, i) = minimap_t::calc_height_color(heights[x + y * sint32(w)], sint16(settings->groundwater - 1));
		}
	}
	map_preview.set_map_data(map.get());
	return true;
}

// Answers true for every event, whatever the base class returned.
bool welt_gui_t::infowin_event(const event_t *ev)
{
	gui_frame_t::infowin_event(ev);
	return true;
}

void welt_gui_t::start_game()
{
	// Closing every window may delete this dialog at once when no event is being delivered to it.
	const bool heightfield = loaded_heightfield;
	// From here on only the local copy and globals are used, which is why the world is built from
	// env_t::default_settings and not through the member pointer.
	destroy_all_win(true);
	karte_t *world = karte_t::world;
	assert(world);
	if (message_t *messages = world->get_message()) {
		messages->clear();
	}
	const skin_desc_t *skin = skinverwaltung_t::neueweltsymbol;
	// Stays open while the world is generated; the second destroy_all_win() removes it.
	create_win(200, 100,
	    new news_img(
	        "Erzeuge neue Karte.\n", skin ? skin->get_image_id(0) : IMG_EMPTY, env_t::default_window_title_color),
	    w_info, magic_none);
	if (heightfield) {
		world->load_heightfield(&env_t::default_settings);
	}
	else {
		env_t::default_settings.heightfield.clear();
		world->init(&env_t::default_settings, nullptr);
	}
	destroy_all_win(true);
	world->step_month(env_t::default_settings.starting_month);
	world->set_pause(false);

	loadsave_t file;
	// If the file cannot be opened, the settings are simply not stored and the game goes on.
	if (file.wr_open("default.sve", loadsave_t::binary, 0, "settings only", SAVEGAME_VERSION)) {
		env_t::default_settings.rdwr(&file);
		file.close();
	}
}

bool welt_gui_t::action_triggered(gui_action_creator_t *creator, value_t)
{
	// Branches may replace this local copy; the end of the method writes it to the settings. A
	// branch that returns early has to store it itself.
	sint32 map_number = inp_map_number.get_value();
	if (creator == &inp_map_number) {
		settings->heightfield.clear();
		loaded_heightfield = false;
	}
	else if (creator == &inp_x_size || creator == &inp_y_size) {
		const bool x = creator == &inp_x_size;
		gui_numberinput_t &input = x ? inp_x_size : inp_y_size;
		sint32 &size = x ? settings->size_x : settings->size_y;
		// The height file dictates the size, so an edit is undone by putting the stored size back.
		if (loaded_heightfield) {
			input.set_value(size);
		}
		else {
			size = input.get_value();
			input.set_increment_mode(size_step(size));
			update_densities();
		}
	}
	else if (creator == &inp_number_of_towns) {
		settings->city_count = inp_number_of_towns.get_value();
		// A count chosen by hand sets a new density, from which later size changes scale.
		city_density = density(settings, settings->city_count);
	}
	else if (creator == &inp_other_industries) {
		settings->factory_count = inp_other_industries.get_value();
		industry_density = density(settings, settings->factory_count);
	}
	else if (creator == &inp_tourist_attractions) {
		settings->tourist_attractions = inp_tourist_attractions.get_value();
		attraction_density = density(settings, settings->tourist_attractions);
	}
	else if (creator == &inp_town_size) {
		settings->mean_citizen_count = inp_town_size.get_value();
	}
	else if (creator == &inp_intercity_road_len) {
		env_t::intercity_road_length = inp_intercity_road_len.get_value();
		inp_intercity_road_len.set_increment_mode(env_t::intercity_road_length > 999 ? 100 : 20);
	}
	else if (creator == &inp_intro_date) {
		settings->starting_year = sint16(inp_intro_date.get_value());
	}
	else if (creator == &random_map) {
		// Setting the field alone would not do, since its value was already read above.
		map_number = sint32(velrand(9999));
		inp_map_number.set_value(map_number);
		settings->heightfield.clear();
		loaded_heightfield = false;
	}
	else if (creator == &load_map) {
		// Until a file is chosen the dialog falls back to the noise preview. draw() notices the
		// name once it appears in the settings.
		loaded_heightfield = false;
		settings->heightfield.clear();
		auto *chooser = new load_relief_frame_t(settings);
		create_win(chooser, w_info, magic_load_t);
		// The chooser is positioned only if it really is the window open under that identifier.
		if (win_get_magic(magic_load_t) == chooser) {
			win_set_pos(chooser, display_get_width() - chooser->get_windowsize().w - 10, env_t::iconsize.h);
		}
		map_number = settings->map_number;
	}
	else if (creator == &use_intro_dates) {
		// With bit 1 set, a click turns 3 into 2 and back; values 0 and 1 stay as they are.
		if (settings->use_timeline & 2) {
			settings->use_timeline ^= 1;
			use_intro_dates.pressed = settings->use_timeline & 1;
		}
	}
	else if (creator == &use_beginner_mode) {
		settings->first_beginner = !settings->first_beginner;
		use_beginner_mode.pressed = settings->first_beginner;
	}
	else if (creator == &open_setting_gui) {
		if (win_get_magic(magic_settings_frame_t)) {
			destroy_win(magic_settings_frame_t);
			open_setting_gui.pressed = false;
		}
		else {
			create_win(10, 40, new settings_frame_t(settings), w_info, magic_settings_frame_t);
			open_setting_gui.pressed = true;
		}
	}
	else if (creator == &open_climate_gui) {
		if (win_get_magic(magic_climate)) {
			destroy_win(magic_climate);
			open_climate_gui.pressed = false;
		}
		else {
			auto *climates = new climate_gui_t(settings);
			create_win(display_get_width() - climates->get_windowsize().w - 10, 40, climates, w_info, magic_climate);
			open_climate_gui.pressed = true;
		}
	}
	else if (creator == &load_game || creator == &load_scenario) {
		if (creator == &load_scenario) {
			destroy_all_win(true);
		}
		assert(karte_t::world);
		if (message_t *messages = karte_t::world->get_message()) {
			messages->clear();
		}
		if (creator == &load_game) {
			create_win(new loadsave_frame_t(true), w_info, magic_load_t);
		}
		else {
			create_win(new scenario_frame_t(), w_info, magic_load_t);
		}
	}
	else if (creator == &start_game_button) {
		// Stored before start_game(), after which this dialog may be gone and no member may be
		// used.
		if (map_number >= 0) {
			settings->map_number = map_number;
		}
		start_game();
		return true;
	}
	else if (creator == &quit_game) {
		destroy_all_win(true);
		env_t::quit_velmardon = true;
		return true;
	}
	if (map_number >= 0) {
		settings->map_number = map_number;
	}
	// A loaded height map does not depend on the number fields, so its picture stays.
	if (!loaded_heightfield) {
		update_preview(false);
	}
	return true;
}

void welt_gui_t::draw(scr_coord pos, scr_size size)
{
	if (!loaded_heightfield && !settings->heightfield.empty()) {
		// Success sets the flag and failure clears the name; either way the file is not read again
		// on the next pass.
		if (update_from_heightfield(settings->heightfield.c_str())) {
			loaded_heightfield = true;
		}
		else {
			settings->heightfield.clear();
		}
	}
	// These windows can also be closed by other means than the buttons here, so the pressed state
	// is looked up anew.
	open_setting_gui.pressed = win_get_magic(magic_settings_frame_t) != nullptr;
	open_climate_gui.pressed = win_get_magic(magic_climate) != nullptr;
	if (open_climate_gui.pressed) {
		const sint32 by_density = river_density != 0 ? count_for(settings, river_density) : 1;
		// A river count that no longer fits the density was changed elsewhere, for instance
		// through the climate window. The density is taken from it again, so the next size change
		// scales from the new count.
		if (settings->river_number != by_density) {
			river_density = density(settings, settings->river_number);
		}
	}
	use_intro_dates.pressed = settings->use_timeline & 1;
	use_beginner_mode.pressed = settings->first_beginner;
	update_memory(&memory, settings);
	// A larger map needs more digits; the window makes room for them rather than cutting the text.
	if (memory.get_min_size().w > memory.get_size().w) {
		reset_min_windowsize();
		// The parameter still holds the size from before the window grew, and the base class has
		// to draw with the new one.
		size = get_windowsize();
	}
	gui_frame_t::draw(pos, size);
}
