// Loaded for scenario machines after "script_base.nut": the classes the game fills for scenarios, the names of
// companies and tools that rules take, and the saving of the table "persistent" with the game.

// The rules of the scenario, set with forbid_... and allow_...
class rules {
}

class debug {
}

// Defined only where the game has not defined them already.
foreach (name, value in {
	player_all = 15
	wt_all = -1, wt_road = 1, wt_rail = 2, wt_water = 3
	tool_remover = 0x1001, tool_raise_land = 0x1002, tool_lower_land = 0x1003, tool_setslope = 0x1004,
	tool_restoreslope = 0x1005, tool_build_way = 0x100e, tool_build_bridge = 0x100f,
	tool_build_tunnel = 0x1010, tool_remove_way = 0x1011, tool_build_station = 0x1013,
	tool_build_roadsign = 0x1014, tool_build_depot = 0x1015
}) {
	if (!(name in getconsttable())) {
		getconsttable()[name] <- value
	}
}

// What the scenario keeps across saving and loading; scripts put plain values, arrays and tables into it.
persistent <- {}

// A value as script text that evaluates to an equal value.
function recursive_save(value)
{
	switch (type(value)) {
	case "integer":
	case "float":
	case "bool":
		return value.tostring()
	case "null":
		return "null"
	case "string":
		local text = "\""
		foreach (c in value) {
			if (c == '"' || c == '\\') {
				text += "\\" + c.tochar()
			}
			else if (c == '\n') {
				text += "\\n"
			}
			else if (c == '\r') {
				text += "\\r"
			}
			else if (c == '\t') {
				text += "\\t"
			}
			else {
				text += c.tochar()
			}
		}
		return text + "\""
	case "array":
		local text = "["
		foreach (element in value) {
			text += recursive_save(element) + ","
		}
		return text + "]"
	case "table":
		local text = "{"
		foreach (key, element in value) {
			text += "[" + recursive_save(key) + "] = " + recursive_save(element) + ","
		}
		return text + "}"
	}
	return "null"
}

function save()
{
	return "persistent = " + recursive_save(persistent)
}

function resume_game()
{
}
