#include "gui/welt.h"

#include <algorithm>
#include <cmath>

#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/settings.h"
#include "dataobj/translator.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_textarea.h"
#include "gui/gui_theme.h"
#include "gui/minimap.h"
#include "gui/velwin.h"
#include "velmesg.h"
#include "velversion.h"
#include "velworld.h"

namespace {

/// Steps of the size fields by the size they show.
sint32 size_step(sint32 size)
{
	return size > 511 ? 128 : size >= 64 ? 64 : 8;
}

} // namespace

welt_gui_t::welt_gui_t(settings_t *settings) : gui_frame_t(translator::translate("Neue Welt")), settings(settings)
{
	set_table_layout(1, 0);
	const PIXVAL text = gui_theme_t::gui_color_text;
	new_component<gui_label_t>("1WORLD_CHOOSE", text);
	new_component<gui_divider_t>();

	struct field_t {
		const char *label;
		gui_numberinput_t &input;
		sint32 value, min, max, step;
		bool wrap;
	} const fields[] = {
	    {"2WORLD_CHOOSE", inp_map_number, std::abs(settings->map_number), 0, 0x7FFFFFFF, 1, true},
	    {"Breite", inp_x_size, settings->size_x, 8, 32766, size_step(settings->size_x), false},
	    {"Hoehe", inp_y_size, settings->size_y, 8, 32766, size_step(settings->size_y), false},
	    {"5WORLD_CHOOSE", inp_number_of_towns, std::abs(settings->city_count), 0, 999, 1, true},
	    {"Median Citizen per town", inp_town_size, settings->mean_citizen_count, 0, 999999, 50, true},
	    {"Intercity road len:", inp_intercity_road_len, env_t::intercity_road_length, 0, 9999, 20, true},
	    {"No. of Factories", inp_other_industries, std::abs(settings->factory_count), 0, 999, 1, true},
	    {"Tourist attractions", inp_tourist_attractions, std::abs(settings->tourist_attractions), 0, 999, 1, true},
	    {"Use timeline start year", inp_intro_date, settings->starting_year, 1, 2999, 10, true},
	};
	// The map number and size beside the preview, the other fields below.
	add_table(3, 1);
	add_table(2, 3);
	for (const field_t &field : fields) {
		if (&field == &fields[3]) {
			end_table();
			new_component<gui_fill_t>();
			add_component(&map_preview);
			end_table();
			add_table(2, 0);
		}
		new_component<gui_label_t>(field.label, text);
		field.input.init(field.value, field.min, field.max, field.step, field.wrap, field.max > 999999 ? 10 : 5);
		field.input.add_listener(this);
		add_component(&field.input);
	}
	end_table();
	update_preview(false);
	new_component<gui_divider_t>();

	gui_aligned_container_t *buttons = add_table(2, 1);
	buttons->set_force_equal_columns(true);
	start_game_button.init(button_t::round_box | button_t::flexible, "Starte Spiel");
	quit_game.init(button_t::round_box | button_t::flexible, "Beenden");
	for (button_t *button : {&start_game_button, &quit_game}) {
		button->add_listener(this);
		buttons->add_component(button);
	}
	end_table();

	set_resizemode(diagonal_resize);
	reset_min_windowsize();
	set_windowsize(get_min_windowsize());
}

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
	if (!map || uint32(w) * h != uint32(map->get_width()) * map->get_height() || w != map->get_width()) {
		map = std::make_unique<array2d_tpl<PIXVAL>>(w, h);
	}
}

void welt_gui_t::update_preview(bool)
{
	// Height maps and random landscapes come with world generation; a new world is level land one step above the
	// water, which is what the preview shows.
	resize_preview();
	const sint16 water = settings->groundwater;
	map->fill(minimap_t::calc_height_color(sint16(water + 1), water));
	settings->heightfield.clear();
	map_preview.set_map_data(map.get());
}

bool welt_gui_t::infowin_event(const event_t *ev)
{
	gui_frame_t::infowin_event(ev);
	return true;
}

void welt_gui_t::start_game()
{
	destroy_all_win(true);
	karte_t *world = karte_t::world;
	if (!world) {
		return;
	}
	if (message_t *messages = world->get_message()) {
		messages->clear();
	}
	env_t::default_settings.heightfield.clear();
	world->init(&env_t::default_settings, nullptr);
	destroy_all_win(true);
	world->step_month(env_t::default_settings.starting_month);
	world->set_pause(false);

	loadsave_t file;
	if (file.wr_open("default.sve", loadsave_t::binary, 0, "settings only", SAVEGAME_VERSION)) {
		env_t::default_settings.rdwr(&file);
		file.close();
	}
}

bool welt_gui_t::action_triggered(gui_action_creator_t *creator, value_t)
{
	if (creator == &inp_map_number) {
		settings->map_number = inp_map_number.get_value();
	}
	else if (creator == &inp_x_size) {
		settings->size_x = inp_x_size.get_value();
		inp_x_size.set_increment_mode(size_step(settings->size_x));
	}
	else if (creator == &inp_y_size) {
		settings->size_y = inp_y_size.get_value();
		inp_y_size.set_increment_mode(size_step(settings->size_y));
	}
	else if (creator == &inp_number_of_towns) {
		settings->city_count = inp_number_of_towns.get_value();
	}
	else if (creator == &inp_town_size) {
		settings->mean_citizen_count = inp_town_size.get_value();
	}
	else if (creator == &inp_intercity_road_len) {
		env_t::intercity_road_length = inp_intercity_road_len.get_value();
		inp_intercity_road_len.set_increment_mode(env_t::intercity_road_length > 999 ? 100 : 20);
	}
	else if (creator == &inp_other_industries) {
		settings->factory_count = inp_other_industries.get_value();
	}
	else if (creator == &inp_tourist_attractions) {
		settings->tourist_attractions = inp_tourist_attractions.get_value();
	}
	else if (creator == &inp_intro_date) {
		settings->starting_year = sint16(inp_intro_date.get_value());
	}
	else if (creator == &start_game_button) {
		start_game();
		return true;
	}
	else if (creator == &quit_game) {
		destroy_all_win(true);
		env_t::quit_velmardon = true;
		return true;
	}
	update_preview(false);
	return true;
}
