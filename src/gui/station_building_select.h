// The station building chooser: the layouts of a station building, one of which the station tool then places.
#pragma once

#include <memory>
#include <vector>

#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_image_list.h"
#include "gui/gui_frame.h"

class building_desc_t;
class tool_build_station_t;

class station_building_select_t : public gui_frame_t, public action_listener_t {
public:
	explicit station_building_select_t(const building_desc_t *desc);

	bool action_triggered(gui_action_creator_t *creator, value_t value) override;

	static tool_build_station_t &tool();

	const button_t &get_layout_button(int i) const { return layout_buttons[i]; }

private:
	button_t layout_buttons[4];
	const building_desc_t *station_desc;
	std::vector<std::unique_ptr<gui_building_t>> pictures;
};
