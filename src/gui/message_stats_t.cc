/*
 * Breaks the messages of the world's store into text lines, draws them and answers clicks on them.
 * The shown list is either the store's own list or a filtered list of pointers into it, and
 * recalc_size() cuts it into the lines that drawing, hit testing and text queries index. Drawing
 * first compares the store's count and generation with the known ones and rebuilds the lines when
 * they differ. The lines hold plain pointers to the store's messages, so they have to be rebuilt
 * after the store deletes any and before they are read.
 */
#include "gui/message_stats_t.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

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
	// Text beyond the buffer is cut. A blank replaces a line break byte for byte, so the offsets
	// kept in line_t fit every later copy made here.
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
	// Months count from zero: 24005 gives month 6 of year 2000, shown as "(6/2000)" under setting
	// 1.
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
	// Starts unfiltered, in step with the default type_filter of -1.
	shown_list = &store->get_list();
	known_count = store->get_list().get_count();
	known_generation = store->get_generation();
	recalc_size();
}

void message_stats_t::refill()
{
	// Only pointers are gathered, in the store's order; the messages themselves stay with the
	// store.
	filtered.clear();
	for (message_t::node *n : store->get_list()) {
		if (type_filter & n->get_type_shifted()) {
			filtered.append(n);
		}
	}
}

bool message_stats_t::filter_messages(int type_mask)
{
	// Masks below -1 are refused. A mask of 0 is accepted and shows no message at all.
	if (type_mask < -1 || type_mask == type_filter) {
		return false;
	}
	type_filter = type_mask;
	// The list is about to be rebuilt from the whole store, so everything in it counts as known;
	// otherwise update_from_store() would put the newest messages in a second time.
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

bool message_stats_t::set_wrap_width(scr_coord_val width)
{
	width = std::max<scr_coord_val>(width, 0);
	if (width == wrap_width) {
		return false;
	}
	wrap_width = width;
	recalc_size();
	return true;
}

void message_stats_t::recalc_size()
{
	lines.clear();
	scr_coord_val width = 0, height = 0;
	// A line is added only while the height is below this limit, so the total ends at 32766 at
	// most: 32765 - large_font_total_height plus one line of large_font_total_height + 1.
	const scr_coord_val limit = scr_coord_val(32766 - large_font_total_height);
	for (const message_t::node *n : *shown_list) {
		char date[32], text[256];
		date_text(date, n->time);
		one_line(text, n->msg);
		// The date is drawn from BUTTON_WIDTH on, so adding 22 leaves a gap of 8 between date and
		// text. Without a date the text follows the button column directly.
		const scr_coord_val offset = date[0] ? display_calc_proportional_string_len_width(date) + 22 : BUTTON_WIDTH;
		// The 4 taken off here is the margin that computed_size adds again at the end.
		const scr_coord_val room = wrap_width > 0 ? scr_coord_val(wrap_width - offset - 4) : 32767;
		const size_t length = strlen(text);
		size_t start = 0;
		// The body runs at least once, so an empty message still gets a line of its own.
		do {
			// Whole words while they fit, and at least one; widths add up, as the font has no kerning.
			size_t end = start;
			scr_coord_val used = 0;
			for (size_t word = start; word <= length && end < length;) {
				size_t word_end = word;
				while (word_end < length && text[word_end] != ' ') {
					word_end++;
				}
				// The piece starts at the end of the text taken so far, so it includes the blank
				// before the word: after "New", the next piece of "New town" is " town".
				const scr_coord_val piece = display_calc_proportional_string_len_width(text + end, word_end - end);
				if (end > start && used + piece > room) {
					break;
				}
				used = scr_coord_val(used + piece);
				end = word_end;
				word = word_end + 1;
			}
			width = std::max(width, scr_coord_val(offset + used));
			if (height >= limit) {
				// This leaves only the loop over one message; the same test below ends the loop
				// over all of them.
				break;
			}
			lines.push_back({n, uint16(start), uint16(end - start), offset, start == 0});
			height = scr_coord_val(height + line_height());
			start = end;
			// Blanks at the break are dropped, so a continued line starts with a word and trailing
			// blanks make no extra line.
			while (start < length && text[start] == ' ') {
				start++;
			}
		} while (start < length);
		if (height >= limit) {
			break;
		}
	}
	computed_size = scr_size(width + 4, height);
	set_size(computed_size);
}

std::string message_stats_t::get_line_text(uint32 line) const
{
	// The line number must be below get_line_count(); it is not checked here.
	char text[256];
	one_line(text, lines[line].node->msg);
	return std::string(text + lines[line].start, lines[line].length);
}

bool message_stats_t::update_from_store()
{
	const uint32 count = store->get_list().get_count();
	// The count alone would miss a store that was emptied and then filled to the same number or
	// more; the generation tells that case apart.
	if (store->get_generation() != known_generation || count < known_count) {
		// The store deleted its messages: the filtered copies point nowhere now.
		known_generation = store->get_generation();
		known_count = count;
		if (type_filter != -1) {
			refill();
		}
		pressed_line = -1;
		recalc_size();
		return true;
	}
	if (count == known_count) {
		return false;
	}
	if (type_filter != -1) {
		// The new ones are at the front of the store, newest first: put them before the known ones in that order.
		slist_tpl<message_t::node *> fresh;
		uint32 i = 0;
		for (message_t::node *n : store->get_list()) {
			// With 10 messages known and 13 in the store, just the first 3 are tested against the
			// filter; the known matches follow behind them.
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
	return true;
}

bool message_stats_t::on_map(koord p) const
{
	const karte_t *world = karte_t::world;
	// Both limits are inclusive, and without a world no position counts as on the map.
	return world && p.x >= 0 && p.y >= 0 && p.x <= world->get_size_max().x && p.y <= world->get_size_max().y;
}

bool message_stats_t::infowin_event(const event_t *ev)
{
	const sint32 line = ev->mouse_y / line_height();
	const bool in_list = ev->mouse_y >= 0 && line >= 0 && uint32(line) < lines.size();
	// Only a message's first line has its position button.
	const bool on_button = in_list && lines[uint32(line)].first && ev->mouse_x >= HIT_LEFT && ev->mouse_x <= HIT_RIGHT;
	// Holds the line while a mouse button is down on its position button, for draw() to show it
	// pressed; other events reset it.
	pressed_line = ev->buttons && on_button ? line : -1;
	if (ev->event_class != EVC_RELEASE || !in_list) {
		return false;
	}
	const message_t::node &n = *lines[uint32(line)].node;
	karte_t *world = karte_t::world;
	// A right click works on the whole line, a left click only on the button. A left click on the
	// button of a message off the map falls through and opens the news window instead.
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
	// Has to come before the loop, as the lines may still point to messages that the store has
	// deleted.
	update_from_store();
	const karte_t *world = karte_t::world;
	const viewport_t *vp = world->get_viewport();
	const clip_dimension clip = display_get_clip_wh();
	const scr_coord origin = offset + pos;
	scr_coord_val y = scr_coord_val(origin.y + 2);
	for (size_t index = 0; index < lines.size(); index++) {
		const line_t &line = lines[index];
		const message_t::node *n = line.node;
		const scr_coord_val top = y;
		y = scr_coord_val(y + line_height());
		// Lines above the clip area are skipped but still move y on; the first line below it ends
		// the loop.
		if (y <= clip.y) {
			continue;
		}
		if (top >= clip.yy) {
			break;
		}
		const PIXVAL colour = PIXVAL(n->get_player_color(world));
		if (line.first) {
			if (n->pos != koord::invalid) {
				bool pressed = sint32(index) == pressed_line;
				// The button also looks pressed while the main view stands exactly on the
				// message's position, with no fine offset.
				if (!pressed && on_map(n->pos) && vp && vp->get_x_off() == 0 && vp->get_y_off() == 0) {
					pressed = world->lookup_kartenboden(n->pos) &&
					    vp->get_world_position() == vp->get_map2d_coord(koord3d(n->pos, world->min_hgt(n->pos)));
				}
				display_img_aligned(gui_theme_t::pos_button_img[pressed ? 1 : 0],
				    scr_rect(origin.x, top, BUTTON_WIDTH, large_font_total_height), align_center_h | align_center_v,
				    true);
			}
			char date[32];
			date_text(date, n->time);
			if (date[0]) {
				display_text_proportional_len_clip_rgb(
				    scr_coord_val(origin.x + BUTTON_WIDTH), top, date, int(align_left | text_clip), colour, true);
			}
		}
		char text[256];
		one_line(text, n->msg);
		display_text_proportional_len_clip_rgb(scr_coord_val(origin.x + line.x), top, text + line.start,
		    int(align_left | text_clip), colour, true, sint32(line.length));
	}
}
