#pragma once

#include "boden/grund.h"

/// Plain land.
class boden_t : public grund_t {
public:
	boden_t(koord3d pos, slope_t::type slope) : grund_t(pos) { this->slope = slope; }
	/// Reads the common record and the compact tree list.
	boden_t(loadsave_t *file, koord pos);

	const char *get_name() const override;
	typ get_typ() const override { return boden; }
	bool ist_natur() const override { return flags < is_halt_flag; }
	void calc_image_internal(bool calc_only_snowline_change) override;
	void rdwr(loadsave_t *file) override;

private:
	void rdwr_trees(loadsave_t *file);
	/// The image of a road with a sidewalk on this ground, with snow where it lies.
	image_id sidewalk_image(slope_t::type disp_slope) const;
};
