/*
 * Feeds marked-up text to the flow text controls and checks the nodes made from it, the links, the
 * title, the line breaking and the drawing. describe() turns a node list into one line, so that a
 * parsing case is a plain comparison of strings. gui_flowtext_t holds the inner control that
 * get_inner() gives, and some tests use that inner class directly. Text is set first and the size
 * next, before a test clicks or draws, because link positions depend on the layout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "control_fixture.h"
#include "display/font.h"
#include "gui/components/gui_flowtext.h"
#include "gui/gui_theme.h"

namespace {

using Flowtext = control_test_t;
using node_t = gui_flowtext_intern_t::node_t;

/// The nodes in short: words in quotes, with "+" when no space follows, and the other kinds by name.
std::string describe(const gui_flowtext_intern_t &text)
{
	// Indexed by the attribute, so the order must follow the enum. The first two places belong to
	// the word kinds, which are written in quotes instead and do not use the table.
	static const char *const names[] = {"", "", "br", "a", "/a", "h1", "/h1", "em", "/em", "i", "/i", "st", "/st"};
	std::string result;
	for (const node_t &node : text.get_nodes()) {
		if (!result.empty()) {
			result += ' ';
		}
		if (node.att == gui_flowtext_intern_t::ATT_NONE || node.att == gui_flowtext_intern_t::ATT_NO_SPACE) {
			result += "'" + node.text + "'" + (node.att == gui_flowtext_intern_t::ATT_NO_SPACE ? "+" : "");
		}
		else {
			result += names[node.att];
		}
	}
	return result;
}

// A word keeps its "+" when a tag or entity follows directly: "big" before the closing em has one,
// "Hello" before a space has none. Tags such as b, and a closing a without an opening one, leave
// no node. An entity that cannot be read falls back to a plain ampersand followed by the rest as
// text, and 233 becomes its two UTF-8 bytes.
TEST_F(Flowtext, Parsing)
{
	struct {
		const char *text;
		const char *nodes;
	} const cases[] = {
	    {"Hello <em>big</em> world", "'Hello' em 'big'+ /em ' world'"},
	    {"a&lt;b", "'a'+ '<'+ 'b'"},
	    {"x &gt; y", "'x' '>' 'y'"},
	    {"</a>bold <b>bold</b>", "'bold' 'bold'+"},
	    {"<h1>Title</h1>\n<p>text</p>", "h1 'Title'+ /h1 br 'text'+ br"},
	    {"<strong>s</strong><i>i</i>", "st 's'+ /st i 'i'+ /i"},
	    {"one<br>  two", "'one'+ br 'two'"},
	    {"&#233;t&#233;", "'\xC3\xA9'+ 't'+ '\xC3\xA9'"},
	    {"&#;", "'&'+ '#;'"},
	    {"&1t;", "'&'+ '1t;'"},
	    {"", ""},
	    {nullptr, "'(null)'"},
	};
	for (const auto &[text, nodes] : cases) {
		SCOPED_TRACE(text ? text : "null");
		gui_flowtext_intern_t flow;
		flow.set_text(text);
		EXPECT_EQ(describe(flow), nodes);
	}
}

TEST_F(Flowtext, LinksAndTheirTargets)
{
	struct {
		const char *text;
		const char *target;
	} const cases[] = {
	    {"<a href=\"page.txt\">help</a>", "page.txt"},
	    {"<a href='other.txt'>help</a>", "other.txt"},
	    {"<a>help</a>", ""},
	};
	for (const auto &[text, target] : cases) {
		SCOPED_TRACE(text);
		gui_flowtext_t flow;
		recorder_t heard;
		flow.add_listener(&heard);
		flow.set_text(text);
		flow.set_size(scr_size(200, 100));
		ASSERT_EQ(flow.get_inner().get_links().get_count(), 1u);
		const scr_coord_val x = gui_theme_t::gui_frame_left + 2;
		// The frame terms cancel out, so the release is at (3, 2) with its origin at (1, 2), both
		// within the word "help" that starts the text.
		event_t release = make_event(EVC_RELEASE, BUTTON_LEFT, {x - gui_theme_t::gui_frame_left + 1, 2}, {1, 2});
		EXPECT_TRUE(flow.infowin_event(&release));
		ASSERT_EQ(heard.pointers.size(), 1u);
		// The target reaches the listener as an untyped pointer to a C string. A link without href
		// still counts as a link and is reported once.
		EXPECT_STREQ(static_cast<const char *>(heard.pointers[0]), target);
	}
}

TEST_F(Flowtext, ClickBesideALinkReportsNothing)
{
	gui_flowtext_intern_t flow;
	recorder_t heard;
	flow.add_listener(&heard);
	flow.set_text("AAAA <a href=\"x\">AA</a>");
	flow.set_size(scr_size(300, 100));
	// (2, 2) lies on the plain word. The event is taken, as the true result shows, but the
	// listener hears nothing.
	event_t before = make_event(EVC_RELEASE, BUTTON_LEFT, {2, 2});
	EXPECT_TRUE(flow.infowin_event(&before));
	EXPECT_TRUE(heard.values.empty());
	const auto &link = *flow.get_links().begin();
	// The position comes from the laid-out link, so the test does not depend on the width of the
	// glyphs.
	event_t on = make_event(EVC_RELEASE, BUTTON_LEFT, {link.top_left.x + 1, link.top_left.y + 1});
	flow.infowin_event(&on);
	EXPECT_EQ(heard.values.size(), 1u);
}

TEST_F(Flowtext, TitleIsTakenOut)
{
	gui_flowtext_t flow;
	flow.set_text("<title>Index</title>Text");
	EXPECT_STREQ(flow.get_title(), "Index");
	EXPECT_EQ(describe(flow.get_inner()), "'Text'");
	flow.set_text("More");
	EXPECT_STREQ(flow.get_title(), "Index") << "a text without title keeps the old one";

	// Of the 300 characters 127 are kept.
	const std::string long_title = "<title>" + std::string(300, 'x') + "</title>";
	flow.set_text(long_title.c_str());
	EXPECT_EQ(std::string(flow.get_title()).size(), 127u);
}

TEST_F(Flowtext, WideWordsAndEmptyText)
{
	const scr_coord_val margins = gui_theme_t::gui_frame_left + gui_theme_t::gui_frame_right;
	gui_flowtext_intern_t flow;
	const std::string word(40, 'A');
	flow.set_text(word.c_str());
	// The room is 20 wide and the word much wider. It is not split: the preferred width grows to
	// the word plus both margins, on a single line.
	flow.set_size(scr_size(margins + 20, 100));
	const scr_coord_val word_width = display_calc_proportional_string_len_width(word.c_str());
	EXPECT_EQ(flow.get_preferred_size(), scr_size(word_width + margins, large_font_total_height));

	flow.set_text("AA AA AA");
	// Two words fit with one pixel to spare, so the third wraps and the height is two lines.
	flow.set_size(scr_size(margins + display_calc_proportional_string_len_width("AA AA") + 1, 100));
	EXPECT_EQ(flow.get_preferred_size().h, 2 * large_font_total_height);

	flow.set_text("");
	EXPECT_EQ(flow.get_preferred_size().h, 0);
}

TEST_F(Flowtext, DrawsWordsAndUnderlinesLinks)
{
	gui_flowtext_intern_t flow;
	flow.set_text("<a href=\"x\">AAAA</a>");
	flow.set_size(scr_size(200, 50));
	flow.draw(scr_coord(0, 0));
	const scr_coord_val left = gui_theme_t::gui_frame_left;
	// The underline lies in the last pixel row of the text line.
	EXPECT_EQ(pixel(left + 1, large_font_total_height - 1), gui_theme_t::gui_color_text_title) << "the underline";
	// One row less than the line height leaves the underline out, so the count below can only come
	// from the letter.
	const pixels_t glyphs = pixels(scr_rect(left, 0, 4, large_font_total_height - 1));
	EXPECT_NE(std::count(glyphs.begin(), glyphs.end(), gui_theme_t::gui_color_text_title), 0) << "the glyph";
}

} // namespace
