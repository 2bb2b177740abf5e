// From the screen back to the map: the ground under the mouse and the position of the map cursor.
#include <algorithm>

#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/objlist.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "obj/zeiger.h"
#include "velplan.h"
#include "velworld.h"

namespace {

/// Tunnel and elevated grounds made only for a tool's preview are looked through.
bool is_accepted(const grund_t *gr)
{
	if (!gr->is_visible()) {
		return false;
	}
	if (gr->get_typ() == grund_t::tunnelboden || gr->get_typ() == grund_t::monorailboden) {
		// A way or a power line makes the ground count even with the cursor object on it; without
		// either, that object marks it as a preview.
		return gr->hat_wege() || gr->get_objlist().get_leitung() || !gr->suche_obj(obj_t::zeiger);
	}
	return true;
}

} // namespace

// Tries the heights from top to bottom. For each it works out which tile would be drawn under the
// point if it lay at that height, and the first tile that really has an accepted ground there
// wins, so higher ground hides lower. i and j are overwritten in every round and mean nothing when
// null is returned.
grund_t *viewport_t::get_ground_on_screen_coordinate(scr_coord sp, sint32 &i, sint32 &j, bool grid) const
{
	const sint32 t = cached_tile_size, h = t / 2, q = std::max<sint32>(t / 4, 1);
	const sint32 p = t ? (cached_width / t) & 1 : 0;
	const settings_t &settings = world->get_settings();
	const sint8 level = grund_t::underground_level;
	sint32 top, bottom;
	if (grund_t::underground_mode == grund_t::ugm_all) {
		top = settings.world_maximum_height;
		bottom = settings.world_minimum_height;
	}
	else {
		top = std::min<sint32>(settings.world_maximum_height, level);
		bottom = std::min<sint32>(world->get_groundwater() - 4, level);
	}
	if (bottom > top) {
		return nullptr;
	}
	const sint32 bx = sp.x - h - x_offset;
	const sint32 by = sp.y - h - y_offset - p * q;
	const sint32 hx = bx / 2;
	// Adding and subtracting the halved x separates the two map axes: apart from the height, a is
	// 2 * q times the column and b is 2 * q times the row, both counted from the view's corner.
	const sint32 a = hx + by, b = by - hx;
	const koord size = world->get_size();
	grund_t *fallback = nullptr;
	const auto try_ground = [&](sint32 x, sint32 y, sint32 height) -> grund_t * {
		const planquadrat_t *plan = world->access(koord(sint16(x), sint16(y)));
		grund_t *gr = plan ? plan->get_boden_in_hoehe(sint8(height)) : nullptr;
		if (!gr) {
			return nullptr;
		}
		if (is_accepted(gr)) {
			return gr;
		}
		// Only the first rejected surface ground is kept; it is the answer when no height yields
		// an accepted one.
		if (!fallback && gr == plan->get_kartenboden()) {
			fallback = gr;
		}
		return nullptr;
	};
	for (sint32 g = top; g >= bottom; g--) {
		const sint32 dz = (g * t * env_t::pak_tile_height_step) >> 6;
		// The view's offset is added before the division because integer division rounds towards
		// zero. With q = 16, a half sum of -10 and an offset of 5, (-10 + 80) / 16 gives column 4,
		// while dividing first would give 5.
		i = ((a + dz) / 2 + (ij_offset.x + viewport_ij_offset.x) * q) / q;
		j = ((b + dz) / 2 + (ij_offset.y + viewport_ij_offset.y) * q) / q;
		if (grund_t *gr = try_ground(i, j, g)) {
			return gr;
		}
		if (g == top && grund_t::underground_mode == grund_t::ugm_level) {
			const planquadrat_t *plan = world->access(koord(sint16(i), sint16(j)));
			// At the cut level the surface ground of the tile becomes the fallback, whatever its
			// height, and replaces one that try_ground() may have just stored.
			fallback = plan ? plan->get_kartenboden() : nullptr;
		}
		else if (grid) {
			if (grund_t *gr = world->lookup_gridcoords(koord3d(sint16(i), sint16(j), sint8(g)))) {
				return gr;
			}
		}
		// The tile was worked out for height g, so this can be a different tile from the one that
		// the round for g + 1 looked at.
		if (i != size.x - 1 && j != size.y - 1) {
			if (grund_t *gr = try_ground(i, j, g + 1)) {
				return gr;
			}
		}
	}
	if (fallback) {
		// The loop has moved i and j on since the fallback was stored.
		i = fallback->get_pos().x;
		j = fallback->get_pos().y;
	}
	return fallback;
}

koord3d viewport_t::get_new_cursor_position(scr_coord sp, bool grid) const
{
	const zeiger_t *cursor = world->get_zeiger();
	const sint32 q = cached_tile_size / 4;
	// Unless the cursor marks an area, the point is taken a quarter tile further down.
	const scr_coord at = cursor && cursor->get_yoff() == zeiger_t::MARKS_AREA ? sp : scr_coord(sp.x, sp.y + q);
	sint32 i = 0, j = 0;
	const grund_t *gr = get_ground_on_screen_coordinate(at, i, j, grid);
	if (!gr) {
		return koord3d::invalid;
	}
	sint32 height = gr->get_hoehe();
	if (grund_t::underground_mode == grund_t::ugm_level) {
		height = std::min<sint32>(height, grund_t::underground_level);
	}
	if (grid && gr->is_visible()) {
		const koord size = world->get_size();
		const slope_t::type s = gr->get_grund_hang();
		const bool east = i >= size.x, south = j >= size.y;
		// A grid position is normally the north-west corner of its tile. Past the east or south
		// edge no such tile exists, so another corner of the ground is read: on a map 64 wide, i =
		// 64 takes a north-east corner.
		height += east ? (south ? slope_t::corner_se(s) : slope_t::corner_ne(s))
		    : south    ? slope_t::corner_sw(s)
		               : slope_t::corner_nw(s);
	}
	return koord3d(sint16(i), sint16(j), sint8(height));
}

namespace {

/// Whether one of the object's images, drawn as obj_t::display() and display_after() draw them for a tile drawn
/// at `tile`, paints the screen point.
bool paints(const obj_t *obj, scr_coord tile, scr_coord sp, sint32 raster)
{
	const sint32 x = sp.x - tile.x - ((obj->get_xoff() * raster) >> 6);
	const sint32 y = sp.y - tile.y - ((obj->get_yoff() * raster) >> 6);
	if (display_img_covers(obj->get_front_image(), scr_coord_val(x), scr_coord_val(y))) {
		return true;
	}
	image_id image = obj->get_image();
	// Image n is drawn n tile widths higher, so the point is moved down by as much before the
	// test. layer is already one ahead of the image being tested, hence the - 1; the first empty
	// image ends the stack.
	for (int layer = 1; image != IMG_EMPTY; image = obj->get_image(layer++)) {
		if (display_img_covers(image, scr_coord_val(x), scr_coord_val(y + (layer - 1) * raster))) {
			return true;
		}
	}
	return false;
}

} // namespace

koord3d viewport_t::get_stop_on_screen_coordinate(scr_coord sp) const
{
	const koord3d under = get_new_cursor_position(sp, false);
	if (under == koord3d::invalid) {
		return koord3d::invalid;
	}
	if (const grund_t *gr = world->lookup(under); gr && gr->is_halt()) {
		return under;
	}
	// Whatever is drawn over the point stands on a tile in front of it: further south or east on the map, and
	// drawn later. Buildings rise a few tiles at most.
	constexpr sint16 REACH = 6;
	const sint32 raster = cached_tile_size;
	koord3d found = koord3d::invalid;
	sint32 best = -1;
	for (sint16 dy = -1; dy <= REACH; dy++) {
		for (sint16 dx = -1; dx <= REACH; dx++) {
			const planquadrat_t *plan = world->access(koord(sint16(under.x + dx), sint16(under.y + dy)));
			if (!plan) {
				continue;
			}
			for (uint8 i = 0; i < plan->get_boden_count(); i++) {
				const grund_t *gr = plan->get_boden_bei(i);
				if (!gr->is_halt() || !gr->is_visible()) {
					continue;
				}
				const scr_coord tile = get_screen_coord(gr->get_pos());
				// Names are drawn over everything else; further down the screen is drawn later.
				const sint32 row = dx + dy + REACH + 2;
				const scr_rect name = gr->get_text_area(sint16(tile.x), sint16(tile.y));
				if (name.w > 0 && sp.x >= name.x && sp.x < name.get_right() && sp.y >= name.y &&
				    sp.y < name.get_bottom()) {
					if (1000 + row > best) {
						best = 1000 + row;
						found = gr->get_pos();
					}
					continue;
				}
				if (row <= best) {
					continue;
				}
				for (uint8 n = 0; n < gr->get_objlist().get_top(); n++) {
					const obj_t *obj = gr->obj_bei(n);
					// Moving objects and the cursor are no part of the stop, even if they cover
					// the point.
					if (obj && !obj->is_moving() && obj->get_typ() != obj_t::zeiger && paints(obj, tile, sp, raster)) {
						best = row;
						found = gr->get_pos();
						break;
					}
				}
			}
		}
	}
	return found;
}
