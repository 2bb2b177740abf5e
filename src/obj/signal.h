#pragma once

#include "obj/roadsign.h"

/// A signal beside a track or other non-road way; its aspect (the sign's state, 0 to 3) is set by the convoys.
class signal_t : public roadsign_t {
public:
	using roadsign_t::roadsign_t;
	/// A signal whose kind is missing becomes the default signal; its aspect starts at 0.
	explicit signal_t(loadsave_t *file);

	const char *get_name() const override { return "Signal"; }
	typ get_typ() const override { return obj_t::signal; }
	void info(cbuffer_t &buf) const override;
	void calc_image() override;
};
