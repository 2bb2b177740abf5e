// Cities. So far the process-wide growth rules that the pak set brings.
#pragma once

#include <string>

class stadt_t {
public:
	/// Reads "cityrules.tab" of the user folder, else "config/cityrules.tab" of the pak folder; a missing file is fatal.
	static bool cityrules_init(const std::string &objfilename);
};
