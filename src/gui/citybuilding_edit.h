// The city building editor: residential, commercial and industrial buildings by kind, date and rotation; several
// chosen at once are placed at random.
#pragma once

#include "descriptor/building_desc.h"
#include "gui/extend_edit.h"

class tool_build_house_t;

/// What the city building and attraction editors show of a building: kind line aside, the levels, dates and author.
void append_building_info(cbuffer_t &buf, const building_desc_t *desc, uint16 mail_level);

class citybuilding_edit_frame_t : public extend_edit_gui_t {
public:
	explicit citybuilding_edit_frame_t(player_t *player);

	const char *get_help_filename() const override { return "citybuilding_build.txt"; }
	void fill_list(bool translate) override;
	void change_item_info(int index) override;
	bool action_triggered(gui_action_creator_t *creator, value_t value) override;

	static tool_build_house_t &haus_tool();
	static cbuffer_t param_str;

private:
	const building_desc_t *selected_desc = nullptr;
	vector_tpl<const building_desc_t *> building_descs{16};
	button_t residential_button;
	button_t commercial_button;
	button_t industrial_button;
};
