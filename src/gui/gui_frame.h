// The base of every window: title, owner, size, background and the reaction to the window manager's events.
#pragma once

#include "dataobj/koord3d.h"
#include "display/velcolor.h"
#include "gui/components/gui_aligned_container.h"

class loadsave_t;
class player_t;

/// The contents sit below the title bar. Without a table layout (0 x 0) the subclass places them itself.
class gui_frame_t : public gui_aligned_container_t {
public:
	enum resize_modes { no_resize = 0, vertical_resize = 1, horizontal_resize = 2, diagonal_resize = 3 };

	/// `name` is not owned and is usually translated already.
	explicit gui_frame_t(const char *name, const player_t *owner = nullptr);
	~gui_frame_t() override = default;

	/// Grows or shrinks by `delta` down to the minimum size and moves the drag start by what was applied.
	virtual void resize(scr_coord delta);
	/// The identifier under which the window is saved; 0 when it is not saved.
	virtual uint32 get_rdwr_id() { return 0; }
	virtual void rdwr(loadsave_t *) {}
	virtual FLAGGED_PIXVAL get_titlecolor() const;
	/// Whole window with the title bar; never below the minimum size.
	virtual void set_windowsize(scr_size new_size);
	/// Null when there is no help gadget.
	virtual const char *get_help_filename() const { return nullptr; }
	virtual bool has_min_sizer() const { return false; }
	virtual bool has_next() const { return false; }
	virtual bool has_prev() const { return has_next(); }
	virtual bool has_sticky() const { return true; }
	virtual bool has_title() const { return true; }
	/// False asks whether to show the go-to gadget, true for the place to jump to.
	virtual koord3d get_weltpos(bool) { return koord3d::invalid; }
	virtual bool is_weltpos() { return false; }
	/// Relative to the window.
	virtual bool is_hit(int x, int y) { return 0 <= x && x < windowsize.w && 0 <= y && y < windowsize.h; }
	bool infowin_event(const event_t *ev) override;
	/// At screen position `pos` with the window size.
	virtual void draw(scr_coord pos, scr_size size);
	/// Work that goes on with every frame the windows are drawn in, also while this one is rolled up to its title.
	virtual void step_frame() {}
	virtual void map_rotate90(sint16) {}
	gui_component_t *get_focus() override { return gui_container_t::get_focus(); }

	using gui_aligned_container_t::draw;

	const char *get_name() const { return name; }
	void set_name(const char *new_name) { name = new_name; }
	const player_t *get_owner() const { return owner; }
	void set_owner(const player_t *new_owner) { owner = new_owner; }
	scr_size get_windowsize() const { return windowsize; }
	scr_size get_min_windowsize() const { return min_windowsize; }
	void set_min_windowsize(scr_size size) { min_windowsize = size; }
	/// The minimum size from the table layout, title bar included.
	void reset_min_windowsize();
	int get_resizemode() const { return resize_mode; }
	void set_resizemode(int mode) { resize_mode = mode; }
	bool is_dirty() const { return dirty; }
	void set_dirty() { dirty = true; }
	void clear_dirty() { dirty = false; }
	bool is_opaque() const { return opaque; }
	/// Percent 0 makes the background opaque again.
	void set_transparent(uint8 percent, PIXVAL color);

private:
	void place_contents();

	const char *name;
	scr_size windowsize{200, 100};
	scr_size min_windowsize{0, 0};
	int resize_mode = no_resize;
	const player_t *owner;
	bool dirty : 1 = true;
	bool opaque : 1 = true;
	uint8 percent_transparent = 0;
	PIXVAL color_transparent = 0;
};
