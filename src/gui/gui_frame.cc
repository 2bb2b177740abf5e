/*
 * Gives windows their common behaviour: title bar space, size limits, event translation and
 * painting of background, contents and shadows. The contents are the table this class inherits,
 * placed below the title bar. Changes of size go through set_windowsize, which applies the
 * minimum, lays out the table and sets dirty; the next draw marks the window's area for the screen
 * and clears the flag.
 */
#include "gui/gui_frame.h"

#include <algorithm>

#include "dataobj/environment.h"
#include "display/velgraph16.h"
#include "gui/gui_theme.h"
#include "gui/velwin.h"
#include "player/velplayer.h"
#include "velevent.h"

namespace {

scr_size max_size(scr_size a, scr_size b)
{
	return scr_size(std::max(a.w, b.w), std::max(a.h, b.h));
}

} // namespace

gui_frame_t::gui_frame_t(const char *name, const player_t *owner)
    : gui_aligned_container_t(0, 0), name(name), owner(owner)
{
	set_pos(scr_coord(0, gui_theme_t::gui_titlebar_height));
}

void gui_frame_t::set_transparent(uint8 percent, PIXVAL color)
{
	percent_transparent = percent;
	color_transparent = color;
	opaque = percent == 0;
}

FLAGGED_PIXVAL gui_frame_t::get_titlecolor() const
{
	if (owner) {
		return color_idx_to_rgb(owner->get_player_color1() + 1) | 0x800000;
	}
	return env_t::default_window_title_color;
}

void gui_frame_t::place_contents()
{
	set_pos(scr_coord(0, has_title() ? gui_theme_t::gui_titlebar_height : 0));
}

void gui_frame_t::set_windowsize(scr_size new_size)
{
	place_contents();
	if (new_size != windowsize) {
		const scr_coord p = win_get_pos(this);
		// Marks the old area before the size changes, since a shrinking window would otherwise
		// leave its former edge on the screen.
		mark_rect_dirty_wc(p.x, p.y, p.x + windowsize.w, p.y + windowsize.h);
		windowsize = max_size(new_size, min_windowsize);
		dirty = true;
	}
	if (has_table()) {
		// Runs even for an unchanged size, as the contents may need a new layout. With a title bar
		// of 16, a window 300 high leaves 284 for the table.
		gui_aligned_container_t::set_size(windowsize - scr_size(0, get_pos().y));
	}
}

void gui_frame_t::reset_min_windowsize()
{
	place_contents();
	if (!has_table()) {
		return;
	}
	// Compared before the minimum is replaced: a window at its minimum follows the contents, a
	// larger one keeps its size unless the new minimum exceeds it.
	const bool at_minimum = windowsize == min_windowsize;
	const scr_size content_min = gui_aligned_container_t::get_min_size();
	min_windowsize = scr_size(content_min.w + get_pos().x, content_min.h + get_pos().y);
	set_windowsize(at_minimum ? min_windowsize : max_size(windowsize, min_windowsize));
}

void gui_frame_t::resize(scr_coord delta)
{
	dirty = true;
	const scr_size old_size = windowsize;
	const scr_size wanted = max_size(scr_size(windowsize.w + delta.x, windowsize.h + delta.y), min_windowsize);
	set_windowsize(wanted);
	// Reports the change that took place, not the one asked for: a width of 200 dragged by -50
	// against a minimum of 180 moves the drag start by -20.
	change_drag_start(windowsize.w - old_size.w, windowsize.h - old_size.h);
}

bool gui_frame_t::infowin_event(const event_t *ev)
{
	switch (ev->event_class) {
	case EVC_WINDOW_RESIZE: {
		const scr_coord delta((resize_mode & horizontal_resize) ? ev->mouse_x - ev->click_x : 0,
		    (resize_mode & vertical_resize) ? ev->mouse_y - ev->click_y : 0);
		resize(delta);
		return true;
	}
	case EVC_WINDOW_MIN_SIZE:
		set_windowsize(min_windowsize);
		resize(scr_coord(0, 0));
		return true;
	case EVC_SYSTEM:
		if (ev->event_code == SYS_THEME_CHANGED) {
			if (has_table()) {
				reset_min_windowsize();
			}
			return true;
		}
		break;
	case EVC_WINDOW:
		if (ev->event_code >= WIN_OPEN && ev->event_code <= WIN_TOP) {
			dirty = true;
			clear_list_changed();
		}
		break;
	default:
		break;
	}
	// The event is const, and the contents count from below the title bar: y = 30 under a bar of
	// 16 becomes 14.
	event_t copy = *ev;
	if (has_title()) {
		copy.mouse_y -= gui_theme_t::gui_titlebar_height;
		copy.click_y -= gui_theme_t::gui_titlebar_height;
	}
	return gui_aligned_container_t::infowin_event(&copy);
}

void gui_frame_t::draw(scr_coord pos, scr_size size)
{
	const scr_coord_val t = has_title() ? gui_theme_t::gui_titlebar_height : 0;
	if (opaque) {
		display_img_stretch(gui_theme_t::windowback, scr_rect(pos.x, pos.y + t, size.w, size.h - t));
		if (dirty) {
			// The whole window: a newly opened or raised one has no other part that would show its contents.
			mark_rect_dirty_wc(pos.x, pos.y, pos.x + size.w, pos.y + size.h);
		}
	}
	else {
		if (dirty) {
			mark_rect_dirty_wc(pos.x, pos.y, pos.x + size.w, pos.y + t + size.h);
		}
		display_blend_wh_rgb(pos.x + 1, pos.y + t, size.w - 2, size.h - t, color_transparent, percent_transparent);
	}
	dirty = false;

	// Within the clip of the window layer; components may push a clip of their own.
	const clip_dimension old_clip = display_get_clip_wh();
	display_set_clip_wh(pos.x + 1, pos.y + t, size.w - 2, size.h - t, 0, true);
	gui_aligned_container_t::draw(pos);
	display_set_clip_wh(old_clip.x, old_clip.y, old_clip.w, old_clip.h);

	// Drawn after the old clip is back, because both strips lie outside the window's own
	// rectangle.
	if (gui_theme_t::gui_drop_shadows) {
		display_blend_wh_rgb(pos.x + size.w, pos.y + 1, 2, size.h, color_idx_to_rgb(240), 50);
		display_blend_wh_rgb(pos.x + 1, pos.y + size.h, size.w, 2, color_idx_to_rgb(240), 50);
	}
}
