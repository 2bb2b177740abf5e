/*
 * Shows a line as a row of a list, in the colour of its state, and orders such rows by name.
 * Renaming does not touch the line directly: set_text() sends a command through a tool, and draw()
 * picks up whatever name the line has by then.
 */
#include "gui/line_item.h"

#include <cassert>
#include <cstring>

#include "gui/gui_theme.h"
#include "player/velplayer.h"
#include "utils/cbuffer_t.h"
#include "veltool.h"
#include "velworld.h"

namespace {

/// The number a name starts with, also inside a leading parenthesis; 0 without one. Saturates instead of
/// overflowing on absurdly long digit runs.
uint64 leading_number(const char *name)
{
	// "(12) Coal" counts as 12; a parenthesis without a digit behind it gives 0.
	if (name[0] == '(' && name[1] >= '0' && name[1] <= '9') {
		name++;
	}
	uint64 n = 0;
	for (; *name >= '0' && *name <= '9'; name++) {
		// Once saturated, n stays above the limit, so further digits cannot wrap it round.
		n = n > (UINT64_MAX - 9) / 10 ? UINT64_MAX : n * 10 + uint64(*name - '0');
	}
	return n;
}

} // namespace

PIXVAL line_scrollitem_t::get_color() const
{
	return line.is_bound() ? line->get_state_color() : gui_theme_t::gui_color_text;
}

void line_scrollitem_t::set_text(const char *new_text)
{
	// The bound check must precede get_name(), which needs a line.
	if (!new_text || !*new_text || !line.is_bound() || std::strcmp(new_text, line->get_name()) == 0 || !karte_t::world) {
		return;
	}
	cbuffer_t param;
	param.printf("l%u,%s", unsigned(line.get_id()), new_text);
	if (tool_t *tool = create_tool(0x201F)) {
		tool->default_param = param.get_str();
		karte_t::world->set_tool(tool, line->get_owner());
		delete tool;
	}
}

void line_scrollitem_t::draw(scr_coord offset)
{
	set_text_pointer(get_text(), false);
	const_text_scrollitem_t::draw(offset);
}

bool line_scrollitem_t::compare(const gui_scrolled_list_t::scrollitem_t *a, const gui_scrolled_list_t::scrollitem_t *b)
{
	const auto *la = dynamic_cast<const line_scrollitem_t *>(a);
	const auto *lb = dynamic_cast<const line_scrollitem_t *>(b);
	assert(la && lb);
	const char *na = la->get_text();
	const char *nb = lb->get_text();
	const uint64 x = leading_number(na);
	const uint64 y = leading_number(nb);
	// "2 North" comes before "10 East", which a plain text comparison would reverse; equal numbers
	// fall through to the text.
	if (x != y) {
		return x < y;
	}
	return std::strcmp(na, nb) < 0;
}
