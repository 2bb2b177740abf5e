// The images of signs and traffic lights: which side of the way they stand on, their heights on slopes and the
// image of each direction.
#include <algorithm>
#include <cassert>

#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "display/velgraph16.h"
#include "obj/roadsign.h"
#include "player/velplayer.h"

namespace {

constexpr FLAGGED_PIXVAL TRANSPARENT75_OUTLINE = 0x680000;

/// Offsets are bytes; a pak's left offset of more than 63 pixels is held at the end of the range.
sint8 offset(int value)
{
	return static_cast<sint8>(std::clamp(value, -128, 127));
}

// Counts how many height steps a way slope climbs: 0 when flat, 2 on a double slope, 1 on any
// other. Callers multiply it by the pak's step height.
sint8 slope_steps(slope_t::type s)
{
	return s == slope_t::flat ? 0 : slope_t::is_doubles(s) ? 2 : 1;
}

} // namespace

// A left offset of 0 means the kind has no left-hand placement, and airfield signs ignore the
// settings. Roads follow the driving side and other ways the signal side, so the two can differ in
// one game.
bool roadsign_t::is_on_left() const
{
	if (!desc || desc->offset_left == 0 || desc->get_waytype() == air_wt) {
		return false;
	}
	const settings_t &s = welt()->get_settings();
	return desc->get_waytype() == road_wt ? s.drive_left : s.signals_on_left;
}

// On flat ground both layers take the way's own height offset. On a slope only one layer is
// lifted, by the full climb, and the other stays at 0.
void roadsign_t::height_offsets(const grund_t *gr, bool left, sint8 &back_y, sint8 &front_y) const
{
	const slope_t::type s = gr->get_weg_hang();
	if (s == slope_t::flat) {
		back_y = front_y = offset(-gr->get_weg_yoff());
		return;
	}
	ribi_t::ribi d = ribi_t::backward(ribi_type(s));
	// On the left the two layers trade places, so turning the direction round moves the lift to
	// the other one.
	if (left) {
		d = ribi_t::backward(d);
	}
	// Screen y grows downwards, so a rise is negative: a double slope with a step height of 16
	// gives -32.
	const sint8 lift = offset(-slope_steps(s) * env_t::pak_tile_height_step);
	if (d & (ribi_t::north | ribi_t::east)) {
		front_y = 0;
		back_y = lift;
	}
	else {
		front_y = lift;
		back_y = 0;
	}
}

// Drops the directions whose images lie on the hill side of a tunnel mouth. It acts only on a
// portal at map ground seen from above; otherwise dirs comes back unchanged.
ribi_t::ribi roadsign_t::cut_at_portal(const grund_t *gr, ribi_t::ribi dirs)
{
	if (!gr->ist_tunnel() || !gr->ist_karten_boden()) {
		return dirs;
	}
	const bool from_above = grund_t::underground_mode == grund_t::ugm_none ||
	    (grund_t::underground_mode == grund_t::ugm_level && grund_t::underground_level > gr->get_hoehe());
	if (!from_above) {
		return dirs;
	}
	const ribi_t::ribi mouth = ribi_t::backward(ribi_type(gr->get_grund_hang()));
	// A mouth towards north or east keeps just those two directions, so dirs of north and south is
	// cut to north alone.
	return dirs & (mouth & (ribi_t::north | ribi_t::east) ? ribi_t::northeast : ribi_t::southwest);
}

// Spreads the direction images over the back and front layers and stores them with their offsets.
// Plain signs and signals both end here, so entries must keep the order of the enum: north, south,
// west, east.
void roadsign_t::place_by_directions(
    const grund_t *gr, ribi_t::ribi dirs, bool left, const image_id (&entries)[4], bool only_back)
{
	enum { north, south, west, east };
	sint8 back_y, front_y;
	height_offsets(gr, left, back_y, front_y);
	int x = 0, y = back_y, fx = 0, fy = front_y;
	image_id back = IMG_EMPTY, front = IMG_EMPTY;
	if (!left) {
		if (dirs & ribi_t::east) {
			front = entries[east];
		}
		// North prefers the front but gives way to east, and south prefers the back but gives way
		// to west. North and south together put north in front; north and east put north behind.
		if (dirs & ribi_t::north) {
			(front == IMG_EMPTY ? front : back) = entries[north];
		}
		if (dirs & ribi_t::west) {
			back = entries[west];
		}
		if (dirs & ribi_t::south) {
			(back == IMG_EMPTY ? back : front) = entries[south];
		}
	}
	else {
		// Shifts follow the 2:1 diagonals of the tile: with o = 10, an east image moves 20 to the
		// right and 10 up.
		const int o = desc->offset_left;
		if (dirs & ribi_t::east) {
			back = entries[east];
			x = 2 * o, y = back_y - o;
		}
		if (dirs & ribi_t::north) {
			if (back == IMG_EMPTY) {
				back = entries[north];
				x = -2 * o, y = back_y - o;
			}
			else {
				front = entries[north];
				fx = -2 * o, fy = front_y - o;
			}
		}
		if (dirs & ribi_t::west) {
			front = entries[west];
			fx = -2 * o, fy = front_y + o;
		}
		if (dirs & ribi_t::south) {
			if (front == IMG_EMPTY) {
				front = entries[south];
				fx = 2 * o, fy = front_y + o;
			}
			else {
				back = entries[south];
				x += 2 * o, y += o;
			}
		}
	}
	if (only_back && front != IMG_EMPTY) {
		back = front;
		front = IMG_EMPTY;
	}
	set_xoff(offset(x));
	set_yoff(offset(y));
	foreground_xoffset = offset(fx);
	foreground_yoffset = offset(fy);
	set_images(back, front);
}

// Tests for a private way before the automatic case, since such a sign can be automatic too.
// Without ground or desc the images stay as they are.
void roadsign_t::calc_image()
{
	set_flag(dirty);
	const grund_t *gr = karte_t::world ? welt()->lookup(get_pos()) : nullptr;
	if (!gr || !desc) {
		return;
	}
	foreground_xoffset = foreground_yoffset = 0;
	const bool left = is_on_left();
	const image_list_t &images = desc->get_images();
	if (desc->is_private_way()) {
		const slope_t::type s = gr->get_weg_hang();
		set_xoff(0);
		// This single image sits at half the climb: a double slope with step height 16 gives -16.
		set_yoff(s == slope_t::flat ? offset(-gr->get_weg_yoff())
		                            : offset(-(slope_steps(s) * env_t::pak_tile_height_step / 2)));
		const player_t *active = welt()->get_active_player();
		const bool may_pass = active && (get_private_mask() >> active->get_player_nr()) & 1;
		// The first two entries are shown to a player without passage, the next two to one whose
		// mask bit is set, so the image depends on who is active.
		set_images(images.get_image_id((dir & ribi_t::north ? 0 : 1) + (may_pass ? 2 : 0)), IMG_EMPTY);
		return;
	}
	if (automatic) {
		sint8 back_y, front_y;
		height_offsets(gr, left, back_y, front_y);
		const weg_t *road = gr->get_weg(road_wt);
		if (!road) {
			set_xoff(0);
			set_yoff(back_y);
			set_images(IMG_EMPTY, foreground_image);
			return;
		}
		const ribi_t::ribi a = road->get_ribi_unmasked();
		const bool n = a & ribi_t::north, e = a & ribi_t::east, s = a & ribi_t::south, w = a & ribi_t::west;
		// Each phase has its own eight entries, four for single arms and four for pairs that share
		// a layer. With north in dir, a right-hand south and east pair uses entry 8 + 4 = 12.
		const int u = dir & ribi_t::north ? 8 : 0;
		auto entry = [&](int k) { return images.get_image_id(u + k); };
		image_id front = foreground_image, back = IMG_EMPTY;
		int x = 0, y = back_y, fx = 0, fy = front_y;
		if (!left) {
			if (s || e) {
				front = entry(s && e ? 4 : s ? 0 : 2);
			}
			if (w || n) {
				back = entry(w && n ? 5 : w ? 3 : 1);
			}
		}
		else {
			const int o = desc->offset_left;
			if (n && e) {
				front = entry(6);
			}
			else if (n) {
				front = entry(1);
				fx = 2 * o, fy = front_y + o;
			}
			else if (e) {
				front = entry(2);
				fx = -2 * o, fy = front_y + o;
			}
			if (w && s) {
				back = entry(7);
			}
			else if (w) {
				back = entry(3);
				x = 2 * o, y = back_y - o;
			}
			else if (s) {
				back = entry(0);
				x = -2 * o, y = back_y - o;
			}
		}
		set_xoff(offset(x));
		set_yoff(offset(y));
		foreground_xoffset = offset(fx);
		foreground_yoffset = offset(fy);
		set_images(back, front);
		return;
	}
	// The loading constructor sets the state of a sign that is not automatic back to 0, which this
	// relies on.
	assert(state == 0);
	const image_id entries[4] = {
	    images.get_image_id(0), images.get_image_id(1), images.get_image_id(2), images.get_image_id(3)};
	place_by_directions(gr, cut_at_portal(gr, dir), left, entries, desc->flags & roadsign_desc_t::ONLY_BACK_IMAGE);
}

void roadsign_t::display_after(int xpos, int ypos, sint8 clip_num) const
{
	if (foreground_image == IMG_EMPTY) {
		return;
	}
	const int raster = current_tile_raster_width;
	// Offsets are stored for a tile 64 pixels wide; at a raster of 128 an offset of 10 becomes 20.
	xpos += raster * foreground_xoffset / 64;
	ypos += raster * foreground_yoffset / 64;
	const bool is_dirty = get_flag(dirty);
	const uint8 owner_nr = get_owner_nr();
	if (owner_nr == player_t::PLAYER_UNOWNED) {
		display_normal(foreground_image, xpos, ypos, 0, true, is_dirty, clip_num);
		return;
	}
	const player_t *owner = get_owner();
	if (show_owner && owner) {
		const FLAGGED_PIXVAL color = color_idx_to_rgb(owner->get_player_color1() + 2) | TRANSPARENT75_OUTLINE;
		display_blend(foreground_image, xpos, ypos, owner_nr, color, false, is_dirty, clip_num);
	}
	else {
		display_color(foreground_image, xpos, ypos, owner_nr, true, is_dirty, clip_num);
	}
}
