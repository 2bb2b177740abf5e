#pragma once

#include "veltypes.h"

/// An object that the world steps every frame. What its step returns tells the list what to do with it.
class sync_steppable {
public:
	enum sync_result : uint8 { SYNC_OK = 0, SYNC_REMOVE = 1, SYNC_DELETE = 2 };

	virtual sync_result sync_step(uint32 delta_t) = 0;
	virtual ~sync_steppable() = default;
};
