/*
 * Picks one colour for a convoy from its state and accounts, and uses it for list entries that
 * show and edit the convoy's name. An edited name is not written to the convoy but sent as a tool
 * command, and the entry reads the name afresh for each drawing, so it shows the new one once the
 * command has worked.
 */
#include "gui/convoy_item.h"

#include <cstring>

#include "display/velgraph16.h"
#include "gui/gui_theme.h"
#include "player/velplayer.h"
#include "utils/cbuffer_t.h"
#include "veltool.h"
#include "velworld.h"

PIXVAL convoy_status_color(const convoi_t &cnv)
{
	switch (cnv.get_state()) {
	case convoi_t::INITIAL:
		return gui_theme_t::gui_color_text_highlight;
	case convoi_t::NO_ROUTE:
	case convoi_t::WAITING_FOR_CLEARANCE_ONE_MONTH:
	case convoi_t::CAN_START_ONE_MONTH:
		// Longer waits have been reported and show the convoy's accounts again.
		return color_idx_to_rgb(155);
	default:
		break;
	}
	// Adds up two months of history, so a convoy is not judged by a month that has just begun. A
	// loss outranks idleness, and idleness outranks obsolete vehicles.
	const sint64 profit = cnv.get_financial_history(0, CONVOI_PROFIT) + cnv.get_financial_history(1, CONVOI_PROFIT);
	if (profit < 0) {
		return gui_theme_t::gui_color_text_minus;
	}
	if (cnv.get_financial_history(0, CONVOI_OPERATIONS) == 0 && cnv.get_financial_history(1, CONVOI_OPERATIONS) == 0) {
		return gui_theme_t::gui_color_text_unused;
	}
	if (cnv.has_obsolete_vehicles()) {
		return color_idx_to_rgb(147);
	}
	return gui_theme_t::gui_color_text;
}

PIXVAL convoy_scrollitem_t::get_color() const
{
	return cnv.is_bound() ? convoy_status_color(*cnv.get_rep()) : gui_theme_t::gui_color_text;
}

void convoy_scrollitem_t::set_text(const char *new_text)
{
	if (!new_text || !*new_text || !cnv.is_bound() || std::strcmp(new_text, cnv->get_name()) == 0 || !karte_t::world) {
		return;
	}
	cbuffer_t param;
	param.printf("c%u,%s", unsigned(cnv.get_id()), new_text);
	if (tool_t *tool = create_tool(0x201F)) {
		tool->default_param = param.get_str();
		karte_t::world->set_tool(tool, cnv->get_owner());
		delete tool;
	}
}

void convoy_scrollitem_t::draw(scr_coord offset)
{
	set_text_pointer(get_text(), false);
	const_text_scrollitem_t::draw(offset);
}
