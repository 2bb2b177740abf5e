#pragma once

#include "veltypes.h"

/// What all moving objects share.
class vehicle_base_t {
public:
	/// The screen length of a diagonal step, in 1/1024 of a straight one.
	static inline uint16 diagonal_multiplier = 724;
	static inline uint8 diagonal_vehicle_steps_per_tile = 181;
	/// The same in the game being loaded, whose positions have to be converted.
	static inline uint8 old_diagonal_vehicle_steps_per_tile = 181;

	/// Neither may be 0.
	static void set_diagonal_multiplier(uint32 multiplier, uint32 old_multiplier)
	{
		diagonal_multiplier = multiplier;
		diagonal_vehicle_steps_per_tile = diagonal_steps(multiplier);
		old_diagonal_vehicle_steps_per_tile = diagonal_steps(old_multiplier);
	}

private:
	static uint8 diagonal_steps(uint32 multiplier) { return 130560 / multiplier + 1; }
};
