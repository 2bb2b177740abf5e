#pragma once

#include "player/ai.h"

/// The computer player that carries passengers from a city to other cities, attractions and factories.
class ai_passenger_t : public ai_t {
public:
	explicit ai_passenger_t(uint8 player_nr);

	uint8 get_ai_id() const override { return 3; }
};
