// The attraction editor: city and land attractions and the monuments not yet built, by date and rotation.
#pragma once

#include "descriptor/building_desc.h"
#include "gui/extend_edit.h"

class tool_build_house_t;

class curiosity_edit_frame_t : public extend_edit_gui_t {
public:
	explicit curiosity_edit_frame_t(player_t *player);

	const char *get_help_filename() const override { return "curiosity_build.txt"; }
	void fill_list(bool translate) override;
	void change_item_info(int index) override;
	bool action_triggered(gui_action_creator_t *creator, value_t value) override;
	/// Drops a monument that has been built meanwhile.
	void draw(scr_coord pos, scr_size size) override;

	static tool_build_house_t &haus_tool();
	static cbuffer_t param_str;

private:
	const building_desc_t *selected_desc = nullptr;
	vector_tpl<const building_desc_t *> building_descs{16};
	button_t city_attraction_button;
	button_t land_attraction_button;
	button_t monument_button;
};
