/*
 * Drives a single-line text field that edits a character buffer belonging to the test. The helper
 * start fills the buffer and places the cursor, press sends a key, and the tests then read the
 * buffer, the selection and the changed flag. A selection runs between the head, which moves with
 * the cursor, and the tail, which stays; the two are equal when nothing is selected. Both count
 * bytes, not characters. The recorder collects what the field reports to its listener: 1 for Enter
 * and 0 for losing the focus.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "control_fixture.h"
#include "display/font.h"
#include "gui/components/gui_textinput.h"
#include "gui/gui_frame.h"
#include "gui/velwin.h"

namespace {

class TextInput : public control_test_t {
protected:
	TextInput()
	{
		field.add_listener(&heard);
		field.set_size(scr_size(100, 14));
	}

	/// Sets the text with the cursor at `cursor` and no selection.
	void start(const char *text, size_t cursor, size_t capacity = sizeof buffer)
	{
		std::strcpy(buffer, text);
		// The capacity includes the terminating zero. A fresh start also leaves the changed flag
		// cleared, which the rows of EditingKeys depend on because they share one field.
		field.set_text(buffer, capacity);
		field.set_selection(cursor, cursor);
	}

	void press(uint64 code, sint32 modifiers = 0)
	{
		event_t ev = key_event(code, modifiers);
		field.infowin_event(&ev);
	}

	// The field works directly in this memory. Declared before the field, it is still there when
	// the field is destroyed.
	char buffer[32] = "";
	gui_textinput_t field;
	recorder_t heard;
};

TEST_F(TextInput, EditingKeys)
{
	// Rows worth a second look: Control with an arrow goes to the start of a word, so both
	// directions stop at 3 in "ab cd". Shift+Home from 4 selects "ab c", and Backspace leaves "d".
	// Code 1 with Control selects everything, head at the end and tail at 0; code 24 with Control
	// removes the selection and does nothing without one. Key code 0xE4 is stored as two bytes,
	// moving the cursor from 1 to 3.
	struct {
		const char *text;
		size_t cursor;
		std::vector<std::pair<uint64, sint32>> keys;
		const char *result;
		size_t head;
		size_t tail;
		// Also true when Backspace at 0 or Delete at the end finds nothing to remove in "ab", but
		// false for Backspace in an empty text.
		bool changed;
	} const cases[] = {
	    {"ab cd", 0, {{KEY_RIGHT, MODIFIER_CONTROL}}, "ab cd", 3, 3, false},
	    {"ab cd", 5, {{KEY_LEFT, MODIFIER_CONTROL}}, "ab cd", 3, 3, false},
	    {"ab cd", 4, {{KEY_HOME, MODIFIER_SHIFT}, {KEY_BACKSPACE, 0}}, "d", 0, 0, true},
	    {"ab", 0, {{KEY_BACKSPACE, 0}}, "ab", 0, 0, true},
	    {"", 0, {{KEY_BACKSPACE, 0}}, "", 0, 0, false},
	    {"ab", 2, {{KEY_DELETE, 0}}, "ab", 2, 2, true},
	    {"ab", 0, {{KEY_DELETE, 0}}, "b", 0, 0, true},
	    {"ab", 1, {{'x', 0}}, "axb", 2, 2, true},
	    {"ab", 1, {{KEY_END, 0}, {KEY_LEFT, MODIFIER_SHIFT}}, "ab", 1, 2, false},
	    {"ab", 1, {{1, MODIFIER_CONTROL}}, "ab", 2, 0, false},
	    {"ab", 1, {{24, MODIFIER_CONTROL}}, "ab", 1, 1, false},
	    {"ab", 0, {{1, MODIFIER_CONTROL}, {24, MODIFIER_CONTROL}}, "", 0, 0, true},
	    // ä is two bytes: the cursor steps over both
	    {"a\xC3\xA4", 3, {{KEY_LEFT, 0}}, "a\xC3\xA4", 1, 1, false},
	    {"a\xC3\xA4", 3, {{KEY_BACKSPACE, 0}}, "a", 1, 1, true},
	    {"a", 1, {{0xE4, 0}}, "a\xC3\xA4", 3, 3, true},
	};
	for (const auto &[text, cursor, keys, result, head, tail, changed] : cases) {
		SCOPED_TRACE(std::string(text) + " -> " + result);
		start(text, cursor);
		for (const auto &[code, modifiers] : keys) {
			press(code, modifiers);
		}
		EXPECT_STREQ(buffer, result);
		EXPECT_EQ(field.get_head(), head);
		EXPECT_EQ(field.get_tail(), tail);
		EXPECT_EQ(field.is_text_changed(), changed);
	}
}

TEST_F(TextInput, FullBufferTakesNothingButCountsAsChanged)
{
	// Three letters and the terminating zero fill all 4 bytes, so there is no room for another.
	start("abc", 3, 4);
	press('d');
	EXPECT_STREQ(buffer, "abc");
	EXPECT_TRUE(field.is_text_changed());
	event_t text = make_event(EVC_TEXT, 0);
	// A text event carries the address of its string in the event code.
	text.event_code = reinterpret_cast<uint64>("xyz");
	// Of 3 bytes, "a" and the terminating zero take two, which leaves room for "x" only.
	start("a", 1, 3);
	EXPECT_FALSE(field.infowin_event(&text));
	EXPECT_STREQ(buffer, "ax") << "insertion stops at the first character that does not fit";
}

TEST_F(TextInput, EnterAndLosingTheFocusReportChanges)
{
	start("", 0);
	press('a');
	press(KEY_ENTER);
	press(KEY_ENTER);
	EXPECT_EQ(heard.values, std::vector<sint64>{1}) << "a second Enter without a change reports nothing";

	press('b');
	// Losing the focus reports 0 but leaves the change pending. That is why the Enter after it
	// still reports 1, although nothing was typed in between.
	event_t lost = make_event(EVC_WINDOW, WIN_UNTOP);
	EXPECT_TRUE(field.infowin_event(&lost));
	press(KEY_ENTER);
	EXPECT_EQ(heard.values, (std::vector<sint64>{1, 0, 1}));
}

TEST_F(TextInput, KeysThatBelongToTheWindow)
{
	start("ab", 1);
	// The field returns false for these keys, even where it reacts to them, so that the window can
	// act on them as well. Escape comes last and leaves the selection as it is.
	for (const uint64 code : {uint64(KEY_TAB), uint64(KEY_ENTER), uint64(KEY_ESCAPE)}) {
		event_t ev = key_event(code);
		EXPECT_FALSE(field.infowin_event(&ev)) << code;
	}
	EXPECT_EQ(field.get_head(), 2u) << "Tab and Enter select all";
	EXPECT_EQ(field.get_tail(), 0u);
}

TEST_F(TextInput, MouseSetsCursorAndSelection)
{
	start("AAAAAA", 0);
	const scr_coord_val a = display_get_char_width('A');
	// Two characters lie narrower than the click position.
	event_t press_ev = make_event(EVC_PRESS, BUTTON_LEFT, {3 + 2 * a, 5}, {3 + 2 * a, 5}, 1);
	EXPECT_TRUE(field.infowin_event(&press_ev));
	EXPECT_EQ(field.get_head(), 2u);
	EXPECT_EQ(field.get_tail(), 2u);
	// The pointer is just past the middle of the fifth letter, so the head goes behind that
	// letter, to 5. With letters 8 wide, x is 1 + 32 + 4 + 1 = 38. The tail stays at 2, where the
	// press put it.
	event_t drag = make_event(EVC_DRAG, BUTTON_LEFT, {1 + 4 * a + a / 2 + 1, 5}, {3 + 2 * a, 5}, 1);
	EXPECT_TRUE(field.infowin_event(&drag));
	EXPECT_EQ(field.get_head(), 5u);
	EXPECT_EQ(field.get_tail(), 2u);
	// Three clicks select all, yet the event is not claimed.
	event_t triple = make_event(EVC_TRIPLE_PRESS, BUTTON_LEFT, {5, 5});
	EXPECT_FALSE(field.infowin_event(&triple));
	EXPECT_EQ(field.get_head(), 6u);
	EXPECT_EQ(field.get_tail(), 0u);

	event_t outside = make_event(EVC_PRESS, BUTTON_LEFT, {150, 5}, {150, 5}, 1);
	EXPECT_FALSE(field.infowin_event(&outside));
}

TEST_F(TextInput, DoubleClickSelectsTheWord)
{
	start("ab cd ef", 4);
	// The pointer is over the start of the text, but the word is chosen by the cursor at 4: "cd",
	// from 3 to 5. In use, the press before a double press has already put the cursor under the
	// pointer.
	event_t ev = make_event(EVC_DOUBLE_PRESS, BUTTON_LEFT, {5, 5});
	field.infowin_event(&ev);
	EXPECT_EQ(field.get_tail(), 3u);
	EXPECT_EQ(field.get_head(), 5u);
}

TEST_F(TextInput, LongTextScrollsToTheCursor)
{
	start("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", 30);
	field.set_size(scr_size(40, 14));
	// Drawing is what brings the cursor into view, so the offset is read only after a draw, here
	// and again after Home. Of the width of 40, 3 pixels are not available to the text.
	field.display_with_cursor(scr_coord(0, 0), true, true);
	const scr_coord_val text_width = display_calc_proportional_string_len_width(buffer);
	EXPECT_EQ(field.get_scroll_offset(), text_width - (40 - 3));
	press(KEY_HOME);
	field.display_with_cursor(scr_coord(0, 0), true, true);
	EXPECT_EQ(field.get_scroll_offset(), 0);
}

TEST_F(TextInput, ShortRightAlignedTextShiftsRight)
{
	start("AA", 2);
	field.set_align(align_right);
	field.display_with_cursor(scr_coord(0, 0), false, false);
	// The offset is negative for a text that moves right. If "AA" were 16 wide, it would be 16 -
	// 97 = -81.
	EXPECT_EQ(field.get_scroll_offset(), display_calc_proportional_string_len_width("AA") - (100 - 3));
	EXPECT_EQ(pixel(1, 1), EDIT);
}

TEST_F(TextInput, TextShortenedByItsOwner)
{
	start("abcdef", 6);
	field.set_selection(6, 4);
	// The owner cuts the buffer without telling the field, so head 6 and tail 4 both lie behind
	// the new end. The next draw pulls them back to 2, and typing goes on from there.
	buffer[2] = '\0';
	field.display_with_cursor(scr_coord(0, 0), true, true);
	EXPECT_EQ(field.get_head(), 2u);
	EXPECT_EQ(field.get_tail(), 2u);
	press('x');
	EXPECT_STREQ(buffer, "abx");
}

TEST_F(TextInput, WithoutBufferKeysAreSwallowed)
{
	// No buffer was ever set: the key is still claimed, and drawing paints just the background.
	gui_textinput_t empty;
	event_t ev = key_event('a');
	EXPECT_TRUE(empty.infowin_event(&ev));
	empty.set_size(scr_size(20, 14));
	empty.draw(scr_coord(0, 0));
	EXPECT_EQ(pixel(5, 5), EDIT);
}

TEST_F(TextInput, HiddenFieldShowsStars)
{
	gui_hidden_textinput_t hidden;
	std::strcpy(buffer, "secret");
	hidden.set_text(buffer, sizeof buffer);
	hidden.set_size(scr_size(100, 14));
	const scr_coord_val star = display_calc_proportional_string_len_width("*");
	// Positions are measured in stars, not in the letters of the real text, so three star widths
	// put the cursor at 3.
	event_t release = make_event(EVC_RELEASE, BUTTON_LEFT, {3 * star, 5}, {3 * star, 5}, 0);
	EXPECT_TRUE(hidden.infowin_event(&release));
	EXPECT_EQ(hidden.get_head(), 3u);
	// Past the last star the cursor goes to the end of the text, which is 6 bytes long.
	event_t far = make_event(EVC_RELEASE, BUTTON_LEFT, {90, 5}, {90, 5}, 0);
	hidden.infowin_event(&far);
	EXPECT_EQ(hidden.get_head(), 6u);
}

} // namespace

namespace {

TEST_F(TextInput, CompositionOnlyInTheFocusedField)
{
	start("ab", 1);
	// The field is in no window yet, so the composition is ignored.
	field.set_composition_status("xy", 0, 1);
	EXPECT_FALSE(field.has_composition()) << "not the window's focus";

	gui_frame_t *frame = new gui_frame_t("frame");
	frame->add_component(&field);
	field.set_pos(scr_coord(0, 0));
	ASSERT_GE(create_win(10, 10, frame, w_info, magic_none), 0);
	frame->set_focus(&field);
	// Everything is selected first. The composition removes "ab", but its own text stays out of
	// the buffer until the text event delivers it and ends the composition.
	field.set_selection(2, 0);
	field.set_composition_status("xy", 0, 1);
	EXPECT_TRUE(field.has_composition());
	EXPECT_STREQ(buffer, "") << "the selection gives way to the composition";

	event_t text = make_event(EVC_TEXT, 0);
	text.event_code = reinterpret_cast<uint64>("xy");
	field.infowin_event(&text);
	EXPECT_FALSE(field.has_composition());
	EXPECT_STREQ(buffer, "xy");
	// The field belongs to the fixture and outlives the frame, so it is taken out before the frame
	// goes.
	frame->remove_component(&field);
	destroy_win(frame);
}

} // namespace
