// The factory editor: a single factory or a whole supply chain, by date, kind of chain, rotation and production.
#pragma once

#include "gui/components/gui_numberinput.h"
#include "gui/extend_edit.h"

class factory_desc_t;
class tool_build_factory_t;
class tool_build_land_chain_t;
class tool_city_chain_t;

class factory_edit_frame_t : public extend_edit_gui_t {
public:
	explicit factory_edit_frame_t(player_t *player);

	const char *get_help_filename() const override { return "factory_build.txt"; }
	void fill_list(bool translate) override;
	// A row number in the visible list; a value outside it clears the choice.
	void change_item_info(int index) override;
	bool action_triggered(gui_action_creator_t *creator, value_t value) override;
	void set_windowsize(scr_size size) override;

	static tool_build_land_chain_t &land_chain_tool();
	static tool_city_chain_t &city_chain_tool();
	static tool_build_factory_t &fab_tool();
	static cbuffer_t param_str;

	uint32 get_production_value() const { return production_value; }

private:
	// Null while nothing is chosen. Comparing against it tells a new choice from a mere change of
	// options.
	const factory_desc_t *selected_desc = nullptr;
	uint32 production_value = 0;
	// In the order of the visible rows, so a row number is an index here.
	vector_tpl<const factory_desc_t *> factory_descs{16};
	// Never pressed together with land_chain_button; each switches the other off.
	button_t city_chain_button;
	button_t land_chain_button;
	gui_numberinput_t production_input;
};
