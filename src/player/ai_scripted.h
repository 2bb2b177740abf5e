#pragma once

#include "player/ai.h"

/// The computer player whose decisions come from a script. It has no script machine until a script is loaded.
class ai_scripted_t : public ai_t {
public:
	explicit ai_scripted_t(uint8 player_nr);

	uint8 get_ai_id() const override { return 4; }
};
