// Drawing images. Every mode first gets the image in screen colours, then paints the visible parts of its runs.
#include <algorithm>

#include "display/velgraph16_pixels.h"

// Draws images in four modes through function pointers that display_set_image_procs switches
// between the zoomed and the base size. A drawing function looks up the image and takes its lines
// either from the cached copy or, for the base size and for day colours at night, from a copy
// recoded on the spot. visible_lines_t limits the rows, paint_runs_of cuts each run to the visible
// columns, and the mode's painter gets the rest as a span_t. Plain drawing obeys the polygon clip
// too, blending and masks only the clip rectangle. Buffers are kept per thread, so threads do not
// overwrite each other's lines.
display_image_fn *display_normal = display_img_aux;
display_image_fn *display_color = display_color_img;
display_blend_fn *display_blend = display_rezoomed_img_blend;
display_alpha_fn *display_alpha = display_rezoomed_img_alpha;

namespace {

using vector = pixel_vector_t;

/// The visible part of a recoded run.
struct span_t {
	PIXVAL *dest;
	// Starts at the pixel that belongs to dest, as opacities does; pixels cut off at the left are
	// already skipped.
	const PIXVAL *colors;
	const PIXVAL *opacities; ///< null for an ordinary run
	int count;
	int column; ///< counted from the image's left edge
	int line;   ///< counted from the first visible line
};

/// The lines of a recoded image that lie between the top and the bottom of the clip rectangle.
struct visible_lines_t {
	scr_rect area; ///< on the screen, not cut at the sides
	int first_line = 0;
	bool all_lines = false; ///< whether no line is cut off at the top or the bottom
	recoded_lines_t data;   ///< runs is null when nothing is inside the clip rectangle

	// With the box's top at row 90, 32 lines and a clip from row 100 to 110, area.y is 100,
	// first_line 10 and area.h 10. A box wholly above or below the clip gets a height of 0 or
	// less. first_line is computed from area, so area has to be declared before it.
	visible_lines_t(const scr_rect &box, scr_coord_val x, scr_coord_val y, const clip_dimension &clip)
	    : area(x + box.x, std::max(y + box.y, clip.y), box.w, 0), first_line(area.y - (y + box.y))
	{
		area.h = std::min(y + box.get_bottom(), clip.yy) - area.y;
		all_lines = first_line == 0 && area.h == box.h;
	}

	bool overlaps(const clip_dimension &clip) const
	{
		// Callers leave data empty when this fails, which spares the recoding and tells the
		// drawing functions to stop.
		return area.h > 0 && std::max(area.x, clip.x) < std::min(area.get_right(), clip.xx);
	}
};

int player_slot(sint8 player)
{
	// Negative numbers and those past the last slot fall back to slot 0, so the result can be used
	// as an index and as a shift.
	return player > 0 && player < PLAYER_SLOTS ? player : 0;
}

/// From the cached copy at the current zoom and darkness.
[[gnu::always_inline]] inline visible_lines_t cached_lines(
    image_id n, const image_record_t &image, int player, scr_coord_val x, scr_coord_val y, const clip_dimension &clip)
{
	// Each player has a bit here. It must be tested before the box and the player's data are read,
	// and the acquire order keeps those reads from moving ahead of the test.
	if (image.stale_players.load(std::memory_order_acquire) >> player & 1) [[unlikely]] {
		recode_img(n, player);
	}
	visible_lines_t lines(image.box, x, y, clip);
	if (lines.overlaps(clip)) {
		lines.data = recoded_lines_t(image.player_data[player].get(), lines.first_line);
	}
	return lines;
}

/// Recoded on the spot; valid until the thread's next call.
visible_lines_t fresh_lines(const scr_rect &box, const PIXVAL *data, sint8 player, bool daynight, scr_coord_val x,
    scr_coord_val y, const clip_dimension &clip)
{
	thread_local std::vector<PIXVAL> recoded;
	visible_lines_t lines(box, x, y, clip);
	if (lines.overlaps(clip)) {
		// Only the visible lines are recoded. The copy therefore numbers its lines from 0 at the
		// first visible one, and unlike for a cached copy no first line is passed on.
		const PIXVAL *first = skip_image_lines(data, lines.first_line);
		recode_lines(first, lines.area.h, player_slot(player), daynight, false, recoded);
		lines.data = recoded_lines_t(recoded.data());
	}
	return lines;
}

/// Calls paint(span) for the visible runs, in the order in which they are stored, cut to the columns that
/// range_of(line) gives for the line of each run (0 for the first visible line). Without Cut, all lines are visible
/// and nothing is cut at the sides. Without special runs, a run word is the run's length.
template <bool Cut, bool Special, class Ranges, class Painter>
[[gnu::always_inline]] inline void paint_runs_of(const visible_lines_t &lines, Ranges range_of, Painter paint)
{
	const PIXVAL *pixels = lines.data.pixels;
	const scr_coord_val left = lines.area.x;
	const ptrdiff_t pitch = disp_width;
	PIXVAL *const top = pixel_address(0, lines.area.y);
	const unsigned height = lines.area.h;
	// A run of length 0 ends the list. Runs may be sorted by something other than their line, so a
	// run below the clip does not end the loop.
	for (const PIXVAL *run = lines.data.runs; run[0] != 0; run += RECODED_RUN_WORDS) {
		const bool special = Special && run[0] & SPECIAL_RUN;
		const int count = Special ? run[0] & RUN_LENGTH_MASK : run[0];
		const PIXVAL *const colors = pixels;
		// The pixels of all runs lie end to end, so this has to advance before a run can be
		// skipped. A special run stores count colours and then count opacities.
		pixels += special ? 2 * count : count;
		const int line = run[2] - lines.data.first_line;
		const scr_coord_val x = left + run[1];
		scr_coord_val from = x, to = x + count;
		if constexpr (Cut) {
			// As unsigned, a line above the first visible one becomes a huge number, so one
			// comparison rejects lines on both sides.
			if (unsigned(line) >= height) {
				continue;
			}
			const column_range_t range = range_of(line);
			from = std::max(from, range.min);
			to = std::min(to, range.max);
			if (from >= to) {
				continue;
			}
		}
		PIXVAL *const row = top + line * pitch;
		// A run of 20 pixels from column 95, cut to the range 100 to 110, gives 10 pixels that
		// start 5 into its colours and 5 into its opacities.
		paint(span_t{row + from, colors + (from - x), special ? colors + count + (from - x) : nullptr, to - from,
		    from - left, line});
	}
}

template <bool Cut, class Ranges, class Painter>
void paint_runs(const visible_lines_t &lines, Ranges range_of, Painter paint)
{
	// Chosen once per image, so that images without translucent pixels do not test every run for
	// the flag.
	if (lines.data.special) {
		paint_runs_of<Cut, true>(lines, range_of, paint);
	}
	else {
		paint_runs_of<Cut, false>(lines, range_of, paint);
	}
}

template <class Painter>
void paint_in_rect(const visible_lines_t &lines, const clip_dimension &clip, Painter paint)
{
	// The range is the same for every line; the rows were already limited when the lines were
	// built.
	const auto same_range = [range = column_range_t{clip.x, clip.xx}](int) { return range; };
	paint_runs<true>(lines, same_range, paint);
}

[[gnu::noinline]] void pix_translucent(PIXVAL *dest, const PIXVAL *colors, const PIXVAL *opacities, int count)
{
	// An opaque pixel inside a special run is mixed too; recoding gave it the opacity OPAQUE.
	with_pixel_ops([&](auto ops) {
		const auto mix = [=](vector back, vector color, vector opacity) {
			return ops.mix_translucent(back, color, opacity);
		};
		transform_pixels(dest, count, mix, colors, opacities);
	});
}

/// Draws the lines as they are, inside the clip rectangle and the polygon clip.
void draw_plain(const visible_lines_t &lines, const clip_record_t &clip)
{
	const auto paint = [](const span_t &span) __attribute__((always_inline))
	{
		if (span.opacities) {
			pix_translucent(span.dest, span.colors, span.opacities, span.count);
		}
		else {
			pix_copy(span.dest, span.colors, span.count);
		}
	};
	if (clip.poly_count > 0) {
		// Kept between calls and never shrunk, so most calls need no allocation.
		thread_local std::vector<column_range_t> ranges;
		ranges.resize(std::max<size_t>(ranges.size(), lines.area.h));
		// The ranges start from the clip rectangle's columns, so no separate cut to the rectangle
		// is needed. Their index 0 is the first visible line, which matches what range_of
		// receives.
		calc_poly_clip_ranges(clip, lines.area.y, lines.area.h, ranges.data());
		paint_runs<true>(
		    lines, [&](int line) { return ranges[line]; }, paint);
	}
	else if (lines.all_lines && lines.area.x >= clip.rect.x && lines.area.get_right() <= clip.rect.xx) {
		// Nothing is checked here, so this is right only for an image that lies wholly inside the
		// clip rectangle. The range function is never called.
		paint_runs<false>(
		    lines, [](int) { return column_range_t(); }, paint);
	}
	else {
		paint_in_rect(lines, clip.rect, paint);
	}
}

/// Replaces the pixels by op(background, what plain drawing would leave there, further sources...).
template <class Ops, class Op, class... Sources>
[[gnu::always_inline]] inline void mix_span(Ops ops, const span_t &span, Op op, const Sources *...sources)
{
	// A translucent image is first mixed with the background as in plain drawing, and op then
	// mixes that result with the same background. Both steps happen in one pass, because writing
	// the first result to dest would lose the background that op needs.
	if (span.opacities) {
		const auto translucent_op = [=](vector back, vector color, vector opacity, auto... rest) {
			return op(back, ops.mix_translucent(back, color, opacity), rest...);
		};
		transform_pixels(span.dest, span.count, translucent_op, span.colors, span.opacities, sources...);
	}
	else {
		transform_pixels(span.dest, span.count, op, span.colors, sources...);
	}
}

void mark_dirty(const scr_rect &area)
{
	// The marking functions take the last column and row inclusively, hence the - 1. The area may
	// stick out at the sides of the screen; it is cut there.
	mark_rect_dirty_wc(area.x, area.y, area.get_right() - 1, area.get_bottom() - 1);
}

void draw_blended(const visible_lines_t &lines, FLAGGED_PIXVAL color, bool dirty, const clip_dimension &clip)
{
	// The flag bits hold the image's share in quarters; a share of 0 changes no pixel, so drawing
	// and marking are both skipped.
	const PIXVAL quarters = (color & TRANSPARENT_FLAGS) >> TRANSPARENT_SHIFT;
	if (!lines.data.runs || quarters == 0) {
		return;
	}
	if (color & OUTLINE_FLAG) {
		// An outline takes only the shape of the runs. The image's own colours and opacities are
		// ignored and the single colour is mixed in instead.
		paint_in_rect(lines, clip, [=](const span_t &span) { pix_outline(span.dest, color, quarters, span.count); });
	}
	else {
		with_pixel_ops([&](auto ops) {
			const auto mix = [=](vector back, vector image) { return ops.mix_quarters(back, image, quarters); };
			paint_in_rect(lines, clip, [=](const span_t &span) { mix_span(ops, span, mix); });
		});
	}
	if (dirty) {
		mark_dirty(lines.area);
	}
}

/// The lines of a mask image beside the image that is drawn. It relies on nothing but the mask's own runs:
/// zooming and missing ground textures do produce masks that differ from their image.
class mask_lines_t {
public:
	/// `count` lines from `first` on.
	mask_lines_t(const PIXVAL *first, int count)
	{
		// The list is shared by all objects of a thread, so only the one created last may be used.
		starts.clear();
		// Encoded lines differ in length, and spans may come in any line order. The starts are
		// therefore collected once instead of being searched for each span.
		for (int i = 0; i < count; i++, first = skip_image_lines(first, 1)) {
			starts.push_back(first);
		}
	}

	/// Calls paint(part, mask pixels) for the parts of the span that the mask covers.
	template <class Painter>
	void cover(const span_t &span, Painter paint) const
	{
		// A mask line is a gap, a run length, that many pixels, then the next gap and so on; a gap
		// of 0 after a run ends the line. The first gap may well be 0, so the end is tested only
		// after a run.
		const PIXVAL *run = starts[span.line];
		int column = run[0] & RUN_LENGTH_MASK;
		const int span_end = span.column + span.count;
		while (true) {
			const int count = run[1] & RUN_LENGTH_MASK;
			const int from = std::max(column, span.column);
			const int to = std::min(column + count, span_end);
			if (from < to) {
				// With a span over columns 10 to 30 and a mask run over 16 to 40, from is 16 and
				// to is 30. The part skips 6 pixels of the span and none of the mask run.
				const int skip = from - span.column;
				const PIXVAL *opacities = span.opacities ? span.opacities + skip : nullptr;
				paint(span_t{span.dest + skip, span.colors + skip, opacities, to - from, from, span.line},
				    run + 2 + (from - column));
			}
			run += 2 + count;
			// run already points at the next gap here, while column is still the start of the run
			// just handled.
			if (column + count >= span_end || run[0] == 0) {
				return;
			}
			column += count + (run[0] & RUN_LENGTH_MASK);
		}
	}

private:
	static thread_local std::vector<const PIXVAL *> starts;
};

thread_local std::vector<const PIXVAL *> mask_lines_t::starts;

void draw_masked(visible_lines_t lines, const PIXVAL *mask_data, int mask_height, uint32 alpha_flags, bool dirty,
    const clip_dimension &clip)
{
	// The mask may have fewer lines than the image; reading on would leave its data. Only its
	// height is used, not its offset: both images are matched at the top left corners of their
	// boxes.
	lines.area.h = std::min(lines.area.h, mask_height - lines.first_line);
	if (!lines.data.runs || lines.area.h <= 0) {
		return;
	}
	// 31 fills a 5-bit channel, so red and blue flags together pack to 31, 0, 31.
	const auto channel = [=](uint32 flag) { return alpha_flags & flag ? 31 : 0; };
	const PIXVAL channels = RGB555.pack(channel(ALPHA_RED), channel(ALPHA_GREEN), channel(ALPHA_BLUE));
	with_pixel_ops([&](auto ops) {
		const mask_lines_t mask(skip_image_lines(mask_data, lines.first_line), lines.area.h);
		const auto mix = [=](vector back, vector image, vector mask) {
			return ops.mix_masked(back, image, mask, channels);
		};
		paint_in_rect(lines, clip, [&](const span_t &span) {
			// One span can yield several parts, or none, depending on the gaps in the mask line.
			mask.cover(span, [&](const span_t &part, const PIXVAL *pixels) { mix_span(ops, part, mix, pixels); });
		});
	});
	if (dirty) {
		mark_dirty(lines.area);
	}
}

void draw_uncached(const scr_rect &box, const PIXVAL *data, scr_coord_val x, scr_coord_val y, sint8 player,
    bool daynight, bool dirty, const clip_record_t &clip)
{
	const visible_lines_t lines = fresh_lines(box, data, player, daynight, x, y, clip.rect);
	if (lines.data.runs) {
		draw_plain(lines, clip);
		if (dirty) {
			// Marks the whole box, not just the lines inside the clip rectangle.
			mark_dirty({x + box.x, y + box.y, box.w, box.h});
		}
	}
}

bool is_unzoomed()
{
	// At equal widths the cached copies already have the base size, so the base functions can hand
	// over to the zoomed ones.
	return base_tile_raster_width == tile_raster_width;
}

} // namespace

void pix_outline(PIXVAL *dest, PIXVAL color, int quarters, int count)
{
	with_pixel_ops([=](auto ops) {
		// Adding the colour to a zero vector copies it into every lane.
		transform_pixels(dest, count, [=](vector back) { return ops.mix_quarters(back, vector{} + color, quarters); });
	});
}

void display_img_aux(image_id n, scr_coord_val x, scr_coord_val y, sint8 player, bool, bool dirty, sint8 clip_num)
{
	const image_record_t *image = find_image(n);
	if (!image) {
		return;
	}
	const clip_record_t &clip = clips[clip_num];
	// Images without player colours look the same for everyone, so all players share the copy in
	// slot 0.
	const int slot = image->has_player_colors ? player_slot(player) : 0;
	const visible_lines_t lines = cached_lines(n, *image, slot, x, y, clip.rect);
	if (lines.data.runs) {
		draw_plain(lines, clip);
		if (dirty) {
			const scr_rect &area = lines.area;
			mark_rect_dirty_clip(area.x, area.y, area.get_right() - 1, area.get_bottom() - 1, clip_num);
		}
	}
}

void display_color_img(
    image_id n, scr_coord_val x, scr_coord_val y, sint8 player, bool daynight, bool dirty, sint8 clip_num)
{
	// Without darkness, day and night colours are the same and the cached copy serves both.
	if (daynight || night_shift == 0) {
		display_img_aux(n, x, y, player, daynight, dirty, clip_num);
	}
	else if (const image_record_t *image = find_image(n)) {
		// This path bypasses cached_lines, so the image has to be brought to the current zoom
		// before its box and data are read.
		rezoom_img(n);
		draw_uncached(image->box, image->current_data(), x, y, player, false, dirty, clips[clip_num]);
	}
}

void display_base_img(
    image_id n, scr_coord_val x, scr_coord_val y, sint8 player, bool daynight, bool dirty, sint8 clip_num)
{
	if (is_unzoomed()) {
		display_color_img(n, x, y, player, daynight, dirty, clip_num);
	}
	else if (const image_record_t *image = find_image(n)) {
		draw_uncached(image->base_box, image->base_data, x, y, player, daynight, dirty, clips[clip_num]);
	}
}

void display_rezoomed_img_blend(
    image_id n, scr_coord_val x, scr_coord_val y, sint8, FLAGGED_PIXVAL color, bool, bool dirty, sint8 clip_num)
{
	if (const image_record_t *image = find_image(n)) {
		const clip_dimension &clip = clips[clip_num].rect;
		// Always uses the copy of slot 0; the player passed in has no effect here, unlike in
		// display_base_img_blend at another zoom.
		draw_blended(cached_lines(n, *image, 0, x, y, clip), color, dirty, clip);
	}
}

void display_base_img_blend(image_id n, scr_coord_val x, scr_coord_val y, sint8 player, FLAGGED_PIXVAL color,
    bool daynight, bool dirty, sint8 clip_num)
{
	if (is_unzoomed()) {
		display_rezoomed_img_blend(n, x, y, player, color, daynight, dirty, clip_num);
	}
	else if (const image_record_t *image = find_image(n)) {
		const clip_dimension &clip = clips[clip_num].rect;
		draw_blended(fresh_lines(image->base_box, image->base_data, player, daynight, x, y, clip), color, dirty, clip);
	}
}

void display_rezoomed_img_alpha(image_id n, image_id mask_n, uint32 alpha_flags, scr_coord_val x, scr_coord_val y,
    sint8, FLAGGED_PIXVAL, bool, bool dirty, sint8 clip_num)
{
	const image_record_t *image = find_image(n);
	const image_record_t *mask = find_image(mask_n);
	if (image && mask) {
		// cached_lines looks after the image only. The mask is read directly from its encoded data
		// and must be zoomed separately, or its lines would not match.
		rezoom_img(mask_n);
		const clip_dimension &clip = clips[clip_num].rect;
		draw_masked(
		    cached_lines(n, *image, 0, x, y, clip), mask->current_data(), mask->box.h, alpha_flags, dirty, clip);
	}
}

void display_base_img_alpha(image_id n, image_id mask_n, uint32 alpha_flags, scr_coord_val x, scr_coord_val y,
    sint8 player, FLAGGED_PIXVAL color, bool daynight, bool dirty, sint8 clip_num)
{
	const image_record_t *image = find_image(n);
	const image_record_t *mask = find_image(mask_n);
	if (is_unzoomed()) {
		display_rezoomed_img_alpha(n, mask_n, alpha_flags, x, y, player, color, daynight, dirty, clip_num);
	}
	else if (image && mask) {
		const clip_dimension &clip = clips[clip_num].rect;
		const visible_lines_t lines = fresh_lines(image->base_box, image->base_data, player, daynight, x, y, clip);
		// Image and mask are both taken at the base size, so their lines and columns correspond.
		draw_masked(lines, mask->base_data, mask->base_box.h, alpha_flags, dirty, clip);
	}
}

void display_set_image_procs(bool zoomed)
{
	display_normal = zoomed ? display_img_aux : display_base_img;
	display_color = zoomed ? display_color_img : display_base_img;
	display_blend = zoomed ? display_rezoomed_img_blend : display_base_img_blend;
	display_alpha = zoomed ? display_rezoomed_img_alpha : display_base_img_alpha;
	// Has to change together with the pointers, so that the raster width in use matches the size
	// at which images are drawn.
	current_tile_raster_width = zoomed ? tile_raster_width : base_tile_raster_width;
}
