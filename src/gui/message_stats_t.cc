#include "gui/message_stats_t.h"

#include <algorithm>
#include <cstdio>

#include "dataobj/environment.h"
#include "display/font.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/gui_theme.h"
#include "gui/messagebox.h"
#include "gui/velwin.h"
#include "utils/velstring.h"
#include "velevent.h"
#include "velworld.h"

namespace {

/// The text on one line: line breaks become blanks.
void one_line(char (&buf)[256], const char *text)
{
	tstrncpy(buf, text, sizeof(buf));
	for (char *p = buf; *p; p++) {
		if (*p == '\n') {
			*p = ' ';
		}
	}
}

} // namespace

scr_coord_val message_stats_t::line_height()
{
	return scr_coord_val(large_font_total_height + 1);
}

void message_stats_t::date_text(char (&buf)[32], sint32 month_count)
{
	const int month = month_count % 12 + 1, year = month_count / 12;
	switch (env_t::show_month) {
	case 1:
	case 3:
	case 6: snprintf(buf, sizeof(buf), "(%d/%d)", month, year); break;
	case 2:
	case 5: snprintf(buf, sizeof(buf), "(%d/%d)", year, month); break;
	case 4:
	case 7: snprintf(buf, sizeof(buf), "(%d.%d)", month, year); break;
	default: buf[0] = 0; break;
	}
}

message_stats_t::message_stats_t() : store(karte_t::world->get_message())
{
	shown_list = &store->get_list();
	known_count = store->get_list().get_count();
	known_generation = store->get_generation();
	recalc_size();
}

void message_stats_t::refill()
{
	filtered.clear();
	for (message_t::node *n : store->get_list()) {
		if (type_filter & n->get_type_shifted()) {
			filtered.append(n);
		}
	}
}

bool message_stats_t::filter_messages(int type_mask)
{
	if (type_mask < -1 || type_mask == type_filter) {
		return false;
	}
	type_filter = type_mask;
	known_count = store->get_list().get_count();
	known_generation = store->get_generation();
	pressed_line = -1;
	if (type_mask == -1) {
		filtered.clear();
		shown_list = &store->get_list();
	}
	else {
		refill();
		shown_list = &filtered;
	}
	recalc_size();
	return true;
}

void message_stats_t::recalc_size()
{
	scr_coord_val width = 0, height = 0;
	const scr_coord_val limit = scr_coord_val(32766 - large_font_total_height);
	for (const message_t::node *n : *shown_list) {
		char date[32], text[256];
		date_text(date, n->time);
		one_line(text, n->msg);
		const scr_coord_val offset = date[0] ? display_calc_proportional_string_len_width(date) + 22 : BUTTON_WIDTH;
		width = std::max(width, scr_coord_val(offset + display_calc_proportional_string_len_width(text)));
		if (height >= limit) {
			break;
		}
		height = scr_coord_val(height + line_height());
	}
	computed_size = scr_size(width + 4, height);
	set_size(computed_size);
}

void message_stats_t::update_from_store()
{
	const uint32 count = store->get_list().get_count();
	if (store->get_generation() != known_generation || count < known_count) {
		// The store deleted its messages: the filtered copies point nowhere now.
		known_generation = store->get_generation();
		known_count = count;
		if (type_filter != -1) {
			refill();
		}
		pressed_line = -1;
		recalc_size();
		return;
	}
	if (count == known_count) {
		return;
	}
	if (type_filter != -1) {
		// The new ones are at the front of the store, newest first: put them before the known ones in that order.
		slist_tpl<message_t::node *> fresh;
		uint32 i = 0;
		for (message_t::node *n : store->get_list()) {
			if (i++ >= count - known_count) {
				break;
			}
			if (type_filter & n->get_type_shifted()) {
				fresh.append(n);
			}
		}
		for (message_t::node *n : filtered) {
			fresh.append(n);
		}
		filtered = std::move(fresh);
	}
	known_count = count;
	recalc_size();
}

bool message_stats_t::on_map(koord p) const
{
	const karte_t *world = karte_t::world;
	return world && p.x >= 0 && p.y >= 0 && p.x <= world->get_size_max().x && p.y <= world->get_size_max().y;
}

bool message_stats_t::infowin_event(const event_t *ev)
{
	const sint32 line = ev->mouse_y / line_height();
	pressed_line = -1;
	if (ev->buttons && ev->mouse_x >= HIT_LEFT && ev->mouse_x <= HIT_RIGHT) {
		pressed_line = line;
	}
	if (ev->event_class != EVC_RELEASE || ev->mouse_y < 0 || line < 0 || uint32(line) >= shown_list->get_count()) {
		return false;
	}
	const message_t::node &n = *shown_list->at(uint32(line));
	karte_t *world = karte_t::world;
	const bool on_button = ev->mouse_x >= HIT_LEFT && ev->mouse_x <= HIT_RIGHT;
	const bool go = on_map(n.pos) && (ev->event_code == BUTTON_RIGHT || (ev->event_code == BUTTON_LEFT && on_button));
	if (go) {
		if (viewport_t *vp = world->get_viewport()) {
			vp->change_world_position(koord3d(n.pos, world->min_hgt(n.pos)));
		}
	}
	else if (ev->event_code == BUTTON_LEFT) {
		const FLAGGED_PIXVAL colour = n.get_player_color(world);
		if (n.pos != koord::invalid) {
			create_win(new news_loc(n.msg, n.pos, colour), w_info, magic_none);
		}
		else {
			create_win(new news_img(n.msg, n.image, colour), w_info, magic_none);
		}
	}
	return false;
}

void message_stats_t::draw(scr_coord offset)
{
	update_from_store();
	const karte_t *world = karte_t::world;
	const viewport_t *vp = world->get_viewport();
	const clip_dimension clip = display_get_clip_wh();
	const scr_coord origin = offset + pos;
	scr_coord_val y = scr_coord_val(origin.y + 2);
	sint32 index = 0;
	for (const message_t::node *n : *shown_list) {
		const scr_coord_val top = y;
		y = scr_coord_val(y + line_height());
		if (y <= clip.y) {
			index++;
			continue;
		}
		if (top >= clip.yy) {
			break;
		}
		if (n->pos != koord::invalid) {
			bool pressed = index == pressed_line;
			if (!pressed && on_map(n->pos) && vp && vp->get_x_off() == 0 && vp->get_y_off() == 0) {
				pressed = world->lookup_kartenboden(n->pos) &&
				          vp->get_world_position() == vp->get_map2d_coord(koord3d(n->pos, world->min_hgt(n->pos)));
			}
			display_img_aligned(gui_theme_t::pos_button_img[pressed ? 1 : 0],
			    scr_rect(origin.x, top, BUTTON_WIDTH, large_font_total_height), align_center_h | align_center_v, true);
		}
		char date[32], text[256];
		date_text(date, n->time);
		one_line(text, n->msg);
		const PIXVAL colour = PIXVAL(n->get_player_color(world));
		scr_coord_val x = scr_coord_val(origin.x + BUTTON_WIDTH);
		if (date[0]) {
			const int flags = int(align_left | text_clip);
			x = scr_coord_val(x + display_text_proportional_len_clip_rgb(x, top, date, flags, colour, true) + 8);
		}
		display_text_proportional_len_clip_rgb(x, top, text, int(align_left | text_clip), colour, true);
		index++;
	}
}
