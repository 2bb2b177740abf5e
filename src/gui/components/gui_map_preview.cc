/*
 * Draws a sunken frame and, if there is map data, the samples inside it.
 */
#include "gui/components/gui_map_preview.h"

#include "display/velcolor.h"

gui_map_preview_t::gui_map_preview_t()
{
	set_size(scr_size(SIZE, SIZE));
}

void gui_map_preview_t::draw(scr_coord offset)
{
	const scr_coord at = offset + get_pos();
	display_ddd_box_clip_rgb(at.x, at.y, get_size().w, get_size().h, color_idx_to_rgb(229), color_idx_to_rgb(233));
	// An empty array has no element (0, 0) to point to.
	if (map_data && map_data->get_width() && map_data->get_height()) {
		display_array_wh(
		    at.x + 1, at.y + 1, map_data->get_width(), map_data->get_height(), &map_data->at(0, 0));
	}
}
