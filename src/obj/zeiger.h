#pragma once

#include "velobj.h"

/// The map cursor that the input and the tools move over the map. It can mark a rectangle of tiles around itself;
/// no object list ever deletes it.
class zeiger_t : public obj_no_info_t {
public:
	/// A y offset of 4 makes the cursor mark its area at each move.
	static constexpr sint8 MARKS_AREA = 4;

	zeiger_t(koord3d pos, player_t *owner);
	explicit zeiger_t(loadsave_t *file);

	const char *get_name() const override { return "Zeiger"; }
	typ get_typ() const override { return zeiger; }
	image_id get_image() const override { return image; }
	image_id get_front_image() const override { return foreground_image; }
	bool has_managed_lifecycle() const override { return true; }

	void change_pos(koord3d new_pos);
	void set_image(image_id new_image);
	void set_foreground_image(image_id new_image);
	/// With center the cursor stands in the middle of the area, else at new_offset inside it.
	void set_area(koord new_area, bool center, koord new_offset = koord(0, 0));
	koord get_area() const { return area; }
	koord get_offset() const { return offset; }

private:
	void mark(bool on) const;

	koord area, offset;
	image_id image = IMG_EMPTY, foreground_image = IMG_EMPTY;
};
