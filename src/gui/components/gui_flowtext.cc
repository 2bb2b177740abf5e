/*
 * Parses marked-up text into a flat list of words and style switches, then lays that list out to
 * measure it, draw it and place its links. set_text() builds the nodes and link records; output()
 * walks them and fills in the link corners, which infowin_event() later tests against a click.
 * Link records carry no index: they match the link nodes purely by order. The outer pane scrolls
 * the text and passes link clicks on to its own listeners.
 */
#include "gui/components/gui_flowtext.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "display/font.h"
#include "display/velgraph16.h"
#include "gui/gui_theme.h"
#include "unicode.h"
#include "velevent.h"

namespace {

// Longest tag body in bytes. If no '>' follows by then, the tag is cut and the rest is read as
// text.
constexpr size_t MAX_TAG = 511;
constexpr size_t MAX_WORD_COUNT = 510;

bool is_white(char c)
{
	// Zero is excluded, which keeps skip_white() from running past the end of the text.
	return c >= 1 && c <= 32;
}

bool is_ideographic_space(const char *p)
{
	// U+3000 in UTF-8. The tests stop at the first mismatch, so a terminating zero is never
	// passed.
	return static_cast<unsigned char>(p[0]) == 0xE3 && static_cast<unsigned char>(p[1]) == 0x80 &&
	       static_cast<unsigned char>(p[2]) == 0x80;
}

const char *skip_white(const char *p)
{
	while (is_white(*p) || is_ideographic_space(p)) {
		p += is_white(*p) ? 1 : 3;
	}
	return p;
}

/// The entity at p (which points to '&') as UTF-8, and the bytes it takes. Codes up to 0xFFFF become their
/// character; other numbers give nothing.
std::string parse_entity(const char *p, size_t &consumed)
{
	// Must come before the next test, which would match this entity as well.
	if (std::strncmp(p, "&lt;", 4) == 0) {
		consumed = 4;
		return "<";
	}
	if (std::isalpha(static_cast<unsigned char>(p[1])) && p[2] == 't' && p[3] == ';') {
		consumed = 4;
		return ">";
	}
	if (p[1] == '#') {
		size_t i = 2;
		uint32 code = 0;
		while (p[i] >= '0' && p[i] <= '9') {
			// The cap keeps a long run of digits from overflowing, while the value stays above
			// 0xFFFF and so still gives nothing.
			code = std::min<uint32>(code * 10 + uint32(p[i] - '0'), 0x110000);
			i++;
		}
		// For "&#65;" the digits end at index 4, so 5 bytes are consumed and the result is "A". At
		// the end of the text the semicolon may be absent.
		if (i > 2 && (p[i] == ';' || p[i] == '\0')) {
			consumed = p[i] == ';' ? i + 1 : i;
			if (code >= 1 && code <= 0xFFFF) {
				char bytes[4];
				const int n = utf16_to_utf8(utf16(code), bytes);
				return std::string(bytes, size_t(n));
			}
			return std::string();
		}
	}
	// Anything else is a plain ampersand; only that byte is taken, and what follows is parsed as
	// ordinary text.
	consumed = 1;
	return "&";
}

} // namespace

gui_flowtext_intern_t::gui_flowtext_intern_t() = default;

void gui_flowtext_intern_t::set_text(const char *text)
{
	nodes.clear();
	links.clear();
	bool link_open = false;
	std::string link_target;
	const char *p = text ? text : "(null)";
	while (*p) {
		if (*p == '&') {
			size_t consumed = 1;
			std::string entity = parse_entity(p, consumed);
			p += consumed;
			if (!entity.empty()) {
				// Text that follows directly stays attached: "&lt;b" is shown as "<b" without a
				// gap.
				add_node(std::move(entity), *p && !is_white(*p) ? ATT_NO_SPACE : ATT_NONE);
			}
			p = skip_white(p);
			continue;
		}
		if (*p == '<') {
			const char *start = p + 1;
			const char *end = start;
			while (*end && *end != '>' && size_t(end - start) < MAX_TAG) {
				end++;
			}
			std::string tag(start, end);
			p = *end == '>' ? end + 1 : end;
			const bool closing = !tag.empty() && tag[0] == '/';
			const std::string body = closing ? tag.substr(1) : tag;
			const std::string name = body.substr(0, body.find_first_of(" \t\r\n"));
			bool skip_after = false;
			if (name == "a" && !closing) {
				// Starts behind the 'a'. In a href="x" the scan finds href at 2, skips the equals
				// sign and quote to 8, and stops at the quote at 9, leaving x.
				size_t i = 1;
				while (i < body.size() && body[i] == ' ') {
					i++;
				}
				link_target.clear();
				if (body.compare(i, 4, "href") == 0) {
					i += 4;
					while (i < body.size() && (body[i] == ' ' || body[i] == '=' || body[i] == '"' || body[i] == '\'')) {
						i++;
					}
					const size_t stop = body.find_first_of(" \"'", i);
					link_target = body.substr(i, stop == std::string::npos ? std::string::npos : stop - i);
				}
				link_open = true;
				add_node("", ATT_A_START);
			}
			else if (name == "a") {
				if (link_open) {
					// The record is made only at the closing tag, so an unclosed link has a start
					// node but no record. The corners stay zero until output() sets them.
					links.append(hyperlink_t{scr_coord(0, 0), scr_coord(0, 0), link_target});
					link_open = false;
					add_node("", ATT_A_END);
				}
				else {
					skip_after = true;
				}
			}
			else if (name == "br" || name == "p") {
				add_node("", ATT_NEWLINE);
				skip_after = true;
			}
			else if (name == "em") {
				add_node("", closing ? ATT_EM_END : ATT_EM_START);
			}
			else if (name == "h1") {
				add_node("", closing ? ATT_H1_END : ATT_H1_START);
			}
			else if (!name.empty() && name[0] == 'i') {
				add_node("", closing ? ATT_IT_END : ATT_IT_START);
			}
			else if (name.compare(0, 2, "st") == 0) {
				add_node("", closing ? ATT_STRONG_END : ATT_STRONG_START);
			}
			else if (name == "title" && !closing) {
				// The title never becomes a node. Its raw text runs to the next '<', and parsing
				// resumes behind the '>' of that tag.
				const char *title_end = std::strchr(p, '<');
				const size_t length = title_end ? size_t(title_end - p) : std::strlen(p);
				// Cut at a character boundary so that the title stays valid UTF-8.
				size_t n = std::min(length, sizeof title - 1);
				while (n > 0 && n < length && utf8_is_continuation(p[n])) {
					n--;
				}
				std::memcpy(title, p, n);
				title[n] = '\0';
				const char *close = std::strchr(p + length, '>');
				p = close ? close + 1 : p + length;
			}
			else {
				skip_after = true;
			}
			if (skip_after) {
				p = skip_white(p);
			}
			continue;
		}
		// A word: perhaps one leading space, then up to a control character, a space, '&' or '<'.
		const char *word_start = p;
		// A weight rather than a byte count: ASCII adds 1, other characters their byte length plus
		// 1.
		size_t count = 0;
		bool cjk_break = false;
		if (*p == ' ') {
			p++;
			count++;
		}
		while (*p && static_cast<unsigned char>(*p) >= 32 && *p != ' ' && *p != '&' && *p != '<' &&
		       !is_ideographic_space(p) && count <= MAX_WORD_COUNT) {
			size_t length = 1;
			const utf32 c = utf8_decoder_t::decode(p, length);
			// At least one byte is taken, so the loop moves on whatever the decoder reports.
			length = std::max<size_t>(length, 1);
			p += length;
			count += c < 128 ? 1 : length + 1;
			// Gives text written without spaces places to wrap. Two three-byte characters weigh 4
			// and then 8, so the word ends after the second; an ideographic comma or full stop
			// ends it at once.
			if (c == 0x3001 || c == 0x3002 || (c >= 0x2E80 && c <= 0xFE4F && count > 6)) {
				cjk_break = true;
				break;
			}
		}
		if (p == word_start) {
			p++; // a control character
			continue;
		}
		// A word that runs straight into markup gets no gap, so "<em>big</em>ger" reads as one
		// word.
		const bool no_space = cjk_break || (static_cast<unsigned char>(*p) > ' ' && *word_start != ' ');
		add_node(std::string(word_start, p), no_space ? ATT_NO_SPACE : ATT_NONE);
		p = skip_white(p);
	}
	dirty = true;
	// Laid out at once, so that the preferred size and the link corners belong to the new text.
	preferred_size = output(scr_coord(0, 0), false, true);
}

// Walks the nodes with a pen at (x, y), relative to the text's origin, and draws only with doit. A
// measuring pass still writes the link corners, so it is not free of side effects.
scr_size gui_flowtext_intern_t::output(scr_coord offset, bool doit, bool return_max_width)
{
	const scr_coord_val left = gui_theme_t::gui_frame_left;
	const scr_coord_val line_width = size.w - left - gui_theme_t::gui_frame_right;
	const scr_coord_val H = large_font_total_height;
	const scr_coord_val space = display_get_char_width(' ');
	scr_coord_val x = 0, y = 0;
	scr_coord_val max_right = 0, widest_word = 0;
	scr_coord_val underline_from = 0;
	bool in_link = false;
	bool shadow = false;
	bool line_extra = false; // the line carries an underline or a shadow
	PIXVAL color = gui_theme_t::gui_color_text;
	auto link = links.begin();

	const auto new_line = [&]() {
		y += H + (line_extra ? 1 : 0);
		x = 0;
		// A link that continues on the next line is underlined from the left edge again.
		underline_from = 0;
		line_extra = false;
	};

	for (const node_t &node : nodes) {
		switch (node.att) {
		case ATT_NONE:
		case ATT_NO_SPACE: {
			const scr_coord_val w = display_calc_proportional_string_len_width(node.text.c_str());
			widest_word = std::max(widest_word, w);
			// The test on x leaves a word wider than the line on a line of its own instead of
			// adding an empty one before it. At a line width of 100, a word of 40 at x = 60
			// already wraps.
			if (x + w >= line_width && x > 0) {
				if (in_link && doit) {
					display_fillbox_wh_clip_rgb(
					    offset.x + left + underline_from, offset.y + y + H - 1, x - underline_from, 1, color, true);
				}
				new_line();
			}
			if (doit) {
				if (shadow) {
					display_text_proportional_len_clip_rgb(offset.x + left + x + 1, offset.y + y + 1, node.text.c_str(),
					    align_left | text_clip, gui_theme_t::gui_color_text_shadow, true);
					line_extra = true;
				}
				display_text_proportional_len_clip_rgb(
				    offset.x + left + x, offset.y + y, node.text.c_str(), align_left | text_clip, color, true);
				if (in_link) {
					display_fillbox_wh_clip_rgb(offset.x + left + underline_from, offset.y + y + H - 1,
					    x + w - underline_from, 1, color, true);
				}
			}
			if (in_link) {
				line_extra = true;
				// The next underline starts where this word ends, so the gap between two linked
				// words is underlined too.
				underline_from = x + w;
			}
			max_right = std::max(max_right, x + w);
			x += w + (node.att == ATT_NO_SPACE ? 0 : space);
			break;
		}
		case ATT_NEWLINE:
			new_line();
			break;
		case ATT_A_START:
			color = gui_theme_t::gui_color_text_title;
			in_link = true;
			underline_from = x;
			// A link that was never closed may have no record left to fill.
			if (link != links.end()) {
				link->top_left = scr_coord(x, y);
			}
			break;
		case ATT_A_END:
			if (link != links.end()) {
				// The bottom of the last line. For a link on one line this is the top plus H,
				// which is how infowin_event() tells the two shapes apart.
				link->bottom_right = scr_coord(x, y + H);
				++link;
			}
			in_link = false;
			color = gui_theme_t::gui_color_text;
			break;
		case ATT_H1_START:
			shadow = true;
			color = gui_theme_t::gui_color_text_title;
			break;
		case ATT_H1_END:
			if (doit) {
				display_fillbox_wh_clip_rgb(offset.x + left, offset.y + y + H - 1, x, 1, gui_theme_t::gui_color_text_shadow, true);
				display_fillbox_wh_clip_rgb(offset.x + left + 1, offset.y + y + H, x, 1, color, true);
			}
			// The two extra pixels make room for the double rule under the heading.
			y += H + 2;
			x = 0;
			line_extra = false;
			shadow = false;
			color = gui_theme_t::gui_color_text;
			break;
		case ATT_EM_START:
			color = gui_theme_t::gui_color_text_highlight;
			break;
		case ATT_EM_END:
			color = gui_theme_t::gui_color_text;
			break;
		case ATT_IT_START:
			shadow = true;
			color = gui_theme_t::gui_color_text_highlight;
			break;
		case ATT_IT_END:
			shadow = false;
			color = gui_theme_t::gui_color_text;
			break;
		case ATT_STRONG_START:
			// Within a heading or italics, which set shadow, strong text keeps their colour.
			if (!shadow) {
				color = gui_theme_t::gui_color_text_strong;
			}
			break;
		case ATT_STRONG_END:
			if (!shadow) {
				color = gui_theme_t::gui_color_text;
			}
			break;
		}
	}
	// An unfinished last line still needs its height; after a line break x is 0 and nothing is
	// added.
	if (x > 0) {
		y += H;
	}
	// Either way the width is at least the line width. The first form grows for the widest single
	// word, the second for the rightmost edge reached.
	const scr_coord_val width = return_max_width ? std::max(line_width, widest_word) : std::max(max_right, line_width);
	// Only a drawing pass may clear the flag, or measuring would swallow a pending repaint.
	if (dirty && doit) {
		mark_rect_dirty_wc(offset.x, offset.y, offset.x + left + width + gui_theme_t::gui_frame_right, offset.y + y);
		dirty = false;
	}
	return scr_size(left + gui_theme_t::gui_frame_right + width, y);
}

scr_size gui_flowtext_intern_t::get_text_size()
{
	return output(scr_coord(0, 0), false, false);
}

void gui_flowtext_intern_t::set_size(scr_size new_size)
{
	gui_component_t::set_size(new_size);
	// Line breaks depend on the width, so the height and link corners must be computed again.
	preferred_size = output(scr_coord(0, 0), false, true);
}

void gui_flowtext_intern_t::draw(scr_coord offset)
{
	const scr_coord p = offset + pos;
	// Text that moved, for example by scrolling, must be marked for repaint at its new place.
	if (!(p == last_offset)) {
		dirty = true;
		last_offset = p;
	}
	output(p, true);
}

bool gui_flowtext_intern_t::infowin_event(const event_t *ev)
{
	if (ev->event_class != EVC_RELEASE || ev->event_code != BUTTON_LEFT) {
		return true;
	}
	const scr_coord_val mx = ev->mouse_x;
	const scr_coord_val my = ev->mouse_y;
	const scr_coord_val H = large_font_total_height;
	const scr_coord_val W = size.w;
	for (const hyperlink_t &link : links) {
		const scr_coord a = link.top_left;
		const scr_coord b = link.bottom_right;
		bool hit;
		if (a.y + H == b.y) {
			hit = a.x <= mx && mx < b.x && a.y <= my && my < a.y + H;
		}
		else {
			// A link over several lines covers the rest of its first line, the start of its last
			// and the full width between. With H = 10 and corners (50, 0) and (30, 30), these are
			// x from 50 in rows 0-9, x below 30 in rows 20-29, and all of rows 10-19.
			hit = (a.x <= mx && mx < W && a.y <= my && my < a.y + H) || (0 <= mx && mx < b.x && b.y - H <= my && my < b.y) ||
			      (0 <= mx && mx < W && a.y + H <= my && my < b.y - H);
		}
		if (hit) {
			notify_listeners(value_t(static_cast<const void *>(link.target.c_str())));
			// Leave at once: a listener may call set_text(), which clears the list being walked
			// and frees the target string.
			break;
		}
	}
	return true;
}

gui_flowtext_t::gui_flowtext_t() : gui_scrollpane_t(nullptr, true, true)
{
	// Set here and not through the base constructor, because the base is built before the flowtext
	// member exists.
	set_client(&flowtext);
	flowtext.add_listener(this);
}

void gui_flowtext_t::set_size(scr_size new_size)
{
	gui_scrollpane_t::set_size(new_size);
	// The text takes its own preferred size, which may exceed the pane's; the sliders are worked
	// out after that.
	flowtext.set_size(flowtext.get_preferred_size());
	recalc_sliders(new_size);
	recalc_sliders(new_size);
}

bool gui_flowtext_t::action_triggered(gui_action_creator_t *, value_t value)
{
	notify_listeners(value);
	return true;
}
