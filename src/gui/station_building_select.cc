/*
 * Offers the layouts of a station building as pictures with a button under each, and hands the
 * chosen one to the station tool. Both controls lead to action_triggered, which writes the
 * building and layout into the tool's parameter, activates the tool and closes the window. The
 * choosers share one static tool, which outlives them.
 */
#include "gui/station_building_select.h"

#include <algorithm>

#include "dataobj/translator.h"
#include "descriptor/building_desc.h"
#include "gui/components/gui_label.h"
#include "gui/velwin.h"
#include "utils/cbuffer_t.h"
#include "veltool_station.h"
#include "velworld.h"

namespace {

const char label_text[4][64] = {"sued", "ost", "nord", "west"};

} // namespace

tool_build_station_t &station_building_select_t::tool()
{
	static tool_build_station_t station_tool;
	return station_tool;
}

station_building_select_t::station_building_select_t(const building_desc_t *desc) :
    gui_frame_t(translator::translate("Choose direction")), station_desc(desc)
{
	set_table_layout(1, 0);
	set_alignment(align_center_h | align_top);

	gui_label_buf_t *size = new_component<gui_label_buf_t>();
	size->buf().printf(translator::translate("Width = %d, Height = %d"), int(desc->size.x), int(desc->size.y));
	size->update();

	add_table(2, 2);
	// There are four buttons and labels, so further layouts are not offered.
	const int count = std::min<int>(desc->layouts, 4);
	for (int i = 0; i < count; i++) {
		gui_aligned_container_t *cell = add_table(1, 0);
		cell->set_alignment(align_center_h | align_center_v);
		pictures.push_back(std::make_unique<gui_building_t>(desc, i));
		pictures.back()->add_listener(this);
		add_component(pictures.back().get());
		layout_buttons[i].init(button_t::round_box | button_t::flexible, label_text[i]);
		layout_buttons[i].add_listener(this);
		add_component(&layout_buttons[i]);
		end_table();
	}
	end_table();
	reset_min_windowsize();
	set_windowsize(get_min_windowsize());
}

bool station_building_select_t::action_triggered(gui_action_creator_t *creator, value_t value)
{
	int layout = -1;
	for (int i = 0; i < 4; i++) {
		if (creator == &layout_buttons[i]) {
			layout = i;
		}
	}
	// A button gives the layout by its index, a picture by the value it sends.
	for (const auto &picture : pictures) {
		if (creator == picture.get()) {
			layout = int(value.i);
		}
	}
	if (layout < 0 || layout >= std::min<int>(station_desc->layouts, 4)) {
		return true;
	}
	// Static, so that the text outlasts this window. Layout 2 of a building named "Halt" gives
	// "Halt,2".
	static cbuffer_t default_str;
	default_str.clear();
	default_str.printf("%s,%i", station_desc->get_name(), layout);
	tool_build_station_t &station_tool = tool();
	station_tool.default_param = default_str.get_str();
	karte_t *world = karte_t::world;
	world->set_tool(&station_tool, world->get_active_player());
	// Comes last, because the frame may be gone afterwards.
	destroy_win(this);
	return true;
}
