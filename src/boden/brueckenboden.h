#pragma once

#include "boden/grund.h"

/// The deck of a bridge, or a bridge end on the surface. Its way has a slope of its own.
class brueckenboden_t : public grund_t {
public:
	brueckenboden_t(koord3d pos, slope_t::type grund_hang, slope_t::type weg_hang);

	const char *get_name() const override { return "Brueckenboden"; }
	typ get_typ() const override { return brueckenboden; }
	void rotate90() override;
	sint8 get_weg_yoff() const override;
	slope_t::type get_weg_hang() const override { return weg_hang; }
	void calc_image_internal(bool calc_only_snowline_change) override;
	void rdwr(loadsave_t *file) override;
	/// The bridge's name before the text of the ground.
	void info(cbuffer_t &buf) const override;

private:
	/// For a saved game that lost the bridge of this ground: the public service's bridge for the way here.
	void add_replacement_bridge();

	slope_t::type weg_hang;
};
