// Images placed in a rectangle: aligned, or stretched by repeating their middle pieces.
#include <algorithm>

#include "display/velgraph16_images.h"

namespace {

using draw_piece_fn = std::function<void(image_id n, scr_coord_val x, scr_coord_val y)>;

/// The box that the image will be drawn with; empty for a missing image.
scr_rect box_of(image_id n)
{
	const image_record_t *image = find_image(n);
	if (!image) {
		return {};
	}
	rezoom_img(n);
	return image->box;
}

void draw_in_day_colors(image_id n, scr_coord_val x, scr_coord_val y)
{
	display_color_img(n, x, y, 0, false, true, 0);
}

/// Calls draw(position) for copies of length `step` from `start` to `end`. A last copy that is too long is cut by
/// lowering one edge of clip 0: the right one when `horizontal`, else the bottom.
template <class Draw>
void repeat(scr_coord_val start, scr_coord_val end, scr_coord_val step, bool horizontal, Draw draw)
{
	if (step <= 0) {
		return;
	}
	for (; start + step <= end; start += step) {
		draw(start);
	}
	if (start < end) {
		const clip_dimension clip = clips[0].rect;
		display_set_clip_wh(
		    clip.x, clip.y, horizontal ? end - clip.x : clip.w, horizontal ? clip.h : end - clip.y, 0, true);
		draw(start);
		clips[0].rect = clip;
	}
}

void draw_pieces(const stretch_map_t &pieces, scr_rect area, const draw_piece_fn &draw)
{
	const auto draw_row = [&](int row, scr_coord_val y) {
		const image_id left = pieces[0][row], middle = pieces[1][row], right = pieces[2][row];
		const scr_coord_val right_x = area.get_right() - box_of(right).w;
		draw(left, area.x, y);
		draw(right, right_x, y);
		repeat(area.x + box_of(left).w, right_x, box_of(middle).w, true, [&](scr_coord_val x) { draw(middle, x, y); });
	};

	const scr_coord_val bottom_y = area.get_bottom() - box_of(pieces[0][2]).h;
	draw_row(0, area.y);
	if (pieces[0][2] != IMG_EMPTY) {
		draw_row(2, bottom_y);
	}
	repeat(area.y + box_of(pieces[0][0]).h, bottom_y, box_of(pieces[0][1]).h, false,
	    [&](scr_coord_val y) { draw_row(1, y); });
}

scr_coord_val centered_top(const stretch_map_t &pieces, const scr_rect &area)
{
	return area.y + (area.h - std::max(box_of(pieces[0][0]).h, box_of(pieces[1][0]).h)) / 2;
}

} // namespace

void display_img_aligned(image_id n, scr_rect area, int align, bool dirty)
{
	const scr_rect box = box_of(n);
	scr_coord_val x = area.x;
	scr_coord_val y = area.y;
	if ((align & align_mask_h) == align_center_h) {
		x += (area.w - box.w) / 2 - box.x;
	}
	else if ((align & align_mask_h) == align_right) {
		x += area.w - box.get_right();
	}
	if ((align & align_mask_v) == align_center_v) {
		y += (area.h - box.h) / 2 - box.y;
	}
	else if ((align & align_mask_v) == align_bottom) {
		y += area.h - box.get_bottom();
	}
	display_color_img(n, x, y, 0, false, dirty, 0);
}

void display_img_stretch(const stretch_map_t &pieces, scr_rect area)
{
	if (pieces[0][1] == IMG_EMPTY && pieces[2][1] == IMG_EMPTY) {
		area.y = centered_top(pieces, area);
	}
	if (pieces[1][0] == IMG_EMPTY && pieces[1][2] == IMG_EMPTY) {
		area.x += (area.w - std::max(box_of(pieces[0][0]).w, box_of(pieces[0][1]).w)) / 2;
	}
	draw_pieces(pieces, area, draw_in_day_colors);
}

void display_img_stretch_blend(const stretch_map_t &pieces, scr_rect area, FLAGGED_PIXVAL color)
{
	if (pieces[0][1] == IMG_EMPTY) {
		area.y = centered_top(pieces, area);
	}
	draw_pieces(pieces, area, [color](image_id n, scr_coord_val x, scr_coord_val y) {
		display_rezoomed_img_blend(n, x, y, 0, color, false, true, 0);
	});
}
