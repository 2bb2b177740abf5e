/*
 * Declares a ground that answers its own name and type and overrides both the image calculation
 * and the record.
 */
#pragma once

#include "boden/grund.h"

/// The ground of an elevated way.
class monorailboden_t : public grund_t {
public:
	monorailboden_t(koord3d pos, slope_t::type slope);

	const char *get_name() const override { return "Monorailboden"; }
	typ get_typ() const override { return monorailboden; }
	void calc_image_internal(bool calc_only_snowline_change) override;
	void rdwr(loadsave_t *file) override;
};
