// Which numbers name tools, for numbers that come from outside (a network command).
#pragma once

/// Whether create_tool() makes a tool of that number.
bool is_tool_id(int id);
