#include "display/velview.h"

#include "display/velcolor.h"
#include "display/velgraph16.h"
#include "velworld.h"

void main_view_t::display(bool dirty)
{
	// The ground is drawn by the map's own drawing; here only the area around it.
	if (dirty || (welt && welt->is_background_dirty())) {
		display_fillbox_wh_rgb(0, 0, display_get_width(), display_get_height(), color_idx_to_rgb(0), true);
		if (welt) {
			welt->unset_background_dirty();
		}
	}
}

void main_view_t::clear_prepared()
{
}
