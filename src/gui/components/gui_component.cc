#include "gui/components/gui_component.h"

#include "velevent.h"

namespace {

/// One axis of align_to(). `code` is 0 (none), 1 (start), 2 (centre) or 3 (end); `end_sign` is how the offset
/// counts for the end alignment, which differs between the axes.
scr_coord_val align_axis(int code, bool exterior, scr_coord_val p, scr_coord_val s, scr_coord_val op, scr_coord_val os,
    scr_coord_val off, int end_sign)
{
	if (code == 2) {
		return op + off + (os - s) / 2;
	}
	if (exterior) {
		switch (code) {
		case 1:
			return op + off + os; // after the other
		case 3:
			return op - off - s; // before the other
		default:
			return p;
		}
	}
	switch (code) {
	case 0:
		return off != 0 ? off : p;
	case 1:
		return op + off;
	default:
		return op + end_sign * off + os - s;
	}
}

} // namespace

void gui_component_t::align_to(gui_component_t *other, control_alignment_t alignment, scr_coord offset)
{
	if (!other || alignment == 0) {
		return;
	}
	scr_coord p = get_pos();
	scr_size s = get_size();
	const scr_coord op = other->get_pos();
	const scr_size os = other->get_size();

	if (alignment & align_stretch_v) {
		s.h = os.h;
	}
	if (alignment & align_stretch_h) {
		s.w = os.w;
	}
	p.y = align_axis(alignment & align_mask_v, alignment & align_exterior_v, p.y, s.h, op.y, os.h, offset.y, 1);
	p.x = align_axis((alignment & align_mask_h) >> 2, alignment & align_exterior_h, p.x, s.w, op.x, os.w, offset.x, -1);

	set_pos(p);
	set_size(s);
}

event_t translate_event(const event_t &ev, scr_coord offset)
{
	event_t copy = ev;
	copy.mouse_x -= offset.x;
	copy.mouse_y -= offset.y;
	copy.click_x -= offset.x;
	copy.click_y -= offset.y;
	return copy;
}
