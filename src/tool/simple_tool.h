// The command tools that windows and the network create by number.
#pragma once

#include "veltool.h"

/// Posts its parameter "type,text" as a news message; type 0 to 10, with 0x8000 a local server notice.
class tool_add_message_t : public tool_t {
public:
	static constexpr uint16 ID = 0x2020;
	tool_add_message_t() : tool_t(ID) {}
	/// Always false: the tool acts when selected and is never kept selected.
	bool init(player_t *player) override;
};

/// A new tool of that number, owned by the caller; null (with an error logged) for a number that has none.
tool_t *create_tool(int id);
