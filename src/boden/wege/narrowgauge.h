/*
 * Rail track of the narrow gauge way type; it reserves like schiene_t but checks its descriptor's
 * way type after loading.
 */
#pragma once

#include "boden/wege/schiene.h"

class narrowgauge_t : public schiene_t {
public:
	static inline const way_desc_t *default_narrowgauge = nullptr;

	narrowgauge_t() { set_desc(default_narrowgauge); }
	explicit narrowgauge_t(loadsave_t *file) : schiene_t() { rdwr(file); }

	waytype_t get_waytype() const override { return narrowgauge_wt; }
	void rdwr(loadsave_t *file) override;
};
