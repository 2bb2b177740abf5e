// The Climate Control tab.
#include <algorithm>

#include "dataobj/environment.h"
#include "dataobj/settings.h"
#include "dataobj/translator.h"
#include "descriptor/ground_desc.h"
#include "gui/gui_theme.h"
#include "gui/settings_stats.h"
#include "gui/velwin.h"
#include "gui/welt.h"

namespace {

constexpr int LAND_CLIMATES = 6;

} // namespace

// Shows the highest of the six land climate borders, or 0 when they all lie below it. `s` is the
// copy made by init() or the record being read into.
void settings_climates_stats_t::show_summer_snowline(const settings_t *s)
{
	if (!summer_snowline_label) {
		return;
	}
	sint32 highest = 0;
	for (int i = 0; i < LAND_CLIMATES; i++) {
		highest = std::max<sint32>(highest, s->climate_borders[size_t(desert_climate + i)]);
	}
	summer_snowline_label->buf().printf("%s %i", translator::translate("Summer snowline"), int(highest));
	summer_snowline_label->update();
}

void settings_climates_stats_t::rows(rows_t &r, settings_t *s)
{
	// The limits that depend on other values follow the record as it was when the tab was filled.
	const sint32 h = sint32(s->max_mountain_height);
	// Counts twentieths, rounded: a roughness of 0.6 gives 12, is shown as 4 after the offset of
	// 8, and an entry of 4 is stored as (4 + 8) / 20 = 0.6.
	const sint32 roughness = sint32(s->map_roughness * 20 + 0.5);
	if (for_new_world) {
		r.number("height_map_conversion_version", env_t::pak_height_conversion_factor, 1, 2);
	}
	r.divider();
	// Height and roughness limit each other: a roughness of 12 allows heights up to (19 - 12) *
	// 100 = 700, and a height of 160 allows a shown roughness up to 11 - 2 = 9.
	if (for_new_world) {
		r.number("Water level", s->groundwater, s->world_minimum_height + 10, 0);
		if (sint32 v = 0;
		    r.number_converted("Mountain height", h, 0, std::min(1000, (19 - roughness) * 100), 10, false, v)) {
			s->max_mountain_height = double(v);
		}
		if (sint32 v = 0; r.number_converted(
		        "Map roughness", roughness - 8, 0, std::min(10, 11 - (h + 99) / 100), STEP_AUTO, false, v)) {
			s->map_roughness = (v + 8) / 20.0;
		}
	}
	r.divider();
	if (r.building()) {
		r.get_table().new_component<gui_label_t>("Summer snowline", gui_theme_t::gui_color_text, gui_label_t::left);
		summer_snowline_label = r.get_table().new_component<gui_label_buf_t>(gui_theme_t::gui_color_text);
	}
	r.number("Winter snowline", s->winter_snowline, s->groundwater, 24);
	r.divider();
	for (int i = 0; i < LAND_CLIMATES; i++) {
		const climate cl = climate(desert_climate + i);
		r.number(ground_desc_t::get_climate_name_from_bit(cl), s->climate_borders[cl], s->groundwater, 24);
	}
	// Follows the border rows, so that in reading mode it already shows the edited borders.
	show_summer_snowline(s);
	r.divider();
	r.check("lake", s->lakes);
	if (for_new_world) {
		r.number("Number of rivers", s->river_number, 0, 1024);
		// A maximum length of 256 lets the minimum go up to 240; the inner max keeps this limit
		// from falling below 0 when the maximum is under 16.
		r.number("minimum length of rivers", s->river_min_length, 0, std::max<sint32>(s->river_max_length, 16) - 16);
		r.number("maximum length of rivers", s->river_max_length, s->river_min_length + 16, 8196);
	}
	if (r.building()) {
		// The landscape's fields write the tab back at once; trees and check boxes wait for the next write-back.
		for (gui_numberinput_t *field : number_fields) {
			field->add_listener(this);
		}
	}
	r.divider();
	r.check("no tree", s->no_trees);
	if (for_new_world) {
		r.number("forest_base_size", s->forest_base_size, 10, 255, 1);
		r.number("forest_map_size_divisor", s->forest_map_size_divisor, 2, 255, 1);
		r.number("forest_count_divisor", s->forest_count_divisor, 2, 255, 1);
		r.number("forest_inverse_spare_tree_density", s->forest_inverse_spare_tree_density, 33, 10000, 10);
	}
	r.number("max_no_of_trees_on_square", s->max_no_of_trees_on_square, 1, 5, 1, true);
	if (for_new_world) {
		r.number("tree_climates", s->tree_climates, 0, 255, 1);
		r.number("no_tree_climates", s->no_tree_climates, 0, 255, 1);
	}
}

void settings_climates_stats_t::init(settings_t *settings)
{
	// Kept for action_triggered(), which writes into it, so the record must live as long as the
	// tab can report changes.
	this->settings = settings;
	begin_init(*this);
	// begin_init() has removed the old label with the table, so the pointer must not be used
	// again.
	summer_snowline_label = nullptr;
	settings_t copy = *settings;
	rows_t r(*this, *this, true);
	rows(r, &copy);
	end_init(*this);
}

void settings_climates_stats_t::read(settings_t *settings)
{
	rows_t r(*this, *this, false);
	rows(r, settings);
}

bool settings_climates_stats_t::action_triggered(gui_action_creator_t *creator, value_t)
{
	auto *dialog = dynamic_cast<welt_gui_t *>(win_get_magic(magic_welt_gui_t));
	if (settings) {
		read(settings);
	}
	if (dialog) {
		// In the new-world layout the first three number fields are the height conversion, the
		// water level and the mountain height; a number row put before them in rows() would shift
		// these positions.
		for (uint32 i = 0; i < 3 && i < number_fields.get_count(); i++) {
			if (number_fields[i] == creator) {
				dialog->update_preview(false);
				break;
			}
		}
	}
	return true;
}
