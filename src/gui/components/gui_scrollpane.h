// Shows one component, its client, through a window of the pane's size, with bars that appear when needed.
#pragma once

#include "gui/components/gui_component.h"
#include "gui/components/gui_scrollbar.h"

class loadsave_t;

/// Does not own the client.
class gui_scrollpane_t : public gui_component_t {
public:
	explicit gui_scrollpane_t(gui_component_t *client = nullptr, bool allow_horizontal = false, bool allow_vertical = true);

	virtual void set_min_width(scr_coord_val w) { min_width = w; }

	void set_client(gui_component_t *c) { client = c; }
	gui_component_t *get_client_component() const { return client; }
	void set_allow_horizontal(bool yes) { allow_horizontal = yes; }
	void set_allow_vertical(bool yes) { allow_vertical = yes; }
	void set_size_corner(bool yes) { size_corner = yes; }
	void set_marginless(bool yes) { marginless = yes; }

	void set_size(scr_size size) override;
	using gui_component_t::set_size;
	scr_size get_min_size() const override;
	scr_size get_max_size() const override;
	/// Takes the client's maximum when that is smaller; returns the resulting size.
	scr_size request_size(scr_size size);
	void recalc_sliders(scr_size size);
	/// Scrolls a focused component that lies wholly outside the visible part into view.
	void show_focused();
	void set_scroll_position(sint32 x, sint32 y);
	sint32 get_scroll_x() const { return effective_offset(horizontal_bar); }
	sint32 get_scroll_y() const { return effective_offset(vertical_bar); }
	scrollbar_t &get_horizontal_bar() { return horizontal_bar; }
	scrollbar_t &get_vertical_bar() { return vertical_bar; }

	/// The pane less the bars that are shown.
	scr_rect get_client() override;
	bool is_focusable() override { return client && client->is_focusable(); }
	gui_component_t *get_focus() override { return client ? client->get_focus() : nullptr; }
	scr_coord get_focus_pos() override;
	bool is_marginless() const override { return marginless; }
	bool infowin_event(const event_t *ev) override;
	void draw(scr_coord offset) override;

	void rdwr(loadsave_t *file);

protected:
	static sint32 effective_offset(const scrollbar_t &bar);
	scr_size client_min_size() const;
	scr_size client_max_size() const;

	gui_component_t *client;
	scrollbar_t horizontal_bar{scrollbar_t::horizontal};
	scrollbar_t vertical_bar{scrollbar_t::vertical};
	scr_size last_client_size = scr_size::invalid;
	scr_size cached_min_size;
	scr_size cached_max_size;
	bool sizes_cached = false;
	bool allow_horizontal;
	bool allow_vertical;
	bool size_corner = true;
	bool marginless = false;
	scr_coord_val min_width;
};

/// The minimap's pane: no size limit of its own.
class gui_scrollpane_map_t : public gui_scrollpane_t {
public:
	using gui_scrollpane_t::gui_scrollpane_t;
	scr_size get_max_size() const override { return scr_size::inf; }
};
