// A single image placed in the component by an alignment.
#pragma once

#include "display/velcolor.h"
#include "display/velimg.h"
#include "gui/components/gui_component.h"

class gui_image_t : public gui_component_t {
public:
	explicit gui_image_t(image_id id = IMG_EMPTY, uint8 player_nr = 0, uint16 alignment = 0, bool remove_offset = false);

	/// With remove_offset the image's top left lands at the component's corner.
	void set_image(image_id id, bool remove_offset = false);
	image_id get_image() const { return id; }
	void set_player_nr(uint8 nr) { player_nr = nr; }
	/// Not 0: drawn blended with this colour and flags.
	void set_color_index(FLAGGED_PIXVAL c) { color_index = c; }
	void set_alignment(uint16 a) { alignment = a; }

	/// The image decides the size, whatever is asked, unless there is none.
	void set_size(scr_size size) override;
	using gui_component_t::set_size;
	scr_size get_min_size() const override;
	scr_size get_max_size() const override { return get_min_size(); }
	void draw(scr_coord offset) override;

private:
	uint16 alignment;
	image_id id;
	uint8 player_nr;
	scr_coord remove_offset;
	bool remove_enabled;
	FLAGGED_PIXVAL color_index = 0;
};

/// A swatch of one colour in a sunken frame.
class gui_colorbox_t : public gui_component_t {
public:
	explicit gui_colorbox_t(PIXVAL color = 0);
	void set_color(PIXVAL c) { color = c; }
	void set_max_size(scr_size s) { max_size = s; }
	scr_size get_min_size() const override;
	scr_size get_max_size() const override;
	void draw(scr_coord offset) override;

private:
	PIXVAL color;
	scr_size max_size;
};
