/*
 * Checks how a table container shares out space among its cells and which components it deletes.
 * Most tests fill a small table with probes of given minimum and maximum sizes, ask for the
 * table's minimum size, set a size and then read where the probes ended up. Positions are read
 * after set_size, because that call does the placing. The ownership test counts destructor calls
 * instead, and the last test provokes assertions.
 */
#include <gtest/gtest.h>

#include "gui/components/gui_aligned_container.h"
#include "gui/gui_test_parts.h"

namespace {

/// A table without margins and with a spacing of 4.
class table_t : public gui_aligned_container_t {
public:
	table_t(uint16 columns, uint16 rows) : gui_aligned_container_t(columns, rows)
	{
		// With no margins the first cell starts at (0, 0), so the expected positions below are
		// plain sums of cell sizes and gaps of 4.
		set_margin(scr_size(0, 0), scr_size(0, 0));
		set_spacing(scr_size(4, 4));
	}
};

scr_size fixed(scr_size s)
{
	return s;
}

} // namespace

// The third argument goes in as the space to share and comes back as the part that no entry could
// take. With sizes 5 and 0 and 7 to share, the second entry first takes 5 to draw level, and the
// remaining 2 are split into 6 and 6. With maxima 2 and 3, 5 of the 10 are used and 5 come back.
TEST(gui_aligned_container, distribute_extra_space_table)
{
	const struct {
		std::vector<scr_coord_val> sizes, max;
		scr_coord_val extra;
		std::vector<scr_coord_val> expected;
		scr_coord_val left;
	} cases[] = {
	    {{0, 0, 0}, {100, 100, 100}, 10, {3, 4, 3}, 0}, {{0, 0}, {100, 100}, 5, {3, 2}, 0},
	    {{5, 0}, {100, 100}, 7, {6, 6}, 0}, // the narrow one is raised to the other first
	    {{0, 0}, {2, 3}, 10, {2, 3}, 5},    // stops at the maxima
	    {{4}, {4}, 3, {4}, 3},              // nothing can grow
	};
	for (const auto &[sizes, max, extra, expected, left] : cases) {
		vector_tpl<scr_coord_val> s, m;
		for (auto v : sizes) {
			s.append(v);
		}
		for (auto v : max) {
			m.append(v);
		}
		// The call changes both the sizes and the extra space in place, so it works on copies of
		// the constant case data.
		scr_coord_val e = extra;
		gui_aligned_container_t::distribute_extra_space(s, m, e);
		EXPECT_EQ(std::vector<scr_coord_val>(s.begin(), s.end()), expected);
		EXPECT_EQ(e, left);
	}
}

// A row count of 0 lets the table grow downwards with each component. The column is as wide as the
// widest minimum, 50, but the first probe stays 30 wide because that is its maximum.
TEST(gui_aligned_container, one_column_takes_widest_minimum)
{
	table_t t(1, 0);
	probe_t a("a", {30, 10}, {30, 10}), b("b", {50, 12}, {50, 12});
	t.add_component(&a);
	t.add_component(&b);
	EXPECT_EQ(t.get_min_size(), scr_size(50, 10 + 4 + 12));
	t.set_size(t.get_min_size());
	EXPECT_EQ(a.get_pos(), scr_coord(0, 0));
	EXPECT_EQ(b.get_pos(), scr_coord(0, 14));
	EXPECT_EQ(a.get_size(), scr_size(30, 10));
}

// With 0 columns the components stay side by side in one row, however many are added. The widths
// add up with two gaps to 43, and the tallest probe sets the height of 8.
TEST(gui_aligned_container, no_columns_is_one_row)
{
	table_t t(0, 1);
	probe_t a("a", {10, 5}, {10, 5}), b("b", {20, 8}, {20, 8}), c("c", {5, 5}, {5, 5});
	for (probe_t *p : {&a, &b, &c}) {
		t.add_component(p);
	}
	EXPECT_EQ(t.get_min_size(), scr_size(10 + 4 + 20 + 4 + 5, 8));
	t.set_size(t.get_min_size());
	// The x is 10 + 4 + 20 + 4 = 38. The spare height is 8 - 5 = 3, and half of it rounds down to
	// 1.
	EXPECT_EQ(c.get_pos(), scr_coord(38, 1)); // centred vertically in the row of height 8
}

// Two columns and a row count of 1 give four probes in two rows that share one height. The minimum
// height is that of a single row, the largest minimum of 9, and not the sum of both rows.
TEST(gui_aligned_container, shared_row_height)
{
	table_t t(2, 1);
	probe_t a("a", {10, 5}, scr_size::inf), b("b", {10, 9}, scr_size::inf), c("c", {10, 7}, scr_size::inf),
	    d("d", {10, 3}, scr_size::inf);
	for (probe_t *p : {&a, &b, &c, &d}) {
		t.add_component(p);
	}
	EXPECT_EQ(t.get_min_size(), scr_size(24, 9));
	t.set_size(scr_size(24, 9));
	// The second row starts at 9 + 4 = 13, beyond the table's own height of 9.
	EXPECT_EQ(c.get_pos().y, 13); // the second row still stacks
	// This probe asks for a height of 3, but its maximum is unlimited, so it fills the shared row
	// height.
	EXPECT_EQ(d.get_size().h, 9);
}

// A fill takes what the fixed cells and gaps leave over. Of 100 pixels the two probes use 20 and
// the two gaps 8, so the fill gets 72 and the last probe ends at the right edge.
TEST(gui_aligned_container, fills_take_spare_width)
{
	table_t t(0, 1);
	probe_t a("a", {10, 5}, {10, 5}), b("b", {10, 5}, {10, 5});
	gui_fill_t fill;
	t.add_component(&a);
	t.add_component(&fill);
	t.add_component(&b);
	t.set_size(scr_size(100, 5));
	EXPECT_EQ(b.get_pos().x, 90);
	EXPECT_EQ(fill.get_size().w, 100 - 20 - 8);

	table_t two(0, 1);
	gui_fill_t f1, f2;
	probe_t m("m", {10, 5}, {10, 5});
	two.add_component(&f1);
	two.add_component(&m);
	two.add_component(&f2);
	two.set_size(scr_size(10 + 8 + 11, 5)); // 11 spare pixels for two fills
	// An odd rest is not lost: 11 splits into 6 and 5, which puts the middle probe at 6 + 4 = 10.
	EXPECT_EQ(f1.get_size().w, 6);
	EXPECT_EQ(f2.get_size().w, 5);
	EXPECT_EQ(m.get_pos().x, 10);
}

// An invisible component gives up both its cell and its gap, so the width is 10 + 4 + 10 = 24.
// Once rigid it keeps its place while still hidden, and the width becomes 10 + 4 + 10 + 4 + 10 =
// 38.
TEST(gui_aligned_container, invisible_and_rigid_cells)
{
	table_t t(0, 1);
	probe_t a("a", {10, 5}, {10, 5}), hidden("h", {10, 5}, {10, 5}), b("b", {10, 5}, {10, 5});
	hidden.set_visible(false);
	t.add_component(&a);
	t.add_component(&hidden);
	t.add_component(&b);
	EXPECT_EQ(t.get_min_size().w, 24);
	t.set_size(t.get_min_size());
	EXPECT_EQ(b.get_pos().x, 14);

	hidden.set_rigid(true);
	EXPECT_EQ(t.get_min_size().w, 38);
	// The table is sized again, because the new positions come from set_size and not from the
	// change of the flag.
	t.set_size(t.get_min_size());
	EXPECT_EQ(b.get_pos().x, 28);
}

// The spanning probe needs 48 where three columns and two gaps give 38, so the missing 10 are
// spread over the columns it covers. It lies in the second row, at y = 5 + 4 = 9.
TEST(gui_aligned_container, span_widens_its_columns_evenly)
{
	table_t t(3, 0);
	probe_t a("a", {10, 5}, {10, 5}), b("b", {10, 5}, {10, 5}), c("c", {10, 5}, {10, 5});
	probe_t wide("wide", {48, 5}, {48, 5}); // 10 more than 10 + 4 + 10 + 4 + 10
	t.add_component(&a);
	t.add_component(&b);
	t.add_component(&c);
	t.add_component(&wide, 3);
	EXPECT_EQ(t.get_min_size(), scr_size(48, 14));
	t.set_size(t.get_min_size());
	EXPECT_EQ(b.get_pos().x, 13 + 4); // columns 13, 13, 14
	EXPECT_EQ(c.get_pos().x, 13 + 4 + 13 + 4);
	EXPECT_EQ(wide.get_pos(), scr_coord(0, 9));
	EXPECT_EQ(wide.get_size().w, 48);
}

// Components handed over with take_component or made with new_component are deleted by the
// container, while those given with add_component stay with the caller. Each counted object adds
// one to the counter when it is destroyed.
TEST(gui_aligned_container, ownership_of_tables_and_taken_components)
{
	int deleted = 0;
	{
		gui_aligned_container_t outer(1, 0);
		gui_aligned_container_t *inner = outer.add_table(2, 0);
		EXPECT_EQ(inner->get_margin_top_left(), scr_size(0, 0));
		inner->take_component(new counted_t(&deleted));
		outer.take_component(new counted_t(&deleted)); // goes into the open table, owned by outer
		EXPECT_EQ(inner->get_component_count(), 2u);
		// Closing the table returns its parent, and later components go to the outer container
		// again. That one then holds two: the inner table and the new component.
		EXPECT_EQ(outer.end_table(), &outer);
		counted_t *kept = outer.new_component<counted_t>(&deleted);
		EXPECT_EQ(outer.get_component_count(), 2u);
		// Removing an owned component deletes it at once, so the pointer must not be used after
		// this.
		outer.remove_component(kept);
		EXPECT_EQ(deleted, 1);
	}
	// The two objects in the inner table go when the outer container leaves its scope, after the
	// one removed before: 1 + 2 = 3.
	EXPECT_EQ(deleted, 3);

	deleted = 0;
	gui_aligned_container_t c(1, 0);
	// This object lives on the stack, so remove_all has to let go of it without deleting it. Only
	// the one made by the container adds to the count.
	counted_t mine(&deleted);
	c.add_component(&mine);
	c.new_component<counted_t>(&deleted);
	c.remove_all();
	EXPECT_EQ(deleted, 1);
	EXPECT_EQ(c.get_component_count(), 0u);
}

// A container with neither columns nor rows places nothing itself, so its present size serves as
// its minimum. Its maximum is reported as (0, 0), and yet the large cell around it must leave it
// at 33 by 22.
TEST(gui_aligned_container, tableless_container_keeps_its_size)
{
	table_t t(1, 0);
	gui_aligned_container_t free_form(0, 0);
	// The base class version is called by name, so the size is stored without going through the
	// container's own set_size.
	free_form.gui_component_t::set_size(scr_size(33, 22));
	t.add_component(&free_form);
	EXPECT_EQ(free_form.get_min_size(), scr_size(33, 22));
	EXPECT_EQ(free_form.get_max_size(), scr_size(0, 0));
	t.set_size(scr_size(200, 100));
	EXPECT_EQ(free_form.get_size(), scr_size(33, 22));
}

// At exactly the minimum size nothing is left over, so the first cell starts right at the margins.
// Columns are 30 and 20 wide and rows 8 and 5 high; with gaps and margins that makes 62 by 26.
TEST(gui_aligned_container, minimum_size_places_without_offsets)
{
	table_t t(2, 0);
	t.set_margin(scr_size(3, 2), scr_size(5, 7));
	t.set_alignment(align_center_h | align_center_v);
	probe_t a("a", {10, 6}, {10, 6}), b("b", {20, 8}, {20, 8}), c("c", {30, 4}, {30, 4}), d("d", {5, 5}, {5, 5});
	for (probe_t *p : {&a, &b, &c, &d}) {
		t.add_component(p);
	}
	const scr_size min = t.get_min_size();
	EXPECT_EQ(min, scr_size(3 + 30 + 4 + 20 + 5, 2 + 8 + 4 + 5 + 7));
	t.set_size(min);
	EXPECT_EQ(a.get_pos(), scr_coord(3 + 10, 2 + 1)); // centred in a 30 x 8 cell
	EXPECT_EQ(c.get_pos(), scr_coord(3, 2 + 8 + 4));
	EXPECT_EQ(t.get_size(), min);
}

// The one cell needs 10 by 6 of the 50 by 30, and the alignment puts the spare 40 and 24 to the
// left of it and above it.
TEST(gui_aligned_container, table_alignment_moves_leftover)
{
	table_t t(1, 0);
	t.set_alignment(align_right | align_bottom);
	probe_t a("a", {10, 6}, {10, 6});
	t.add_component(&a);
	t.set_size(scr_size(50, 30));
	EXPECT_EQ(a.get_pos(), scr_coord(40, 24));
	(void)fixed;
}

TEST(gui_aligned_container_death, programming_errors_assert)
{
	// The statement runs in a child process that has to die with this assertion text, so the test
	// needs a build with assertions on. The bars are escaped because the text is matched as a
	// regular expression. A span of 2 has no meaning in a container without columns.
	EXPECT_DEATH(
	    {
		    gui_aligned_container_t c(0, 0);
		    probe_t p;
		    c.add_component(&p, 2);
	    },
	    "columns > 0 \\|\\| span == 1");
	// No table was opened, so there is none to close and the container asserts.
	EXPECT_DEATH(
	    {
		    gui_aligned_container_t c(1, 0);
		    c.end_table();
	    },
	    "child != NULL");
}
