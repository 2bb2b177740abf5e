// The search for the nearest place around a tile where a rectangle passes a test, in a fixed order.
#pragma once

#include <memory>

#include "dataobj/koord.h"
#include "veltypes.h"

class karte_t;

/// The offsets (x, y) with |x| and |y| up to a radius, each once, in order of growing x² + y²; within a distance
/// rows of smaller |x| first, then smaller |y|, and the mirror images (x, y), (x, -y), (-x, y), (-x, -y).
class pos_list_t {
public:
	explicit pos_list_t(sint16 max_radius);
	virtual ~pos_list_t() = default;
	pos_list_t(const pos_list_t &) = delete;
	pos_list_t &operator=(const pos_list_t &) = delete;

	void restart();
	/// False once every offset was given; k is then left alone.
	virtual bool get_next_pos(koord &k);
	/// The current offset again; false before the first and after the last.
	bool get_pos(koord &k) const;

protected:
	/// The open row whose next point comes next, or -1 when the next row must be opened first (or none is left).
	sint16 find_best_row() const;

	sint16 max_rows;
	std::unique_ptr<sint16[]> next_col;
	sint16 open_rows = 1;
	sint16 row = 0;
	sint16 quadrant = 0;
};

/// The origins of w x h rectangles around a centre: for every ring offset the rectangles whose corner nearest to
/// the centre lies on it, sliding across an axis that the offset lies on.
class pos_list_wh_t : public pos_list_t {
public:
	pos_list_wh_t(sint16 max_radius, sint16 w, sint16 h);

	void restart(sint16 w, sint16 h);
	bool get_next_pos(koord &k) override;

private:
	sint16 w, h;
	sint16 slide_x = 0, slide_y = 0;
};

/// The nearest origin around a start where an area passes the test of a subclass.
class placefinder_t {
public:
	/// A radius below 1 searches up to the larger side of the map.
	explicit placefinder_t(karte_t *world, sint16 max_radius = -1) : world(world), max_radius(max_radius) {}
	virtual ~placefinder_t() = default;

	/// koord::invalid when no place fits. With r and *r true a w != h area may also be turned; *r then tells
	/// whether the turned h x w size was used, and stays as it was when nothing fits.
	koord find_place(koord start, sint16 w, sint16 h, climate_bits cl, bool *r = nullptr);

	/// The base tests every tile of an area whose origin lies on the map; tiles are not clipped.
	virtual bool is_area_ok(koord pos, sint16 w, sint16 h, climate_bits cl) const;
	/// The tile at pos + d of the area at pos; the base accepts every tile.
	virtual bool is_tile_ok(koord pos, koord d, climate_bits cl) const;

	/// Whether d lies on the border of the area of the running search.
	bool is_boundary_tile(koord d) const { return d.x == 0 || d.x == w - 1 || d.y == 0 || d.y == h - 1; }

protected:
	karte_t *world;
	sint16 w = 0, h = 0;
	sint16 max_radius;
};
