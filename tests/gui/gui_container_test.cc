/*
 * Checks how components get their events and the keyboard focus, and how they are placed relative
 * to one another. Probes record the events that reach them, so a test sends an event to a
 * container and then reads its return value, the focused child and the probes' records. A return
 * value of true means that the event was used up. Separate tests cover the order in which
 * listeners are called, the hit area of a component and its alignment to another one.
 */
#include <gtest/gtest.h>

#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_container.h"
#include "gui/gui_test_parts.h"

namespace {

class focusable_probe_t : public probe_t {
public:
	focusable_probe_t(std::string name, scr_coord at, scr_size s) : probe_t(std::move(name))
	{
		// Tab and clicks give the focus to focusable components, so the plain probes serve as the
		// contrast in these tests.
		set_focusable(true);
		set_pos(at);
		set_size(s);
	}
};

struct listener_t : action_listener_t {
	listener_t(std::vector<int> *calls, int id, bool answer) : calls(calls), id(id), answer(answer) {}
	bool action_triggered(gui_action_creator_t *, value_t v) override
	{
		// Packs the listener and the value into one number, so that a single list shows who was
		// called, in which order and with what: listener 3 with value 7 gives 307.
		calls->push_back(id * 100 + int(v.i));
		return answer;
	}
	// The list is shared by the listeners of a test and belongs to the test, which is what makes
	// the order between them visible.
	std::vector<int> *calls;
	int id;
	bool answer;
};

} // namespace

// The listeners are called from the last added to the first. The third returns false and lets the
// call go on, the second returns true and ends it, so the first is not called.
TEST(gui_action_creator, last_listener_first_and_stops_at_true)
{
	std::vector<int> calls;
	listener_t a(&calls, 1, false), b(&calls, 2, true), c(&calls, 3, false);
	gui_action_creator_t creator;
	creator.add_listener(&a);
	creator.add_listener(&b);
	creator.add_listener(&c);
	creator.notify_listeners(value_t(sint64(7)));
	EXPECT_EQ(calls, (std::vector<int>{307, 207}));
}

// With x = 10 and a width of 5 the columns 10 to 14 are hit, and with y = 20 and a height of 4 the
// rows 20 to 23. Neighbours that touch therefore never share a pixel.
TEST(gui_component, getroffen_excludes_right_and_bottom_edges)
{
	probe_t p;
	p.set_pos(scr_coord(10, 20));
	p.set_size(scr_size(5, 4));
	const struct {
		int x, y;
		bool hit;
	} cases[] = {{10, 20, true}, {14, 23, true}, {15, 20, false}, {10, 24, false}, {9, 20, false}};
	for (const auto &[x, y, hit] : cases) {
		EXPECT_EQ(p.getroffen(x, y), hit) << x << "," << y;
	}
}

// The other component covers 100 to 200 across and 100 to 140 down, and the one to be placed is 10
// by 6. Inside the right edge with an offset of 4 gives 200 - 10 - 4 = 186; above with an offset
// of 3 gives 100 - 6 - 3 = 91; centred gives 100 + 45 and 100 + 17. A direction without an
// alignment keeps its old position, and stretching alone changes the size but not the position.
TEST(gui_component, align_to_table)
{
	const struct {
		control_alignment_t alignment;
		scr_coord offset;
		scr_coord pos;
		scr_size size;
	} cases[] = {
	    {align_top | align_exterior_v, {0, 4}, {0, 144}, {10, 6}},      // 4 pixels below the other
	    {align_right, {4, 0}, {186, 0}, {10, 6}},                       // ends 4 inside the right edge
	    {align_bottom | align_exterior_v, {0, 3}, {0, 91}, {10, 6}},    // above the other
	    {align_right | align_exterior_h, {2, 0}, {88, 0}, {10, 6}},     // left of the other
	    {align_left | align_exterior_h, {2, 0}, {202, 0}, {10, 6}},     // right of the other
	    {align_center_v | align_center_h, {0, 0}, {145, 117}, {10, 6}}, // centred
	    {align_stretch_h | align_left, {0, 0}, {100, 0}, {100, 6}},
	    {align_none | align_stretch_v, {0, 0}, {0, 0}, {10, 40}},
	};
	for (const auto &[alignment, offset, pos, size] : cases) {
		probe_t other, self;
		other.set_pos(scr_coord(100, 100));
		other.set_size(scr_size(100, 40));
		self.set_size(scr_size(10, 6));
		self.align_to(&other, alignment, offset);
		EXPECT_EQ(self.get_pos(), pos) << int(alignment);
		EXPECT_EQ(self.get_size(), size) << int(alignment);
	}
	// Without a component to align to, the call changes nothing, not even by the offset.
	probe_t self;
	self.set_pos(scr_coord(3, 3));
	self.align_to(nullptr, align_top, scr_coord(9, 9));
	EXPECT_EQ(self.get_pos(), scr_coord(3, 3));
}

// Whatever the class of the event, a container without children must report it as unused, so that
// its caller can still handle it.
TEST(gui_container, empty_container_takes_nothing)
{
	gui_container_t c;
	for (event_class_t cls : {EVC_PRESS, EVC_RELEASE, EVC_KEY, EVC_MOVE, EVC_WINDOW}) {
		event_t ev = click_event(cls, {1, 1});
		EXPECT_FALSE(c.infowin_event(&ev));
	}
}

// Both probes cover the same area. While the first does not swallow the press, the second gets it
// too; once it does, the event stops there and the container returns true.
TEST(gui_container, first_added_gets_click_first_and_events_are_translated)
{
	gui_container_t c;
	probe_t a("a"), b("b");
	for (probe_t *p : {&a, &b}) {
		p->set_pos(scr_coord(10, 10));
		p->set_size(scr_size(20, 20));
		c.add_component(p);
	}
	event_t ev = click_event(EVC_PRESS, {15, 12});
	EXPECT_FALSE(c.infowin_event(&ev));
	// The counts are asserted first because the lines below read the first record, which would not
	// exist in an empty list.
	ASSERT_EQ(a.events.size(), 1u);
	ASSERT_EQ(b.events.size(), 1u);
	// Children see coordinates relative to their own corner: 15 - 10 = 5 and 12 - 10 = 2.
	EXPECT_EQ(a.events[0].click_x, 5);
	EXPECT_EQ(a.events[0].click_y, 2);

	a.swallow = true;
	EXPECT_TRUE(c.infowin_event(&ev));
	EXPECT_EQ(a.events.size(), 2u);
	EXPECT_EQ(b.events.size(), 1u);
}

// The press is the very first event after the children were added, and no mouse move goes before
// it. Both the press and the release have to pass through two containers and arrive in that order.
TEST(gui_container, change_before_the_event_loses_no_click)
{
	// A freshly built window, nested containers included, takes its first press and release.
	gui_container_t outer, inner;
	probe_t a("a");
	a.set_size(scr_size(20, 20));
	inner.set_size(scr_size(20, 20));
	inner.add_component(&a);
	outer.add_component(&inner);
	for (const event_class_t c : {EVC_PRESS, EVC_RELEASE}) {
		event_t ev = click_event(c, {1, 1});
		outer.infowin_event(&ev);
	}
	ASSERT_EQ(a.events.size(), 2u);
	EXPECT_EQ(a.events[0].event_class, EVC_PRESS);
	EXPECT_EQ(a.events[1].event_class, EVC_RELEASE);
}

// Tab visits the focusable children in the order in which they were added and passes over the
// plain probe between them.
TEST(gui_container, tab_moves_focus_forward_and_back)
{
	gui_container_t c;
	focusable_probe_t a("a", {0, 0}, {5, 5}), b("b", {10, 0}, {5, 5});
	probe_t plain("plain");
	c.add_component(&a);
	c.add_component(&plain);
	c.add_component(&b);

	event_t tab = key_event(KEY_TAB);
	EXPECT_TRUE(c.infowin_event(&tab));
	EXPECT_EQ(c.get_focused_child(), &a);
	EXPECT_TRUE(c.infowin_event(&tab));
	EXPECT_EQ(c.get_focused_child(), &b);
	// The old focus hears that it lost the focus.
	ASSERT_FALSE(a.events.empty());
	EXPECT_EQ(a.events.back().event_class, EVC_WINDOW);
	EXPECT_EQ(a.events.back().event_code, uint64(WIN_UNTOP));

	// Shift reverses the direction, so the focus returns from the second focusable child to the
	// first.
	event_t back = key_event(KEY_TAB, MODIFIER_SHIFT);
	EXPECT_TRUE(c.infowin_event(&back));
	EXPECT_EQ(c.get_focused_child(), &a);

	// Past the last focusable child the focus goes away.
	c.set_focus(&b);
	// The key still counts as used when it takes the focus away from the last child. There is no
	// wrap to the first one.
	EXPECT_TRUE(c.infowin_event(&tab));
	EXPECT_EQ(c.get_focused_child(), nullptr);
}

// Without a focus, going backwards starts at the end, just as a plain Tab starts with the first
// child.
TEST(gui_container, shift_tab_without_focus_takes_the_last)
{
	gui_container_t c;
	focusable_probe_t a("a", {0, 0}, {5, 5}), b("b", {10, 0}, {5, 5});
	c.add_component(&a);
	c.add_component(&b);
	event_t back = key_event(KEY_TAB, MODIFIER_SHIFT);
	EXPECT_TRUE(c.infowin_event(&back));
	EXPECT_EQ(c.get_focused_child(), &b);
}

// With nothing to focus, the key is reported as unused, so the container's caller can still act on
// it.
TEST(gui_container, tab_without_focusable_child)
{
	gui_container_t c;
	probe_t plain("plain");
	c.add_component(&plain);
	event_t tab = key_event(KEY_TAB);
	EXPECT_FALSE(c.infowin_event(&tab));
}

// Both keys drop the focus but differ otherwise. Escape is reported as unused and sends no loss
// message; Enter is used up and tells the old child that it has lost the focus.
TEST(gui_container, escape_and_enter_clear_focus)
{
	gui_container_t c;
	focusable_probe_t a("a", {0, 0}, {5, 5});
	c.add_component(&a);

	c.set_focus(&a);
	event_t esc = key_event(KEY_ESCAPE);
	EXPECT_FALSE(c.infowin_event(&esc));
	EXPECT_EQ(c.get_focused_child(), nullptr);
	// The whole record is searched and not just its end, because the child may have been sent
	// other events, such as the key itself.
	for (const event_t &e : a.events) {
		EXPECT_FALSE(e.event_class == EVC_WINDOW && e.event_code == WIN_UNTOP) << "escape notifies nobody";
	}

	// Escape cleared the focus, so it is set again to give Enter something to clear.
	c.set_focus(&a);
	event_t enter = key_event(KEY_ENTER);
	EXPECT_TRUE(c.infowin_event(&enter));
	EXPECT_EQ(c.get_focused_child(), nullptr);
	EXPECT_EQ(a.events.back().event_code, uint64(WIN_UNTOP));
	// A second Enter finds no focus and is reported as unused.
	EXPECT_FALSE(c.infowin_event(&enter));
}

// A press over another focusable child leaves the focus where it is; the release over that child
// moves it and tells the old one.
TEST(gui_container, focus_moves_on_release_not_on_press)
{
	gui_container_t c;
	focusable_probe_t a("a", {0, 0}, {5, 5}), b("b", {10, 0}, {5, 5});
	c.add_component(&a);
	c.add_component(&b);
	c.set_focus(&a);
	// The move lies outside both children. It goes first so that the press is not the first event
	// after the children were added.
	event_t warm = click_event(EVC_MOVE, {50, 50});
	c.infowin_event(&warm);

	event_t press = click_event(EVC_PRESS, {12, 2});
	c.infowin_event(&press);
	EXPECT_EQ(c.get_focused_child(), &a);
	event_t release = click_event(EVC_RELEASE, {12, 2});
	c.infowin_event(&release);
	EXPECT_EQ(c.get_focused_child(), &b);
	EXPECT_EQ(a.events.back().event_code, uint64(WIN_UNTOP));
}

// Taking out the focused child must clear the focus as well, or the container would go on pointing
// to a component that it no longer holds. Without a focus the reported position is the invalid
// one.
TEST(gui_container, remove_clears_focus_and_remove_all_empties)
{
	gui_container_t c;
	focusable_probe_t a("a", {0, 0}, {5, 5}), b("b", {10, 0}, {5, 5});
	c.add_component(&a);
	c.add_component(&b);
	c.set_focus(&a);
	EXPECT_EQ(c.get_focus(), &a);
	EXPECT_EQ(c.get_focus_pos(), scr_coord(0, 0));
	c.remove_component(&a);
	EXPECT_EQ(c.get_focus(), nullptr);
	EXPECT_EQ(c.get_focus_pos(), scr_coord::invalid);
	c.set_focus(&a); // not a child: no change
	EXPECT_EQ(c.get_focused_child(), nullptr);
	c.remove_all();
	EXPECT_EQ(c.get_component_count(), 0u);
}

/// Removes itself from its container when it gets an event.
class self_remover_t : public probe_t {
public:
	self_remover_t(gui_container_t *owner) : owner(owner)
	{
		set_focusable(true);
		set_size(scr_size(10, 10));
	}
	bool infowin_event(const event_t *ev) override
	{
		// The event is recorded before the removal, so the record shows it even though the
		// component has then left the container.
		probe_t::infowin_event(ev);
		owner->remove_component(this);
		return true;
	}
	// Points back to the container that holds this component, without owning it; it must be valid
	// whenever an event arrives.
	gui_container_t *owner;
};

// A release normally gives the focus to the child under it, but here the child is gone when its
// handler returns. The container has to notice this and not focus it again, while still passing on
// the child's answer of true.
TEST(gui_container, child_that_removes_itself_does_not_regain_focus)
{
	gui_container_t c;
	// The component lives on the stack and is given with add_component, so removing it inside its
	// own handler does not delete it.
	self_remover_t r(&c);
	c.add_component(&r);
	c.set_focus(&r);
	event_t release = click_event(EVC_RELEASE, {2, 2});
	EXPECT_TRUE(c.infowin_event(&release));
	EXPECT_EQ(c.get_focused_child(), nullptr);
	EXPECT_EQ(c.get_component_count(), 0u);
}
