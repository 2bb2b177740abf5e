/*
 * Keeps a short queue of news texts and scrolls them leftwards through a band near the bottom of
 * the screen. add_msg() places a text behind the previous one, update() shifts the positions and
 * drops texts that have left, and draw() brings the screen up to date. The shift collects in
 * dx_since_last_draw, so several updates may pass before one draw. While redraw_all is set, the
 * next draw() paints the band anew instead of scrolling it.
 */
#include "velticker.h"

#include <algorithm>
#include <cstring>

#include "display/font.h"
#include "display/velcolor.h"
#include "display/velgraph16.h"
#include "gui/gui_theme.h"
#include "gui/velwin.h"
#include "tpl/slist_tpl.h"

namespace ticker {

sint16 TICKER_YPOS_BOTTOM = 0;

namespace {

constexpr int MAX_QUEUED = 4;
constexpr size_t MAX_TEXT = 250;
constexpr int GAP = 18;
constexpr int STEP = 2;

struct node {
	char msg[256];
	koord pos;
	uint32 color;
	sint16 xpos;
	sint32 w;
};

slist_tpl<node> list;
// Where the next text starts, in pixels. On a screen 800 wide, a first text of width 100 starts at
// 800 and leaves 918 here, the gap of 18 included.
sint32 next_pos = 0;
koord default_pos = koord::invalid;
bool redraw_all = false;
sint32 dx_since_last_draw = 0;

PIXVAL text_color(uint32 color)
{
	// The news store has turned a player's slot into that player's colour already; only the flags go.
	return static_cast<PIXVAL>(color);
}

sint16 band_top()
{
	TICKER_YPOS_BOTTOM = sint16(large_font_total_height + win_get_statusbar_height() + 3);
	return display_get_height() - TICKER_YPOS_BOTTOM;
}

void draw_entries(sint16 top)
{
	for (const node &n : list) {
		if (n.xpos < display_get_width()) {
			display_text_proportional_len_clip_rgb(
			    n.xpos, top + 2, n.msg, align_left | text_clip, text_color(n.color), true);
		}
	}
}

} // namespace

bool empty()
{
	return list.empty();
}

void clear_messages()
{
	list.clear();
	redraw_all = true;
}

void set_redraw_all(bool redraw)
{
	redraw_all = redraw;
}

koord get_welt_pos()
{
	return default_pos;
}

void add_msg(const char *text, koord pos, uint32 color)
{
	if (list.empty()) {
		redraw_all = true;
		next_pos = display_get_width();
		default_pos = koord::invalid;
	}
	else if (list.get_count() >= MAX_QUEUED || strncmp(list.back().msg, text, strlen(text)) == 0) {
		return;
	}
	node n;
	size_t len = 0;
	while (*text == ' ' || *text == '\n') {
		text++;
	}
	for (; *text && len < MAX_TEXT; text++) {
		const char c = *text == '\n' ? ' ' : *text;
		// Runs of blanks and line breaks shrink to one blank; a single one at the end stays.
		if (c != ' ' || (len > 0 && n.msg[len - 1] != ' ')) {
			n.msg[len++] = c;
		}
	}
	n.msg[len] = 0;
	n.pos = pos;
	n.color = color;
	n.xpos = static_cast<sint16>(next_pos);
	n.w = display_calc_proportional_string_len_width(n.msg);
	next_pos += n.w + GAP;
	list.append(n);
}

void update()
{
	const sint32 width = display_get_width();
	for (node &n : list) {
		n.xpos -= STEP;
		if (n.xpos < width) {
			// The list runs from oldest to newest, so the last entry in view wins.
			default_pos = n.pos;
		}
	}
	dx_since_last_draw += STEP;
	// Never left of the right edge, so that a new text enters from outside the screen.
	next_pos = std::max(next_pos - STEP, width);
	while (!list.empty() && list.front().xpos + list.front().w < 0) {
		list.remove_first();
	}
	if (list.empty()) {
		redraw_all = true;
	}
}

void redraw()
{
	redraw_all = false;
	dx_since_last_draw = 0;
	const sint16 top = band_top();
	if (!list.empty()) {
		display_fillbox_wh_clip_rgb(0, top + 1, display_get_width(), large_font_total_height + 2,
		    gui_theme_t::gui_color_ticker_background, true);
		draw_entries(top);
	}
	else {
		mark_rect_dirty_wc(0, top - 128, display_get_width(), display_get_height());
	}
}

void draw()
{
	if (redraw_all) {
		redraw();
		return;
	}
	if (list.empty()) {
		return;
	}
	const sint16 top = band_top();
	const sint16 band_h = large_font_total_height + 2;
	const scr_coord_val width = display_get_width();
	// After three updates the band moves by 6 pixels, and the strip uncovered at the right is
	// filled before the texts are drawn.
	display_scroll_band(top + 1, dx_since_last_draw, band_h);
	display_fillbox_wh_clip_rgb(width - dx_since_last_draw - 6, top + 1, dx_since_last_draw + 6, band_h,
	    gui_theme_t::gui_color_ticker_background, true);
	display_push_clip_wh(0, top + 1, width, band_h);
	draw_entries(top);
	display_pop_clip_wh();
	dx_since_last_draw = 0;
}

} // namespace ticker
