// Scripted input through the window manager down to the controls of a window and their listeners.
#include <gtest/gtest.h>

#include "gui/components/gui_button.h"
#include "gui/components/gui_textinput.h"
#include "gui/gui_window_fixture.h"

namespace {

using velwin_controls = window_test_t;

/// A window with two buttons and a text field, laid out as one column.
class form_t : public gui_frame_t, public action_listener_t {
public:
	form_t() : gui_frame_t("form")
	{
		set_table_layout(1, 0);
		first.init(button_t::box, "First");
		first.add_listener(this);
		add_component(&first);
		second.init(button_t::box, "Second");
		second.add_listener(this);
		add_component(&second);
		field.set_text(text, sizeof(text));
		add_component(&field);
		reset_min_windowsize();
	}
	bool action_triggered(gui_action_creator_t *creator, value_t) override
	{
		pressed.push_back(creator == &first ? 1 : creator == &second ? 2 : 0);
		return true;
	}

	button_t first, second;
	gui_textinput_t field;
	char text[32] = "abc";
	std::vector<int> pressed;
};

/// The screen position of a component's centre.
scr_coord centre_of(const gui_frame_t *frame, const gui_component_t &c)
{
	const scr_coord p = win_get_pos(frame);
	return scr_coord(p.x + frame->get_pos().x + c.get_pos().x + c.get_size().w / 2,
	    p.y + frame->get_pos().y + c.get_pos().y + c.get_size().h / 2);
}

} // namespace

TEST_F(velwin_controls, clicks_reach_the_button_under_the_pointer_and_its_listener)
{
	auto *form = new form_t();
	create_win(100, 100, form, w_info, magic_none);
	const scr_coord at = centre_of(form, form->second);
	route(click_event(EVC_PRESS, at));
	route(click_event(EVC_RELEASE, at));
	EXPECT_EQ(form->pressed, std::vector<int>{2});

	// A window on top takes the same click away from the form.
	create_win(at.x - 20, at.y - 30, new test_frame_t("cover", nullptr, {100, 100}), w_info, magic_none);
	route(click_event(EVC_PRESS, at));
	route(click_event(EVC_RELEASE, at));
	EXPECT_EQ(form->pressed, std::vector<int>{2});
}

TEST_F(velwin_controls, tab_and_keys_reach_the_focused_control_of_the_top_window)
{
	auto *form = new form_t();
	create_win(100, 100, form, w_info, magic_none);
	// Focus the text field by a click and type into it.
	const scr_coord at = centre_of(form, form->field);
	route(click_event(EVC_PRESS, at));
	route(click_event(EVC_RELEASE, at));
	EXPECT_EQ(win_get_focus(), &form->field);
	event_t end = key_event(KEY_END);
	route(end);
	event_t key = key_event('d');
	EXPECT_TRUE(route(key));
	EXPECT_STREQ(form->text, "abcd");

	// Tab past the last focusable control leaves none focused; Shift+Tab then takes the last, then the one before.
	EXPECT_TRUE(route(key_event(KEY_TAB)));
	EXPECT_EQ(win_get_focus(), nullptr);
	route(key_event(KEY_TAB, MODIFIER_SHIFT));
	EXPECT_EQ(win_get_focus(), &form->field);
	route(key_event(KEY_TAB, MODIFIER_SHIFT));
	EXPECT_EQ(win_get_focus(), &form->second);
}
