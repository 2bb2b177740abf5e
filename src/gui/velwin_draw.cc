// Drawing the window layer: title bars, gadgets, the resize corner, tooltips and the status bar.
#include <algorithm>
#include <cstdio>
#include <string>

#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "descriptor/image.h"
#include "display/font.h"
#include "display/velgraph16.h"
#include "gui/gui_frame.h"
#include "gui/gui_theme.h"
#include "gui/velwin_internal.h"
#include "player/velplayer.h"
#include "utils/cbuffer_t.h"
#include "utils/velstring.h"
#include "velhalt.h"
#include "velintr.h"
#include "velskin.h"
#include "velsys.h"
#include "velticker.h"
#include "veltool.h"
#include "velworld.h"

namespace {

// Captions for gadgets without a usable skin picture, indexed by gadget code, so their order has
// to follow the GADGET_ codes.
const char *const gadget_texts[] = {"X", "?", "=", "<", ">", "s", "S", "#", "*"};

// Yields null for a missing skin, a negative code or one past the skin's last image. The sign is
// tested before the cast to uint32, which would turn -1 into a huge index.
const image_t *gadget_image(int code)
{
	const skin_desc_t *skin = skinverwaltung_t::gadget;
	return skin && code >= 0 && code < skin->get_count() ? skin->get_image(uint32(code)) : nullptr;
}

void draw_gadget(int x, int y, int code, PIXVAL light, PIXVAL dark, bool pressed)
{
	const int gw = gui_theme_t::gui_gadget_size.w;
	const int th = gui_theme_t::gui_titlebar_height;
	if (pressed) {
		display_fillbox_wh_clip_rgb(x, y, gw, th, light, false);
	}
	// The picture is centred in the gadget's width, and its own x offset is taken off because
	// drawing adds it again. With a gadget 16 wide, an image 10 wide and an offset of 2, the call
	// gets x + 1 and the picture starts at x + 3.
	if (const image_t *image = gadget_image(code); image && image->imageid != IMG_EMPTY) {
		display_color_img(image->imageid, x + (gw - image->w) / 2 - image->x, y, 0, false, false, 0);
	}
	else {
		const char *text = code >= 0 && code <= GADGET_GOTOPOS ? gadget_texts[code] : "#";
		display_text_proportional_len_clip_rgb(x + 4, y + 4, text, align_left, color_idx_to_rgb(240), false);
	}
	// The separator goes on the side where the next gadget follows: the left edge when the row
	// runs leftwards from the right end of the bar, otherwise the right edge.
	const int sx = env_t::window_buttons_right ? x : x + gw;
	display_vline_wh_clip_rgb(sx, y + 1, th - 2, light, false);
	display_vline_wh_clip_rgb(sx - 1, y + 1, th - 2, dark, false);
}

void draw_title_bar(velwin_t &win, PIXVAL title_color, PIXVAL text_color)
{
	const int x = win.pos.x;
	const int y = win.pos.y;
	const scr_size s = win.gui->get_windowsize();
	const int w = s.w;
	const int th = gui_theme_t::gui_titlebar_height;
	const int gw = gui_theme_t::gui_gadget_size.w;

	// The bar is drawn clipped to the window's own box, so a long name is cut at its edge. The
	// caller's clip has to come back at the end, because the rest of this window and the windows
	// above it are drawn with it.
	const clip_dimension old_clip = display_get_clip_wh();
	display_set_clip_wh(x, y, w, s.h, 0, true);

	display_fillbox_wh_clip_rgb(x, y, w, th, title_color, false);
	const PIXVAL light = display_blend_colors(title_color, color_idx_to_rgb(215), 25);
	const PIXVAL dark = display_blend_colors(title_color, color_idx_to_rgb(240), 25);
	display_fillbox_wh_clip_rgb(x + 1, y, w - 2, 1, light, false);
	display_fillbox_wh_clip_rgb(x + 1, y + th - 1, w - 2, 1, dark, false);
	display_vline_wh_clip_rgb(x, y, th, light, false);
	display_vline_wh_clip_rgb(x + w - 1, y, th, dark, false);

	// The flag is refreshed at each drawing, as the frame's position may appear or vanish.
	// decode_gadget_boxes() reads the same flag, so a click is matched against the gadgets as last
	// drawn.
	const koord3d weltpos = win.gui->get_weltpos(false);
	win.flags.gotopos = weltpos != koord3d::invalid;

	const int step = env_t::window_buttons_right ? -gw : gw;
	int gx = env_t::window_buttons_right ? x + w - gw : x;
	int total = 0;
	// An absent gadget takes no room, so the ones after it close up. The order of the calls below
	// must stay the same as in decode_gadget_boxes(), or a click would trigger a different gadget
	// from the one shown. In a window 200 wide with gadgets of 16 on the right, the first sits at
	// x + 184 and the second at x + 168.
	const auto gadget = [&](bool present, int code, bool pressed) {
		if (present) {
			draw_gadget(gx, y, code, light, dark, pressed);
			gx += step;
			total += gw;
		}
	};
	// handle_title_bar() sets these bits when the left button goes down on a gadget and clears
	// them on release.
	const auto bit = [&](int code) { return (win.gadget_state & (1u << code)) != 0; };
	gadget(win.flags.close, GADGET_CLOSE, bit(GADGET_CLOSE));
	gadget(win.flags.size, GADGET_SIZE, bit(GADGET_SIZE));
	gadget(win.flags.help, GADGET_HELP, bit(GADGET_HELP));
	gadget(win.flags.prev, GADGET_PREV, bit(GADGET_PREV));
	gadget(win.flags.next, GADGET_NEXT, bit(GADGET_NEXT));
	gadget(win.flags.gotopos, GADGET_GOTOPOS, bit(GADGET_GOTOPOS) || win.gui->is_weltpos());
	// Only the picture changes with the sticky state. The pressed bit is looked up under
	// GADGET_STICKY in both cases, since that is the code a click is decoded to.
	gadget(win.flags.sticky, win.sticky ? GADGET_STICKY_PUSHED : GADGET_STICKY, bit(GADGET_STICKY));

	const int text_x = env_t::window_buttons_right ? x + 4 : x + total + 4;
	const int text_y = y + (th - large_font_ascent) / 2;
	const char *name = win.gui->get_name();
	// Follows the end of the name, so that the position text starts 8 pixels behind it, or behind
	// text_x if there is no name.
	int end = text_x;
	if (name) {
		end += display_text_proportional_len_clip_rgb(text_x, text_y, name, align_left | text_clip, text_color, false);
	}
	if (win.flags.gotopos) {
		display_text_proportional_len_clip_rgb(
		    end + 8, text_y, weltpos.get_2d().get_fullstr(), align_left | text_clip, text_color, false);
	}
	display_set_clip_wh(old_clip.x, old_clip.y, old_clip.w, old_clip.h);
}

void draw_resize_corner(const velwin_t &win)
{
	const scr_size s = win.gui->get_windowsize();
	const int right = win.pos.x + s.w;
	const int bottom = win.pos.y + s.h;
	const skin_desc_t *skin = skinverwaltung_t::gadget;
	const image_t *image = skin && skin->get_count() >= 8 ? skin->get_image(GADGET_RESIZE) : nullptr;
	if (image && image->imageid != IMG_EMPTY) {
		// The image's own offset counts too, so that its drawn box ends in the window's corner.
		display_color_img(image->imageid, right - image->x - image->w, bottom - image->y - image->h, 0, false, true, 0);
		return;
	}
	// Without a picture, a striped triangle is drawn: row i is i pixels wide and ends at the right
	// edge, from 1 pixel at bottom - 11 to 11 pixels at bottom - 1. This matches the corner in
	// which route_event() starts a resize.
	for (int i = 1; i < 12; i++) {
		display_fillbox_wh_clip_rgb(right - i, bottom - 12 + i, i, 1, color_idx_to_rgb((i & 1) ? 240 : 233), true);
	}
}

void draw_tooltip_box(int x, int y, const char *text)
{
	const int width = display_calc_proportional_string_len_width(text) + 7;
	// A tip that would run past the right edge is shifted left until it fits.
	display_ddd_proportional_clip(std::min(x, display_get_width() - width), y, width, 0, env_t::tooltip_color,
	    env_t::tooltip_textcolor, text, true);
	world_set_background_dirty();
}

// A tip lives for one frame: the text is cleared here, so whoever wants it shown has to call
// win_set_tooltip() again for the next frame. The owner and the start time outlast the frame,
// which is what lets the delay run out.
void draw_tooltips()
{
	velwin_state_t &state = win_state();
	if (!env_t::show_tooltips) {
		state.tooltip_text = nullptr;
		return;
	}
	const int menu_h = win_get_menu_height();
	const bool registered = state.tooltip_text && *state.tooltip_text;
	if (registered) {
		// A tip without an owner shows at once. An owned one waits: with a delay of 500 and a
		// duration of 5000 it shows while elapsed is 501 to 5500. The unsigned difference stays
		// right when the clock wraps round.
		const uint32 elapsed = dr_time() - state.tooltip_register_time;
		if (!state.tooltip_owner ||
		    (elapsed > env_t::tooltip_delay && elapsed <= env_t::tooltip_delay + env_t::tooltip_duration)) {
			draw_tooltip_box(state.tooltip_x, std::max(state.tooltip_y, menu_h + 7), state.tooltip_text);
		}
	}
	else if (state.static_tooltip_text && *state.static_tooltip_text) {
		draw_tooltip_box(get_mouse_x() + 16, std::max(get_mouse_y() - 16, menu_h + 7), state.static_tooltip_text);
	}
	// Nothing asked for a tip in this frame, so the owner is forgotten and coming back to the same
	// element starts the delay again.
	if (!registered) {
		state.tooltip_owner = nullptr;
		state.tooltip_group = nullptr;
	}
	state.tooltip_text = nullptr;
}

/// A status bar icon, moving left from r; its tooltip applies when the mouse is at or right of it.
void status_icon(const skin_desc_t *skin, int &r, int y, bool &tip_taken, bool mouse_on_bar, const char *tip)
{
	if (!skin) {
		return;
	}
	// The step is taken even if the image turns out empty, so the slot stays reserved. r is the
	// caller's variable and carries the position on to the next icon.
	r -= 14;
	const image_id id = skin->get_image_id(0);
	if (id != IMG_EMPTY) {
		display_color_img(id, r, y, 0, false, true, 0);
	}
	// The icons are placed from right to left and the first match wins, so testing only the left
	// edge is enough to find the icon under the mouse.
	if (mouse_on_bar && !tip_taken && get_mouse_x() >= r) {
		win_set_tooltip(get_mouse_x(), win_state().tooltip_y, translator::translate(tip));
		tip_taken = true;
	}
}

void draw_statusbar(double money)
{
	velwin_state_t &state = win_state();
	karte_t *world = state.world;
	const int width = display_get_width();
	const int sb_h = win_get_statusbar_height();
	const int sb_y = display_get_height() - sb_h;
	display_set_clip_wh(0, 0, width, display_get_height());
	display_fillbox_wh_rgb(0, sb_y - 1, width, 1, gui_theme_t::gui_color_statusbar_divider, true);
	display_fillbox_wh_rgb(0, sb_y, width, sb_h, gui_theme_t::gui_color_statusbar_background, true);

	const int y_i = sb_y + (sb_h - 15) / 2;
	const int y_t = sb_y + (sb_h - large_font_total_height) / 2;
	const bool mouse_on_bar = get_mouse_y() > sb_y;
	bool tip_taken = false;
	// The status bar's own tooltips are shown by the frame that is drawn while no window is marked.
	const gui_frame_t *saved_element = state.tooltip_element;
	state.tooltip_element = nullptr;
	// status_icon() reads tooltip_y, so it has to be set before the icons are drawn. The tip is
	// placed above the bar, and above the ticker too if that is showing.
	if (mouse_on_bar) {
		state.tooltip_x = get_mouse_x();
		state.tooltip_y = sb_y - 10 - (state.show_ticker ? large_font_total_height + 3 : 0);
	}

	static const char *const seasons[] = {"q2", "q3", "q4", "q1"};
	// The mask keeps the index within both the four texts and the order of the icons. Season 0 is
	// "q2", not "q1".
	const uint8 season = world->get_season() & 3;
	if (const skin_desc_t *skin = skinverwaltung_t::seasons_icons) {
		const image_id id = skin->get_image_id(season);
		if (id != IMG_EMPTY) {
			display_color_img(id, 2, y_i, 0, false, true, 0);
		}
	}
	if (mouse_on_bar && get_mouse_x() <= 13) {
		win_set_tooltip(state.tooltip_x, state.tooltip_y, translator::translate(seasons[season]));
		tip_taken = true;
	}

	const settings_t &settings = world->get_settings();
	const bool timeline = settings.use_timeline & 1;
	int r = width - 4;
	if (timeline && skinverwaltung_t::timelinesymbol) {
		r = width - 18 + 14; // status_icon() steps left by 14 first
		status_icon(skinverwaltung_t::timelinesymbol, r, y_i, tip_taken, mouse_on_bar, "timeline");
	}
	if (env_t::networkmode) {
		status_icon(skinverwaltung_t::networksymbol, r, y_i, tip_taken, mouse_on_bar, "Connected with server");
	}
	if (world->get_step_mode() & karte_t::PAUSE_FLAG) {
		status_icon(skinverwaltung_t::pausesymbol, r, y_i, tip_taken, mouse_on_bar, "GAME PAUSED");
	}
	// The pause is tested as a bit but fast forward as the whole value, so fast forward combined
	// with another flag gets no icon.
	if (world->get_step_mode() == karte_t::FAST_FORWARD) {
		status_icon(skinverwaltung_t::fastforwardsymbol, r, y_i, tip_taken, mouse_on_bar, "Fast forward");
	}

	cbuffer_t info;
	const koord3d cursor = world->get_cursor_pos();
	if (cursor != koord3d::invalid) {
		info.printf("(%s)", cursor.get_str());
	}
	// Where the skin lacks a symbol, the state is spelled out in the text instead. The same goes
	// for the pause and the compass below.
	if (!skinverwaltung_t::timelinesymbol) {
		info.printf(" %s", translator::translate(timeline ? "timeline" : "no timeline"));
	}
	// The extent of a two-click tool's drag, from its first click.
	if (const koord3d start = world->get_tool_start(); start != koord3d::invalid && start != cursor) {
		info.printf("-(%d,%d)", start.x - cursor.x, start.y - cursor.y);
	}
	if (!env_t::networkmode) {
		if (world->get_step_mode() == karte_t::FAST_FORWARD) {
			info.printf(" %s(T~%1.2f)", skinverwaltung_t::fastforwardsymbol ? "" : ">> ", world->get_simloops() / 50.0);
		}
		else if (world->get_step_mode() & karte_t::PAUSE_FLAG) {
			if (!skinverwaltung_t::pausesymbol) {
				info.printf(" %s", translator::translate("GAME PAUSED"));
			}
		}
		else {
			// A multiplier of 16 is normal speed and reads T=1.00. In fast forward the figure
			// comes from the loop count instead, where 50 reads 1.00.
			info.printf(" (T=%1.2f)", world->get_time_multiplier() * 0.0625);
		}
	}
	if (env_t::verbose_debug >= 4) {
		// Where the stops' search for connections stands.
		if (haltestelle_t::status_step == 2) {
			info.append(" *");
		}
		else if (haltestelle_t::status_step == 1) {
			info.append(" +");
		}
		if (!skinverwaltung_t::compass_iso && settings.rotation != 0) {
			static const char *const compass[] = {"North", "East", "South", "West"};
			// The name runs against the rotation: 1 gives (4 - 1) & 3 = 3, "West", and 3 gives 1,
			// "East".
			info.printf(" %s", translator::translate(compass[(4 - settings.rotation) & 3]));
		}
	}

	const PIXVAL text_color = gui_theme_t::gui_color_statusbar_text;
	// At least 1, as the next line divides by it and takes a remainder.
	const uint32 per_month = std::max<uint32>(1, world->get_ticks_per_world_month());
	const float part = float(world->get_ticks() % per_month) / float(per_month);
	char fraction[32];
	// Shows how much of the month has passed in units of the spacing divisor. At 500 of 2000 ticks
	// the part is 0.25, and a divisor of 24 gives "6/24".
	snprintf(fraction, sizeof(fraction), "%d/%d", int(uint16(float(settings.spacing_shift_divisor) * part)),
	    int(settings.spacing_shift_divisor));
	const int w1 = display_text_proportional_len_clip_rgb(
	    20, y_t, tick_to_string(sint32(world->get_ticks()), true), align_left, text_color, true);
	display_text_proportional_len_clip_rgb(w1 + 40, y_t, fraction, align_left, text_color, true);
	const int w3 = display_text_proportional_len_clip_rgb(r - 4, y_t, info, align_right, text_color, true);

	if (const player_t *player = world->get_active_player()) {
		// The name ends just left of c and the money starts just right of it. Both text widths are
		// rounded down to steps of 16, so that the pair does not jitter as the clock or the cursor
		// text changes. With w1 = 100, w3 = 200 and a width of 800, c is (128 + 800 - 208) / 2 =
		// 360, and it stays there up to w1 = 115.
		const int c = (((w1 + 28) & ~15) + width - ((w3 + 8) & ~15)) / 2;
		display_text_proportional_len_clip_rgb(
		    c - 5, y_t, player->get_name(), align_right, color_idx_to_rgb(player->get_player_color1()), true);
		display_text_proportional_len_clip_rgb(c + 5, y_t, money_to_string(money, true).c_str(), align_left,
		    money >= 0 ? gui_theme_t::gui_color_text_plus : gui_theme_t::gui_color_text_minus, true);
	}
	(void)tip_taken;
	// Input that arrives before the next frame is still checked against the frame under the mouse.
	state.tooltip_element = saved_element;
}

} // namespace

// Never below 15, the icon height that draw_statusbar() centres by.
int win_get_statusbar_height()
{
	return std::max<int>(large_font_total_height + 2, 15);
}

// A call counts only if the frame now being handled is the one found under the mouse; otherwise a
// covered window could replace the tip. The text pointer is kept as it is, so the string has to
// live until draw_tooltips() has run.
void win_set_tooltip(int x, int y, const char *text, const void *owner, const void *group)
{
	velwin_state_t &state = win_state();
	if (state.inside_event_handling != state.tooltip_element) {
		return;
	}
	state.tooltip_text = text;
	// The same owner calling again frame after frame leaves the start time alone, otherwise the
	// delay would never run out.
	if (owner != state.tooltip_owner) {
		state.tooltip_owner = owner;
		const uint32 now = dr_time();
		if (owner) {
			const uint32 delay = env_t::tooltip_delay;
			// Moving between elements of one group shortens the wait. With a delay of 400, early
			// is 300: if more than 300 have passed, the new tip starts as if 300 were already over
			// and needs only 100 more. An earlier move, or one after the old tip expired, waits
			// the full delay.
			const uint32 early = delay - delay / 4;
			if (group && group == state.tooltip_group) {
				const uint32 elapsed = now - state.tooltip_register_time;
				if (elapsed <= early) {
					state.tooltip_register_time = now;
				}
				else if (elapsed <= delay + env_t::tooltip_duration) {
					state.tooltip_register_time = now - early;
				}
				else {
					state.tooltip_register_time = now;
				}
			}
			else {
				state.tooltip_group = group;
				state.tooltip_register_time = now;
			}
		}
		else {
			state.tooltip_group = nullptr;
		}
	}
	state.tooltip_x = x;
	state.tooltip_y = y;
}

// The pointer is kept until the next call replaces it. The text shows beside the mouse in frames
// where no other tip is registered.
void win_set_static_tooltip(const char *text)
{
	win_state().static_tooltip_text = text;
}

// The last entry in wins is the top window. The search for the window under the mouse therefore
// runs from the end, while drawing runs from the start so that higher windows cover lower ones.
// Closed frames are removed first, so that they are neither hit nor drawn.
void display_all_win()
{
	velwin_state_t &state = win_state();
	process_kill_list();

	const int mx = get_mouse_x();
	const int my = get_mouse_y();
	state.tooltip_element = my < win_get_menu_height() && !tool_t::toolbar_tool.empty()
	    ? tool_t::toolbar_tool[0]->get_tool_selector()
	    : nullptr;
	if (!state.tooltip_element) {
		for (uint32 i = state.wins.get_count(); i-- > 0;) {
			const velwin_t &win = state.wins[i];
			const bool hit = win.rollup ? mx >= win.pos.x && mx < win.pos.x + win.gui->get_windowsize().w &&
			        my >= win.pos.y && my < win.pos.y + gui_theme_t::gui_titlebar_height
			                            : win.gui->is_hit(mx - win.pos.x, my - win.pos.y);
			if (hit) {
				state.tooltip_element = win.gui;
				break;
			}
		}
	}

	for (uint32 i = 0; i < state.wins.get_count(); i++) {
		{
			// A window rolled up to its title is not drawn, but what it waits for goes on. The step may open or
			// close windows.
			gui_frame_t *gui = state.wins[i].gui;
			event_marker_t stepping(gui);
			gui->step_frame();
		}
		if (i >= state.wins.get_count()) {
			break;
		}
		// Fetched only after step_frame(), since a window opened or closed there could leave an
		// earlier reference dangling.
		velwin_t &win = state.wins[i];
		event_marker_t marker(win.gui);
		const bool is_top = i + 1 == state.wins.get_count();
		PIXVAL title_color = PIXVAL(win.gui->get_titlecolor());
		PIXVAL text_color = env_t::front_window_text_color;
		if (!is_top) {
			title_color = display_blend_colors(title_color, color_idx_to_rgb(240), env_t::bottom_window_darkness);
			text_color = env_t::bottom_window_text_color;
		}
		win.flags.help = win.gui->get_help_filename() != nullptr;
		if (win.flags.title) {
			draw_title_bar(win, title_color, text_color);
		}
		const scr_size s = win.gui->get_windowsize();
		if (win.dirty) {
			mark_rect_dirty_wc(win.pos.x, win.pos.y, win.pos.x + s.w + 1, win.pos.y + 2);
			win.dirty = false;
		}
		if (env_t::window_frame_active && is_top) {
			// A window without a title bar still counts the bar's height in its position, so its
			// border starts that much lower. With a bar height of 16 and a window 100 high, the
			// box is 102 - 16 = 86 high.
			const int t = win.flags.title ? 0 : gui_theme_t::gui_titlebar_height;
			const int h = win.rollup ? gui_theme_t::gui_titlebar_height + 2 : s.h + 2;
			display_ddd_box_clip_rgb(win.pos.x - 1, win.pos.y - 1 + t, s.w + 2, h - t, title_color, title_color);
		}
		if (!win.rollup) {
			win.gui->draw(win.pos, s);
			if (win.gui->get_resizemode() != 0) {
				draw_resize_corner(win);
			}
		}
		// Drawing may have opened or closed windows.
		if (i >= state.wins.get_count()) {
			break;
		}
	}
}

// Draws one frame of the layer from back to front: toolbar, ticker, compass, windows, tooltips,
// status bar. The status bar registers its tips after draw_tooltips() has run, so they appear with
// the next frame.
void win_display_flush(double money)
{
	velwin_state_t &state = win_state();
	const int width = display_get_width();
	const int height = display_get_height();
	const int menu_h = win_get_menu_height();

	gui_frame_t *menu = tool_t::toolbar_tool.empty() ? nullptr : tool_t::toolbar_tool[0]->get_tool_selector();
	display_set_clip_wh(0, 0, width, menu_h + 1);
	const skin_desc_t *back = skinverwaltung_t::toolbar_background;
	const image_id back_id = back ? back->get_image_id(0) : IMG_EMPTY;
	// The width test also guards the loop below, which would never end with a step of 0.
	if (back_id != IMG_EMPTY && env_t::iconsize.w > 0) {
		display_fit_img_to_width(back_id, env_t::iconsize.w);
		int x = 0;
		for (; x + env_t::iconsize.w <= width; x += env_t::iconsize.w) {
			display_color_img(back_id, x, 0, 0, false, true, 0);
		}
		// The last tile is cut by the clip to the space left. On a screen 1000 wide with icons of
		// 64, 15 tiles reach 960 and the last one shows 40 pixels.
		if (x < width) {
			display_set_clip_wh(x, 0, width - x, menu_h + 1, 0, true);
			display_color_img(back_id, x, 0, 0, false, true, 0);
			display_set_clip_wh(0, 0, width, menu_h + 1);
		}
	}
	else {
		display_fillbox_wh_rgb(0, 0, width, menu_h, color_idx_to_rgb(231), false);
	}
	state.tooltip_element = get_mouse_y() < menu_h ? menu : nullptr;
	if (menu) {
		event_marker_t marker(menu);
		// The frame is placed with its title bar above the screen. route_event() shifts the mouse
		// by the same height to match.
		menu->draw(scr_coord(0, -gui_theme_t::gui_titlebar_height), scr_size(width, menu_h));
	}

	display_set_clip_wh(0, menu_h, width, height - menu_h + 1);
	state.show_ticker = false;
	if (state.world) {
		ticker::draw();
		if (ticker::empty()) {
			world_set_background_dirty();
		}
		else {
			state.show_ticker = true;
			state.tooltip_y = std::min(state.tooltip_y, height - 41);
		}
	}
	const int ticker_h = state.show_ticker ? large_font_total_height + 3 : 0;

	if (const skin_desc_t *compass = skinverwaltung_t::compass_iso;
	    compass && env_t::compass_screen_position != 0 && state.world) {
		const uint8 rotation = state.world->get_settings().rotation;
		if (rotation < compass->get_count()) {
			display_img_aligned(compass->get_image_id(rotation),
			    scr_rect(4, menu_h + 4, width - 8, height - menu_h - 23 - ticker_h), env_t::compass_screen_position,
			    true);
		}
	}

	const clip_dimension previous = display_get_clip_wh();
	display_set_clip_wh(0, menu_h, width, height - menu_h - ticker_h - win_get_statusbar_height());
	display_all_win();

	auto &wins = state.wins;
	// A lifetime of 0 means the window stays; others count down by one per frame. Closing one
	// window may close more, so the index is held within what remains.
	for (int i = int(wins.get_count()) - 1; i >= 0; i = std::min(i - 1, int(wins.get_count()) - 1)) {
		velwin_t &win = wins[uint32(i)];
		if (win.lifetime != 0 && --win.lifetime == 0) {
			destroy_win(win.gui);
		}
	}

	draw_tooltips();
	display_set_clip_wh(previous.x, previous.y, previous.w, previous.h);

	if (state.world) {
		draw_statusbar(money);
	}
}
