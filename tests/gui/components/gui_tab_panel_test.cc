/*
 * Drives a tab panel with three pages, two with a text header and one without a title, through
 * header clicks, keys, the scroll arrows, drawing, loading and clearing. The pages count what
 * reaches them and a recorder collects the indexes the panel reports. Clicks and pixel checks are
 * aimed with header_x, which repeats the panel's header layout and so must change together with
 * it. Tests that use the headers set the panel's size first.
 */
#include <gtest/gtest.h>

#include "control_fixture.h"
#include "display/font.h"
#include "gui/components/gui_tab_panel.h"
#include "gui/gui_theme.h"

namespace {

/// A page that remembers what reached it.
class page_t : public gui_component_t {
public:
	bool infowin_event(const event_t *) override
	{
		events++;
		return true;
	}
	void draw(scr_coord) override { drawn++; }
	int events = 0;
	int drawn = 0;
};

class TabPanel : public control_test_t {
protected:
	TabPanel()
	{
		// The recorder listens before the tabs are added, and the tests compare its whole list, so
		// adding tabs must not report anything.
		tabs.add_listener(&heard);
		tabs.add_tab(&pages[0], "AA");
		tabs.add_tab(&pages[1], "AAA");
		// Without a title the header counts as an image tab, with 20 pixels in place of the text
		// width.
		tabs.add_tab(&pages[2], nullptr);
	}

	/// The header x of tab i when the headers fit.
	scr_coord_val header_x(int i) const
	{
		scr_coord_val x = 4;
		const char *titles[] = {"AA", "AAA", nullptr};
		for (int k = 0; k < i; k++) {
			// For i = 2 this gives 4 + (8 + width of "AA") + (8 + width of "AAA").
			x += 8 + (titles[k] ? display_calc_proportional_string_len_width(titles[k]) : 20);
		}
		return x;
	}

	gui_tab_panel_t tabs;
	page_t pages[3];
	recorder_t heard;
};

TEST_F(TabPanel, HeaderWidths)
{
	tabs.set_size(scr_size(300, 100));
	// The first 8 are the 4 pixels in front of the first header and 4 more; each tab then adds 8
	// to its content, which makes 8 + 20 = 28 for the image.
	const scr_coord_val expected = 8 + (8 + display_calc_proportional_string_len_width("AA")) +
	                               (8 + display_calc_proportional_string_len_width("AAA")) + 28;
	EXPECT_EQ(tabs.get_header_size().w, expected) << "an image tab is 28 wide";
	EXPECT_EQ(pages[0].get_pos(), scr_coord(0, tabs.get_header_size().h));
	EXPECT_EQ(pages[0].get_size(), scr_size(300, 100 - tabs.get_header_size().h));
}

TEST_F(TabPanel, ClickingAHeaderNotifiesEvenWhenActive)
{
	tabs.set_size(scr_size(300, 100));
	const scr_coord_val h = tabs.get_header_size().h;
	// Tab 1 is clicked twice, since a click on the tab already active has to be reported too.
	for (const int i : {1, 1, 2}) {
		event_t release = make_event(EVC_RELEASE, BUTTON_LEFT, {header_x(i) + 3, h / 2});
		EXPECT_TRUE(tabs.infowin_event(&release));
	}
	EXPECT_EQ(heard.values, (std::vector<sint64>{1, 1, 2}));
	EXPECT_EQ(tabs.get_active_tab(), &pages[2]);

	// Tab 2 is active here and the clicks aim at tab 0, so a wrong switch would show in the index.
	for (const scr_coord_val y : {scr_coord_val(0), h - 1}) {
		event_t edge = make_event(EVC_RELEASE, BUTTON_LEFT, {header_x(0) + 3, y});
		tabs.infowin_event(&edge);
	}
	EXPECT_EQ(tabs.get_active_tab_index(), 2) << "the first and last rows of the header do not switch";
}

TEST_F(TabPanel, ControlPageKeysCycleWithoutNotifying)
{
	tabs.set_size(scr_size(300, 100));
	// Starting on the last tab makes Page Down wrap from 2 to 0, and Page Up then wraps back from
	// 0 to 2.
	tabs.set_active_tab_index(2);
	event_t next = key_event(KEY_PAGE_DOWN, MODIFIER_CONTROL);
	EXPECT_TRUE(tabs.infowin_event(&next));
	EXPECT_EQ(tabs.get_active_tab_index(), 0);
	event_t prev = key_event(KEY_PAGE_UP, MODIFIER_CONTROL);
	tabs.infowin_event(&prev);
	EXPECT_EQ(tabs.get_active_tab_index(), 2);
	EXPECT_TRUE(heard.values.empty());
	event_t plain = key_event('x');
	tabs.infowin_event(&plain);
	// Exactly one event also proves that Control with Page Down, sent while this page was active,
	// was not passed on to it.
	EXPECT_EQ(pages[2].events, 1) << "other keys go to the active page";
}

TEST_F(TabPanel, ArrowsWhenTheHeadersDoNotFit)
{
	tabs.set_size(scr_size(300, 100));
	const scr_coord_val fit = tabs.get_header_size().w;
	tabs.set_size(scr_size(fit, 100));
	const scr_coord right_arrow(fit - 3, 3);
	event_t press = make_event(EVC_PRESS, BUTTON_LEFT, right_arrow, right_arrow, 1);
	event_t release = make_event(EVC_RELEASE, BUTTON_LEFT, right_arrow, right_arrow, 0);
	tabs.infowin_event(&press);
	tabs.infowin_event(&release);
	EXPECT_EQ(tabs.get_first_shown_tab(), 0) << "exactly as wide as the headers: no arrows";

	// One pixel too narrow is enough to bring the arrows. The click position is worked out again
	// because the right edge has moved with the size.
	tabs.set_size(scr_size(fit - 1, 100));
	const scr_coord right(fit - 1 - 3, 3);
	press = make_event(EVC_PRESS, BUTTON_LEFT, right, right, 1);
	release = make_event(EVC_RELEASE, BUTTON_LEFT, right, right, 0);
	tabs.infowin_event(&press);
	tabs.infowin_event(&release);
	EXPECT_EQ(tabs.get_first_shown_tab(), 1);

	// All headers would fit in 600, but tab 1 is still the first one shown, so the left arrow must
	// remain to lead back to tab 0.
	tabs.set_size(scr_size(600, 100));
	const scr_coord left(3, 3);
	press = make_event(EVC_PRESS, BUTTON_LEFT, left, left, 1);
	release = make_event(EVC_RELEASE, BUTTON_LEFT, left, left, 0);
	tabs.infowin_event(&press);
	tabs.infowin_event(&release);
	EXPECT_EQ(tabs.get_first_shown_tab(), 0) << "the arrows stay until the first tab is shown again";
}

TEST_F(TabPanel, DrawsOnlyTheActivePage)
{
	tabs.set_size(scr_size(300, 100));
	tabs.set_active_tab_index(1);
	tabs.draw(scr_coord(0, 0));
	EXPECT_EQ(pages[0].drawn + pages[2].drawn, 0);
	EXPECT_EQ(pages[1].drawn, 1);
	const scr_coord_val h = tabs.get_header_size().h;
	EXPECT_EQ(pixel(header_x(1) + 5, 0), gui_theme_t::gui_highlight_color) << "the active tab's top line";
	EXPECT_EQ(pixel(header_x(0) + 5, h - 1), gui_theme_t::gui_highlight_color) << "the base line under others";
}

TEST_F(TabPanel, SavedIndexIsClamped)
{
	const std::string path = folder.path("tabs.sve");
	save_and_load(
	    path,
	    [](loadsave_t &file) {
		    // With three tabs the valid indexes are 0 to 2, so 7 ends up as 2.
		    sint32 index = 7;
		    file.rdwr_long(index);
	    },
	    [&](loadsave_t &file) { tabs.rdwr(&file); });
	EXPECT_EQ(tabs.get_active_tab_index(), 2);
}

TEST_F(TabPanel, ClearKeepsThePages)
{
	gui_tab_panel_t other;
	page_t extra;
	other.add_tab(&extra, "AAAA");
	// The tabs move over, 3 + 1 = 4, and leave the other panel empty.
	tabs.take_tabs(&other);
	EXPECT_EQ(tabs.get_count(), 4);
	EXPECT_EQ(other.get_count(), 0);
	// The pages are fixture members and a local variable, so the panel must only forget them and
	// never delete them.
	tabs.clear();
	EXPECT_EQ(tabs.get_count(), 0);
	EXPECT_EQ(tabs.get_active_tab(), nullptr);
	// Layout and clicks also have to work with no tab at all; nothing takes the click then.
	tabs.set_size(scr_size(300, 100));
	event_t release = make_event(EVC_RELEASE, BUTTON_LEFT, {10, 5});
	EXPECT_FALSE(tabs.infowin_event(&release));
}

} // namespace
