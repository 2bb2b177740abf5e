// Text of several lines that the user does not edit.
#pragma once

#include "gui/components/gui_component.h"
#include "utils/cbuffer_t.h"

/// One line per newline of a caller-owned buffer; grows to fit while it is drawn.
class gui_textarea_t : public gui_component_t {
public:
	explicit gui_textarea_t(cbuffer_t *buf);

	void set_buf(cbuffer_t *buf);
	void recalc_size() { set_size(calc_size()); }
	scr_size get_min_size() const override { return calc_size(); }
	scr_size get_max_size() const override { return calc_size(); }
	void draw(scr_coord offset) override;

private:
	scr_size calc_size() const;

	cbuffer_t *buf;
};

/// Wraps a caller-owned text at a fixed width, keeping a rectangle in the top right corner free.
class gui_fixedwidth_textarea_t : public gui_component_t {
public:
	gui_fixedwidth_textarea_t(cbuffer_t *buf, scr_coord_val width);

	/// Ignored below 1.
	void set_width(scr_coord_val width) override;
	void recalc_size();
	/// Both sides must be 0 or more.
	void set_reserved_area(scr_size area);
	scr_size get_reserved_area() const { return reserved_area; }
	const char *get_text() const { return buf->get_str(); }
	void set_size(scr_size s) override { gui_component_t::set_size(s); }
	using gui_component_t::set_size;
	scr_size get_min_size() const override;
	scr_size get_max_size() const override { return scr_size::inf; }
	void draw(scr_coord offset) override;

private:
	/// The size of the wrapped text at the current width; draws it at `offset` when asked.
	scr_size calc_display_text(scr_coord offset, bool draw) const;

	cbuffer_t *buf;
	scr_size reserved_area{0, 0};
};

/// A horizontal rule from the theme's divider images.
class gui_divider_t : public gui_component_t {
public:
	scr_size get_min_size() const override;
	scr_size get_max_size() const override;
	void draw(scr_coord offset) override;
};
