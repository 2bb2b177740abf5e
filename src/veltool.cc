/*
 * Holds what the tools share: the test of a position against the underground view, the cursor and
 * highlight of the selected tool, the link from a builder tool to its descriptor, and the price
 * tooltips. A tool's number and parameter text lead to a descriptor and its builder tool, from
 * which the look is copied and the timeline is checked. The tooltip functions write into the one
 * buffer toolstr and return it, so a text must be used or copied before the next one is built.
 */
#include "veltool.h"

#include <cstdio>
#include <cstring>

#include "bauer/brueckenbauer.h"
#include "bauer/hausbauer.h"
#include "bauer/tunnelbauer.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "descriptor/bridge_desc.h"
#include "descriptor/building_desc.h"
#include "descriptor/roadsign_desc.h"
#include "descriptor/tunnel_desc.h"
#include "descriptor/way_desc.h"
#include "display/velcolor.h"
#include "display/velgraph16.h"
#include "gui/messagebox.h"
#include "gui/velwin.h"
#include "obj/roadsign.h"
#include "obj/wayobj.h"
#include "obj/zeiger.h"
#include "player/velplayer.h"
#include "utils/velstring.h"
#include "veldebug.h"
#include "velmesg.h"
#include "velworld.h"

char tool_t::toolstr[1024];

bool tool_t::is_selected() const
{
	const karte_t *world = karte_t::world;
	// Compares addresses, so another tool object with the same number and parameter does not count
	// as selected.
	return world && world->get_tool(world->get_active_player_nr()) == this;
}

void tool_t::draw_after(scr_coord pos, bool dirty) const
{
	const karte_t *world = karte_t::world;
	const image_id image = get_icon(world ? world->get_active_player() : nullptr);
	if (image != IMG_EMPTY && is_selected()) {
		display_rezoomed_img_blend(image, pos.x, pos.y, 0, color_idx_to_rgb(240) | 0x480000, false, dirty, 0);
	}
}

namespace {

/// Whether the underground view shows the ground, so that a tool may work on it.
const char *underground_check(const grund_t *gr)
{
	// A position without ground passes here, so the tool itself has to deal with it.
	if (!gr) {
		return nullptr;
	}
	const uint8 mode = grund_t::underground_mode;
	const sint8 level = grund_t::underground_level;
	if (gr->ist_tunnel()) {
		switch (mode) {
		case grund_t::ugm_level:
			// For a tunnel at height 2, level 2 passes, as does the level that get_vmove_top()
			// adds up to. Level 1 is refused without a message. A level that is higher but matches
			// neither passes only where the tunnel tile is also the surface ground of its square.
			if (gr->get_hoehe() == level || gr->get_hoehe() + gr->get_vmove_top() == level) {
				return nullptr;
			}
			if (level < gr->get_hoehe()) {
				return "";
			}
			return gr->ist_karten_boden() ? nullptr : "";
		case grund_t::ugm_all:
			return nullptr;
		case grund_t::ugm_none:
			return gr->ist_karten_boden() ? nullptr : "";
		default:
			return "";
		}
	}
	switch (mode) {
	case grund_t::ugm_none:
		return nullptr;
	case grund_t::ugm_level:
		return level < gr->get_hoehe() ? "" : nullptr;
	default:
		return "";
	}
}

} // namespace

const char *tool_t::check_pos(player_t *, koord3d pos)
{
	const karte_t *world = karte_t::world;
	return world ? underground_check(world->lookup(pos)) : nullptr;
}

const char *kartenboden_tool_t::check_pos(player_t *, koord3d pos)
{
	const karte_t *world = karte_t::world;
	// The height in pos is ignored: the surface ground of the square is judged, even if the click
	// met another ground above or below it.
	return world ? underground_check(world->lookup_kartenboden(pos.get_2d())) : nullptr;
}

const char *two_click_kartenboden_tool_t::check_pos(player_t *, koord3d pos)
{
	const karte_t *world = karte_t::world;
	return world ? underground_check(world->lookup_kartenboden(pos.get_2d())) : nullptr;
}

void tool_t::init_cursor(zeiger_t *zeiger) const
{
	zeiger->set_image(cursor);
	zeiger->set_yoff(sint8(cursor_placement));
	zeiger->set_area(cursor_area, cursor_centered, cursor_offset);
}

bool tool_t::check_valid_pos(koord k) const
{
	const karte_t *world = karte_t::world;
	if (!world) {
		return false;
	}
	return is_grid_tool() ? world->is_within_grid(k) : world->is_within_limits(k);
}

bool compare_tool(const tool_t *a, const tool_t *b)
{
	// Clearing the bit 0x20 folds 'a' (97) onto 'A' (65), so both sort before 'B'. The full key
	// then breaks the tie and puts 'A' before 'a'.
	const uint16 ka = a->command_key & ~0x20, kb = b->command_key & ~0x20;
	return ka != kb ? ka < kb : a->command_key < b->command_key;
}

void copy_tool_fields(tool_t *to, const tool_t *from)
{
	// The target keeps its own id. default_param is copied as a pointer, so both tools then share
	// one text, which must outlive them.
	to->icon = from->icon;
	to->default_param = from->default_param;
	to->cursor = from->cursor;
	to->cursor_area = from->cursor_area;
	to->cursor_centered = from->cursor_centered;
	to->cursor_offset = from->cursor_offset;
	to->cursor_placement = from->cursor_placement;
	to->ok_sound = from->ok_sound;
	to->callback_id = from->callback_id;
	to->flags = from->flags;
	to->command_key = from->command_key;
}

// Descriptors of the builder tools

void general_tool_get_desc_builder(uint16 id, const char *param, const obj_desc_timelined_t *&desc, tool_t *&tool)
{
	// On a way out without a descriptor, desc and tool keep the caller's values, so callers set
	// them to null first.
	if ((id & (tool_t::SIMPLE_TOOL | tool_t::DIALOGE_TOOL)) || !param) {
		return;
	}
	const obj_desc_timelined_t *found = nullptr;
	tool_t *builder = nullptr;
	// Toolbar numbers keep their 0x8000 bit here and so fall to the default case.
	switch (id & ~tool_t::GENERAL_TOOL) {
	case 14:
		if (const way_desc_t *way = way_builder_t::get_desc(param, 0)) {
			found = way;
			builder = way->builder;
		}
		break;
	case 15:
		if (const bridge_desc_t *bridge = bridge_builder_t::get_desc(param)) {
			found = bridge;
			builder = bridge_builder_t::get_builder(bridge);
		}
		break;
	case 16:
		if (const tunnel_desc_t *tunnel = tunnel_builder_t::get_desc(param)) {
			found = tunnel;
			builder = tunnel_builder_t::get_builder(tunnel);
		}
		break;
	case 18:
		if (const way_obj_desc_t *wayobj = wayobj_t::find_desc(param)) {
			found = wayobj;
			builder = wayobj->builder;
		}
		break;
	case 20:
		if (const roadsign_desc_t *sign = roadsign_t::find_desc(param)) {
			found = sign;
			builder = sign->builder;
		}
		break;
	case 19:
	case 21:
	case 27:
		if (const building_desc_t *building = hausbauer_t::get_desc(param)) {
			found = building;
			builder = hausbauer_t::get_builder(building);
		}
		break;
	default:
		break;
	}
	if (found) {
		desc = found;
		tool = builder;
	}
}

void set_defaults_general_tool(tool_t *tool, const char *param)
{
	if (!tool) {
		return;
	}
	const obj_desc_timelined_t *desc = nullptr;
	tool_t *builder = nullptr;
	general_tool_get_desc_builder(tool->get_id(), param, desc, builder);
	// A descriptor may come without a builder; there is nothing to copy then, and the tool keeps
	// its own look.
	if (desc && builder) {
		copy_tool_fields(tool, builder);
	}
}

bool check_tool_availability(const tool_t *tool, uint16 month)
{
	if (!tool) {
		return true;
	}
	const obj_desc_timelined_t *desc = nullptr;
	tool_t *builder = nullptr;
	general_tool_get_desc_builder(tool->get_id(), tool->get_default_param(nullptr), desc, builder);
	// A tool that names no descriptor is not bound to the timeline.
	return !desc || desc->is_available(month);
}

// Texts

const char *tooltip_with_price(const char *text, sint64 price)
{
	// A stored price of -12345 is shown as 123.45.
	snprintf(tool_t::toolstr, sizeof(tool_t::toolstr), "%s, %s", translator::translate(text),
	    money_to_string(double(-price) / 100.0).c_str());
	return tool_t::toolstr;
}

const char *tooltip_with_price_length(const char *text, sint64 price, sint64 length)
{
	char head[256];
	snprintf(head, sizeof(head), translator::translate("length: %d"), int(length));
	snprintf(tool_t::toolstr, sizeof(tool_t::toolstr), "%s, %s: %s", head, translator::translate(text),
	    money_to_string(double(-price) / 100.0).c_str());
	return tool_t::toolstr;
}

const char *tooltip_with_price_maintenance(const karte_t *world, const char *text, sint64 price, sint64 maintenance)
{
	// The stored amount applies unchanged at a month shift of 18. A shift of 20 multiplies it by
	// 4, one of 16 divides it by 4.
	const sint32 shift = sint32(world->get_ticks_per_world_month_shift()) - 18;
	const sint64 scaled = shift >= 0 ? maintenance * (sint64(1) << shift) : maintenance >> -shift;
	snprintf(tool_t::toolstr, sizeof(tool_t::toolstr), "%s, %s (%s)", translator::translate(text),
	    money_to_string(double(-price) / 100.0).c_str(), money_to_string(double(scaled) / 100.0).c_str());
	return tool_t::toolstr;
}

void open_error_msg_win(const char *text)
{
	const koord k = message_t::get_coord_from_text(text);
	// The casts give both branches one common type, which the conditional operator needs.
	news_window *news = k != koord::invalid
	    ? static_cast<news_window *>(new news_loc(text, k, env_t::default_window_title_color))
	    : static_cast<news_window *>(new news_img(text));
	// A refusal opens above the pointer, where the player clicked, not where the last message stood.
	win_forget_pos(magic_none);
	create_win(-1, -1, news, w_time_delete, magic_none);
}
