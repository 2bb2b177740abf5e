/*
 * Keeps a ground's window in step with the ground by reading title, text and owner again in each
 * draw. The ground must outlive the window, as gr is a plain pointer.
 */
#include "gui/grund_info.h"

#include <string>
#include <string_view>

#include "boden/grund.h"
#include "dataobj/translator.h"
#include "display/viewport.h"
#include "gui/obj_info.h"
#include "velworld.h"

grund_info_t::grund_info_t(const grund_t *gr)
    : base_infowin_t(translator::translate(gr->get_name())), gr(gr), view(gr->get_pos(), obj_infowin_t::view_size())
{
	take_owner();
	info_text.clear();
	gr->info(info_text);
	set_embedded(&view);
}

void grund_info_t::take_owner()
{
	if (gr->get_objlist().get_top() > 0) {
		if (const obj_t *first = gr->obj_bei(0)) {
			set_owner(first->get_owner());
		}
	}
}

void grund_info_t::draw(scr_coord pos, scr_size size)
{
	set_dirty();
	take_owner();
	set_name(translator::translate(gr->get_name()));
	// The old text is kept for comparison, so the layout is recalculated when the text changed and
	// not on each frame.
	const std::string before(info_text.get_str(), info_text.len());
	info_text.clear();
	gr->info(info_text);
	if (before != std::string_view(info_text.get_str(), info_text.len())) {
		recalc_size();
	}
	gui_frame_t::draw(pos, size);
}

koord3d grund_info_t::get_weltpos(bool)
{
	return gr->get_pos();
}

bool grund_info_t::is_weltpos()
{
	const viewport_t *vp = karte_t::world ? karte_t::world->get_viewport() : nullptr;
	return vp && vp->get_x_off() == 0 && vp->get_y_off() == 0 &&
	    vp->get_world_position() == vp->get_map2d_coord(gr->get_pos());
}

void grund_info_t::map_rotate90(sint16 new_ysize)
{
	// The view holds its own location, so it has to be turned with the map; get_weltpos asks the
	// ground instead.
	koord3d at = view.get_location();
	at.rotate90(new_ysize);
	view.set_location(at);
}
