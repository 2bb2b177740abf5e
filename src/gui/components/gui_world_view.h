// Small views onto the map inside windows.
#pragma once

#include <vector>

#include "dataobj/koord3d.h"
#include "dataobj/rect.h"
#include "gui/components/gui_component.h"

class obj_t;

/// A component that shows a part of the world.
class gui_world_component_t : public gui_component_t {};

/// A square of tiles around get_location() at the unzoomed tile size, in a sunken frame. A left click centres the
/// main view there.
class world_view_t : public gui_world_component_t {
public:
	explicit world_view_t(scr_size size);
	world_view_t();
	~world_view_t() override;
	world_view_t(const world_view_t &) = delete;
	world_view_t &operator=(const world_view_t &) = delete;

	void set_size(scr_size size) override;
	scr_size get_min_size() const override { return display_size; }
	scr_size get_max_size() const override { return display_size; }
	bool infowin_event(const event_t *ev) override;

	virtual koord3d get_location() = 0;

	/// Makes every view prepare its tiles again on its next draw.
	static void invalidate_all();

	const std::vector<koord> &get_offsets() const { return offsets; }
	const rect_t &get_offsets_area() const { return offsets_area; }
	const rect_t &get_prepared_area() const { return prepared_area; }
	static const std::vector<world_view_t *> &get_view_list() { return view_list; }

protected:
	/// The tile offsets to draw, far rows first, reaching dy_off half-tile rows beyond the view's height above.
	void calc_offsets(scr_size size, sint16 dy_off);
	void internal_draw(scr_coord offset, const obj_t *obj);

private:
	rect_t prepared_area;
	rect_t offsets_area;
	std::vector<koord> offsets;
	sint16 raster;
	scr_size display_size;

	static std::vector<world_view_t *> view_list;
};

/// A view of a fixed position.
class location_view_t : public world_view_t {
public:
	location_view_t(koord3d location, scr_size size) : world_view_t(size), location(location) {}

	void draw(scr_coord offset) override { internal_draw(offset, nullptr); }
	koord3d get_location() override { return location; }
	void set_location(koord3d pos) { location = pos; }

private:
	koord3d location;
};
