// The tree editor: plants trees of a chosen kind, optionally beyond their climates and at random ages.
#pragma once

#include "gui/components/gui_image.h"
#include "gui/extend_edit.h"

class tree_desc_t;
class tool_plant_tree_t;

class baum_edit_frame_t : public extend_edit_gui_t {
public:
	explicit baum_edit_frame_t(player_t *player);

	const char *get_help_filename() const override { return "baum_build.txt"; }
	void fill_list(bool translate) override;
	void change_item_info(int index) override;

	static tool_plant_tree_t &baum_tool();
	static cbuffer_t param_str;

private:
	const tree_desc_t *selected_desc = nullptr;
	gui_image_t tree_preview;
	vector_tpl<const tree_desc_t *> tree_descs{16};
};
