/*
 * Rail track that answers the monorail way type, built from a shared default descriptor or from a
 * saved record.
 */
#pragma once

#include "boden/wege/schiene.h"

class monorail_t : public schiene_t {
public:
	static inline const way_desc_t *default_monorail = nullptr;

	monorail_t() { set_desc(default_monorail); }
	explicit monorail_t(loadsave_t *file) : schiene_t() { rdwr(file); }

	waytype_t get_waytype() const override { return monorail_wt; }
	void rdwr(loadsave_t *file) override;
};
