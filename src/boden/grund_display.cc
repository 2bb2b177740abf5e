// How grounds draw themselves: back walls, fences, the ground image, water, the grid and the map-edge walls.
#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "boden/far_rows.h"
#include "boden/grund.h"
#include "boden/wasser.h"
#include "boden/wege/weg.h"
#include "descriptor/way_desc.h"
#include "dataobj/environment.h"
#include "dataobj/slope_corners.h"
#include "descriptor/ground_desc.h"
#include "display/velgraph16.h"
#include "velplan.h"
#include "velworld.h"

namespace {

/// The first image of a row of a special ground; IMG_EMPTY for a missing row or ground.
image_id row_image(const ground_desc_t *desc, int row)
{
	return desc ? desc->get_images().get_image_id(uint32(row), 0) : IMG_EMPTY;
}

/// In the sliced view a ground above the slice, or a surface tunnel exactly at it, is drawn flat.
slope_t::type slice_slope(const grund_t *gr)
{
	if (grund_t::underground_mode == grund_t::ugm_level &&
	    (gr->get_hoehe() > grund_t::underground_level ||
	        (gr->ist_tunnel() && gr->ist_karten_boden() && gr->get_hoehe() == grund_t::underground_level))) {
		return slope_t::flat;
	}
	return gr->get_grund_hang();
}

sint8 slice_height(sint8 z)
{
	return grund_t::underground_mode == grund_t::ugm_level ? std::min(z, grund_t::underground_level) : z;
}

/// For each corner (south-west, south-east, north-east, north-west): the neighbours of koord::neighbours that meet
/// there, each with its own corner (same order) that touches it.
constexpr int corner_meets[4][3][2] = {
    {{1, 1}, {2, 2}, {3, 3}}, {{3, 2}, {4, 3}, {5, 0}}, {{5, 3}, {6, 0}, {7, 1}}, {{7, 0}, {0, 1}, {1, 2}}};

/// The image of a slope among the grid outlines; single-height sets know only the corners' rise.
uint32 border_index(slope_t::type s)
{
	if (ground_desc_t::double_grounds) {
		return s % 3 + (s / 9) * 3u;
	}
	const uint8 c = ground_desc_t::slopetable[s];
	return ((c >> 1) & 6) | (c & 1);
}

image_id image_of(const ground_desc_t *desc, uint32 n)
{
	return desc && n < desc->get_images().get_count() ? desc->get_images().get_image_id(n, 0) : IMG_EMPTY;
}

/// Slopes combined from a ground's and its way's may name none.
image_id border_image(slope_t::type s)
{
	return s <= slope_t::max_number ? image_of(ground_desc_t::borders, border_index(s)) : IMG_EMPTY;
}

image_id back_marker(slope_t::type s)
{
	if (s > slope_t::max_number) {
		return IMG_EMPTY;
	}
	return image_of(ground_desc_t::marker, ground_desc_t::double_grounds ? border_index(s) + 27 : border_index(s) | 8);
}

image_id front_marker(slope_t::type s)
{
	if (s > slope_t::max_number) {
		return IMG_EMPTY;
	}
	return image_of(ground_desc_t::marker, ground_desc_t::double_grounds ? s % 27u : ground_desc_t::slopetable[s] & 7u);
}

/// The upright line between a marked ground off the surface and the surface, behind or in front of the objects.
image_id marker_line(bool behind)
{
	return image_of(ground_desc_t::marker, behind ? (ground_desc_t::double_grounds ? 27 : 8) : 0);
}

constexpr sint16 wall_image_offset[2] = {0, 11};
constexpr sint8 lookup_hgt[5] = {6, 3, 0, 1, 2};

/// Climate transitions, beaches and snow over the image of a plain ground.
void display_climate_overlays(const grund_t *gr, sint16 xpos, sint16 ypos, sint8 clip_num)
{
	const weg_t *road = gr->get_weg(road_wt);
	if (road && road->hat_gehweg()) {
		return;
	}
	const karte_t *w = karte_t::world;
	const koord3d pos = gr->get_pos();
	const koord k = pos.get_2d();
	const planquadrat_t *plan = w->access(k);
	if (!plan) {
		return;
	}
	const bool dirty_flag = gr->get_flag(grund_t::dirty);
	const slope_t::type slope = gr->get_disp_slope();
	const sint16 snowline = w->get_snowline();
	const uint8 transitions = plan->get_climate_data() >> 4;
	if (transitions && !gr->is_water()) {
		const climate own = plan->get_climate();
		sint8 heights[8][4];
		w->get_neighbour_heights(k, heights);
		climate neighbour_climate[8];
		for (int n = 0; n < 8; n++) {
			neighbour_climate[n] = w->access_nocheck(w->get_closest_coordinate(k + koord::neighbours[n]))->get_climate();
		}
		const sint8 corner_height[4] = {sint8(pos.z + slope_t::corner_sw(slope)), sint8(pos.z + slope_t::corner_se(slope)),
		    sint8(pos.z + slope_t::corner_ne(slope)), sint8(pos.z + slope_t::corner_nw(slope))};
		climate highest[4], lowest[4];
		for (int c = 0; c < 4; c++) {
			highest[c] = own;
			lowest[c] = arctic_climate;
			for (const auto &[n, their_corner] : corner_meets[c]) {
				if (heights[n][their_corner] == corner_height[c]) {
					highest[c] = std::max(highest[c], neighbour_climate[n]);
					lowest[c] = std::min(lowest[c], neighbour_climate[n]);
				}
			}
		}
		uint8 drawn = 0, water_corners = 0;
		for (int c = 0; c < 4; c++) {
			const uint8 bit = uint8(1 << c);
			if (!(transitions & bit)) {
				continue;
			}
			if (lowest[c] == water_climate) {
				water_corners |= bit;
			}
			if ((drawn & bit) || highest[c] <= own || pos.z >= snowline) {
				continue;
			}
			// One mask for all corners that the same climate reaches over.
			uint8 corners = bit;
			for (int later = c + 1; later < 4; later++) {
				if ((transitions & (1 << later)) && highest[later] == highest[c]) {
					corners |= uint8(1 << later);
				}
			}
			drawn |= corners;
			display_alpha(ground_desc_t::get_climate_tile(highest[c], slope),
			    ground_desc_t::get_alpha_tile(slope, corners), ALPHA_GREEN | ALPHA_BLUE, xpos, ypos, 0, 0, true,
			    dirty_flag, clip_num);
		}
		if (water_corners) {
			const image_id beach = ground_desc_t::get_beach_tile(slope, water_corners);
			if (slope != slope_t::flat) {
				display_alpha(ground_desc_t::get_water_tile(slope, uint16(wasser_t::stage)), beach, ALPHA_RED, xpos,
				    ypos, 0, 0, true, dirty_flag || wasser_t::change_stage, clip_num);
				if (ground_desc_t::shore) {
					const image_array_t &shore = ground_desc_t::shore->get_images();
					image_id line = pos.z >= snowline ? shore.get_image_id(slope, 1) : IMG_EMPTY;
					if (line == IMG_EMPTY) {
						line = shore.get_image_id(slope, 0);
					}
					display_normal(line, xpos, ypos, 0, true, dirty_flag, clip_num);
				}
			}
			else if (ground_desc_t::sea) {
				display_alpha(ground_desc_t::sea->get_images().get_image_id(0, 0), beach, ALPHA_RED, xpos, ypos, 0, 0,
				    true, dirty_flag || wasser_t::change_stage, clip_num);
			}
		}
	}
	// Snow creeps down the slopes that reach up to the snow line.
	if (slope != slope_t::flat && slope < slope_t::max_number) {
		uint32 snow_flags = 0;
		if (pos.z == snowline - 2 && slope_t::is_doubles(slope)) {
			snow_flags = ALPHA_BLUE;
		}
		else if (pos.z == snowline - 1) {
			snow_flags = ALPHA_GREEN | ALPHA_BLUE;
		}
		if (snow_flags) {
			display_alpha(ground_desc_t::get_snow_tile(slope), ground_desc_t::get_alpha_tile(slope), snow_flags, xpos,
			    ypos, 0, 0, true, dirty_flag, clip_num);
		}
	}
}

/// What the west (side 0) or north side of a surface ground gives its back image.
struct back_side_t {
	/// The wall, 0 for none.
	int code = 0;
	bool fence = false;
	/// The wall is the side of a foundation.
	bool foundation = false;
	/// The sliced view draws the ground as an object.
	bool as_object = false;
	/// How many levels the neighbour rises above the side's left and right corner.
	int rise_l = 0, rise_r = 0;
};

/// The side of `gr` towards its neighbour `n` (null for none), in the whole view (ugm_none) or any other but
/// ugm_all; `visible` is gr's visibility.
template <int side, int mode>
[[gnu::always_inline]] inline back_side_t back_side(
    const grund_t *gr, const grund_t *n, corners_t own, sint8 hgt, bool visible)
{
	back_side_t out;
	if (!n) {
		return out;
	}
	const bool sliced = mode != grund_t::ugm_none && grund_t::underground_mode == grund_t::ugm_level;
	const sint8 left = side == 0 ? own.sw : own.nw, right = side == 0 ? own.nw : own.ne;
	const sint8 base = std::min(left, right);
	const int own_l = left - base, own_r = right - base;
	const sint8 zn = mode == grund_t::ugm_none ? n->get_hoehe() : slice_height(n->get_hoehe());
	const corners_t nc = corners_of(mode == grund_t::ugm_none ? n->get_grund_hang() : slice_slope(n));
	int nb_l = zn + (side == 0 ? nc.se : nc.sw) - hgt - base;
	int nb_r = zn + (side == 0 ? nc.ne : nc.se) - hgt - base;
	// Only the sliced view and a hidden ground ask whether the neighbour is visible.
	const bool n_visible = mode != grund_t::ugm_none && (sliced || !visible) && n->is_visible();
	if (sliced) {
		if (visible && !n_visible) {
			nb_l++;
			nb_r++;
			out.as_object = true;
			if (own_l == own_r) {
				out.fence = true;
			}
		}
		else if (!visible && n_visible) {
			nb_l = std::max(nb_l, 1);
			nb_r = std::max(nb_r, 1);
		}
		// A tunnel portal at the slice is drawn flat, and so raises no wall.
		const sint8 level = grund_t::underground_level;
		if (n_visible && n->ist_tunnel() && n->get_hoehe() == level && corners_of(n->get_grund_hang()).se > 0) {
			nb_l = nb_r = 0;
		}
		if (visible && gr->ist_tunnel() && gr->get_hoehe() == level && own.nw > 0 &&
		    (side == 0 ? own.sw > 0 : own.sw == 0)) {
			nb_l = nb_r = 0;
		}
	}
	out.rise_l = std::max(nb_l - own_l, 0);
	out.rise_r = std::max(nb_r - own_r, 0);
	if (own_l == own_r && (nb_l < own_l || nb_r < own_r)) {
		const ribi_t::ribi dir = side == 0 ? ribi_t::west : ribi_t::north;
		const bool way_crosses = gr->hat_wege() && (gr->get_weg_ribi_unmasked(any_wt) & dir);
		if (!way_crosses && !(gr->is_water() && n->is_water()) && (visible || n_visible)) {
			out.fence = true;
		}
	}
	if (nb_l > own_l || nb_r > own_r) {
		int m = std::min(nb_l, nb_r);
		while (m > 2 || (nb_l != nb_r && m >= 1)) {
			const int step = m > 1 ? 2 : 1;
			nb_l -= step;
			nb_r -= step;
			m -= 2;
		}
		if (nb_l * nb_r < 0) {
			out.code = nb_l < 0 ? 9 : 10;
		}
		else {
			out.code = std::max(nb_l, 0) + 3 * std::max(nb_r, 0);
		}
		out.foundation = n->get_typ() == grund_t::fundament;
	}
	return out;
}

/// Whether a way's descriptor asks for its ground to be drawn with the objects.
bool way_drawn_with_objects(const obj_t *o)
{
	if (!o || o->get_typ() != obj_t::weg) {
		return false;
	}
	const way_desc_t *desc = static_cast<const weg_t *>(o)->get_desc();
	return desc && desc->ding;
}

/// The slope of a square behind as the far-row test sees it; `side` is west for the square west of the base,
/// north for the one north of it, 0 for the diagonal one or any further row.
slope_t::type far_slope(const grund_t *t, ribi_t::ribi side)
{
	const slope_t::type s = slice_slope(t);
	if (side && s != slope_t::flat && t->ist_tunnel() && ribi_t::backward(ribi_type(s)) != side) {
		return slope_t::flat;
	}
	return s;
}

} // namespace

bool reaches_over_far_rows(const karte_t *w, koord k, const sint16 top[3])
{
	const sint16 h0 = env_t::pak_tile_height_step;
	for (sint16 row = 0; row < 5; row++) {
		sint32 lim[3] = {top[0] + 1, top[1] + 1, top[2] + 1};
		const koord base = k - koord(row, row);
		const koord behind[3] = {base + koord(-1, 0), base + koord(-1, -1), base + koord(0, -1)};
		for (int i = 0; i < 3; i++) {
			const grund_t *t = w->lookup_surface(behind[i]);
			if (!t) {
				continue;
			}
			const sint32 z = h0 * slice_height(t->get_hoehe());
			const corners_t c = corners_of(far_slope(t, row > 0 ? 0 : i == 0 ? ribi_t::west : i == 2 ? ribi_t::north : 0));
			const int b = abs(t->get_back_image_nr());
			const sint32 cw = b >= 1 && b <= 120 && b % 11 != 0 ? std::min(c.sw, c.nw) : 2;
			const sint32 cn = b >= 11 && b <= 120 ? std::min(c.nw, c.ne) : 2;
			const sint32 far = z + 32 * row;
			const sint32 front = far + std::min<sint32>(h0 * c.se, h0 * std::min<sint32>({c.nw, cw, cn}) + 32);
			lim[i] = std::min(lim[i], front);
			if (i == 0) {
				lim[1] = std::min(lim[1], far + h0 * std::min<sint32>(c.ne, cn));
			}
			else if (i == 1) {
				lim[0] = std::min(lim[0], far + h0 * std::min<sint32>(c.sw, cw) + 32);
				lim[2] = std::min(lim[2], far + h0 * std::min<sint32>(c.ne, cn) + 32);
			}
			else {
				lim[1] = std::min(lim[1], far + h0 * std::min<sint32>(c.sw, cw));
			}
		}
		if (lim[0] < top[0] || lim[1] < top[1] || lim[2] < top[2]) {
			return true;
		}
		if (lim[0] > top[0] && lim[1] > top[1] && lim[2] > top[2]) {
			return false;
		}
	}
	return false;
}

void far_row_bounds(const planquadrat_t *row, sint16 columns, far_row_bounds_t *bounds)
{
	const sint32 h0 = env_t::pak_tile_height_step;
	const bool sliced = grund_t::underground_mode == grund_t::ugm_level;
	const sint8 level = grund_t::underground_level;
	for (sint16 x = 0; x < columns; x++) {
		const grund_t *t = row[x].get_kartenboden();
		if (!t) {
			bounds[x] = {INT16_MAX, INT16_MAX, INT16_MAX};
			continue;
		}
		const sint8 z = t->get_hoehe();
		// As slice_slope() and far_slope() see a surface ground, without its flags: a portal's slope may count as
		// flat, which lowers most.
		slope_t::type s = t->get_grund_hang();
		if (s != slope_t::flat && ((sliced && z > level) || t->ist_tunnel())) {
			s = slope_t::flat;
		}
		const corners_t c = corners_of(s);
		const sint32 base = h0 * (sliced ? std::min(z, level) : z);
		// The back image sets cw and cn between these corners and 2.
		const sint32 nw = std::min<sint32>(c.nw, 2), lowest = std::min<sint32>(std::min<sint32>(c.sw, c.ne), nw);
		bounds[x] = {sint16(base + std::min<sint32>(h0 * c.se, h0 * lowest + 32)),
		    sint16(base + h0 * std::min<sint32>(c.ne, nw)), sint16(base + h0 * std::min<sint32>(c.sw, nw))};
	}
}

bool grund_t::reaches_over_front_neighbour(ribi_t::ribi dir) const
{
	// Only a slope toward east or south reaches over: most grounds are flat, and need not ask their kind.
	static_assert(ribi_type(slope_t::flat) == ribi_t::none && slope_type(ribi_t::east) != slope_t::flat &&
	              slope_type(ribi_t::south) != slope_t::flat);
	if (slope == slope_t::flat || !ist_karten_boden() || (dir != ribi_t::east && dir != ribi_t::south)) {
		return false;
	}
	if (ist_bruecke()) {
		if (slope != slope_type(dir)) {
			return false;
		}
	}
	else if (!ist_tunnel() || underground_mode != ugm_none || ribi_type(slope) != dir) {
		return false;
	}
	return dir == ribi_t::east ? abs(back_image_nr) > 11 : get_back_image(0) != IMG_EMPTY;
}

void grund_t::mark_front_neighbours() const
{
	for (const ribi_t::ribi dir : {ribi_t::east, ribi_t::south}) {
		if (!reaches_over_front_neighbour(dir)) {
			continue;
		}
		if (grund_t *n = welt()->lookup_kartenboden(pos.get_2d() + koord::from_ribi[dir])) {
			// The map-band threads compute the neighbour's own image meanwhile.
			std::atomic_ref<uint8>(n->flags).fetch_or(draw_as_obj, std::memory_order_relaxed);
		}
	}
}

bool grund_t::is_shown() const
{
	if (!ist_karten_boden()) {
		return true;
	}
	switch (underground_mode) {
		case ugm_none:
			return true;
		case ugm_all:
			return ist_tunnel();
		default:
			return pos.z <= underground_level;
	}
}

image_id grund_t::get_back_image(int leftback) const
{
	if (back_image_nr == 0) {
		return IMG_EMPTY;
	}
	const int a = abs(back_image_nr);
	const int row = leftback ? a / 11 + 11 : a % 11;
	return row_image(back_image_nr < 0 ? ground_desc_t::fundament : ground_desc_t::slopes, row);
}

void grund_t::calc_back_image(sint8 hgt, slope_t::type slope_this)
{
	clear_flag(draw_as_obj);
	back_image_nr = 0;
	if (underground_mode == ugm_all || !ist_karten_boden() || !karte_t::world) {
		return;
	}
	const karte_t *w = karte_t::world;
	const koord k = pos.get_2d();
	// The squares west and north of one on the map lie before it in the array, unless it lies on that edge.
	const planquadrat_t *square = w->access(k);
	const grund_t *west, *north;
	if (!square) {
		west = w->lookup_surface(k + koord(-1, 0));
		north = w->lookup_surface(k + koord(0, -1));
	}
	else {
		west = k.x > 0 ? square[-1].get_kartenboden() : nullptr;
		north = k.y > 0 ? square[-w->get_size_x()].get_kartenboden() : nullptr;
	}
	const corners_t own = corners_of(slope_this);
	back_side_t sides[2];
	// The whole view, as nearly always, with its tests known.
	if (underground_mode == ugm_none) {
		sides[0] = back_side<0, ugm_none>(this, west, own, hgt, true);
		sides[1] = back_side<1, ugm_none>(this, north, own, hgt, true);
	}
	else {
		const bool visible = is_visible();
		sides[0] = back_side<0, ugm_level>(this, west, own, hgt, visible);
		sides[1] = back_side<1, ugm_level>(this, north, own, hgt, visible);
	}
	if (sides[0].as_object || sides[1].as_object || (get_flag(has_way1) && way_drawn_with_objects(obj_bei(0))) ||
	    (has_two_ways() && way_drawn_with_objects(obj_bei(1)))) {
		set_flag(draw_as_obj);
	}
	// A portal or ramp behind marks this ground when its image is computed; the mark stays when this ground is
	// computed after it.
	if ((west && west->reaches_over_front_neighbour(ribi_t::east)) ||
	    (north && north->reaches_over_front_neighbour(ribi_t::south))) {
		set_flag(draw_as_obj);
	}
	if (!get_flag(draw_as_obj)) {
		// Tops of the south-west, north-west and north-east corners, raised by the walls in front of them.
		const sint16 h0 = env_t::pak_tile_height_step;
		const sint16 top[3] = {sint16(h0 * (hgt + own.sw + sides[0].rise_l)),
		    sint16(h0 * (hgt + own.nw + std::max(sides[0].rise_r, sides[1].rise_l))),
		    sint16(h0 * (hgt + own.ne + sides[1].rise_r))};
		far_rows_pass_t *pass = far_rows_pass_t::current();
		if (pass ? pass->reaches_over(this, k, top) : reaches_over_far_rows(w, k, top)) {
			set_flag(draw_as_obj);
		}
	}
	int result = sides[0].code + 11 * sides[1].code;
	const uint8 fences = uint8(sides[0].fence | sides[1].fence << 1);
	if (result == 0 && fences) {
		result = 121 + fences;
	}
	// Most grounds have neither wall nor fence and need not ask their kind.
	if (result != 0 && (sides[0].foundation || sides[1].foundation || get_typ() == fundament)) {
		result = -result;
	}
	back_image_nr = sint8(result);
}

void grund_t::display_if_visible(sint16 xpos, sint16 ypos, sint16 raster_tile_width, sint8 clip_num, bool force_grid)
{
	if (!is_shown()) {
		if (get_flag(dirty)) {
			mark_rect_dirty_clip(xpos, ypos + raster_tile_width / 2, xpos + raster_tile_width - 1,
			    ypos + raster_tile_width - 1, clip_num);
		}
		return;
	}
	if (env_t::draw_earth_border && karte_t::world) {
		const koord last = welt()->get_size_max();
		if (pos.x == last.x || pos.y == last.y) {
			display_border(xpos, ypos, raster_tile_width, clip_num);
		}
	}
	if (!get_flag(draw_as_obj)) {
		display_boden(xpos, ypos, raster_tile_width, clip_num, force_grid);
	}
}

void grund_t::display_boden(sint16 xpos, sint16 ypos, sint16 w, sint8 clip_num, bool force_show_grid) const
{
	const bool dirty_flag = get_flag(dirty);
	const sint16 h0 = env_t::pak_tile_height_step;
	const corners_t own(slice_slope(this));
	const sint8 level = underground_mode == ugm_none ? 127 : underground_level;

	// Back walls, the lower pieces first
	const int v = back_image_nr;
	if (v != 0 && abs(v) < 122 && karte_t::world) {
		const ground_desc_t *walls = v < 0 ? ground_desc_t::fundament : ground_desc_t::slopes;
		const int codes[2] = {abs(v) % 11, abs(v) / 11};
		for (int i = 0; i < 2; i++) {
			if (codes[i] == 0) {
				continue;
			}
			const sint8 f = i == 0 ? std::min(own.sw, own.nw) : std::min(own.nw, own.ne);
			const sint8 z = slice_height(pos.z);
			if (level < f + z) {
				continue;
			}
			sint16 y = static_cast<sint16>(ypos - ((w * f * h0) >> 6));
			if (const grund_t *n = welt()->lookup_surface(pos.get_2d() + (i == 0 ? koord(-1, 0) : koord(0, -1)))) {
				const corners_t nc(slice_slope(n));
				int j = i == 0 ? nc.ne : nc.sw, kk = nc.se;
				if (!is_shown() && n->is_visible()) {
					j = std::max(j, 1);
					kk = std::max(kk, 1);
				}
				int rest = std::min(j, kk) + slice_height(n->get_hoehe()) - f - z +
				           (underground_mode == ugm_level && n->get_hoehe() > underground_level ? 1 : 0);
				const auto piece = [&](int high, int low) {
					const image_id img = row_image(walls, high);
					return img != IMG_EMPTY ? img : row_image(walls, low);
				};
				if (j == kk) {
					while (rest > 2) {
						display_normal(piece(23 + 2 * i, 11 * i + 8), xpos, y, 0, true, dirty_flag, clip_num);
						y = static_cast<sint16>(y - ((w * h0) >> 5));
						rest -= 2;
					}
				}
				else {
					while (rest > 0) {
						const bool two = rest > 1;
						display_normal(two ? piece(23 + 2 * i, 11 * i + 8) : piece(22 + 2 * i, 11 * i + 4), xpos, y, 0,
						    true, dirty_flag, clip_num);
						y = static_cast<sint16>(y - (two ? (w * h0) >> 5 : (w * h0) >> 6));
						rest -= 2;
					}
				}
			}
			display_normal(row_image(walls, codes[i] + wall_image_offset[i]), xpos, y, 0, true, dirty_flag, clip_num);
		}
	}
	else if (abs(v) >= 122 && ground_desc_t::fences) {
		const image_id fence =
		    ground_desc_t::fences->get_images().get_image_id(uint32(abs(v) - 122 + (v < 0 ? 3 : 0)), 0);
		display_normal(fence, xpos, static_cast<sint16>(ypos - ((h0 * w >> 6) * own.nw)), 0, true, dirty_flag, clip_num);
	}

	// The ground itself. A ground without an image, as a bridge deck, still carries its ways.
	if (get_image() == IMG_EMPTY) {
		if (dirty_flag) {
			mark_rect_dirty_clip(xpos, ypos + w / 2, xpos + w - 1, ypos + w - 1, clip_num);
		}
		if (!hat_wege() || is_water() || !is_shown()) {
			return;
		}
	}
	else if (is_water()) {
		const image_id sea =
		    ground_desc_t::sea ? ground_desc_t::sea->get_images().get_image_id(get_image(), wasser_t::stage) : IMG_EMPTY;
		if (underground_mode == ugm_all) {
			display_blend(sea, xpos, ypos, 0, 0x400000, false, dirty_flag || wasser_t::change_stage, clip_num);
		}
		else {
			display_normal(sea, xpos, ypos, 0, true, dirty_flag || wasser_t::change_stage, clip_num);
		}
		return;
	}
	else if (!is_shown()) {
		return;
	}
	else {
		display_normal(get_image(), xpos, ypos, 0, true, dirty_flag, clip_num);
		// The square's climates belong to its surface; grounds below or above it draw their image alone.
		if (karte_t::world && ist_karten_boden()) {
			display_climate_overlays(this, xpos, ypos, clip_num);
		}
	}
	if (get_image() != IMG_EMPTY && (show_grid || force_show_grid) && ground_desc_t::borders) {
		const slope_t::type s = slice_slope(this);
		const uint8 b = ground_desc_t::double_grounds ? uint8(s % 3 + (s / 9) * 3)
		                                              : uint8(((ground_desc_t::slopetable[s] >> 1) & 6) |
		                                                      (ground_desc_t::slopetable[s] & 1));
		display_normal(ground_desc_t::borders->get_images().get_image_id(b, 0), xpos, ypos, 0, true, dirty_flag, clip_num);
	}
	// The ways lie on the ground, before the other objects. A ground drawn among the objects, or off the surface,
	// keeps its ways from reaching over the tiles behind it.
	if (hat_wege()) {
		const bool clipped = (!ist_karten_boden() || get_flag(draw_as_obj)) && !env_t::simple_drawing;
		const int d = ((h0 * w) >> 6) * slope_t::corner_nw(get_disp_way_slope());
		for (uint8 i = 0; i < get_first_obj_index(); i++) {
			const obj_t *way = obj_bei(i);
			if (!clipped || way->get_typ() != obj_t::weg) {
				way->display(xpos, ypos, clip_num);
				continue;
			}
			const ribi_t::ribi r = static_cast<const weg_t *>(way)->get_ribi_unmasked();
			const bool both = (r & ribi_t::northwest) == ribi_t::northwest;
			const int above = both ? 0 : POLY_CLIP_VERTICAL_ABOVE;
			clear_all_poly_clip(clip_num);
			if (r & ribi_t::west) {
				add_poly_clip(xpos + w / 2 - 1, ypos + w / 2 - d, xpos - 1, ypos + 3 * w / 4 - d, above | ribi_t::west,
				    clip_num);
			}
			if (r & ribi_t::north) {
				add_poly_clip(xpos + w, ypos + 3 * w / 4 - d, xpos + w / 2, ypos + w / 2 - d, above | ribi_t::north,
				    clip_num);
			}
			activate_ribi_clip(both ? ribi_t::northwest : (r & ribi_t::northwest) | POLY_CLIP_VERTICAL_ABOVE, clip_num);
			way->display(xpos, ypos, clip_num);
			clear_all_poly_clip(clip_num);
		}
	}
}

void grund_t::display_border(sint16 xpos, sint16 ypos, sint16 w, sint8 clip_num)
{
	const karte_t *world = welt();
	const sint8 water = world->get_groundwater();
	if (pos.z < water) {
		return;
	}
	const sint16 hs = static_cast<sint16>((env_t::pak_tile_height_step * w) >> 6);
	const int e = pos.z - water;
	const sint16 u = static_cast<sint16>(ypos + w / 4 + e * hs);
	const corners_t c(get_grund_hang());
	const koord last = world->get_size_max();
	const auto wall = [&](sint16 x, sint8 left, sint8 right, int one, int two, int top) {
		const int lowest = std::min(left, right);
		int k = -lowest;
		sint16 y = u;
		if (k < e && ((e + lowest) & 1)) {
			display_normal(row_image(ground_desc_t::slopes, one), x, y, 0, true, false, clip_num);
			y = static_cast<sint16>(y - hs);
			k++;
		}
		while (k < e) {
			display_normal(row_image(ground_desc_t::slopes, two), x, y, 0, true, false, clip_num);
			y = static_cast<sint16>(y - 2 * hs);
			k += 2;
		}
		display_normal(row_image(ground_desc_t::slopes, top), x, y, 0, true, false, clip_num);
	};
	if (pos.y == last.y) {
		wall(static_cast<sint16>(xpos - w / 2), c.sw, c.se, 15, 19, lookup_hgt[c.sw - c.se + 2] + 11);
	}
	if (pos.x == last.x) {
		wall(static_cast<sint16>(xpos + w / 2), c.se, c.ne, 4, 8, lookup_hgt[c.se - c.ne + 2]);
	}
}

slope_t::type grund_t::get_disp_way_slope() const
{
	if (!is_visible()) {
		return slope_t::flat;
	}
	if (ist_bruecke()) {
		if (slope == slope_t::flat) {
			return get_weg_hang();
		}
		return (slope & 7) ? slope_t::raised : slope_t::max_number;
	}
	if (ist_tunnel() && ist_karten_boden() && pos.z >= underground_level) {
		return slope_t::flat;
	}
	return slope;
}

namespace {

/// The union of the ground's way directions; for water without ways the directions drawn as open water.
ribi_t::ribi object_pass_ribi(const grund_t *gr)
{
	if (!gr->hat_wege()) {
		return gr->is_water() ? static_cast<const wasser_t *>(gr)->get_display_ribi() : ribi_t::none;
	}
	ribi_t::ribi r = ribi_t::none;
	for (uint8 i = 0; i < gr->get_first_obj_index(); i++) {
		if (const obj_t *o = gr->obj_bei(i); o->get_typ() == obj_t::weg) {
			r |= static_cast<const weg_t *>(o)->get_ribi_unmasked();
		}
	}
	return r;
}

} // namespace

ribi_t::ribi grund_t::object_pass_clip() const
{
	ribi_t::ribi r = object_pass_ribi(this);
	if (r == ribi_t::none || env_t::simple_drawing) {
		return ribi_t::none;
	}
	const bool portal = ist_tunnel() && ist_karten_boden();
	if (!portal || get_disp_way_slope() == slope_t::flat) {
		return r & ribi_t::northwest;
	}
	return r | ribi_type(get_grund_hang());
}

sint16 grund_t::level_y(sint16 ypos, sint16 w, sint8 z) const
{
	return sint16(ypos - (z - pos.z) * ((env_t::pak_tile_height_step * w) >> 6));
}

sint8 grund_t::marker_top(const grund_t *surface)
{
	return underground_mode == ugm_level ? std::min(surface->get_hoehe(), underground_level) : surface->get_hoehe();
}

uint8 grund_t::display_obj_bg(
    sint16 xpos, sint16 ypos, sint16 w, bool is_global, bool draw_ways, bool shown, sint8 clip_num) const
{
	const bool marks = is_global && get_flag(marked);
	const bool dirty_flag = get_flag(dirty);
	if (!shown) {
		// The underground views keep the hidden surface as its outline.
		const slope_t::type s = underground_mode == ugm_all ? get_grund_hang() : slope_t::flat;
		display_normal(border_image(s), xpos, ypos, 0, true, dirty_flag, clip_num);
		if (marks) {
			display_normal(back_marker(s), xpos, ypos, 0, true, dirty_flag, clip_num);
			display_normal(front_marker(s), xpos, ypos, 0, true, dirty_flag, clip_num);
		}
		return 255;
	}
	if (marks) {
		display_normal(back_marker(slice_slope(this)), xpos, ypos, 0, true, dirty_flag, clip_num);
		const grund_t *surface = ist_karten_boden() ? nullptr : welt()->lookup_kartenboden(pos.get_2d());
		if (surface && pos.z < marker_top(surface)) {
			const sint8 top = marker_top(surface);
			for (sint8 z = sint8(pos.z + 1); z < top; z++) {
				display_normal(marker_line(true), xpos, level_y(ypos, w, z), 0, true, dirty_flag, clip_num);
			}
			const bool hidden = underground_mode == ugm_level && surface->get_hoehe() > underground_level;
			const slope_t::type s = hidden ? slope_t::flat : slope_t::type(surface->get_grund_hang() | surface->get_weg_hang());
			display_normal(back_marker(s), xpos, level_y(ypos, w, top), 0, true, dirty_flag, clip_num);
		}
	}
	return objlist.display_obj_bg(xpos, ypos, draw_ways ? 0 : get_first_obj_index(), clip_num);
}

void grund_t::display_obj_fg(sint16 xpos, sint16 ypos, sint16 w, bool is_global, uint8 start, sint8 clip_num) const
{
	objlist.display_obj_fg(xpos, ypos, start, clip_num);
	if (!is_global || !get_flag(marked)) {
		return;
	}
	const bool dirty_flag = get_flag(dirty);
	display_normal(front_marker(slice_slope(this)), xpos, ypos, 0, true, dirty_flag, clip_num);
	const grund_t *surface = ist_karten_boden() ? nullptr : welt()->lookup_kartenboden(pos.get_2d());
	if (surface && pos.z > marker_top(surface)) {
		const sint8 top = marker_top(surface);
		for (sint8 z = sint8(top + 1); z < pos.z; z++) {
			display_normal(marker_line(false), xpos, level_y(ypos, w, z), 0, true, dirty_flag, clip_num);
		}
		display_normal(front_marker(slice_slope(surface)), xpos, level_y(ypos, w, top), 0, true, dirty_flag, clip_num);
	}
}

void grund_t::display_obj_all_quick_and_dirty(sint16 xpos, sint16 ypos, sint16 w, bool is_global, sint8 clip_num) const
{
	const bool marks = is_global && get_flag(marked);
	const bool dirty_flag = get_flag(dirty);
	if (ist_karten_boden() && !is_shown()) {
		const slope_t::type s = underground_mode == ugm_all ? get_grund_hang() : slope_t::flat;
		display_normal(border_image(s), xpos, ypos, 0, true, dirty_flag, clip_num);
		if (marks) {
			display_normal(back_marker(s), xpos, ypos, 0, true, dirty_flag, clip_num);
			display_normal(front_marker(s), xpos, ypos, 0, true, dirty_flag, clip_num);
		}
		return;
	}
	if (!marks) {
		objlist.display_obj_quick_and_dirty(xpos, ypos, get_first_obj_index(), clip_num);
		return;
	}
	const slope_t::type own = slice_slope(this);
	display_normal(back_marker(own), xpos, ypos, 0, true, dirty_flag, clip_num);
	objlist.display_obj_quick_and_dirty(xpos, ypos, get_first_obj_index(), clip_num);
	display_normal(front_marker(own), xpos, ypos, 0, true, dirty_flag, clip_num);
	if (ist_karten_boden()) {
		return;
	}
	const grund_t *surface = welt()->lookup_kartenboden(pos.get_2d());
	if (!surface) {
		return;
	}
	if (pos.z > surface->get_hoehe()) {
		const sint8 top = surface->get_hoehe();
		for (sint8 z = sint8(top + 1); z < pos.z; z++) {
			display_normal(marker_line(false), xpos, level_y(ypos, w, z), 0, true, dirty_flag, clip_num);
		}
		display_normal(front_marker(surface->get_grund_hang()), xpos, level_y(ypos, w, top), 0, true, dirty_flag, clip_num);
	}
	else if (pos.z < surface->get_hoehe()) {
		const sint8 top = marker_top(surface);
		for (sint8 z = sint8(pos.z + 1); z < top; z++) {
			display_normal(border_image(slope_t::flat), xpos, level_y(ypos, w, z), 0, true, dirty_flag, clip_num);
		}
		const bool hidden = underground_mode == ugm_level && surface->get_hoehe() > underground_level;
		const slope_t::type s = hidden ? slope_t::flat : slope_t::type(surface->get_grund_hang() | surface->get_weg_hang());
		display_normal(border_image(s), xpos, level_y(ypos, w, top), 0, true, dirty_flag, clip_num);
	}
}

void grund_t::display_obj_all(sint16 xpos, sint16 ypos, sint16 w, bool is_global, sint8 clip_num) const
{
	if (env_t::simple_drawing) {
		display_obj_all_quick_and_dirty(xpos, ypos, w, is_global, clip_num);
		return;
	}
	clear_all_poly_clip(clip_num);
	const bool shown = is_shown();
	ribi_t::ribi r = object_pass_ribi(this);
	if (r == ribi_t::none) {
		const uint8 vehicles = display_obj_bg(xpos, ypos, w, is_global, true, shown, clip_num);
		if (shown) {
			display_obj_fg(xpos, ypos, w, is_global,
			    objlist.display_obj_vh(xpos, ypos, vehicles, ribi_t::none, true, clip_num), clip_num);
		}
		return;
	}

	// Clip lines along the tile's edges, raised with the way's corners: a vehicle that reaches over an edge is drawn
	// in parts, each with the tile it covers, so that what stands in front of a tile covers its part alone.
	const bool water_back = back_image_nr != 0 && is_water();
	const slope_t::type s = get_disp_way_slope();
	const bool portal = ist_tunnel() && ist_karten_boden();
	if (portal) {
		r |= ribi_type(get_grund_hang());
	}
	const sint16 hs = sint16((env_t::pak_tile_height_step * w) >> 6);
	const int p = (r & ribi_t::northwest) == ribi_t::northwest && back_image_nr != 0 ? 0 : POLY_CLIP_VERTICAL_ABOVE;
	const int d1 = hs * slope_t::corner_nw(s), d2 = hs * slope_t::corner_se(s);
	add_poly_clip(xpos + w / 2 - 1, ypos + w / 2 - d1, xpos - 1, ypos + 3 * w / 4 - d1, p | ribi_t::west, clip_num);
	add_poly_clip(xpos + w, ypos + 3 * w / 4 - d1, xpos + w / 2, ypos + w / 2 - d1, p | ribi_t::north, clip_num);
	add_poly_clip(xpos + w / 2, ypos + w - d2, xpos + w, ypos + 3 * w / 4 - d2, POLY_CLIP_VERTICAL_ABOVE | ribi_t::east,
	    clip_num);
	add_poly_clip(xpos - 1, ypos + 3 * w / 4 - d2, xpos + w / 2 - 1, ypos + w - d2,
	    POLY_CLIP_VERTICAL_ABOVE | ribi_t::south, clip_num);
	const bool plain_clip = !portal || s == slope_t::flat;
	activate_ribi_clip(plain_clip ? (r & ribi_t::northwest) | POLY_CLIP_VERTICAL_ABOVE : r | POLY_CLIP_VERTICAL_ABOVE,
	    clip_num);

	uint8 start = display_obj_bg(xpos, ypos, w, is_global, false, shown, clip_num);
	if (!shown) {
		clear_all_poly_clip(clip_num);
		return;
	}

	// The neighbours' vehicles that reach over the edges, those behind first; the diagonal tiles are found through
	// the neighbours, each once.
	const sint8 z = get_disp_height();
	const auto y_of = [&](const grund_t *n, int dy) { return ypos + dy - (n->get_disp_height() - z) * hs; };
	const auto neighbour = [this](ribi_t::ribi dir) {
		grund_t *n = nullptr;
		return get_neighbour(n, invalid_wt, dir) ? n : nullptr;
	};
	// A diagonal tile is looked up only when its vehicles are drawn.
	const auto beyond = [r](const grund_t *via, ribi_t::ribi dir, const grund_t *&to, ribi_t::ribi drawn_for) {
		grund_t *n = nullptr;
		if ((r & drawn_for) && via->get_neighbour(n, invalid_wt, dir)) {
			to = n;
		}
	};
	// Most tiles around hold nothing but their ways.
	const auto vehicles_of = [&](const grund_t *n, int dx, int dy, ribi_t::ribi edge, bool ontile) {
		if (n->objlist.get_top() > n->get_first_obj_index()) {
			n->objlist.display_obj_vh(xpos + dx, y_of(n, dy), n->get_first_obj_index(), edge, ontile, clip_num);
		}
	};
	const grund_t *nw = nullptr, *ne = nullptr, *sw = nullptr, *se = nullptr;
	if (const grund_t *west = neighbour(ribi_t::west)) {
		if (!portal || west->is_visible()) {
			vehicles_of(west, -w / 2, -w / 4, ribi_t::west, false);
		}
		if (r & ribi_t::south) {
			beyond(west, ribi_t::north, nw, ribi_t::northwest);
		}
		if (r & ribi_t::north) {
			beyond(west, ribi_t::south, sw, ribi_t::southwest);
		}
	}
	if (const grund_t *north = neighbour(ribi_t::north)) {
		if (!portal || north->is_visible()) {
			vehicles_of(north, w / 2, -w / 4, ribi_t::north, false);
		}
		if ((r & ribi_t::east) && !nw) {
			beyond(north, ribi_t::west, nw, ribi_t::northwest);
		}
		if (r & ribi_t::west) {
			beyond(north, ribi_t::east, ne, ribi_t::northeast);
		}
	}
	if (nw && (r & ribi_t::northwest)) {
		vehicles_of(nw, 0, -w / 2, ribi_t::northwest, false);
	}
	const grund_t *east = neighbour(ribi_t::east), *south = neighbour(ribi_t::south);
	// What stands behind the vehicles of the tiles in front, where it reaches over this tile. A tile in front that
	// does not cut its own background at the shared edge draws all of it over this one later: drawing it here
	// too would change no pixel (and blend a translucent one twice).
	const auto background = [&](const grund_t *n, int dx, ribi_t::ribi edge, int mask) {
		const bool ways = get_flag(draw_as_obj) || n->get_flag(draw_as_obj) || !n->ist_karten_boden();
		if (!ways && n->get_objlist().get_top() <= n->get_first_obj_index()) {
			return;
		}
		if (!ways && !(n->is_visible() && (n->object_pass_clip() & edge))) {
			return;
		}
		activate_ribi_clip(mask, clip_num);
		n->objlist.display_obj_bg(xpos + dx, y_of(n, w / 4), ways ? 0 : n->get_first_obj_index(), clip_num);
	};
	if (east) {
		background(east, w / 2, ribi_t::west, POLY_CLIP_VERTICAL_ABOVE | ribi_t::east);
	}
	if (south) {
		background(south, -w / 2, ribi_t::north, POLY_CLIP_VERTICAL_ABOVE | ribi_t::south);
	}
	start = objlist.display_obj_vh(xpos, ypos, start, r, true, clip_num);
	if (east) {
		vehicles_of(east, w / 2, w / 4, ribi_t::east, water_back);
		if ((r & ribi_t::south) && !ne) {
			beyond(east, ribi_t::north, ne, ribi_t::northeast);
		}
		if (r & ribi_t::north) {
			beyond(east, ribi_t::south, se, ribi_t::southeast);
		}
	}
	if (south) {
		vehicles_of(south, -w / 2, w / 4, ribi_t::south, water_back);
		if ((r & ribi_t::east) && !sw) {
			beyond(south, ribi_t::west, sw, ribi_t::southwest);
		}
		if ((r & ribi_t::west) && !se) {
			beyond(south, ribi_t::east, se, ribi_t::southeast);
		}
	}
	if (ne && (r & ribi_t::northeast)) {
		vehicles_of(ne, w, 0, ribi_t::northeast, water_back);
	}
	if (sw && (r & ribi_t::southwest)) {
		vehicles_of(sw, -w, 0, ribi_t::southwest, water_back);
	}
	if (se && (r & ribi_t::southeast)) {
		vehicles_of(se, 0, w / 2, ribi_t::southeast, water_back);
	}

	// A portal's front objects stay inside its opening.
	if (plain_clip) {
		clear_all_poly_clip(clip_num);
	}
	else {
		activate_ribi_clip(((slope_t::corner_se(s) == 0 ? ribi_t::northwest : ribi_t::southeast) & r) |
		                       POLY_CLIP_VERTICAL_ABOVE,
		    clip_num);
	}
	display_obj_fg(xpos, ypos, w, is_global, start, clip_num);
	if (!plain_clip) {
		clear_all_poly_clip(clip_num);
	}
}
