// A grid of images with counts and colour bars from which the user picks one, and the picture of a building.
#pragma once

#include "display/velcolor.h"
#include "display/velimg.h"
#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_component.h"
#include "tpl/vector_tpl.h"

class building_desc_t;
class gui_image_t;

/// Reports the slot number of a picked entry.
class gui_image_list_t : public gui_action_creator_t, public gui_component_t {
public:
	/// No bar under the image.
	static constexpr sint16 NO_BAR = 255;

	struct image_data_t {
		const char *text = nullptr;
		image_id image = IMG_EMPTY; ///< none makes the slot unselectable
		sint16 count = 0;           ///< negative hides the entry, positive is shown
		sint16 lcolor = NO_BAR;
		sint16 rcolor = NO_BAR;
	};

	/// The entries stay the caller's.
	explicit gui_image_list_t(vector_tpl<image_data_t *> *images);

	void set_grid(scr_size g) { grid = g; }
	void set_placement(scr_coord p) { placement = p; }
	void set_player_nr(uint8 nr) { player_nr = nr; }
	void set_fill_horizontally(bool yes) { fill_horizontally = yes; }

	/// The slot under a screen point, or -1. `parent` is the screen position of the parent's origin.
	int index_at(scr_coord parent, int x, int y) const;
	/// The height that holds all entries at the current width.
	void recalc_size();

	scr_size get_min_size() const override { return size; }
	scr_size get_max_size() const override { return size; }
	bool infowin_event(const event_t *ev) override;
	void draw(scr_coord offset) override;

	static constexpr scr_coord_val BORDER = 4;

private:
	int columns() const;
	int rows() const;
	/// For a point relative to the component.
	int slot_at(scr_coord_val x, scr_coord_val y) const;

	vector_tpl<image_data_t *> *images;
	scr_size grid{16, 16};
	scr_coord placement{16, 16};
	bool fill_horizontally = true;
	uint8 player_nr = 0;
};

/// A multi-tile building assembled from its tile images. Reports its layout when clicked.
class gui_building_t : public gui_action_creator_t, public gui_component_t {
public:
	gui_building_t(const building_desc_t *desc = nullptr, int layout = 0);
	~gui_building_t() override;

	void init(const building_desc_t *desc, int layout);

	scr_size get_min_size() const override;
	scr_size get_max_size() const override { return get_min_size(); }
	bool infowin_event(const event_t *ev) override;
	void draw(scr_coord offset) override;

private:
	void clear();

	const building_desc_t *desc = nullptr;
	int layout = 0;
	vector_tpl<gui_image_t *> images;
	scr_coord tl;
	scr_coord br;
};
