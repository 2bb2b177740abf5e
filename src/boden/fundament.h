#pragma once

#include "boden/grund.h"

/// The flat foundation under a building; on a slope it stands at the slope's highest corner.
class fundament_t : public grund_t {
public:
	fundament_t(koord3d pos, slope_t::type slope);
	fundament_t(loadsave_t *file, koord pos);

	const char *get_name() const override { return "Fundament"; }
	typ get_typ() const override { return fundament; }
	void calc_image_internal(bool calc_only_snowline_change) override;
};
