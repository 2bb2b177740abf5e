/*
 * Shows a progress bar over the darkened screen during a long task. Each set_progress() on a
 * running display polls one event, stores the progress and redraws the bar if its width in pixels
 * changed. Key and resize events are kept, and the destructor queues them again after asking for
 * the world and the ticker to be redrawn.
 */
#include "velloadingscreen.h"

#include <algorithm>

#include "dataobj/environment.h"
#include "descriptor/skin_desc.h"
#include "display/font.h"
#include "display/velcolor.h"
#include "display/velgraph16.h"
#include "gui/gui_theme.h"
#include "gui/velwin.h"
#include "veldebug.h"
#include "velevent.h"
#include "velskin.h"
#include "velsys.h"
#include "velticker.h"

loadingscreen_t::loadingscreen_t(const char *caption, unsigned maximum, bool with_logo, bool continued) :
    caption(caption), maximum(maximum), with_logo(with_logo)
{
	// A continued screen keeps the picture already there instead of darkening it a second time.
	if (is_display_init() && !continued) {
		display_blend_wh_rgb(0, 0, display_get_width(), display_get_height(), color_idx_to_rgb(COL_BLACK), 50);
		mark_screen_dirty();
		display_logo();
	}
}

loadingscreen_t::~loadingscreen_t()
{
	if (is_display_init()) {
		win_redraw_world();
		mark_screen_dirty();
		ticker::set_redraw_all(true);
	}
	while (!kept_events.empty()) {
		queue_event(kept_events.remove_first());
	}
}

void loadingscreen_t::display_logo()
{
	const skin_desc_t *logo = skinverwaltung_t::biglogosymbol;
	if (!with_logo || !logo) {
		return;
	}
	const image_id first = logo->get_image_id(0);
	if (first == IMG_EMPTY) {
		return;
	}
	// An image the renderer does not know leaves these as they are.
	scr_coord_val x = 0, y0 = 0, w0 = 0, h0 = 0;
	display_get_base_image_offset(first, &x, &y0, &w0, &h0);
	const scr_coord_val width = display_get_width(), height = display_get_height();
	// Four images form a block of two by two around the middle, all placed by the size of the
	// first one: at width 800 and w0 200 the columns start at 200 and 400.
	const scr_coord_val left = width / 2 - w0, right = width / 2;
	const scr_coord_val top = std::max(height / 4 - w0, 1);
	const scr_coord_val bottom = top + y0 + h0;
	const scr_coord_val places[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
	for (uint32 i = 0; i < 4; i++) {
		const image_id image = logo->get_image_id(i);
		if (image != IMG_EMPTY) {
			display_color_img(image, places[i][0], places[i][1], 0, false, true, 0);
		}
	}
}

void loadingscreen_t::set_progress(unsigned progress)
{
	if (!is_display_init() && !(progress != 0 && progress == current)) {
		return;
	}
	event_t *ev = new event_t();
	display_poll_event(ev);
	if (ev->event_class == EVC_KEY) {
		kept_events.append(ev);
	}
	else if (ev->event_class == EVC_SYSTEM && ev->event_code == SYS_QUIT) {
		// Only sets the flag; the task that reports its progress is not stopped here.
		env_t::quit_velmardon = true;
		delete ev;
	}
	else if (ev->event_class == EVC_SYSTEM && ev->event_code == SYS_RESIZE) {
		velgraph_resize(ev->size_w, ev->size_h);
		display_fillbox_wh_rgb(0, 0, display_get_width(), display_get_height(), color_idx_to_rgb(COL_BLACK), true);
		display_logo();
		// No bar has this width, so display() cannot take the wiped screen for up to date.
		drawn_width = -1;
		// Handled here for the loading screen, yet kept so that the resize is queued again once
		// this screen is gone.
		kept_events.append(ev);
	}
	else {
		delete ev;
	}
	current = progress;
	display();
	if (progress > maximum) {
		dbg->error("loadingscreen_t::set_progress", "too much progress: actual = %d max = %d", progress, maximum);
	}
}

void loadingscreen_t::display()
{
	if (!is_display_init()) {
		return;
	}
	const scr_coord_val width = display_get_width(), height = display_get_height();
	// The full bar spans half the screen: at width 800, 50 of 200 gives 100 of 400 pixels. Double
	// arithmetic keeps the product from overflowing, and a maximum of 0 gives an empty bar.
	const int bar_width = maximum == 0 ? 0 : int((double(width / 2) * current) / maximum);
	// Progress that moves the bar by less than a pixel costs no drawing.
	if (bar_width == drawn_width) {
		return;
	}
	drawn_width = bar_width;

	const scr_coord_val font_height = large_font_total_height;
	const scr_coord_val box_height = std::max(font_height + 10, 20);
	const scr_coord_val top = height / 2 - box_height / 2;
	if (detail) {
		display_text_proportional_len_clip_rgb(
		    width / 2, top - font_height - 1, detail, align_center_h, color_idx_to_rgb(215), true);
	}
	display_ddd_box_rgb(width / 4 - 2, top + 1, width / 2 + 4, box_height, color_idx_to_rgb(15), color_idx_to_rgb(11), true);
	display_ddd_box_rgb(
	    width / 4 - 1, top + 2, width / 2 + 2, box_height - 2, color_idx_to_rgb(11), color_idx_to_rgb(15), true);
	display_fillbox_wh_rgb(width / 4, top + 3, width / 2, box_height - 4, color_idx_to_rgb(213), true);
	display_fillbox_wh_rgb(width / 4, top + 5, bar_width, box_height - 8, color_idx_to_rgb(147), true);
	if (caption) {
		display_text_proportional_len_clip_rgb(width / 2, height / 2 - font_height / 2 + 1, caption, align_center_h,
		    gui_theme_t::gui_color_text_highlight, true);
	}
	dr_flush();
}
