/*
 * Puts a combo box into a window, sends it hand-made key and mouse events, and checks the
 * selection, the edit text, the open state and what a listener hears. The fixture opens the window
 * and takes it down again, and its helpers add entries, send keys and click. Event positions are
 * relative to the box, so points inside the drop-down list must be converted first. Tests call
 * fill() or add their own entries before selecting, since an empty box has nothing to select.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "control_fixture.h"
#include "gui/components/gui_combobox.h"
#include "gui/gui_frame.h"
#include "gui/velwin.h"

namespace {

using item_t = gui_scrolled_list_t::const_text_scrollitem_t;

/// An entry whose name the user may change.
class editable_item_t : public item_t {
public:
	// The base gets the address of name before the array is initialised, so the text is copied in
	// the body, after the initialiser has run. It must fit into 31 characters.
	explicit editable_item_t(const char *text) : item_t(name, 0) { std::strcpy(name, text); }
	bool is_editable() const override { return true; }
	// Copies at most 31 characters. The last byte stays zero from the initialiser, so the name
	// remains terminated even when t is longer.
	void set_text(const char *t) override { std::strncpy(name, t, sizeof name - 1); }
	char name[32] = "";
};

class ComboBox : public control_test_t {
protected:
	ComboBox()
	{
		box.add_listener(&heard);
		frame->add_component(&box);
		box.set_pos(scr_coord(10, 10));
		box.set_size(scr_size(150, 16));
		create_win(20, 20, frame, w_do_not_delete, magic_none);
	}
	// The box is a member of the fixture, so it leaves the frame before the frame is deleted. The
	// window was opened with w_do_not_delete, which leaves deleting the frame to this destructor,
	// once the windows are gone.
	~ComboBox() override
	{
		destroy_all_win(true);
		frame->remove_component(&box);
		delete frame;
	}

	// n may be at most 4, the number of names.
	void fill(int n)
	{
		static const char *const names[] = {"one", "two", "three", "four"};
		for (int i = 0; i < n; i++) {
			box.new_component<item_t>(names[i], 0);
		}
		box.set_size(scr_size(150, 16));
	}

	void step(uint64 key)
	{
		event_t ev = key_event(key);
		box.infowin_event(&ev);
	}

	/// Positions relative to the combo box.
	void release_at(scr_coord at, scr_coord click)
	{
		// The press happens at click; the release happens at the other point but still carries
		// click as its origin.
		event_t press = make_event(EVC_PRESS, BUTTON_LEFT, click, click, 1);
		box.infowin_event(&press);
		event_t release = make_event(EVC_RELEASE, BUTTON_LEFT, at, click, 0);
		box.infowin_event(&release);
	}

	// x = 60 lies in the field between the arrows, which the tests hit at 2 and 147 of a width of
	// 150.
	void open()
	{
		box.draw(win_get_pos(frame) + scr_coord(0, 16));
		release_at({60, 5}, {60, 5});
	}

	gui_frame_t *frame = new gui_frame_t("combo");
	gui_combobox_t box;
	recorder_t heard;
};

// Up from 0 wraps to 2. Without wrapping it stays at 0, yet the listener is told 0 again. The two
// set_selection() calls add nothing to the heard values.
TEST_F(ComboBox, SteppingWithAndWithoutWrap)
{
	fill(3);
	box.set_selection(0);
	step(KEY_UP);
	EXPECT_EQ(box.get_selection(), 2);
	EXPECT_STREQ(box.get_edit_text(), "three");
	box.set_wrapping(false);
	box.set_selection(0);
	step(KEY_UP);
	EXPECT_EQ(box.get_selection(), 0);
	step(KEY_DOWN);
	EXPECT_EQ(heard.values, (std::vector<sint64>{2, 0, 1})) << "also when the index did not change";
}

// With no entries a step is still reported, as -1 in both directions.
TEST_F(ComboBox, EmptyListSelectsNothing)
{
	step(KEY_DOWN);
	step(KEY_UP);
	EXPECT_EQ(heard.values, (std::vector<sint64>{-1, -1}));
	EXPECT_STREQ(box.get_edit_text(), "");
}

TEST_F(ComboBox, ArrowsStep)
{
	fill(3);
	box.set_selection(1);
	release_at({2, 8}, {2, 8});
	EXPECT_EQ(box.get_selection(), 0);
	release_at({147, 8}, {147, 8});
	EXPECT_EQ(box.get_selection(), 1);
	EXPECT_FALSE(box.is_open());
}

TEST_F(ComboBox, KeysAfterAnArrowClickStayWithTheArrow)
{
	fill(3);
	box.set_selection(0);
	release_at({147, 8}, {147, 8});
	ASSERT_EQ(box.get_selection(), 1);
	// The last click lies on the arrow: the key is taken there and steps nothing.
	event_t down = make_event(EVC_KEY, KEY_DOWN, {147, 8}, {147, 8});
	EXPECT_TRUE(box.infowin_event(&down));
	EXPECT_EQ(box.get_selection(), 1);
	// Only the click origin moves into the field; the pointer itself stays at 147. So it is the
	// origin that decides who gets the key, and Down now steps from 1 to 2.
	down.click_x = 60;
	EXPECT_TRUE(box.infowin_event(&down));
	EXPECT_EQ(box.get_selection(), 2);
}

TEST_F(ComboBox, OpensChoosesAndCloses)
{
	fill(4);
	box.set_selection(0);
	open();
	ASSERT_TRUE(box.is_open());
	EXPECT_TRUE(heard.values.empty());

	// Click the entry "three": the list lies below the field in the parent's coordinates.
	gui_scrolled_list_t &list = box.get_list();
	// Subtracting the box position makes the list position relative to the box, as release_at()
	// needs. The added (5, 2) moves the point from the entry's corner to its inside.
	const scr_coord entry = list.get_pos() - box.get_pos() + list.get_element(2)->get_pos() + scr_coord(5, 2);
	release_at(entry, entry);
	EXPECT_FALSE(box.is_open());
	EXPECT_EQ(box.get_selection(), 2);
	EXPECT_EQ(heard.values, std::vector<sint64>{2});
	EXPECT_STREQ(box.get_edit_text(), "three");
}

TEST_F(ComboBox, ReleasingOnTheChosenEntryKeepsItOpen)
{
	fill(4);
	box.set_selection(1);
	open();
	gui_scrolled_list_t &list = box.get_list();
	const scr_coord entry = list.get_pos() - box.get_pos() + list.get_element(1)->get_pos() + scr_coord(5, 2);
	// Index 1 is selected already, so unlike a click on another entry this changes nothing, tells
	// the listener nothing and leaves the list open.
	release_at(entry, entry);
	EXPECT_TRUE(box.is_open());
	EXPECT_TRUE(heard.values.empty());
}

// The box measures 150 x 16 and its bounds are inclusive: (150, 16) still hits it, x = 151 does
// not.
TEST_F(ComboBox, EdgesOfTheClosedBoxOpenIt)
{
	fill(2);
	release_at({150, 16}, {150, 16});
	EXPECT_TRUE(box.is_open());
	box.close_box();
	release_at({151, 5}, {151, 5});
	EXPECT_FALSE(box.is_open());
}

// Both keys close the list, but Tab returns false, as if unhandled, while Enter is consumed.
TEST_F(ComboBox, TabAndReturnClose)
{
	fill(2);
	open();
	event_t tab = key_event(KEY_TAB);
	EXPECT_FALSE(box.infowin_event(&tab));
	EXPECT_FALSE(box.is_open());
	open();
	event_t ret = key_event(KEY_ENTER);
	EXPECT_TRUE(box.infowin_event(&ret));
	EXPECT_FALSE(box.is_open());
}

TEST_F(ComboBox, EditableEntriesAreRenamed)
{
	editable_item_t *item = box.new_component<editable_item_t>("name");
	box.new_component<item_t>("fixed", 0);
	box.set_size(scr_size(150, 16));
	box.set_selection(0);
	// Type at the end of the field, then confirm.
	for (const uint64 code : {uint64(KEY_END), uint64('s'), uint64(KEY_ENTER)}) {
		event_t ev = make_event(EVC_KEY, code, {40, 5}, {40, 5});
		box.infowin_event(&ev);
	}
	EXPECT_STREQ(item->name, "names");

	box.set_selection(1);
	event_t typed = make_event(EVC_KEY, 'x', {40, 5}, {40, 5});
	EXPECT_FALSE(box.infowin_event(&typed)) << "a fixed entry takes no text";
	EXPECT_STREQ(box.get_edit_text(), "fixed");
}

TEST_F(ComboBox, SavedSelection)
{
	fill(3);
	box.set_selection(2);
	const std::string path = folder.path("combo.sve");
	save_and_load(
	    path, [&](loadsave_t &file) { box.rdwr(&file); }, [&](loadsave_t &file) {
		    // Moves the selection away before loading, so that the 2 found afterwards can only
		    // come from the file.
		    box.set_selection(0);
		    box.rdwr(&file);
	    });
	EXPECT_EQ(box.get_selection(), 2);
}

} // namespace
