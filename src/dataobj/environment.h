#pragma once

#include "veltypes.h"

/// The user's preferences and the program-wide environment.
class env_t {
public:
	/// Log level, see log_t::level_t.
	static inline uint8 verbose_debug = 0;
};
