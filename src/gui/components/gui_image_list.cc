/*
 * Draws entries in a grid of equal cells and turns a click back into an entry number, and
 * assembles a building's picture from one image per tile. The grid's drawing and its hit test must
 * lay out cells alike: both start BORDER pixels in and wrap after columns() or rows(), depending
 * on the fill direction. A pick goes to the listeners as its slot number. The building computes
 * its images and their bounding box in init(), and its size and drawing rest on that box.
 */
#include "gui/components/gui_image_list.h"

#include <algorithm>
#include <cstdio>

#include "descriptor/building_desc.h"
#include "display/velgraph16.h"
#include "gui/components/gui_image.h"
#include "velevent.h"
#include "velsys.h"

gui_image_list_t::gui_image_list_t(vector_tpl<image_data_t *> *new_images) : images(new_images) {}

// A cell size or a component size of zero gives no columns or rows rather than a division by zero.
int gui_image_list_t::columns() const
{
	return grid.w > 0 ? std::max(0, (size.w - 2 * BORDER) / grid.w) : 0;
}

int gui_image_list_t::rows() const
{
	return grid.h > 0 ? std::max(0, (size.h - 2 * BORDER) / grid.h) : 0;
}

int gui_image_list_t::slot_at(scr_coord_val x, scr_coord_val y) const
{
	const scr_coord_val px = x - BORDER;
	const scr_coord_val py = y - BORDER;
	// Negative coordinates are refused before dividing, since -3 / 16 is 0 and would hit the first
	// cell.
	if (px < 0 || py < 0 || px >= size.w - 2 * BORDER || py >= size.h - 2 * BORDER || grid.w <= 0 || grid.h <= 0) {
		return -1;
	}
	const int c = px / grid.w;
	const int r = py / grid.h;
	// With 4 columns of 16 x 16 cells, the point (40, 25) becomes (36, 21) inside the border, so
	// column 2, row 1 and slot 2 + 1 * 4 = 6.
	const int slot = fill_horizontally ? c + r * columns() : r + c * rows();
	if (!images || slot < 0 || uint32(slot) >= images->get_count() || (*images)[uint32(slot)]->image == IMG_EMPTY) {
		return -1;
	}
	return slot;
}

int gui_image_list_t::index_at(scr_coord parent, int x, int y) const
{
	return slot_at(x - parent.x - pos.x, y - parent.y - pos.y);
}

bool gui_image_list_t::infowin_event(const event_t *ev)
{
	if ((ev->event_class == EVC_PRESS || ev->event_class == EVC_DOUBLE_PRESS) && ev->event_code == BUTTON_LEFT) {
		const int slot = slot_at(ev->click_x, ev->click_y);
		if (slot >= 0) {
			notify_listeners(value_t(sint64(slot)));
			return true;
		}
	}
	return false;
}

void gui_image_list_t::recalc_size()
{
	const int n = images ? int(images->get_count()) : 0;
	const int c = columns();
	// Rounds up: 10 entries in 4 columns take (10 + 3) / 4 = 3 rows. Without room for a column,
	// one row per entry is assumed; an empty list keeps one row.
	const int needed_rows = c > 0 ? (n + c - 1) / c : n;
	gui_component_t::set_size(scr_size(size.w, grid.h * std::max(1, needed_rows) + 2 * BORDER));
}

void gui_image_list_t::draw(scr_coord offset)
{
	if (!images || images->empty()) {
		return;
	}
	const int wrap = fill_horizontally ? columns() : rows();
	if (wrap <= 0) {
		return;
	}
	const scr_coord start = offset + pos + scr_coord(BORDER, BORDER);
	const int hover = index_at(offset, get_mouse_x(), get_mouse_y());
	scr_coord_val x = start.x;
	scr_coord_val y = start.y;
	int in_line = 0;
	int shown = 0;
	for (image_data_t *entry : *images) {
		if (entry->count >= 0) {
			if (entry->lcolor != NO_BAR) {
				display_fillbox_wh_clip_rgb(x + 1, y + grid.h - 5, grid.w / 2 - 1, 4, PIXVAL(entry->lcolor), true);
			}
			if (entry->rcolor != NO_BAR) {
				display_fillbox_wh_clip_rgb(
				    x + grid.w / 2, y + grid.h - 5, grid.w - grid.w / 2 - 1, 4, PIXVAL(entry->rcolor), true);
			}
			if (shown == hover) {
				display_ddd_box_clip_rgb(
				    x, y, grid.w, grid.h, color_idx_to_rgb(COL_LIGHT_GREY), color_idx_to_rgb(COL_DARK_GREY));
			}
			if (entry->image != IMG_EMPTY) {
				scr_coord_val ox = 0, oy = 0, w = 0, h = 0;
				// Subtracting the image's own offset puts its visible part 2 pixels from the left
				// edge, with its bottom just above the colour bars.
				display_get_base_image_offset(entry->image, &ox, &oy, &w, &h);
				display_base_img(entry->image, x + 2 - ox, y + grid.h - 6 - oy - h, player_nr, false, true, 0);
			}
			if (entry->count > 0) {
				char text[16];
				std::snprintf(text, sizeof text, "%d", entry->count);
				const PIXVAL black = color_idx_to_rgb(COL_BLACK);
				// Nine black copies around the final position form an outline, so the white number
				// must be drawn last.
				for (int dy = -3; dy <= -1; dy++) {
					for (int dx = 1; dx <= 3; dx++) {
						display_text_proportional_len_clip_rgb(x + dx, y + dy, text, align_left | text_clip, black, true);
					}
				}
				display_text_proportional_len_clip_rgb(
				    x + 2, y - 2, text, align_left | text_clip, color_idx_to_rgb(COL_WHITE), true);
			}
			shown++;
		}
		// Hidden entries use up their cell too, which keeps the cells in step with slot_at().
		if (++in_line >= wrap) {
			in_line = 0;
			if (fill_horizontally) {
				x = start.x;
				y += grid.h;
			}
			else {
				y = start.y;
				x += grid.w;
			}
		}
		else if (fill_horizontally) {
			x += grid.w;
		}
		else {
			y += grid.h;
		}
	}
}

gui_building_t::gui_building_t(const building_desc_t *new_desc, int new_layout)
{
	init(new_desc, new_layout);
}

gui_building_t::~gui_building_t()
{
	clear();
}

void gui_building_t::clear()
{
	for (gui_image_t *image : images) {
		delete image;
	}
	images.clear();
}

// The old images are deleted before new ones are made, so this may be called again; a null
// building leaves no images and a zero size.
void gui_building_t::init(const building_desc_t *new_desc, int new_layout)
{
	tl = br = scr_coord(0, 0);
	clear();
	desc = new_desc;
	layout = new_layout;
	if (!desc) {
		return;
	}
	const koord s = desc->get_size(uint8(layout));
	const scr_coord_val quarter = base_tile_raster_width / 4;
	for (sint16 x = 0; x < s.x; x++) {
		for (sint16 y = 0; y < s.y; y++) {
			const building_tile_desc_t *tile = desc->get_tile(uint8(layout), x, y);
			if (!tile) {
				continue;
			}
			image_id id = tile->get_background(0, 0, 0);
			if (id == IMG_EMPTY) {
				id = tile->get_foreground(0, 0);
			}
			if (id == IMG_EMPTY) {
				continue;
			}
			gui_image_t *image = new gui_image_t(id, 0, 0, false);
			// Tiles form a diamond: with a raster of 64, tile (1, 0) lies at (32, 16) and tile (0,
			// 1) at (-32, 16).
			const scr_coord p((x - y) * 2 * quarter, (x + y) * quarter);
			image->set_pos(p);
			images.append(image);
			scr_coord_val ox = 0, oy = 0, w = 0, h = 0;
			display_get_base_image_offset(id, &ox, &oy, &w, &h);
			tl = scr_coord(std::min(tl.x, p.x + ox), std::min(tl.y, p.y + oy));
			br = scr_coord(std::max(br.x, p.x + ox + w), std::max(br.y, p.y + oy + h));
		}
	}
}

scr_size gui_building_t::get_min_size() const
{
	return scr_size(br.x - tl.x, br.y - tl.y);
}

bool gui_building_t::infowin_event(const event_t *ev)
{
	if (ev->event_class == EVC_RELEASE && ev->event_code == BUTTON_LEFT) {
		notify_listeners(value_t(sint64(layout)));
	}
	return false;
}

void gui_building_t::draw(scr_coord offset)
{
	for (gui_image_t *image : images) {
		// Shifts by -tl so that the box's top left, which may be negative, lands on the
		// component's corner.
		image->draw(offset + pos - tl);
	}
}
