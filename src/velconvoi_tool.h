// The tool that carries player commands to convoys, so that a network game runs them on every machine.
#pragma once

#include "veltool.h"

/// Its parameter is "letter,convoy id" with an optional ",argument"; see convoi_t::execute_command().
class tool_change_convoi_t : public tool_t {
public:
	static constexpr uint16 ID = 0x2018;
	tool_change_convoi_t() : tool_t(ID) {}
	/// Always false: the tool acts when selected and is never kept selected.
	bool init(player_t *player) override;
};
