// The root of everything shown in a window.
#pragma once

#include "display/scr_coord.h"
#include "display/velgraph16.h"
#include "veltypes.h"

struct event_t;

/// A set of alignment bits (align_t of the renderer): vertical in bits 0-1 and 4, horizontal in bits 2-3 and 6.
using control_alignment_t = uint8;

/// A rectangle with a position relative to its parent. Created visible, not focusable, at (0, 0) with size (0, 0).
class gui_component_t {
public:
	gui_component_t() = default;
	explicit gui_component_t(bool focusable) : focusable(focusable) {}
	gui_component_t(const gui_component_t &) = delete;
	gui_component_t &operator=(const gui_component_t &) = delete;
	virtual ~gui_component_t() = default;

	virtual void set_focusable(bool yes) { focusable = yes; }
	/// Visible and focusable.
	virtual bool is_focusable() { return visible && focusable; }
	virtual void set_visible(bool yes) { visible = yes; }
	virtual bool is_visible() const { return visible; }
	/// Keeps its table cell while invisible.
	void set_rigid(bool yes) { rigid = yes; }
	bool is_rigid() const { return rigid; }

	virtual void set_pos(scr_coord new_pos) { pos = new_pos; }
	void set_pos(scr_coord_val x, scr_coord_val y) { set_pos(scr_coord(x, y)); }
	virtual scr_coord get_pos() const { return pos; }
	virtual void set_size(scr_size new_size) { size = new_size; }
	void set_size(scr_coord_val w, scr_coord_val h) { set_size(scr_size(w, h)); }
	virtual scr_size get_size() const { return size; }
	virtual void set_width(scr_coord_val w) { set_size(scr_size(w, size.h)); }
	virtual void set_height(scr_coord_val h) { set_size(scr_size(size.w, h)); }

	virtual scr_size get_max_size() const { return scr_size::inf; }
	virtual scr_size get_min_size() const { return scr_size(0, 0); }

	/// The point is in the parent's coordinates.
	virtual bool getroffen(scr_coord_val x, scr_coord_val y)
	{
		return pos.x <= x && x < pos.x + size.w && pos.y <= y && y < pos.y + size.h;
	}

	/// The positions of the event are relative to this component. True when it used the event.
	virtual bool infowin_event(const event_t *) { return false; }

	/// `offset` is the screen position of the parent's origin.
	virtual void draw(scr_coord offset) = 0;

	/// The innermost component with the keyboard focus, or null.
	virtual gui_component_t *get_focus() { return is_focusable() ? this : nullptr; }
	virtual scr_coord get_focus_pos() { return pos; }
	virtual scr_rect get_client() { return scr_rect(pos, size); }
	/// Stretched by a table over the window's margins.
	virtual bool is_marginless() const { return false; }

	/// Places this component relative to `other` by a set of alignment bits.
	void align_to(gui_component_t *other, control_alignment_t alignment, scr_coord offset = scr_coord(0, 0));

protected:
	bool visible : 1 = true;
	bool rigid : 1 = false;
	bool focusable : 1 = false;
	scr_coord pos;
	scr_size size;
};

/// The event with its positions made relative to a child at `offset`.
event_t translate_event(const event_t &ev, scr_coord offset);

/// Soaks up spare space in a table row (and column, with fill_y).
class gui_fill_t : public gui_component_t {
public:
	explicit gui_fill_t(bool fill_x = true, bool fill_y = false) : fill_x(fill_x), fill_y(fill_y) {}
	scr_size get_min_size() const override { return scr_size(0, 0); }
	scr_size get_max_size() const override
	{
		return scr_size(fill_x ? scr_size::inf.w : 0, fill_y ? scr_size::inf.h : 0);
	}
	void draw(scr_coord) override {}

private:
	bool fill_x;
	bool fill_y;
};

/// Reserves the space that another component would take.
class gui_empty_t : public gui_component_t {
public:
	explicit gui_empty_t(const gui_component_t *reference = nullptr) : reference(reference) {}
	scr_size get_min_size() const override { return reference ? reference->get_min_size() : scr_size(0, 0); }
	scr_size get_max_size() const override { return reference ? reference->get_max_size() : scr_size(0, 0); }
	void draw(scr_coord) override {}

private:
	const gui_component_t *reference;
};
