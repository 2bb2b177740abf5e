/*
 * Shows a dialog that edits a copy of the running world's settings and draws the result in a 62 by
 * 62 pixel preview. A new width or height goes into the copy and leads to update_preview(), which
 * samples old and new land, proposes a number of towns and refreshes the memory label. The town
 * inputs only write to the copy. The world itself changes when the start button passes the copy to
 * enlarge_map().
 */
#include "gui/enlarge_map_frame.h"

#include <cassert>

#include "dataobj/translator.h"
#include "display/velcolor.h"
#include "gui/components/gui_textarea.h"
#include "gui/gui_theme.h"
#include "gui/minimap.h"
#include "gui/velwin.h"
#include "gui/welt.h"
#include "utils/velrandom.h"
#include "velworld.h"

namespace {

// Gives the step of a size input: 8 below 64, 64 from 64 to 511 and 128 from 512 on.
sint32 size_step(sint32 size)
{
	return size > 511 ? 128 : size >= 64 ? 64 : 8;
}

} // namespace

enlarge_map_frame_t::enlarge_map_frame_t() : gui_frame_t(translator::translate("enlarge map")), map(62, 62)
{
	const karte_t *world = karte_t::world;
	assert(world);
	settings = world->get_settings();
	settings.size_x = world->get_size_x();
	settings.size_y = world->get_size_y();

	set_table_layout(1, 0);
	const PIXVAL text = gui_theme_t::gui_color_text;
	add_table(2, 1);
	{
		add_table(2, 2);
		map_number_label.init(text, gui_label_t::left);
		map_number_label.buf().printf(translator::translate("Map number: %d"), world->get_settings().map_number);
		map_number_label.update();
		add_component(&map_number_label);
		// The present size is the lower limit, so the map can grow but not shrink. The upper limit
		// of 32766 keeps coordinates within the sint16 that koord takes.
		inp_x_size.init(settings.size_x, settings.size_x, 32766, settings.size_x > 511 ? 128 : 64, false);
		inp_x_size.add_listener(this);
		add_component(&inp_x_size);
		memory.init(text, gui_label_t::left);
		add_component(&memory);
		inp_y_size.init(settings.size_y, settings.size_y, 32766, settings.size_y > 511 ? 128 : 64, false);
		inp_y_size.add_listener(this);
		add_component(&inp_y_size);
		end_table();
		add_component(&map_preview);
	}
	end_table();

	add_table(2, 2);
	new_component<gui_label_t>("5WORLD_CHOOSE", text);
	inp_number_of_towns.init(std::abs(settings.city_count), 0, 999, 1, true);
	inp_number_of_towns.add_listener(this);
	add_component(&inp_number_of_towns);
	new_component<gui_label_t>("Median Citizen per town", text);
	inp_town_size.init(settings.mean_citizen_count, 0, 999999, 50, true, 10);
	inp_town_size.add_listener(this);
	add_component(&inp_town_size);
	end_table();
	new_component<gui_divider_t>();

	start_button.init(button_t::round_box | button_t::flexible, "enlarge map");
	start_button.add_listener(this);
	add_component(&start_button);

	welt_gui_t::update_memory(&memory, &settings);
	// Replaces the start value of the town input by a proposal, since changed_number_of_towns is
	// still false here.
	update_preview();
	reset_min_windowsize();
	set_windowsize(get_min_windowsize());
}

void enlarge_map_frame_t::update_preview()
{
	const karte_t *world = karte_t::world;
	assert(world);
	setvelrand(KEEP_SEED, uint32(world->get_settings().map_number));
	const sint32 ox = world->get_size_x(), oy = world->get_size_y();
	const sint32 sx = settings.size_x, sy = settings.size_y;
	// Larger sizes are sampled: 256 gives pw = 62 and dx = 4, so the last column shows x = 244.
	// Sizes up to 62 are drawn one to one, such as 40 with dx = 1.
	const sint32 pw = std::min<sint32>(sx, 62), ph = std::min<sint32>(sy, 62);
	const sint32 dx = sx / pw, dy = sy / ph;
	const sint16 water = settings.groundwater;
	const koord old_size{sint16(ox), sint16(oy)};
	const auto noise = [&](sint32 x, sint32 y) {
		return minimap_t::calc_height_color(
		    sint16(karte_t::perlin_hoehe(&settings, koord(sint16(x), sint16(y)), old_size)), water);
	};
	for (sint32 i = 0; i < ph; i++) {
		const sint32 y = i * dy;
		for (sint32 j = 0; j < pw; j++) {
			const sint32 x = j * dx;
			if (y > oy || x > ox) {
				map.at(j, i) = noise(x, y);
			}
			else if (j == ox / dx || i == oy / dy) {
				// With an old width of 128 and a new one of 256, dx is 4 and the line falls on
				// column 32. At an unchanged size ox / dx is at least pw, so no line appears.
				map.at(j, i) = color_idx_to_rgb(215);
			}
			else {
				const koord k{sint16(x), sint16(y)};
				const sint16 h = world->is_within_grid(k) ? world->get_grid_hgt(k) : world->get_groundwater();
				map.at(j, i) = minimap_t::calc_height_color(h, water);
			}
		}
	}
	for (sint32 i = 0; i < 62; i++) {
		for (sint32 j = 0; j < 62; j++) {
			if (i >= ph || j >= pw) {
				map.at(j, i) = color_idx_to_rgb(208);
			}
		}
	}
	map_preview.set_map_data(&map);
	settings.heightfield.clear();
	if (!changed_number_of_towns) {
		const sint64 c = world->get_settings().city_count;
		// Keeps the density of towns and counts only the additional ones: 16 towns on 256 by 256,
		// enlarged to 512 by 256, give 32 - 16 = 16. The product is taken in 64 bits, as two sides
		// near 32766 times the town count exceed 32 bits.
		const sint64 towns = sint64(sx) * sy * c / (sint64(ox) * oy) - c;
		settings.city_count = sint32(towns);
		inp_number_of_towns.set_value(settings.city_count);
	}
	welt_gui_t::update_memory(&memory, &settings);
}

bool enlarge_map_frame_t::action_triggered(gui_action_creator_t *creator, value_t value)
{
	const sint32 v = sint32(value.i);
	if (creator == &inp_x_size || creator == &inp_y_size) {
		const bool x = creator == &inp_x_size;
		sint32 &size = x ? settings.size_x : settings.size_y;
		size = v;
		(x ? inp_x_size : inp_y_size).set_increment_mode(size_step(size));
		update_preview();
	}
	else if (creator == &inp_number_of_towns) {
		settings.city_count = v;
		// From now on a new size leaves the player's number alone; nothing here resets the flag.
		changed_number_of_towns = true;
	}
	else if (creator == &inp_town_size) {
		settings.mean_citizen_count = v;
	}
	else if (creator == &start_button) {
		destroy_all_win(true);
		karte_t::world->enlarge_map(&settings, nullptr);
	}
	else {
		return false;
	}
	return true;
}

void enlarge_map_frame_t::draw(scr_coord pos, scr_size size)
{
	const karte_t *world = karte_t::world;
	assert(world);
	while (settings.rotation != world->get_settings().rotation) {
		settings.rotation = uint8((settings.rotation + 1) % 4);
		update_preview();
	}
	gui_frame_t::draw(pos, size);
}
