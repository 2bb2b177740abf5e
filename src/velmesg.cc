/*
 * Stores the world's news and decides for each message whether it is dropped, sent to the ticker
 * or opened in a window. add_message() filters repeats, files the node at the front of the list
 * and then consults the masks; the same list is saved, loaded and turned with the map. The store
 * owns its nodes, and clear() and the destructor delete them.
 */
#include "velmesg.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "display/velcolor.h"
#include "display/velgraph16.h"
#include "gui/messagebox.h"
#include "gui/velwin.h"
#include "player/velplayer.h"
#include "utils/velstring.h"
#include "veldebug.h"
#include "velticker.h"
#include "velworld.h"

uint32 message_t::node::get_player_color(const karte_t *world) const
{
	if (!(color & PLAYER_FLAG)) {
		return color;
	}
	const player_t *player = world ? world->get_player(uint8(color & 0xFF)) : nullptr;
	// A slot without a player, or a call without a world, falls back to colour index 229.
	const uint16 index = player ? uint16(player->get_player_color1() + 1) : uint16(229);
	return PLAYER_FLAG | color_idx_to_rgb(index);
}

void message_t::node::rdwr(loadsave_t *file)
{
	file->rdwr_str(msg, sizeof(msg));
	file->rdwr(type);
	pos.rdwr(file);
	if (file->get_version_number() >= 120005) {
		file->rdwr(color);
	}
	else {
		// Older files hold 16 bits: 0x8000 plus the slot for a player colour, otherwise a colour
		// index. A plain colour cannot be turned back into its index, so it is written as 229.
		uint16 old = (color & PLAYER_FLAG) ? uint16(0x8000 | (color & 0xFF)) : uint16(229);
		file->rdwr(old);
		if (file->is_loading()) {
			color = (old & 0x8000) ? PLAYER_FLAG | (old & 0xFF) : color_idx_to_rgb(old);
		}
	}
	file->rdwr(time);
	if (file->is_loading()) {
		// The image is not part of the file, so a loaded message has none.
		image = IMG_EMPTY;
	}
}

message_t::message_t()
{
	// Bit n stands for kind n. By default the ticker takes all but full (bit 7); 264 is 256 + 8,
	// windows for warnings and problems; 640 is 512 + 128, closing windows for traffic jams and
	// full.
	ticker_flags = 0xFF7F;
	win_flags = 264;
	auto_win_flags = 640;
	ignore_flags = 0;
}

message_t::~message_t()
{
	for (node *n : list) {
		delete n;
	}
}

koord message_t::get_coord_from_text(const char *text)
{
	const karte_t *world = karte_t::world;
	for (const char *p = text; p && *p; p++) {
		if (*p != '@' && *p != '(') {
			continue;
		}
		int x, y;
		// Comparing with the sint16 cast rejects numbers that would wrap into a valid coordinate,
		// such as 65537 turning into 1. A failed match just moves the search on.
		if (sscanf(p + 1, "%d,%d", &x, &y) == 2 && world && x == sint16(x) && y == sint16(y) &&
		    world->is_within_limits(koord(sint16(x), sint16(y)))) {
			return koord(sint16(x), sint16(y));
		}
	}
	return koord::invalid;
}

void message_t::add_message(const char *text, koord pos, uint16 what, uint32 color, image_id image)
{
	if (!text) {
		return;
	}
	dbg->message("message_t::add_msg()", "%40s (at %i,%i)", text, pos.x, pos.y);
	// The mask strips EXPAND_MESSAGE and local_flag, leaving the kind's number as the bit.
	const int kind = 1 << (what & 31);
	if (ignore_flags & kind) {
		return;
	}
	const karte_t *world = karte_t::world;
	const int type = what & ~local_flag;
	if ((type == ai && pos != koord::invalid) || type == traffic_jams) {
		int checked = 0;
		// Only the 20 newest messages are compared. An ai message is dropped when any of them lies
		// in the same 32 by 32 block: x 40 and x 63 both round down to 32. A traffic jam needs the
		// same text and 16 by 16 block within the last two months.
		for (const node *n : list) {
			if (checked++ >= 20) {
				break;
			}
			if (type == ai) {
				if ((n->pos.x & ~31) == (pos.x & ~31) && (n->pos.y & ~31) == (pos.y & ~31)) {
					return;
				}
			}
			else if (world && n->time >= world->get_current_month() - 2 && strcmp(n->msg, text) == 0 &&
			         (n->pos.x & ~15) == (pos.x & ~15) && (n->pos.y & ~15) == (pos.y & ~15)) {
				return;
			}
		}
	}
	// Done after the repeat test, so an ai message whose position is only in its text is not
	// compared by place.
	if (pos == koord::invalid) {
		pos = get_coord_from_text(text);
	}
	node *n = new node;
	tstrncpy(n->msg, text, sizeof(n->msg));
	n->type = what;
	n->pos = pos;
	n->color = color;
	n->image = image;
	n->time = world ? world->get_current_month() : 0;
	if (ticker_flags & kind) {
		ticker::add_msg(n->msg, pos, n->get_player_color(world));
	}
	list.insert(n);
	if (!is_display_init() || !((win_flags | auto_win_flags) & kind)) {
		return;
	}
	// News about another company's convoys and stations stays in the list and the ticker.
	if (type != ai && (color & PLAYER_FLAG) && world && (color & 0xFF) != world->get_active_player_nr()) {
		return;
	}
	// A staying window wins over one that closes by itself.
	const wintype how = (win_flags & kind) ? w_info : w_time_delete;
	const FLAGGED_PIXVAL colour = n->get_player_color(world);
	// The news opens beneath the window in use, which keeps the keyboard.
	const gui_frame_t *in_use = win_get_top();
	if (pos != koord::invalid && world && world->is_within_limits(pos)) {
		create_win(new news_loc(n->msg, pos, colour), how, magic_none);
	}
	else {
		create_win(new news_img(n->msg, image, colour), how, magic_none);
	}
	if (in_use) {
		top_win(in_use);
	}
}

void message_t::set_message_flags(int ticker, int window, int auto_window, int ignore)
{
	ticker_flags = ticker;
	win_flags = window;
	auto_win_flags = auto_window;
	ignore_flags = ignore;
}

void message_t::get_message_flags(int *ticker, int *window, int *auto_window, int *ignore) const
{
	*ticker = ticker_flags;
	*window = win_flags;
	*auto_window = auto_win_flags;
	*ignore = ignore_flags;
}

void message_t::clear()
{
	for (node *n : list) {
		delete n;
	}
	list.clear();
	generation++;
	ticker::clear_messages();
}

void message_t::rotate90(sint16 y_max)
{
	const karte_t *world = karte_t::world;
	// The world has turned already: the old map was as wide as the new one is high.
	const sint16 old_width = world ? world->get_size().y : 0;
	for (node *n : list) {
		if (n->pos.x >= 0 && n->pos.y >= 0 && n->pos.x < old_width && n->pos.y <= y_max) {
			// With y_max 99, (10,20) becomes (79,10). Positions off the old map, such as that of a
			// message without a place, stay as they are.
			n->pos = koord(sint16(y_max - n->pos.y), n->pos.x);
		}
	}
}

void message_t::rdwr(loadsave_t *file)
{
	if (file->is_saving()) {
		const bool server = env_t::server != 0;
		// The count precedes the messages in the file, so they are counted first, with the same
		// filter as the writing loop. As the newest come first, the limit cuts off the oldest.
		uint16 count = 0;
		for (const node *n : list) {
			if (count >= MAX_SAVED) {
				break;
			}
			if (!server || !(n->type & local_flag)) {
				count++;
			}
		}
		file->rdwr(count);
		for (node *n : list) {
			if (count == 0) {
				break;
			}
			if (!server || !(n->type & local_flag)) {
				n->rdwr(file);
				count--;
			}
		}
		return;
	}
	clear();
	uint16 count = 0;
	file->rdwr(count);
	for (uint16 i = 0; i < count && !file->has_error(); i++) {
		node *n = new node;
		n->rdwr(file);
		// Appending keeps the saved order, newest first. The loop stops at a read error, so a
		// damaged count does not create endless nodes.
		list.append(n);
	}
}
