#include "gui/welt.h"

#include <cmath>

#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/settings.h"
#include "dataobj/translator.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_textarea.h"
#include "gui/gui_theme.h"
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

	add_table(2, 0);
	new_component<gui_label_t>("2WORLD_CHOOSE", text);
	inp_map_number.init(std::abs(settings->map_number), 0, 0x7FFFFFFF, 1, true, 10);
	add_component(&inp_map_number);
	new_component<gui_label_t>("Breite", text);
	inp_x_size.init(settings->size_x, 8, 32766, size_step(settings->size_x), false);
	add_component(&inp_x_size);
	new_component<gui_label_t>("Hoehe", text);
	inp_y_size.init(settings->size_y, 8, 32766, size_step(settings->size_y), false);
	add_component(&inp_y_size);
	new_component<gui_label_t>("5WORLD_CHOOSE", text);
	inp_number_of_towns.init(std::abs(settings->city_count), 0, 999);
	add_component(&inp_number_of_towns);
	new_component<gui_label_t>("Median Citizen per town", text);
	inp_town_size.init(settings->mean_citizen_count, 0, 999999, 50);
	add_component(&inp_town_size);
	new_component<gui_label_t>("Intercity road len:", text);
	inp_intercity_road_len.init(env_t::intercity_road_length, 0, 9999, 20);
	add_component(&inp_intercity_road_len);
	new_component<gui_label_t>("No. of Factories", text);
	inp_other_industries.init(std::abs(settings->factory_count), 0, 999);
	add_component(&inp_other_industries);
	new_component<gui_label_t>("Tourist attractions", text);
	inp_tourist_attractions.init(std::abs(settings->tourist_attractions), 0, 999);
	add_component(&inp_tourist_attractions);
	new_component<gui_label_t>("Use timeline start year", text);
	inp_intro_date.init(settings->starting_year, 1, 2999, 10);
	add_component(&inp_intro_date);
	end_table();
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

	for (gui_numberinput_t *input : {&inp_map_number, &inp_x_size, &inp_y_size, &inp_number_of_towns, &inp_town_size,
	         &inp_intercity_road_len, &inp_other_industries, &inp_tourist_attractions, &inp_intro_date}) {
		input->add_listener(this);
	}
	set_resizemode(diagonal_resize);
	reset_min_windowsize();
	set_windowsize(get_min_windowsize());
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
	}
	else if (creator == &quit_game) {
		destroy_all_win(true);
		env_t::quit_velmardon = true;
	}
	return true;
}
