/*
 * A schiene_t with its own way type; loading runs the rail record first and then checks the
 * descriptor's type.
 */
#pragma once

#include "boden/wege/schiene.h"

class maglev_t : public schiene_t {
public:
	static inline const way_desc_t *default_maglev = nullptr;

	maglev_t() { set_desc(default_maglev); }
	explicit maglev_t(loadsave_t *file) : schiene_t() { rdwr(file); }

	waytype_t get_waytype() const override { return maglev_wt; }
	void rdwr(loadsave_t *file) override;
};
