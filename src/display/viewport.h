#pragma once

#include "dataobj/koord3d.h"
#include "dataobj/rect.h"
#include "display/scr_coord.h"
#include "tpl/quickstone_tpl.h"
#include "veltypes.h"

class convoi_t;
class grund_t;
class karte_t;

/// The projection between the map and the screen for the world view.
class viewport_t {
public:
	/// The world must not be null.
	viewport_t(karte_t *world, koord ij_offset, sint16 x_offset, sint16 y_offset);

	/// After a resize or a zoom change.
	void metrics_updated();
	void set_viewport_ij_offset(koord k);
	koord get_viewport_coord(koord pos) const { return pos + aggregated_offset; }
	scr_coord get_screen_coord(koord3d pos, koord off = koord(0, 0)) const;
	/// (scale(v.x), scale(v.x)): v.y is left to the drawing of the cursor, which adds it itself.
	scr_coord scale_offset(koord v) const;
	koord get_map2d_coord(koord3d pos) const;
	void change_world_position(koord ij, sint16 x_off = 0, sint16 y_off = 0);
	/// Stops following a convoy and centres the view on pos.
	void change_world_position(koord3d pos);
	/// Moves the view so that pos (with sub-tile offset off) is drawn at sc.
	void change_world_position(koord3d pos, koord off, scr_coord sc);
	void rotate90(sint16 y_size);
	/// The ground under a screen position, with its square in i and j; null when none is seen there.
	grund_t *get_ground_on_screen_coordinate(scr_coord sp, sint32 &i, sint32 &j, bool grid) const;
	/// The map cursor's position for a screen position, on the grid corners for a grid tool; invalid for none.
	koord3d get_new_cursor_position(scr_coord sp, bool grid) const;
	/// The tile of the stop that the player sees at a screen position: the stop ground under it, else the stop
	/// whose building, sign or name is drawn over that point (the frontmost one); invalid for none.
	koord3d get_stop_on_screen_coordinate(scr_coord sp) const;

	koord get_world_position() const { return ij_offset; }
	sint16 get_x_off() const { return x_offset; }
	sint16 get_y_off() const { return y_offset; }
	koord get_viewport_ij_offset() const { return viewport_ij_offset; }
	quickstone_tpl<convoi_t> get_follow_convoi() const { return followed_convoy; }
	void set_follow_convoi(quickstone_tpl<convoi_t> cnv) { followed_convoy = cnv; }
	const rect_t &get_prepared_area() const { return prepared_area; }
	void set_prepared_area(const rect_t &area) { prepared_area = area; }

private:
	void update_cached_values();

	rect_t prepared_area;
	karte_t *world;
	koord ij_offset;
	sint16 x_offset, y_offset;
	koord viewport_ij_offset;
	koord aggregated_offset;
	sint16 cached_width = 0, cached_height = 0, cached_tile_size = 0;
	quickstone_tpl<convoi_t> followed_convoy;
};
