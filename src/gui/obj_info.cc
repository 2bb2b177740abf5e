/*
 * Shows an object's own description beside a small view of it. The view holds the object, and text
 * and position are asked from it each time, so the window copes with the object being gone.
 * Drawing refills the text and resizes the window only when the text changed.
 */
#include "gui/obj_info.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "dataobj/translator.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/gui_theme.h"
#include "velobj.h"
#include "veltool.h"
#include "velworld.h"

// Never below 64 by 56; a raster width of 128 gives 128 by 112.
scr_size obj_infowin_t::view_size()
{
	return scr_size(std::max<scr_coord_val>(64, base_tile_raster_width),
	    std::max<scr_coord_val>(56, scr_coord_val(base_tile_raster_width * 7 / 8)));
}

obj_infowin_t::obj_infowin_t(const obj_t *obj)
    : base_infowin_t(translator::translate(obj->get_name()), obj->get_owner()), view(obj, view_size())
{
	// Larger tiles get a wider text, so that the view does not squeeze it.
	info_text_area.set_width(
	    3 * gui_theme_t::gui_hspace + 4 * gui_theme_t::gui_button_size.w + base_tile_raster_width - 64);
	fill_buffer();
	set_embedded(&view);
}

void obj_infowin_t::fill_buffer()
{
	info_text.clear();
	// Without an object the text stays empty.
	if (const obj_t *obj = view.get_obj()) {
		obj->info(info_text);
	}
}

void obj_infowin_t::draw(scr_coord pos, scr_size size)
{
	// A copy is needed because fill_buffer overwrites the same buffer.
	const std::string before(info_text.get_str(), info_text.len());
	fill_buffer();
	if (before != std::string_view(info_text.get_str(), info_text.len())) {
		recalc_size();
	}
	gui_frame_t::draw(pos, size);
}

koord3d obj_infowin_t::get_weltpos(bool)
{
	return view.get_obj() ? view.get_obj()->get_pos() : koord3d::invalid;
}

// True only if the viewport is centred exactly on the object, without any pixel offset.
bool obj_infowin_t::is_weltpos()
{
	const viewport_t *vp = karte_t::world ? karte_t::world->get_viewport() : nullptr;
	const koord3d at = get_weltpos(false);
	return vp && at != koord3d::invalid && vp->get_x_off() == 0 && vp->get_y_off() == 0 &&
	    vp->get_world_position() == vp->get_map2d_coord(at);
}

void obj_infowin_t::send_simple_tool(uint16 number, const char *param)
{
	// Static, so the text outlives this call; longer parameters are cut to 255 characters.
	static char buffer[256];
	karte_t *world = karte_t::world;
	tool_t *tool = number < tool_t::simple_tool.get_count() ? tool_t::simple_tool[number] : nullptr;
	if (!world || !tool) {
		return;
	}
	snprintf(buffer, sizeof(buffer), "%s", param);
	tool->default_param = buffer;
	world->set_tool(tool, world->get_active_player());
}
