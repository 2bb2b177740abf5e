// The controls register their tooltips with the window system while the pointer is over them.
#include <gtest/gtest.h>

#include <functional>

#include "control_fixture.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_tab_panel.h"
#include "gui/velwin_internal.h"
#include "velsys.h"

namespace {

using Tooltips = control_test_t;

// Moves the pointer without sending an event; the next drawing picks up the position.
void point_at(int x, int y)
{
	sys_event.mouse_x = x;
	sys_event.mouse_y = y;
}

TEST_F(Tooltips, ShownOnlyWhileThePointerIsOver)
{
	button_t button;
	button.init(button_t::box, "A", scr_coord(10, 10), scr_size(40, 14));
	button.set_tooltip("button tip");
	gui_label_t label("A");
	label.set_pos(scr_coord(10, 40));
	label.set_tooltip("label tip");
	gui_tab_panel_t tabs;
	gui_label_t page("A");
	tabs.add_tab(&page, "AAAA", nullptr, "tab tip");
	tabs.set_pos(scr_coord(100, 100));
	tabs.set_size(scr_size(200, 100));

	// The away point of the tabs, x = 250, still lies inside the panel, which spans 100 to 299,
	// but right of its single tab. So the tip belongs to the tab and not to the whole panel.
	struct {
		std::function<void()> draw;
		scr_coord over, away;
		// Null where the owner is not checked.
		const void *owner;
		const char *text;
	} const cases[] = {
	    {[&] { button.draw(scr_coord(0, 0)); }, scr_coord(20, 15), scr_coord(80, 15), &button, "button tip"},
	    {[&] { label.draw(scr_coord(0, 0)); }, scr_coord(11, 41), scr_coord(11, 80), &label, "label tip"},
	    {[&] { tabs.draw(scr_coord(0, 0)); }, scr_coord(100 + 4 + 11 + 5, 110), scr_coord(100 + 150, 110), nullptr, "tab tip"},
	};
	for (const auto &[draw, over, away, owner, text] : cases) {
		SCOPED_TRACE(text);
		// Clears the text of the previous control, so that drawing with the pointer away has to
		// leave it null.
		win_state().tooltip_text = nullptr;
		point_at(away.x, away.y);
		draw();
		EXPECT_EQ(win_state().tooltip_text, nullptr);
		point_at(over.x, over.y);
		draw();
		EXPECT_STREQ(win_state().tooltip_text, text);
		if (owner) {
			EXPECT_EQ(win_state().tooltip_owner, owner);
		}
	}
	// The pointer position is global and would outlast the test.
	point_at(0, 0);
}

} // namespace
