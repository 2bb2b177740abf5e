// A bar that shows one or more values against a common base, as nested bars.
#pragma once

#include "display/velcolor.h"
#include "gui/components/gui_component.h"
#include "tpl/slist_tpl.h"

class gui_speedbar_t : public gui_component_t {
public:
	/// A base of 0 counts as 1.
	void set_base(sint32 base) { this->base = base ? base : 1; }
	/// The value stays the caller's; the one added last is drawn first.
	void add_color_value(const sint32 *value, PIXVAL color);
	void set_vertical(bool yes) { vertical = yes; }

	scr_size get_min_size() const override;
	scr_size get_max_size() const override;
	void draw(scr_coord offset) override;

private:
	struct info_t {
		const sint32 *value;
		PIXVAL color;
		sint32 last;
	};
	slist_tpl<info_t> values;
	sint32 base = 100;
	bool vertical = false;
};
