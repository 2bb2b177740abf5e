/*
 * Offers height map images and stores the path of the chosen one in the settings for a new world.
 * Building the window clears the earlier choice; check_file() then admits only images that give a
 * width and height above zero, get_info() labels them, and item_action() stores the click. The
 * first two read with the levels button as it is pressed at that moment.
 */
#include "gui/load_relief_frame.h"

#include <cstdio>
#include <memory>
#include <string>

#include "dataobj/environment.h"
#include "dataobj/height_map_loader.h"
#include "dataobj/settings.h"
#include "dataobj/translator.h"
#include "gui/velwin.h"
#include "gui/welt.h"

load_relief_frame_t::load_relief_frame_t(settings_t *game_settings)
    : savegame_frame_t(nullptr, false, "maps/", env_t::show_delete_buttons), game_settings(game_settings)
{
	levels_button.init(button_t::square_state, "Maximize height levels");
	levels_button.pressed = env_t::new_height_map_conversion;
	button_column->add_component(&levels_button);
	add_path((std::string(env_t::program_dir) + env_t::objfilename + "maps/").c_str());
	set_name(translator::translate("Lade Relief"));
	game_settings->heightfield.clear();
}

bool load_relief_frame_t::check_file(const char *fullpath, const char *)
{
	height_map_loader_t loader(levels_button.pressed);
	std::unique_ptr<sint8[]> heights;
	sint16 w = 0, h = 0;
	return loader.get_height_data_from_file(fullpath, sint8(game_settings->groundwater), heights, w, h, true) &&
	    w > 0 && h > 0;
}

const char *load_relief_frame_t::get_info(const char *fullpath)
{
	// The result points into this static buffer, so the next call overwrites it.
	static char size[64];
	height_map_loader_t loader(levels_button.pressed);
	std::unique_ptr<sint8[]> heights;
	sint16 w = 0, h = 0;
	if (!loader.get_height_data_from_file(fullpath, sint8(game_settings->groundwater), heights, w, h, true)) {
		return "";
	}
	std::snprintf(size, sizeof size, "%i x %i", w, h);
	// The button's state reaches the environment only after an image was read successfully.
	env_t::new_height_map_conversion = levels_button.pressed;
	return size;
}

bool load_relief_frame_t::item_action(const char *fullpath)
{
	game_settings->heightfield = fullpath;
	if (auto *dialog = dynamic_cast<welt_gui_t *>(win_get_magic(magic_welt_gui_t))) {
		dialog->update_preview(true);
	}
	return false;
}
