/*
 * Checks the scrolled list with four entries in unsorted order: selecting by code, mouse and keys,
 * multiple selection, sorting, dropping invalid items and drawing. The helpers find an item's
 * position from the list itself and send a press followed by a release, since the selection
 * changes at the release. Indices follow the order of insertion until sort() is called. The
 * listener hears changes made by the user but not a repeated choice of the same item.
 */
#include <gtest/gtest.h>

#include "control_fixture.h"
#include "display/font.h"
#include "gui/components/gui_scrolled_list.h"
#include "gui/gui_theme.h"

namespace {

using item_t = gui_scrolled_list_t::const_text_scrollitem_t;

/// An item that can be made invalid.
class fading_item_t : public item_t {
public:
	// Keeps the pointer, not the value, so the flag must outlive the item and can be switched off
	// while the item is in the list.
	fading_item_t(const char *text, bool *alive) : item_t(text, 0), alive(alive) {}
	bool is_valid() const override { return *alive; }
	bool *alive;
};

class ScrolledList : public control_test_t {
protected:
	ScrolledList()
	{
		list.add_listener(&heard);
		for (const char *text : {"delta", "alpha", "charlie", "bravo"}) {
			list.new_component<item_t>(text, color_idx_to_rgb(COL_WHITE));
		}
		// Set after the entries were added, so that they are laid out before click_item() asks for
		// their positions.
		list.set_size(scr_size(120, 200));
	}

	/// Clicks on the item with this index.
	void click_item(int index, sint32 modifiers = 0)
	{
		// The item's position is its corner; (5, 2) moves the click inside.
		const scr_coord at = list.get_element(index)->get_pos() + scr_coord(5, 2);
		event_t press = make_event(EVC_PRESS, BUTTON_LEFT, at, at, 1, modifiers);
		list.infowin_event(&press);
		event_t release = make_event(EVC_RELEASE, BUTTON_LEFT, at, at, 0, modifiers);
		list.infowin_event(&release);
	}

	void key(uint64 code, sint32 modifiers = 0)
	{
		event_t ev = key_event(code, modifiers);
		list.infowin_event(&ev);
	}

	std::vector<int> selections() const
	{
		std::vector<int> result;
		for (const sint32 i : list.get_selections()) {
			result.push_back(i);
		}
		return result;
	}

	// The comparison is used by sort(); adding entries does not apply it.
	gui_scrolled_list_t list{gui_scrolled_list_t::listskin, gui_scrolled_list_t::scrollitem_t::compare};
	recorder_t heard;
};

// Valid indices are 0 to 3. -1 is refused like 4, so it cannot be used to clear the selection.
TEST_F(ScrolledList, SelectionOutOfRangeChangesNothing)
{
	list.set_selection(2);
	list.set_selection(-1);
	list.set_selection(4);
	EXPECT_EQ(list.get_selection(), 2);
	EXPECT_EQ(selections(), std::vector<int>{2});
}

TEST_F(ScrolledList, ClickSelectsAtTheRelease)
{
	const scr_coord at = list.get_element(1)->get_pos() + scr_coord(5, 2);
	event_t press = make_event(EVC_PRESS, BUTTON_LEFT, at, at, 1);
	list.infowin_event(&press);
	EXPECT_EQ(list.get_selection(), -1);
	event_t release = make_event(EVC_RELEASE, BUTTON_LEFT, at, at, 0);
	list.infowin_event(&release);
	EXPECT_EQ(list.get_selection(), 1);
	click_item(1);
	EXPECT_EQ(heard.values, std::vector<sint64>{1}) << "clicking the selected item again says nothing";
}

TEST_F(ScrolledList, CursorKeys)
{
	// With nothing selected, Down begins at the first entry.
	key(KEY_DOWN);
	EXPECT_EQ(heard.values, std::vector<sint64>{0});
	key(KEY_UP);
	EXPECT_EQ(list.get_selection(), 0) << "no wrap at the top";
	key(KEY_DOWN);
	key(KEY_DOWN);
	key(KEY_DOWN);
	key(KEY_DOWN);
	EXPECT_EQ(list.get_selection(), 3) << "no wrap at the bottom";
	key(KEY_UP);
	// Up at the top and the last Down at the bottom moved nothing and are missing here.
	EXPECT_EQ(heard.values, (std::vector<sint64>{0, 1, 2, 3, 2}));
}

// Shift with Down extends the selection from 0 to 2, and a Control click takes the selected entry
// 1 out again. Once multiple selection is off, the same Control click replaces the selection.
TEST_F(ScrolledList, MultipleSelection)
{
	list.set_multiple_selection(true);
	click_item(0);
	key(KEY_DOWN, MODIFIER_SHIFT);
	key(KEY_DOWN, MODIFIER_SHIFT);
	EXPECT_EQ(selections(), (std::vector<int>{0, 1, 2}));
	click_item(1, MODIFIER_CONTROL);
	EXPECT_EQ(selections(), (std::vector<int>{0, 2}));

	list.set_multiple_selection(false);
	click_item(3, MODIFIER_CONTROL);
	EXPECT_EQ(selections(), std::vector<int>{3});
}

TEST_F(ScrolledList, SortsFromAnOffset)
{
	// Entries before the offset keep their place, so "delta" stays first although it sorts last.
	// An offset equal to the count leaves nothing to sort.
	list.sort(1);
	std::vector<std::string> order;
	for (int i = 0; i < list.get_count(); i++) {
		order.push_back(list.get_element(i)->get_text());
	}
	EXPECT_EQ(order, (std::vector<std::string>{"delta", "alpha", "bravo", "charlie"}));
	list.sort(list.get_count());
	EXPECT_STREQ(list.get_element(1)->get_text(), "alpha");
}

TEST_F(ScrolledList, InvalidItemsDisappear)
{
	bool alive = true;
	list.new_component<fading_item_t>("echo", &alive);
	list.set_size(scr_size(120, 200));
	ASSERT_EQ(list.get_count(), 5);
	// Clearing the flag alone does not shorten the list; the item goes when draw() runs.
	alive = false;
	list.draw(scr_coord(0, 0));
	EXPECT_EQ(list.get_count(), 4);
}

TEST_F(ScrolledList, DrawsBackgroundAndSelection)
{
	list.set_pos(scr_coord(0, 0));
	list.set_selection(1);
	list.draw(scr_coord(0, 0));
	const scr_coord_val y = list.get_element(1)->get_pos().y;
	// Two line heights below the top of the selected row the plain background must show, so the
	// selection colour does not reach that far.
	EXPECT_EQ(pixel(2, y + 2 * large_font_total_height + 1), LISTBOX);
	EXPECT_EQ(pixel(list.get_element(1)->get_size().w / 2, y), gui_theme_t::gui_color_list_background_selected_nf)
	    << "the window system's focus is elsewhere";

	gui_scrolled_list_t empty(gui_scrolled_list_t::listskin);
	empty.set_pos(scr_coord(300, 300));
	empty.set_size(scr_size(50, 50));
	empty.draw(scr_coord(0, 0));
	EXPECT_EQ(pixel(310, 310), 0) << "an empty list draws no background";
}

} // namespace
