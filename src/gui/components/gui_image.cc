/*
 * Draws a single image aligned within its component, and a framed box filled with one colour. The
 * image component takes its size from the image itself, so size and remove_offset must follow
 * every change of id; set_image() sees to that through set_size(), and draw() relies on both.
 */
#include "gui/components/gui_image.h"

#include <cassert>

#include "display/velgraph16.h"
#include "gui/gui_theme.h"

gui_image_t::gui_image_t(image_id new_id, uint8 new_player, uint16 new_alignment, bool remove)
    : alignment(new_alignment), player_nr(new_player)
{
	id = new_id;
	remove_enabled = remove && new_id != IMG_EMPTY;
	remove_offset = scr_coord(0, 0);
	set_size(scr_size(0, 0));
}

void gui_image_t::set_image(image_id new_id, bool remove)
{
	id = new_id;
	remove_enabled = remove && new_id != IMG_EMPTY;
	remove_offset = scr_coord(0, 0);
	// Recomputes size and offset for the new image; the old size passed in survives only for
	// IMG_EMPTY.
	set_size(size);
}

void gui_image_t::set_size(scr_size s)
{
	if (id == IMG_EMPTY) {
		gui_component_t::set_size(s);
		return;
	}
	scr_coord_val x = 0, y = 0, w = 0, h = 0;
	display_get_base_image_offset(id, &x, &y, &w, &h);
	if (remove_enabled) {
		remove_offset = scr_coord(-x, -y);
	}
	// An image of 30x40 at offset (10, 20) gives 40x60, or 30x40 once the offset is removed.
	gui_component_t::set_size(scr_size(x + w + remove_offset.x, y + h + remove_offset.y));
}

scr_size gui_image_t::get_min_size() const
{
	if (id == IMG_EMPTY) {
		return scr_size(0, 0);
	}
	// The result leaves the image's offset out, so it fits the component only when that offset is
	// removed.
	assert(remove_enabled && "gui_image_t::get_min_size needs the offset removed");
	scr_coord_val x = 0, y = 0, w = 0, h = 0;
	display_get_base_image_offset(id, &x, &y, &w, &h);
	return scr_size(w, h);
}

void gui_image_t::draw(scr_coord offset)
{
	if (id == IMG_EMPTY) {
		return;
	}
	scr_coord_val ox = 0, oy = 0, w = 0, h = 0;
	display_get_base_image_offset(id, &ox, &oy, &w, &h);
	scr_coord_val x = offset.x;
	scr_coord_val y = offset.y;
	switch (alignment) {
	case align_center_v:
		y += (size.h - h) >> 1;
		break;
	case align_bottom:
		y += size.h + remove_offset.y - h;
		break;
	case align_center_h:
		x += (size.w - w) >> 1;
		break;
	case align_right:
		x += size.w + remove_offset.x - w;
		break;
	default:
		break;
	}
	x += pos.x + remove_offset.x;
	y += pos.y + remove_offset.y;
	// Index 0 means no blending.
	if (color_index) {
		display_base_img_blend(id, x, y, player_nr, color_index, false, true, 0);
	}
	else {
		display_base_img(id, x, y, player_nr, false, true, 0);
	}
}

gui_colorbox_t::gui_colorbox_t(PIXVAL new_color) : color(new_color)
{
	max_size = scr_size(scr_size::inf.w, gui_theme_t::gui_indicator_size.h);
}

scr_size gui_colorbox_t::get_min_size() const
{
	return gui_theme_t::gui_indicator_size;
}

scr_size gui_colorbox_t::get_max_size() const
{
	// The height is read from the theme on each call, so a later theme change takes effect.
	return scr_size(max_size.w, gui_theme_t::gui_indicator_size.h);
}

void gui_colorbox_t::draw(scr_coord offset)
{
	const scr_coord p = offset + pos;
	const scr_coord_val h = gui_theme_t::gui_indicator_size.h;
	display_ddd_box_clip_rgb(p.x, p.y, size.w, h, color_idx_to_rgb(COL_DARK_GREY), color_idx_to_rgb(COL_LIGHT_GREY));
	// Inset by one pixel on each side to leave the frame visible.
	display_fillbox_wh_clip_rgb(p.x + 1, p.y + 1, size.w - 2, h - 2, color, true);
}
