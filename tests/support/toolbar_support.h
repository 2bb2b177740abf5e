#pragma once

#include <string>
#include <vector>

#include "gui/tool_selector.h"
#include "veltool.h"

class player_t;

/// The tools shown by the toolbars that the metatool opens, in their order, as the player sees them.
inline std::vector<tool_t *> tools_of_toolbars(const char *metatool, player_t *player)
{
	std::vector<tool_t *> shown;
	for (toolbar_t *bar : tool_t::toolbar_tool) {
		bool lists = false;
		for (const tool_t *tool : bar->get_tools()) {
			lists |= tool->command_key == tool_t::METATOOL_KEY && tool->get_default_param(player) &&
			    std::string(tool->get_default_param(player)) == metatool;
		}
		if (!lists) {
			continue;
		}
		bar->update(player);
		const auto *selector = static_cast<const tool_selector_t *>(bar->get_tool_selector());
		for (uint32 i = 0; selector && i < selector->get_tool_count(); i++) {
			shown.push_back(selector->get_tool(i));
		}
	}
	return shown;
}
