// A small picture of a map, one pixel per sample, in a sunken frame.
#pragma once

#include "display/velgraph16.h"
#include "gui/components/gui_component.h"
#include "tpl/array2d_tpl.h"

/// Shows an array of screen colours that its owner keeps alive and up to date; a fixed 64 x 64 box.
class gui_map_preview_t : public gui_component_t {
public:
	static constexpr scr_coord_val SIZE = 64;

	gui_map_preview_t();

	/// Null shows the frame only. At most 62 x 62 fit inside the frame.
	void set_map_data(const array2d_tpl<PIXVAL> *data) { map_data = data; }
	const array2d_tpl<PIXVAL> *get_map_data() const { return map_data; }

	void draw(scr_coord offset) override;
	scr_size get_min_size() const override { return scr_size(SIZE, SIZE); }
	scr_size get_max_size() const override { return scr_size(SIZE, SIZE); }

private:
	const array2d_tpl<PIXVAL> *map_data = nullptr;
};
