#pragma once

#include "player/ai.h"

/// The computer player that carries freight between factories.
class ai_goods_t : public ai_t {
public:
	explicit ai_goods_t(uint8 player_nr);

	uint8 get_ai_id() const override { return 2; }
};
