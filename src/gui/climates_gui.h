// The climate window: water level, mountains, snow lines, the climates' heights, trees, lakes and rivers.
#pragma once

#include <memory>

#include "dataobj/settings.h"
#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_numberinput.h"
#include "gui/gui_frame.h"

/// Writes straight into the given settings: those of the next new world, or of the running one. In a network
/// game every machine changes the running game's settings at one sync step: each change is then sent as a
/// command and arrives at the next step.
class climate_gui_t : public gui_frame_t, public action_listener_t {
public:
	explicit climate_gui_t(settings_t *settings);

	const char *get_help_filename() const override { return "climates.txt"; }
	bool has_sticky() const override { return false; }
	bool action_triggered(gui_action_creator_t *creator, value_t value) override;

	/// Shows another number of rivers, within the field's limits, without telling the listeners.
	void update_river_number(sint16 number);

private:
	/// The six land climates from desert to rocky.
	static constexpr int LAND_CLIMATES = 6;

	/// Sends the change of a network game's record.
	void share_change();

	/// What the controls edit: the record itself, or in a network game a copy.
	settings_t *settings;
	/// In a network game: the running world's record, the copy as last sent, and the copy being edited.
	settings_t *running = nullptr;
	std::unique_ptr<settings_t> sent, edited;
	gui_numberinput_t water_level, mountain_height, mountain_roughness, snowline_winter;
	gui_numberinput_t climate_borders[LAND_CLIMATES];
	gui_numberinput_t river_n, river_min, river_max;
	gui_label_buf_t summer_snowline;
	button_t no_tree, lake;
};
