#pragma once

#include "veltypes.h"

class skin_desc_t;
class tool_t;

/// The building tools that the registries of ways, bridges and tunnels make for their descriptors. The tools
/// belong to tool_t::general_tool; the descriptors only point at them.
namespace builder_tools {

/// A tool of that number for the named descriptor, with the cursor skin's second image as its icon (empty
/// without one), appended to tool_t::general_tool. A sign's skin is the other way round: icon first (icon_first),
/// and then the second image is the tool's cursor.
tool_t *make(uint16 id, const char *desc_name, const skin_desc_t &cursor, bool icon_first = false);
/// As make(), with the skin's first image as the tool's map cursor (empty without one): bridges and tunnels.
tool_t *make_with_cursor(uint16 id, const char *desc_name, const skin_desc_t &cursor);
/// Takes the tool out of tool_t::general_tool and deletes it; tool is null afterwards. Nothing for null.
void remove(tool_t *&tool);
/// The world's month count for availability; 0 (any date) without a world or a timeline.
uint16 timeline_date();

} // namespace builder_tools
