#include "gui/components/gui_component.h"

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

	switch (alignment & (align_mask_v | align_exterior_v)) {
	case 0x00:
		if (offset.y != 0) {
			p.y = offset.y;
		}
		break;
	case align_top:
		p.y = op.y + offset.y;
		break;
	case align_center_v:
	case align_center_v | align_exterior_v:
		p.y = op.y + offset.y + (os.h - s.h) / 2;
		break;
	case align_bottom:
		p.y = op.y + offset.y + os.h - s.h;
		break;
	case align_top | align_exterior_v:
		p.y = op.y + offset.y + os.h;
		break;
	case align_bottom | align_exterior_v:
		p.y = op.y - offset.y - s.h;
		break;
	default:
		break; // align_exterior_v alone keeps y
	}

	switch (alignment & (align_mask_h | align_exterior_h)) {
	case 0x00:
		if (offset.x != 0) {
			p.x = offset.x;
		}
		break;
	case align_left:
		p.x = op.x + offset.x;
		break;
	case align_center_h:
	case align_center_h | align_exterior_h:
		p.x = op.x + offset.x + (os.w - s.w) / 2;
		break;
	case align_right:
		p.x = op.x - offset.x + os.w - s.w;
		break;
	case align_left | align_exterior_h:
		p.x = op.x + offset.x + os.w;
		break;
	case align_right | align_exterior_h:
		p.x = op.x - offset.x - s.w;
		break;
	default:
		break; // align_exterior_h alone keeps x
	}

	set_pos(p);
	set_size(s);
}
