/*
 * Gives the text key of a goods category and feeds the values of the goods into the checksum.
 */
#include "descriptor/goods_desc.h"

#include <array>

#include "network/checksum.h"
#include "utils/velstring.h"

const char *goods_desc_t::get_catg_name() const
{
	static const auto names = [] {
		std::array<std::string, 32> keys = {"special freight"};
		for (size_t i = 1; i < keys.size(); i++) {
			keys[i] = format_string("CATEGORY_%02zu", i);
		}
		return keys;
	}();
	// The remainder keeps the index within the 32 names: category 33 shares CATEGORY_01.
	return names[catg % names.size()].c_str();
}

void goods_desc_t::calc_checksum(checksum_t *checksum) const
{
	checksum->input_all(value, catg, speed_bonus, weight_per_unit);
}
