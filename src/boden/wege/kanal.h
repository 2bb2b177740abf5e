/*
 * A way of the water type that starts with the shared default descriptor or reads its record from
 * a file.
 */
#pragma once

#include "boden/wege/weg.h"

/// A canal.
class kanal_t : public weg_t {
public:
	static inline const way_desc_t *default_kanal = nullptr;

	kanal_t() { set_desc(default_kanal); }
	explicit kanal_t(loadsave_t *file) { rdwr(file); }

	waytype_t get_waytype() const override { return water_wt; }
	void rdwr(loadsave_t *file) override;
};
