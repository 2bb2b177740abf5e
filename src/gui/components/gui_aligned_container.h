// The table layout on which windows and composite controls are built.
#pragma once

#include <utility>

#include "gui/components/gui_container.h"
#include "tpl/vector_tpl.h"

/// Cells in reading order in a table of `columns` columns (0: one unbounded row). Owns what it creates and what
/// it was given with take_component().
class gui_aligned_container_t : virtual public gui_container_t {
public:
	explicit gui_aligned_container_t(uint16 columns = 0, uint16 rows = 0);
	~gui_aligned_container_t() override;

	void remove_component(gui_component_t *component) override;
	void add_component(gui_component_t *component) override { add_component(component, 1); }
	/// The span (cells) requires columns > 0 when not 1. The caller keeps ownership.
	void add_component(gui_component_t *component, uint16 span);
	void remove_all() override;
	using gui_component_t::set_size;
	void set_size(scr_size size) override;
	scr_size get_max_size() const override;
	scr_size get_min_size() const override;

	/// Adds it and deletes it with this container.
	void take_component(gui_component_t *component, uint16 span = 1);

	template <class T, class... Args>
	T *new_component(Args &&...args)
	{
		T *component = new T(std::forward<Args>(args)...);
		take_component(component);
		return component;
	}
	template <class T, class... Args>
	T *new_component_span(uint16 span, Args &&...args)
	{
		T *component = new T(std::forward<Args>(args)...);
		take_component(component, span);
		return component;
	}

	/// Opens a nested table that receives the components added until end_table().
	gui_aligned_container_t *add_table(uint16 columns, uint16 rows);
	/// Closes the innermost open table and returns its parent.
	gui_aligned_container_t *end_table();

	/// They take effect at the next set_size().
	void set_table_layout(uint16 new_columns, uint16 new_rows)
	{
		columns = new_columns;
		rows = new_rows;
	}
	void set_alignment(control_alignment_t bits) { alignment = bits; }
	void set_margin_from_theme();
	void set_spacing_from_theme();
	void set_margin(scr_size top_left, scr_size bottom_right)
	{
		margin_top_left = top_left;
		margin_bottom_right = bottom_right;
	}
	void set_spacing(scr_size new_spacing) { spacing = new_spacing; }
	scr_size get_margin_top_left() const { return margin_top_left; }
	scr_size get_margin_bottom_right() const { return margin_bottom_right; }
	scr_size get_spacing() const { return spacing; }
	uint16 get_columns() const { return columns; }
	uint16 get_rows() const { return rows; }
	bool has_table() const { return columns != 0 || rows != 0; }
	void set_force_equal_columns(bool yes) { equal_columns = yes; }

	/// The filler after a component that spans several cells.
	static gui_empty_t placeholder;

	/// Hands `extra` to the smallest entries below their maximum, level by level; leaves what was not given.
	static void distribute_extra_space(
	    vector_tpl<scr_coord_val> &sizes, const vector_tpl<scr_coord_val> &max_sizes, scr_coord_val &extra);

protected:
	uint16 columns;
	uint16 rows;
	scr_size margin_top_left;
	scr_size margin_bottom_right;
	scr_size spacing;
	control_alignment_t alignment = align_left | align_center_v;
	bool equal_columns = false;
	gui_aligned_container_t *open_table = nullptr;
	vector_tpl<gui_component_t *> owned;

private:
	void compute_sizes(vector_tpl<scr_coord_val> &widths, vector_tpl<scr_coord_val> &heights, bool use_max) const;
	scr_size compute_total(const vector_tpl<scr_coord_val> &widths, const vector_tpl<scr_coord_val> &heights) const;
	gui_aligned_container_t *innermost_table();
};
