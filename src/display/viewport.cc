/*
 * Converts between map positions and screen pixels and moves the view over the map. One map step
 * moves the picture half a tile width sideways and a quarter down. The view is held as the tile
 * ij_offset plus a pixel rest. aggregated_offset caches the negated sum of both tile offsets, so a
 * change to ij_offset or viewport_ij_offset needs update_cached_values() afterwards.
 */
#include "display/viewport.h"

#include <cassert>

#include "dataobj/environment.h"
#include "display/velgraph16.h"
#include "velworld.h"

namespace {

// v counts 64ths of a tile: 16 on a 128 pixel tile gives 32.
sint16 scale(sint32 v, sint32 tile)
{
	return static_cast<sint16>((v * tile) >> 6);
}

} // namespace

viewport_t::viewport_t(karte_t *world, koord ij_offset, sint16 x_offset, sint16 y_offset) :
    world(world), ij_offset(ij_offset), x_offset(x_offset), y_offset(y_offset)
{
	assert(world);
	metrics_updated();
}

void viewport_t::update_cached_values()
{
	aggregated_offset = koord(static_cast<sint16>(-(ij_offset.x + viewport_ij_offset.x)),
	    static_cast<sint16>(-(ij_offset.y + viewport_ij_offset.y)));
}

void viewport_t::metrics_updated()
{
	cached_width = display_get_width();
	cached_height = display_get_height();
	cached_tile_size = tile_raster_width;
	const sint16 t = std::max<sint16>(cached_tile_size, 1);
	// Leads from the centre tile to the top left corner: 1280 x 704 pixels with 64 pixel tiles
	// give (-21, -1), which draws ij_offset at (640, 352).
	viewport_ij_offset = koord(static_cast<sint16>(-cached_width / (2 * t) - cached_height / t),
	    static_cast<sint16>(cached_width / (2 * t) - cached_height / t));
	update_cached_values();
}

void viewport_t::set_viewport_ij_offset(koord k)
{
	viewport_ij_offset = k;
	update_cached_values();
}

scr_coord viewport_t::get_screen_coord(koord3d pos, koord off) const
{
	const sint32 t = cached_tile_size, h = t / 2, q = t / 4;
	// An odd number of whole tiles across shifts the picture down a quarter tile; the inverse
	// calculations must use the same term.
	const sint32 p = t ? (cached_width / t) & 1 : 0;
	const koord r = pos.get_2d() + aggregated_offset;
	const sint16 x = static_cast<sint16>(h * (r.x - r.y) + scale(off.x, t) + x_offset);
	const sint16 y = static_cast<sint16>(q * (r.x + r.y + p) + scale(off.y - pos.z * env_t::pak_tile_height_step, t) + y_offset);
	return scr_coord(x, y);
}

scr_coord viewport_t::scale_offset(koord v) const
{
	// The cursor's drawing adds its own y offset; only x is scaled, for both.
	const sint16 x = scale(v.x, cached_tile_size);
	return scr_coord(x, x);
}

koord viewport_t::get_map2d_coord(koord3d pos) const
{
	const sint32 t = cached_tile_size, h = std::max<sint32>(t / 2, 1), q = t / 4;
	const sint16 z = static_cast<sint16>((pos.z * t * env_t::pak_tile_height_step) >> 6);
	// Rounds to whole diagonal steps: 48 pixels of height with 64 pixel tiles become 2.
	const sint16 s = static_cast<sint16>((z + (z > 0 ? q : -q)) / h);
	return koord(pos.x - s, pos.y - s);
}

void viewport_t::change_world_position(koord ij, sint16 x_off, sint16 y_off)
{
	const sint16 t = std::max<sint16>(cached_tile_size, 1), h = std::max<sint16>(t / 2, 1), q = t / 4;
	const sint16 tiles = x_off / t;
	x_off = x_off % t;
	ij = koord(ij.x - tiles, ij.y + tiles);
	ij = world->get_closest_coordinate(ij);
	// Rounding keeps the rest small: 50 with 64 pixel tiles gives 2 steps and a rest of -14.
	const sint16 halves = (y_off + (y_off > 0 ? q : -q)) / h;
	ij = koord(ij.x - halves, ij.y - halves);
	y_off = y_off - halves * h;
	if (ij != ij_offset || x_off != x_offset || y_off != y_offset) {
		ij_offset = ij;
		x_offset = x_off;
		y_offset = y_off;
		world->set_dirty();
		update_cached_values();
	}
}

void viewport_t::change_world_position(koord3d pos)
{
	followed_convoy = quickstone_tpl<convoi_t>();
	change_world_position(world->get_closest_coordinate(get_map2d_coord(pos)), 0, 0);
}

void viewport_t::change_world_position(koord3d pos, koord off, scr_coord sc)
{
	const sint32 t = std::max<sint16>(cached_tile_size, 4), h = t / 2, q = t / 4;
	const sint32 p = (cached_width / t) & 1;
	const koord r = pos.get_2d() - viewport_ij_offset;
	const sint32 y = sc.y - scale(off.y - pos.z * env_t::pak_tile_height_step, t) - q * (r.x + r.y + p);
	const sint32 x = sc.x - h * (r.x - r.y) - scale(off.x, t);
	// Solves get_screen_coord() for the view's tile; what the divisions drop goes on as pixels.
	// With 64 pixel tiles, x = 70 and y = -40 give tile (0, 2) and offsets 6 and -8.
	const sint32 a = -(h * y) / q, d = 2 * h;
	const koord ij(static_cast<sint16>((a - x) / d), static_cast<sint16>((a + x) / d));
	change_world_position(ij, static_cast<sint16>(x - h * (ij.y - ij.x)), static_cast<sint16>(y + q * (ij.x + ij.y)));
}

void viewport_t::rotate90(sint16 y_size)
{
	if (ij_offset.x >= 0 || ij_offset.y >= 0) {
		ij_offset = koord(y_size - ij_offset.y, ij_offset.x);
	}
	update_cached_values();
}
