/*
 * Lays a toolbar's tools out as a grid of icons below a title bar, shows one page of them and
 * turns clicks into a change of the world's tool. Adding a tool works out columns, rows and page
 * anew; reset_tools empties the grid for refilling. The page runs from first_shown to just before
 * end_shown, and drawing, hit test and clicks agree on one formula: row times columns plus column
 * plus first_shown. Adding a tool or turning the page sets redraw_all, which the next draw uses
 * and clears.
 */
#include "gui/tool_selector.h"

#include <algorithm>
#include <cstring>

#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "display/velgraph16.h"
#include "gui/gui_theme.h"
#include "gui/velwin.h"
#include "player/velplayer.h"
#include "velevent.h"
#include "velskin.h"
#include "velsys.h"
#include "veltool.h"
#include "velworld.h"

namespace {

player_t *active_player()
{
	return karte_t::world ? karte_t::world->get_active_player() : nullptr;
}

sint8 active_player_nr()
{
	return karte_t::world ? sint8(karte_t::world->get_active_player_nr()) : 0;
}

// An icon size of zero counts as one pixel, so that no cell computation divides by zero.
scr_coord_val icon_w()
{
	return std::max<scr_coord_val>(1, env_t::iconsize.w);
}

scr_coord_val icon_h()
{
	return std::max<scr_coord_val>(1, env_t::iconsize.h);
}

} // namespace

tool_selector_t::tool_selector_t(const char *title, const char *help_file, uint32 number, bool allow_break)
    : gui_frame_t(translator::translate(title)), toolbar_number(number), title_key(title), help_file_name(help_file),
      may_wrap(allow_break)
{
	set_table_layout(0, 0);
	set_windowsize(scr_size(std::max<scr_coord_val>(80, env_t::iconsize.w), gui_theme_t::gui_titlebar_height));
}

FLAGGED_PIXVAL tool_selector_t::get_titlecolor() const
{
	return env_t::default_window_title_color;
}

void tool_selector_t::update_window_size()
{
	const uint32 n = tools.get_count();
	// Rows are rounded up and capped at the page's height: 10 tools in 4 columns need 9 / 4 + 1 =
	// 3. The count covers all tools, not those left on this page, so a short last page keeps the
	// window's size.
	const uint32 shown_rows = icon_columns ? std::min<uint32>(icon_rows, n ? (n - 1) / icon_columns + 1 : 1) : 1;
	set_windowsize(scr_size(icon_w() * icon_columns, gui_theme_t::gui_titlebar_height + icon_h() * scr_coord_val(shown_rows)));
}

void tool_selector_t::add_tool_selector(tool_t *tool)
{
	if (tool != tool_t::dummy && tool->get_icon(active_player()) == IMG_EMPTY) {
		return;
	}
	tools.append(tool_data_t{tool, false});
	const uint32 n = tools.get_count();
	// Leaves two icon widths of the screen free but allows at least two columns: 800 pixels and
	// icons of 32 give 23.
	const uint32 max_columns = std::max(2, display_get_width() / icon_w() - 2);
	icon_columns = uint16(n);
	const uint8 max_width = uint8(env_t::toolbar_max_width);
	if (may_wrap && (n > max_columns || (max_width != 0 && n > max_width))) {
		// Spreads the tools evenly instead of filling rows to the limit. With 50 tools and at most
		// 23 columns, b is 2 and the width (50 + 2) / 3 = 17, which makes rows of 17, 17 and 16.
		const uint32 b = n / max_columns;
		icon_columns = uint16((n + b) / (b + 1));
		// The configured width caps the columns, though a setting below three counts as three.
		if (max_width != 0) {
			icon_columns = uint16(std::min<uint32>(icon_columns, std::max<uint32>(3, max_width)));
		}
	}
	icon_rows = uint16(std::max(1, display_get_height() / icon_h() - 3));
	const uint8 max_height = uint8(env_t::toolbar_max_height);
	if (max_height != 0) {
		icon_rows = std::min<uint16>(icon_rows, max_height);
	}
	redraw_all = true;
	// Needs the new columns and rows, so it must follow both. Adding a tool also returns to the
	// first page.
	update_window_size();
	first_shown = 0;
	const uint32 cells = uint32(icon_rows) * icon_columns;
	end_shown = uint16(std::min(n, cells));
	paged = n > cells;
}

void tool_selector_t::reset_tools()
{
	tools.clear();
	set_windowsize(scr_size(std::max<scr_coord_val>(80, env_t::iconsize.w), gui_theme_t::gui_titlebar_height));
	// With no columns and an empty range, draw paints no icon and is_hit accepts only the title
	// bar.
	icon_columns = 0;
	first_shown = end_shown = 0;
}

bool tool_selector_t::empty(const player_t *player) const
{
	for (const tool_data_t &t : tools) {
		if (t.tool->get_icon(player) != IMG_EMPTY) {
			return false;
		}
	}
	return true;
}

bool tool_selector_t::is_hit(int x, int y)
{
	// Division rounds towards zero, so -5 / 32 would pass as column 0; negative points are refused
	// beforehand.
	if (x < 0 || y < 0) {
		return false;
	}
	const scr_coord_val title = gui_theme_t::gui_titlebar_height;
	if (y < title) {
		return x < get_windowsize().w;
	}
	const int column = x / icon_w();
	const int row = (y - title) / icon_h();
	// Free cells behind the last tool count as outside, even within the window's rectangle.
	return column < icon_columns && row < icon_rows &&
	       uint32(first_shown + row * icon_columns + column) < tools.get_count();
}

bool tool_selector_t::infowin_event(const event_t *ev)
{
	if (ev->event_class == EVC_WINDOW) {
		if (ev->event_code == WIN_OPEN || ev->event_code == WIN_TOP) {
			// Translated again on opening or raising, so that the title follows a change of
			// language.
			set_name(translator::translate(title_key));
		}
		else if (ev->event_code == WIN_CLOSE) {
			for (const tool_data_t &t : tools) {
				// If the active tool is a general one from this toolbar, closing the window
				// switches to the first general tool. One match is enough.
				if (t.tool->is_selected() && (t.tool->get_id() & tool_t::GENERAL_TOOL)) {
					if (karte_t::world && !tool_t::general_tool.empty()) {
						karte_t::world->set_tool(tool_t::general_tool[0], active_player());
					}
					break;
				}
			}
		}
		return false;
	}
	if (ev->event_class == EVC_WINDOW_CHOOSE) {
		const uint32 page = uint32(icon_rows) * icon_columns;
		if (ev->event_code == CHOOSE_NEXT) {
			// Moves by whole pages: 50 tools in pages of 20 start at 0, 20 and 40, and stay there
			// because 60 is past the end. Going back stops at 0, since the unsigned difference
			// would wrap.
			if (first_shown + page < tools.get_count()) {
				first_shown = uint16(first_shown + page);
			}
		}
		else {
			first_shown = uint16(first_shown > page ? first_shown - page : 0);
		}
		end_shown = uint16(std::min<uint32>(first_shown + page, tools.get_count()));
		update_window_size();
		redraw_all = true;
		return false;
	}
	if (ev->event_class == EVC_RELEASE && (ev->event_code == BUTTON_LEFT || ev->event_code == BUTTON_RIGHT)) {
		const int column = ev->mouse_x / icon_w();
		const int row = (ev->mouse_y - gui_theme_t::gui_titlebar_height) / icon_h();
		// Tests the raw position, because a point just left of or above the grid was rounded into
		// its first column or row.
		if (ev->mouse_x < 0 || ev->mouse_y < gui_theme_t::gui_titlebar_height || column >= icon_columns) {
			return false;
		}
		const uint32 index = uint32(row * icon_columns + column + first_shown);
		if (index >= tools.get_count() || !karte_t::world) {
			return true;
		}
		tool_t *tool = tools[index].tool;
		if (ev->event_code == BUTTON_LEFT) {
			karte_t::world->set_tool(tool, active_player());
		}
		else if (tool->is_selected() && tool->exit(active_player()) && !tool_t::general_tool.empty()) {
			karte_t::world->set_tool(tool_t::general_tool[0], active_player());
		}
		return true;
	}
	return false;
}

void tool_selector_t::draw(scr_coord p, scr_size)
{
	const scr_coord_val title = gui_theme_t::gui_titlebar_height;
	const scr_coord_val iw = icon_w();
	const scr_coord_val ih = icon_h();
	player_t *player = active_player();
	const sint8 player_nr = active_player_nr();
	// The test of icon_columns ends the loop before the divisions by it below.
	for (uint32 i = first_shown; i < end_shown && i < tools.get_count() && icon_columns; i++) {
		tool_data_t &t = tools[i];
		const uint32 d = i - first_shown;
		const scr_coord cell(p.x + scr_coord_val(d % icon_columns) * iw, p.y + title + scr_coord_val(d / icon_columns) * ih);
		const char *param = t.tool->get_default_param(nullptr);
		// Toolbar 0 and tools whose parameter starts with "-b" get no background. For the others
		// the toolbar's number picks the image, with a filled box where there is none.
		if (toolbar_number != 0 && !(param && std::strncmp(param, "-b", 2) == 0)) {
			const skin_desc_t *back = skinverwaltung_t::toolbar_background;
			const image_id back_img = back && toolbar_number < back->get_count() ? back->get_image_id(toolbar_number) : IMG_EMPTY;
			if (back_img != IMG_EMPTY) {
				display_fit_img_to_width(back_img, iw);
				display_color_img(back_img, cell.x, cell.y, 0, false, true, 0);
			}
			else {
				display_fillbox_wh_clip_rgb(cell.x, cell.y, iw, ih, color_idx_to_rgb(231), false);
			}
		}
		const image_id icon = t.tool->get_icon(player);
		if (icon != IMG_EMPTY) {
			const bool selected = t.tool->is_selected();
			// An icon is marked dirty only on a full redraw or when its selection differs from
			// what was last drawn.
			const bool dirty = redraw_all || selected != t.was_selected;
			display_fit_img_to_width(icon, iw);
			display_color_img(icon, cell.x, cell.y, player_nr, false, dirty, 0);
			t.tool->draw_after(cell, dirty);
			t.was_selected = selected;
		}
	}
	// A page with free cells leaves places that no icon covers, so the whole grid is marked to
	// remove what a fuller page left there.
	if (redraw_all && uint32(end_shown - first_shown) < uint32(icon_rows) * icon_columns) {
		mark_rect_dirty_wc(p.x, p.y, p.x + icon_columns * iw, p.y + icon_rows * ih);
	}
	const scr_coord_val mx = get_mouse_x();
	const scr_coord_val my = get_mouse_y();
	if (mx >= p.x && my >= p.y + title) {
		const int column = (mx - p.x) / iw;
		const int row = (my - p.y - title) / ih;
		const uint32 index = uint32(first_shown + row * icon_columns + column);
		// The bound on the index limits the row as well: a point below the grid yields an index
		// past the page.
		if (column < icon_columns && index < end_shown && index < tools.get_count()) {
			const char *tip = tools[index].tool->get_tooltip(player);
			if (tip) {
				win_set_tooltip(mx + 16, p.y + (row + 1) * ih + 24, tip, tools[index].tool, this);
			}
		}
	}
	redraw_all = false;
	clear_dirty();
}
