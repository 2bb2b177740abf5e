// A small view onto the map that follows a map object.
#pragma once

#include "gui/components/gui_world_view.h"
#include "velobj.h"

/// Centred on a map object (a vehicle, a building, a sign), following it as it moves. The object belongs to the
/// caller, who keeps it alive while the view exists.
class obj_view_t : public world_view_t {
public:
	obj_view_t(const obj_t *obj, scr_size size);

	/// Aircraft fly high above their ground, so their view reaches further up.
	void set_size(scr_size size) override;
	void draw(scr_coord offset) override { internal_draw(offset, obj); }
	koord3d get_location() override { return obj ? obj->get_pos() : koord3d::invalid; }

	const obj_t *get_obj() const { return obj; }

private:
	const obj_t *obj;
};
