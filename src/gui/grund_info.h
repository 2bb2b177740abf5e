// The information window of one ground of a map square.
#pragma once

#include "gui/base_info.h"
#include "gui/components/gui_world_view.h"

class grund_t;

/// Title, owner colour and text follow the ground on every frame. The ground closes the window when it is
/// deleted.
class grund_info_t : public base_infowin_t {
public:
	explicit grund_info_t(const grund_t *gr);

	void draw(scr_coord pos, scr_size size) override;
	koord3d get_weltpos(bool) override;
	bool is_weltpos() override;
	void map_rotate90(sint16 new_ysize) override;

	location_view_t &get_view() { return view; }

private:
	/// The owner of the first object, which is a way when there is one.
	void take_owner();

	const grund_t *gr;
	location_view_t view;
};
