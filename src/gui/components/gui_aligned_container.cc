/*
 * Arranges child components in a table and resizes them with it. Children are kept in one flat
 * list in reading order, in which a shared filler marks the extra cells of a wide component;
 * walk_cells() turns that list into cells for measuring as well as for placing. compute_sizes()
 * finds the width of every column and the height of every row, compute_total() adds spacing and
 * margins, and set_size() hands out the room beyond the minimum before it places the children.
 * Nested tables opened with add_table() receive the components added meanwhile and measure
 * themselves in the same way.
 */
#include "gui/components/gui_aligned_container.h"

#include <algorithm>
#include <cassert>

#include "gui/gui_theme.h"
#include "veldebug.h"

gui_empty_t gui_aligned_container_t::placeholder;

namespace {

constexpr scr_coord_val INF = scr_size::inf.w;

// Adds in 64 bits and stops at INF, so an unlimited width plus spacing stays unlimited instead of
// overflowing.
scr_coord_val sat_add(scr_coord_val a, scr_coord_val b)
{
	const sint64 sum = sint64(a) + sint64(b);
	return sum >= INF ? INF : scr_coord_val(sum);
}

// A hidden component gives up its cell unless it is rigid; then its place stays reserved.
bool takes_part(const gui_component_t *c)
{
	return c->is_visible() || c->is_rigid();
}

/// One cell of the walk: the component, its first column, span and row index.
struct cell_t {
	gui_component_t *comp;
	uint32 column;
	uint16 span;
	uint32 row; ///< the row index for heights
	bool row_ends;
};

/// Calls `visit` for each component that takes part in the layout; stops when it returns false.
template <class F>
void walk_cells(const vector_tpl<gui_component_t *> &children, uint16 columns, uint16 rows, F &&visit)
{
	uint32 c = 0;
	uint32 r = 0;
	const uint32 n = children.get_count();
	for (uint32 i = 0; i < n; i++) {
		gui_component_t *comp = children[i];
		assert(comp != &gui_aligned_container_t::placeholder && "comp != &placeholder");
		const bool part = takes_part(comp);
		const uint32 first = c;
		uint16 span = 1;
		while (i + 1 < n && children[i + 1] == &gui_aligned_container_t::placeholder) {
			// With 3 columns, a component in the first cell followed by two fillers gets a span of
			// 3 and c stands at 2; a further filler would not be taken, as 3 % 3 is 0.
			if (part && columns > 0 && (c + 1) % columns == 0) {
				break; // the span ends with the row
			}
			i++;
			span++;
			if (part) {
				c++;
			}
		}
		if (!part) {
			continue;
		}
		c++;
		const bool row_ends = columns > 0 && c % columns == 0;
		const cell_t cell{comp, columns > 0 ? first % columns : first, span, rows > 0 ? r % rows : r, row_ends};
		if (!visit(cell)) {
			return;
		}
		if (row_ends) {
			r++;
		}
	}
}

} // namespace

gui_aligned_container_t::gui_aligned_container_t(uint16 columns, uint16 rows) : columns(columns), rows(rows)
{
	set_margin_from_theme();
	set_spacing_from_theme();
}

gui_aligned_container_t::~gui_aligned_container_t()
{
	for (gui_component_t *c : owned) {
		delete c;
	}
}

void gui_aligned_container_t::set_margin_from_theme()
{
	margin_top_left = scr_size(gui_theme_t::gui_frame_left, gui_theme_t::gui_frame_top);
	margin_bottom_right = scr_size(gui_theme_t::gui_frame_right, gui_theme_t::gui_frame_bottom);
}

void gui_aligned_container_t::set_spacing_from_theme()
{
	spacing = scr_size(gui_theme_t::gui_hspace, gui_theme_t::gui_vspace);
}

gui_aligned_container_t *gui_aligned_container_t::innermost_table()
{
	gui_aligned_container_t *t = this;
	while (t->open_table) {
		t = t->open_table;
	}
	return t;
}

void gui_aligned_container_t::add_component(gui_component_t *component, uint16 span)
{
	if (open_table) {
		innermost_table()->add_component(component, span);
		return;
	}
	assert((columns > 0 || span == 1) && "columns > 0 || span == 1");
	gui_container_t::add_component(component);
	for (uint16 i = 1; i < span; i++) {
		gui_container_t::add_component(&placeholder);
	}
	if (auto *table = dynamic_cast<gui_aligned_container_t *>(component)) {
		table->set_margin(scr_size(0, 0), scr_size(0, 0));
	}
}

void gui_aligned_container_t::take_component(gui_component_t *component, uint16 span)
{
	// An open table may receive the component, but this container owns it and deletes it.
	add_component(component, span);
	owned.append(component);
}

gui_aligned_container_t *gui_aligned_container_t::add_table(uint16 new_columns, uint16 new_rows)
{
	gui_aligned_container_t *parent = innermost_table();
	auto *table = new gui_aligned_container_t(new_columns, new_rows);
	parent->take_component(table);
	table->set_margin(scr_size(0, 0), scr_size(0, 0));
	// Set after the table was added; the other way round, add_component() would put the table into
	// itself.
	parent->open_table = table;
	return table;
}

gui_aligned_container_t *gui_aligned_container_t::end_table()
{
	gui_aligned_container_t *child = open_table;
	assert(child != nullptr && "child != NULL");
	gui_aligned_container_t *parent = this;
	while (child->open_table) {
		parent = child;
		child = child->open_table;
	}
	parent->open_table = nullptr;
	return parent;
}

void gui_aligned_container_t::remove_component(gui_component_t *component)
{
	gui_container_t::remove_component(component);
	if (owned.remove(component)) {
		delete component;
	}
}

void gui_aligned_container_t::remove_all()
{
	// The list is emptied first, so it holds no pointers to deleted components. A table left open
	// may be among them, hence the reset of open_table.
	gui_container_t::remove_all();
	for (gui_component_t *c : owned) {
		delete c;
	}
	owned.clear();
	open_table = nullptr;
}

// Measures in two passes: single cells set the columns first, and only then can a wide component
// tell how much room its columns lack. An empty table still has one row of height 0. The same walk
// serves minimum and maximum sizes, so the entries of both results belong to the same columns and
// rows.
void gui_aligned_container_t::compute_sizes(
    vector_tpl<scr_coord_val> &widths, vector_tpl<scr_coord_val> &heights, bool use_max) const
{
	widths.clear();
	heights.clear();
	heights.append(0);
	walk_cells(components, columns, rows, [&](const cell_t &cell) {
		const scr_size s = use_max ? cell.comp->get_max_size() : cell.comp->get_min_size();
		while (heights.get_count() <= cell.row) {
			heights.append(0);
		}
		const uint32 last = cell.column + cell.span - 1;
		while (widths.get_count() <= last) {
			widths.append(cell.span == 1 && widths.get_count() == cell.column ? s.w : 0);
		}
		if (cell.span == 1) {
			widths[cell.column] = std::max(widths[cell.column], s.w);
			heights[cell.row] = std::max(heights[cell.row], s.h);
		}
		return true;
	});
	walk_cells(components, columns, rows, [&](const cell_t &cell) {
		if (cell.span < 2) {
			return true;
		}
		const scr_size s = use_max ? cell.comp->get_max_size() : cell.comp->get_min_size();
		scr_coord_val current = 0;
		for (uint32 k = 0; k < cell.span; k++) {
			current = sat_add(current, widths[cell.column + k]);
			if (k > 0) {
				current = sat_add(current, spacing.w);
			}
		}
		if (s.w > current) {
			if (s.w < INF) {
				// Columns of 30 and 40 with a spacing of 4 give 74; a component 101 wide lacks 27,
				// so the first column gets 27 / 2 = 13 and the second the remaining 14. Dividing
				// by the columns still left loses no pixel to rounding.
				scr_coord_val excess = s.w - current;
				for (uint32 k = 0; k < cell.span; k++) {
					const scr_coord_val share = excess / scr_coord_val(cell.span - k);
					widths[cell.column + k] = sat_add(widths[cell.column + k], share);
					excess -= share;
				}
			}
			else {
				for (uint32 k = 0; k < cell.span; k++) {
					widths[cell.column + k] = INF;
				}
			}
		}
		heights[cell.row] = std::max(heights[cell.row], s.h);
		return true;
	});
	// Comes last, so that wide components count too: 30 and 50 both become 50.
	if (equal_columns && !widths.empty()) {
		const scr_coord_val widest = *std::max_element(widths.begin(), widths.end());
		std::fill(widths.begin(), widths.end(), widest);
	}
}

scr_size gui_aligned_container_t::compute_total(
    const vector_tpl<scr_coord_val> &widths, const vector_tpl<scr_coord_val> &heights) const
{
	scr_coord_val w = sat_add(margin_top_left.w, margin_bottom_right.w);
	for (uint32 i = 0; i < widths.get_count(); i++) {
		w = sat_add(w, widths[i]);
		if (i > 0) {
			w = sat_add(w, spacing.w);
		}
	}
	scr_coord_val h = sat_add(margin_top_left.h, margin_bottom_right.h);
	for (uint32 i = 0; i < heights.get_count(); i++) {
		h = sat_add(h, heights[i]);
		if (i > 0) {
			h = sat_add(h, spacing.h);
		}
	}
	return scr_size(w, h);
}

scr_size gui_aligned_container_t::get_min_size() const
{
	if (!has_table()) {
		return get_size();
	}
	vector_tpl<scr_coord_val> widths, heights;
	compute_sizes(widths, heights, false);
	return compute_total(widths, heights);
}

scr_size gui_aligned_container_t::get_max_size() const
{
	if (!has_table()) {
		return scr_size(0, 0);
	}
	vector_tpl<scr_coord_val> widths, heights;
	compute_sizes(widths, heights, true);
	return compute_total(widths, heights);
}

// Each round raises the smallest entries together to the nearest level: their own maximum or the
// next larger entry that can still grow. Take sizes of 10 and 30 without limits and 30 extra: the
// first round spends 20 to lift the 10 to 30, the second splits the last 10 and both end at 35.
void gui_aligned_container_t::distribute_extra_space(
    vector_tpl<scr_coord_val> &sizes, const vector_tpl<scr_coord_val> &max_sizes, scr_coord_val &extra)
{
	const uint32 n_all = std::min(sizes.get_count(), max_sizes.get_count());
	while (extra > 0) {
		scr_coord_val smallest = INF;
		uint32 n = 0;
		for (uint32 i = 0; i < n_all; i++) {
			if (sizes[i] < max_sizes[i]) {
				if (sizes[i] < smallest) {
					smallest = sizes[i];
					n = 1;
				}
				else if (sizes[i] == smallest) {
					n++;
				}
			}
		}
		if (n == 0) {
			return;
		}
		scr_coord_val level = INF;
		for (uint32 i = 0; i < n_all; i++) {
			if (sizes[i] < max_sizes[i]) {
				level = std::min(level, sizes[i] == smallest ? max_sizes[i] : sizes[i]);
			}
		}
		const scr_coord_val step = level - smallest;
		// Compared by division, because a step up to an unlimited maximum times n could overflow.
		const scr_coord_val amount = step >= extra / scr_coord_val(n) ? extra : step * scr_coord_val(n);
		extra -= amount;
		if (n == 1) {
			for (uint32 i = 0; i < n_all; i++) {
				if (sizes[i] == smallest && sizes[i] < max_sizes[i]) {
					sizes[i] += amount;
					break;
				}
			}
			continue;
		}
		// Rounds the shares while keeping their sum: 10 among 3 entries starts with acc = 11 and
		// gives 3, 4 and 3.
		sint64 acc = n / 2 + amount;
		for (uint32 i = 0; i < n_all; i++) {
			if (sizes[i] == smallest && sizes[i] < max_sizes[i]) {
				const sint64 share = acc / n;
				acc = acc + amount - share * n;
				sizes[i] += scr_coord_val(share);
			}
		}
	}
}

// Room beyond the minimum goes to the columns and rows first; what they cannot take stays in
// extra_w and extra_h and moves the whole table by the alignment. If 40 of 100 pixels are left
// over, a centred table starts 20 further right and a right-aligned one 40.
void gui_aligned_container_t::set_size(scr_size new_size)
{
	if (!has_table()) {
		return;
	}
	vector_tpl<scr_coord_val> widths, heights;
	compute_sizes(widths, heights, false);
	const scr_size total = compute_total(widths, heights);
	// A tab added before its panel was laid out gets no room yet; only a size that was given can be too small.
	if (new_size.w > 0 && new_size.h > 0 && (new_size.w < total.w || new_size.h < total.h)) {
		dbg->warning("gui_aligned_container_t::set_size", "new size (%d,%d) smaller than min size (%d,%d)", new_size.w,
		    new_size.h, total.w, total.h);
	}
	// Below the minimum the extra is 0 and the cells keep their minimum sizes, so they may reach
	// past the given size.
	scr_coord_val extra_w = std::max(0, new_size.w - total.w);
	scr_coord_val extra_h = std::max(0, new_size.h - total.h);
	if (extra_w > 0 || extra_h > 0) {
		vector_tpl<scr_coord_val> max_widths, max_heights;
		compute_sizes(max_widths, max_heights, true);
		distribute_extra_space(widths, max_widths, extra_w);
		distribute_extra_space(heights, max_heights, extra_h);
	}

	scr_coord_val x0 = margin_top_left.w;
	if ((alignment & align_mask_h) == align_right) {
		x0 += extra_w;
	}
	else if ((alignment & align_mask_h) == align_center_h) {
		x0 += extra_w / 2;
	}
	scr_coord_val y = margin_top_left.h;
	if ((alignment & align_mask_v) == align_bottom) {
		y += extra_h;
	}

	if (!components.empty() && !widths.empty()) {
		scr_coord_val x = x0;
		walk_cells(components, columns, rows, [&](const cell_t &cell) {
			if (cell.row >= heights.get_count()) {
				return false;
			}
			scr_coord_val cell_w = 0;
			for (uint32 k = 0; k < cell.span; k++) {
				const uint32 col = cell.column + k;
				cell_w = sat_add(cell_w, col < widths.get_count() ? widths[col] : 0);
				if (k > 0) {
					cell_w = sat_add(cell_w, spacing.w);
				}
			}
			const scr_coord_val cell_h = heights[cell.row];
			const scr_size max = cell.comp->get_max_size();
			const scr_coord_val w = std::min(max.w, cell_w);
			const scr_coord_val h = std::min(max.h, cell_h);
			scr_coord_val dx = 0;
			if (cell_w > w) {
				if ((alignment & align_mask_h) == align_center_h) {
					dx = (cell_w - w) / 2;
				}
				else if ((alignment & align_mask_h) == align_right) {
					dx = cell_w - w;
				}
			}
			scr_coord_val dy = 0;
			if (cell_h > h) {
				if ((alignment & align_mask_v) == align_center_v) {
					dy = (cell_h - h) / 2;
				}
				else if ((alignment & align_mask_v) == align_bottom) {
					dy = cell_h - h;
				}
			}
			// Reaches into the container's margins: it starts a left margin earlier and is wider
			// by both side margins, so with margins of 10 a cell of 200 gives 220, plus any room
			// left over.
			if (cell.comp->is_marginless()) {
				cell.comp->set_pos(scr_coord(x + dx - margin_top_left.w, y + dy));
				cell.comp->set_size(scr_size(
				    margin_top_left.w + cell_w + margin_bottom_right.w + extra_w, h + extra_h + margin_bottom_right.h));
			}
			else {
				cell.comp->set_pos(scr_coord(x + dx, y + dy));
				cell.comp->set_size(scr_size(w, h));
			}
			if (cell.row_ends) {
				y += cell_h + spacing.h;
				x = x0;
			}
			else {
				x = sat_add(x, sat_add(cell_w, spacing.w));
			}
			return true;
		});
	}
	// Records the container's own size; the base version is called by name because the override
	// would start the layout again.
	gui_component_t::set_size(new_size);
}
