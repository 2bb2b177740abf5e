#pragma once

#include "boden/boden.h"

class tunnel_desc_t;

/// The ground of a tunnel; as a surface ground it is a portal tile.
class tunnelboden_t : public boden_t {
public:
	tunnelboden_t(koord3d pos, slope_t::type slope) : boden_t(pos, slope) {}

	const char *get_name() const override { return "Tunnelboden"; }
	typ get_typ() const override { return tunnelboden; }
	slope_t::type get_weg_hang() const override { return ist_karten_boden() ? slope_t::flat : slope; }
	void calc_image_internal(bool calc_only_snowline_change) override;
	void rdwr(loadsave_t *file) override;
	/// At a portal, the tunnel's name before the text of the ground.
	void info(cbuffer_t &buf) const override;

private:
	/// A record without its portal gets one: the tunnel of the way on it, or the named one.
	void add_missing_portal(const tunnel_desc_t *desc);
};
