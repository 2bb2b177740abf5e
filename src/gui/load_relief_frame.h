// The chooser of a height map image for the next new world.
#pragma once

#include "gui/components/gui_button.h"
#include "gui/savegame_frame.h"

class settings_t;

/// Lists the images of "maps/" that the height map reader accepts, with their size; a click names the image in
/// the settings and shows it in the new-world dialog's preview.
class load_relief_frame_t : public savegame_frame_t {
public:
	explicit load_relief_frame_t(settings_t *game_settings);

	const char *get_help_filename() const override { return "load_relief.txt"; }

protected:
	bool check_file(const char *fullpath, const char *suffix) override;
	const char *get_info(const char *fullpath) override;
	bool item_action(const char *fullpath) override;

private:
	button_t levels_button;
	settings_t *game_settings;
};
