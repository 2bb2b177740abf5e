#pragma once

#include "descriptor/obj_desc.h"

class goods_desc_t : public obj_named_desc_t {
public:
	static constexpr obj_type TYPE = obj_good;
	static constexpr uint8 NO_COLOR = 255;
	goods_desc_t() : obj_named_desc_t(TYPE) {}

	uint16 value = 0;        ///< base price of one unit
	uint16 scaled_value = 0; ///< with the game's price multiplier
	uint8 catg = 0;          ///< 0 for goods that travel only with their own kind
	uint8 catg_index = 0;    ///< goods with the same index share vehicles and routes
	uint8 goods_index = 0;
	uint8 color = NO_COLOR;
	uint16 speed_bonus = 0;
	uint16 weight_per_unit = 100; ///< kilograms

	// Translator keys.
	const char *get_catg_name() const;
	const char *get_mass_unit() const { return get_text(2); }

	uint8 get_catg_index() const { return catg_index; }
	uint16 get_weight_per_unit() const { return weight_per_unit; }
	bool is_interchangeable(const goods_desc_t *other) const { return catg_index == other->catg_index; }

	void calc_checksum(checksum_t *checksum) const;
};
