#pragma once

#include "obj/roadsign.h"

/// A signal beside a track or other non-road way; its aspect (the sign's state, 0 to 3) is set by the convoys.
class signal_t : public roadsign_t {
public:
	/// The aspects a convoy sets; next_red is shown by pre- and priority signals before a red main signal.
	enum aspect_t : uint8 { red = 0, green = 1, next_red = 2 };

	using roadsign_t::roadsign_t;
	/// A signal whose kind is missing becomes the default signal; its aspect starts at 0.
	explicit signal_t(loadsave_t *file);

	const char *get_name() const override { return "Signal"; }
	typ get_typ() const override { return obj_t::signal; }
	void info(cbuffer_t &buf) const override;
	void calc_image() override;
	/// Redraws only when the aspect changes.
	void set_aspect(aspect_t a)
	{
		if (get_state() != a) {
			set_state(a);
			calc_image();
		}
	}
};
