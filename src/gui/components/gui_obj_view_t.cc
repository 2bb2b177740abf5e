/*
 * Recomputes the map view's offsets whenever its size is set; a null object gets the smaller
 * reach.
 */
#include "gui/components/gui_obj_view_t.h"

obj_view_t::obj_view_t(const obj_t *obj, scr_size size) : world_view_t(size), obj(obj)
{
	obj_view_t::set_size(size);
}

void obj_view_t::set_size(scr_size size)
{
	gui_component_t::set_size(size);
	calc_offsets(size, obj && obj->get_typ() == obj_t::air_vehicle ? 11 : 5);
}
