/*
 * Draws a station's waiting goods as a row of coloured bars centred on its tile, with a status
 * strip beneath, and marks an area dirty when the number of bars, a bar's height or the status
 * colour has changed since the last call.
 */
#include <algorithm>

#include "bauer/goods_manager.h"
#include "descriptor/goods_desc.h"
#include "display/velcolor.h"
#include "display/velgraph16.h"
#include "gui/gui_theme.h"
#include "velhalt.h"

void haltestelle_t::display_status(sint16 x, sint16 y)
{
	const sint16 W = sint16(gui_theme_t::gui_waitingbar_width);
	const sint16 R = current_tile_raster_width;
	const sint16 LH = sint16(gui_theme_t::gui_label_size.h);

	vector_tpl<const goods_desc_t *> shown;
	for (const goods_desc_t *desc : goods_manager_t::goods) {
		if (desc->goods_index != 2 && desc->get_catg_index() < cargo.get_count() && cargo[desc->get_catg_index()]) {
			shown.append(desc);
		}
	}
	const sint16 n = sint16(shown.get_count());

	// A different count shifts the whole row, so the old row is marked in one piece. The zero
	// heights then differ from each new bar, which marks itself below.
	if (n != last_bar_count) {
		const sint16 k = last_bar_count;
		const sint16 d = sint16((k * W - R) / 2);
		sint16 h = 0;
		for (const sint16 height : last_bar_height) {
			h = std::max(h, height);
		}
		mark_rect_dirty_wc(x - d - W - 1, y - 17 - h, x - d + k * W + 10, y - 11);
		last_bar_height.clear();
		for (sint16 i = 0; i < n; i++) {
			last_bar_height.append(0);
		}
		last_bar_count = n;
	}

	// Three bars of width 4 on a raster of 64 run from x + 26 to x + 38, around the middle.
	const sint16 left = sint16(x - (n * W - R) / 2);
	const sint16 base = sint16(y - W - LH / 2);
	const PIXVAL light = color_idx_to_rgb(11), dark = color_idx_to_rgb(208), crowded = color_idx_to_rgb(215);

	sint16 bx = left;
	for (sint16 i = 0; i < n; i++, bx += W) {
		const goods_desc_t *desc = shown[i];
		const uint32 cap = capacity[std::min<uint8>(desc->goods_index, 2)];
		const uint32 sum = get_ware_summe(desc);
		const uint32 v = std::min(sum, cap);
		// Up to a capacity of 512, four units make one pixel; above that the bar is scaled so that
		// 128 stays the limit: 500 of 1000 gives 64. A capacity of 0 takes the first branch and
		// never divides.
		const sint16 h = sint16(cap < 513 ? v / 4 : uint64(v) * 128 / cap);

		const sint16 top = sint16(base - h - 3);
		display_fillbox_wh_clip_rgb(bx, top, 1, h + 2, light, false);
		display_fillbox_wh_clip_rgb(bx + 1, top, W - 2, h + 2, color_idx_to_rgb(desc->color), false);
		display_fillbox_wh_clip_rgb(bx + W - 1, top, 1, h + 2, dark, false);
		sint16 drawn = sint16(h + 2);
		if (sum > cap) {
			display_fillbox_wh_clip_rgb(bx + W / 2 - 1, base - h - 8, 2, 4, crowded, false);
			display_fillbox_wh_clip_rgb(bx + W / 2 - 2, base - h - 7, 4, 1, crowded, false);
			drawn = sint16(h + 7);
		}
		if (drawn != last_bar_height[i]) {
			// The larger of the old and new height also covers what a shrunken bar leaves behind.
			const sint16 t = std::max(drawn, last_bar_height[i]);
			mark_rect_dirty_wc(bx, base - t - 1, bx + W, base - 1);
			last_bar_height[i] = drawn;
		}
	}

	const bool changed = status_color != last_status_color;
	display_fillbox_wh_clip_rgb(left - 5, base, n * W + 10, W, status_color, changed);
	last_status_color = status_color;
}
