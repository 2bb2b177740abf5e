/*
 * Draws a small isometric view of the map around get_location() into a framed box, either still or
 * following an object. A size change computes a list of tile offsets from far to near, and each
 * draw walks that list twice, first for the ground and then for the objects. Map squares are
 * prepared again when the covered area differs from the one remembered from the last draw. Each
 * view enters itself in a shared list, through which invalidate_all() drops the remembered areas.
 */
#include "gui/components/gui_world_view.h"

#include <algorithm>
#include <cassert>

#include "boden/grund.h"
#include "dataobj/environment.h"
#include "display/velcolor.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "vehicle/velvehicle.h"
#include "vehicle/velvehicle_air.h"
#include "velevent.h"
#include "velobj.h"
#include "velplan.h"
#include "velworld.h"

std::vector<world_view_t *> world_view_t::view_list;

// The call is qualified because a virtual call from a constructor would not reach an override
// anyway. It needs raster, which the initialiser list has set by then.
world_view_t::world_view_t(scr_size size) : raster(base_tile_raster_width), display_size(size)
{
	world_view_t::set_size(size);
	view_list.push_back(this);
}

world_view_t::world_view_t() : raster(base_tile_raster_width)
{
	view_list.push_back(this);
}

world_view_t::~world_view_t()
{
	// invalidate_all() dereferences each pointer in the list, so a view has to leave it before it
	// is gone.
	const auto at = std::find(view_list.begin(), view_list.end(), this);
	if (at != view_list.end()) {
		view_list.erase(at);
	}
}

void world_view_t::set_size(scr_size size)
{
	gui_component_t::set_size(size);
	calc_offsets(size, 5);
}

bool world_view_t::infowin_event(const event_t *ev)
{
	assert(karte_t::world);
	if (ev->event_class == EVC_RELEASE && ev->event_code == BUTTON_LEFT) {
		// Positions outside the map are ignored, yet the event still counts as handled, as does
		// any other event.
		const koord3d pos = get_location();
		if (karte_t::world->is_within_limits(pos.get_2d())) {
			karte_t::world->get_viewport()->change_world_position(pos);
		}
	}
	return true;
}

void world_view_t::invalidate_all()
{
	for (world_view_t *view : view_list) {
		view->prepared_area.discard_area();
	}
}

// Each turn of the outer loop adds two screen rows, one with an even x + y and one with the next
// odd sum. With raster 64, a 64 by 64 size and dy_off 5, half is 32 and i starts at -((5 + 2) &
// 0xFFE) = -6. The first offsets are then (-4, -2), (-3, -3) and (-2, -4), followed by the row
// with the sum -5. Both sums that are halved are even, so nothing is lost in the division.
void world_view_t::calc_offsets(scr_size size, sint16 dy_off)
{
	offsets.clear();
	const sint16 half = std::max<sint16>(1, raster / 2);
	const sint32 c = size.w / half;
	for (sint32 i = -((dy_off + size.h / half) & 0xFFE); i < 6; i += 2) {
		for (sint32 h = -2; h < c + 2; h += 2) {
			offsets.push_back(koord(sint16((i + h) / 2), sint16((i - h) / 2)));
		}
		for (sint32 o = -1; o < c + 2; o += 2) {
			offsets.push_back(koord(sint16(((i | 1) + o) / 2), sint16(((i | 1) - o) / 2)));
		}
	}
	// Starting from (0, 0) keeps the centre tile inside the area even when there are no offsets.
	koord lo(0, 0), hi(0, 0);
	for (const koord &k : offsets) {
		lo.x = std::min(lo.x, k.x);
		lo.y = std::min(lo.y, k.y);
		hi.x = std::max(hi.x, k.x);
		hi.y = std::max(hi.y, k.y);
	}
	offsets_area = rect_t(lo, hi.x + 1 - lo.x, hi.y + 1 - lo.y);
}

void world_view_t::internal_draw(scr_coord offset, const obj_t *obj)
{
	karte_t *const welt = karte_t::world;
	assert(welt);
	display_set_image_procs(false);

	const koord3d pos = get_location();
	sint32 dx = 0, dy = 0, rows = 0;
	if (obj) {
		// Whole steps of 32 in the object's height move the centre tile diagonally, and the rest
		// becomes a pixel shift. With a yoff of -40 and raster 64, rows is -1 and dy is 8.
		const sint32 yoff = -obj->get_yoff();
		dx = -(obj->get_xoff() * raster) >> 6;
		dy = ((yoff % 32) * raster) >> 6;
		rows = obj->get_yoff() / 32;
		if (obj->is_moving()) {
			int sx = 0, sy = 0;
			static_cast<const vehicle_base_t *>(obj)->get_screen_offset(sx, sy, raster);
			dx -= sx;
			dy -= sy;
		}
	}

	const grund_t *const centre = welt->lookup_surface(pos.get_2d());
	if (!centre) {
		return;
	}
	const sint32 step = env_t::pak_tile_height_step;
	// place() subtracts the same product for each tile's height, so ground at pos.z ends up level
	// with the centre whatever its height.
	sint32 gz = (step * raster * pos.z) >> 6;
	if (const auto *aircraft = dynamic_cast<const air_vehicle_t *>(obj)) {
		gz += ((aircraft->get_flying_height() - 2 - aircraft->get_hoff(1)) * raster) >> 6;
	}

	const scr_coord inner_pos = offset + get_pos() + scr_coord(1, 1);
	const scr_size inner(get_size().w - 2, get_size().h - 2);
	const clip_dimension old_clip = display_get_clip_wh();
	// Leaves before any tiles are prepared or the clip is changed when the box is empty or wholly
	// outside the current clip.
	if (inner.w <= 0 || inner.h <= 0 || inner_pos.x >= old_clip.xx || inner_pos.y >= old_clip.yy ||
	    inner_pos.x + inner.w <= old_clip.x || inner_pos.y + inner.h <= old_clip.y) {
		return;
	}

	rect_t area = offsets_area;
	area.origin += koord(sint16(pos.x + rows), sint16(pos.y + rows));
	area.mask(rect_t(koord(0, 0), welt->get_size()));
	// Preparing is skipped while the view stays on the same tiles. The old area is handed over as
	// well, so it may only be overwritten after the call.
	if (area != prepared_area) {
		welt->prepare_tiles(area, prepared_area);
		prepared_area = area;
	}

	display_set_clip_wh(inner_pos.x, inner_pos.y, inner.w, inner.h, 0, true);
	mark_rect_dirty_wc(inner_pos.x, inner_pos.y, inner_pos.x + inner.w, inner_pos.y + inner.h);
	const PIXVAL background =
	    grund_t::underground_mode != grund_t::ugm_none ? color_idx_to_rgb(240) : PIXVAL(env_t::background_color);
	display_fillbox_wh_clip_rgb(inner_pos.x, inner_pos.y, inner.w, inner.h, background, true);

	const sint32 x_base = dx + (inner.w - raster) / 2;
	// A moving object is kept near the middle of the box, while a still view puts its tile at the
	// bottom. With inner.h 126 and raster 64 the lift is 15 or 62.
	const sint32 lift = obj && obj->is_moving() ? inner.h / 2 - (3 * raster) / 4 : inner.h - raster;
	const sint32 y_base = gz + dy + lift;

	// Where the tile of an offset goes, and the square that is there (null off the map or without ground).
	struct placed_t {
		const planquadrat_t *plan;
		sint32 x, y, h;
	};
	const auto place = [&](koord off, placed_t &out) {
		const koord k(sint16(pos.x + rows + off.x), sint16(pos.y + rows + off.y));
		// One tile along x goes half a raster right and a quarter down, and one along y goes half
		// a raster left and a quarter down. At raster 64, offset (1, 0) gives 32 and 16.
		out.x = x_base + ((off.x - off.y) * raster * 32) / 64;
		out.plan = nullptr;
		out.h = 0;
		out.y = ((off.x + off.y) * raster * 16) / 64 + y_base;
		if (k.x >= 0 && k.y >= 0) {
			out.plan = welt->access(k);
			if (const grund_t *gr = out.plan ? out.plan->get_kartenboden() : nullptr) {
				out.h = gr->get_hoehe();
				if (grund_t::underground_mode == grund_t::ugm_level) {
					out.h = std::min<sint32>(out.h, grund_t::underground_level);
				}
				out.y -= (raster * out.h * step) >> 6;
			}
			else {
				out.plan = nullptr;
			}
		}
	};

	// One pass over the tiles within the view's width, down to its bottom.
	const auto each_placed = [&](auto &&draw) {
		for (const koord &off : offsets) {
			placed_t at;
			place(off, at);
			// This test comes first, so a tile beside the box is passed over and cannot end the
			// pass.
			if (at.x > inner.w || at.x + raster < 0) {
				continue;
			}
			if (at.y > inner.h) {
				break;
			}
			draw(at);
		}
	};
	each_placed([&](const placed_t &at) {
		if (at.plan && at.y + raster >= 0) {
			at.plan->get_kartenboden()->display_if_visible(
			    sint16(inner_pos.x + at.x), sint16(inner_pos.y + at.y), raster, 0, false);
		}
	});
	// Objects get their own pass because they can reach over neighbouring tiles, whose ground
	// would otherwise be painted over them.
	each_placed([&](const placed_t &at) {
		if (!at.plan || at.y + raster < 0 || at.y - 2 * raster >= inner.h) {
			return;
		}
		const sint8 hmin = sint8(std::min<sint32>(at.h, grund_t::underground_level));
		sint8 hmax = grund_t::underground_level;
		if (grund_t::underground_mode == grund_t::ugm_all) {
			hmax = sint8(at.plan->get_kartenboden()->ist_tunnel() ? at.h : at.h - 1);
		}
		at.plan->display_obj(sint16(inner_pos.x + at.x), sint16(inner_pos.y + at.y), raster, false, hmin, hmax, 0);
	});
	// With rows set, the object's own tile is not the centre tile, so it is drawn once more on
	// top. For rows -1 and raster 64 it goes 32 pixels below the centre.
	if (rows != 0 && obj) {
		if (const grund_t *gr = welt->lookup(obj->get_pos())) {
			gr->display_obj_all(sint16(inner_pos.x + x_base),
			    sint16(inner_pos.y + y_base - rows * raster / 2 - ((raster * gr->get_hoehe() * step) >> 6)), raster,
			    false, 0);
		}
	}

	// The frame lies one pixel outside the inner box, so the old clip has to be back before it is
	// drawn.
	display_set_clip_wh(old_clip.x, old_clip.y, old_clip.w, old_clip.h);
	display_ddd_box_clip_rgb(inner_pos.x - 1, inner_pos.y - 1, inner.w + 2, inner.h + 2, color_idx_to_rgb(229),
	    color_idx_to_rgb(233));
}
