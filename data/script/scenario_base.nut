// Loaded for scenario machines after "script_base.nut": the classes the game fills for scenarios, the names of
// companies and tools that rules take, and the saving of the table "persistent" with the game.

// The rules of the scenario, set with forbid_... and allow_...
class rules {
}

class debug {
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
		// The keys in their order, numbers first: a table hands them out in an order that follows its history,
		// and the table that the text gives back would give another.
		local numbers = [], words = [], others = []
		foreach (key, element in value) {
			local kind = type(key)
			if (kind == "integer" || kind == "float") {
				numbers.append(key)
			}
			else if (kind == "string") {
				words.append(key)
			}
			else {
				others.append(key)
			}
		}
		numbers.sort()
		words.sort()
		local text = "{"
		foreach (keys in [numbers, words, others]) {
			foreach (key in keys) {
				text += "[" + recursive_save(key) + "] = " + recursive_save(value.rawget(key)) + ","
			}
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
