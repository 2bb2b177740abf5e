#pragma once

#include "dataobj/koord.h"
#include "descriptor/skin_desc.h"

class building_desc_t;
class settings_t;

/// One tile of one layout of a building.
class building_tile_desc_t : public obj_desc_t {
public:
	static constexpr obj_type TYPE = obj_tile;
	building_tile_desc_t() : obj_desc_t(TYPE) {}

	const building_desc_t *building = nullptr; ///< set when the building is registered
	uint8 seasons = 1;
	uint8 phases = 0; ///< of the animation
	uint16 index = 0; ///< among the tiles of the building

	image_id get_background(uint8 phase, uint8 height, uint8 season) const
	{
		return get_child_or_empty<image_array_t>(2 * season).get_image_id(height, phase);
	}

	image_id get_foreground(uint8 phase, uint8 season) const
	{
		return get_child_or_empty<image_array_t>(2 * season + 1).get_image_id(0, phase);
	}

	bool has_image() const { return get_background(0, 0, 0) != IMG_EMPTY || get_foreground(0, 0) != IMG_EMPTY; }

	uint8 get_layout() const;
	/// The position within its layout.
	koord get_offset() const;
};

class building_desc_t : public obj_desc_timelined_t {
public:
	static constexpr obj_type TYPE = obj_building;
	/// The child at which the tiles begin.
	static constexpr size_t FIRST_TILE = 2;
	/// As price or maintenance: the game settings decide.
	static constexpr sint32 COST_FROM_SETTINGS = INT32_MAX;
	building_desc_t() : obj_desc_timelined_t(TYPE) {}

	enum btype : sint32 {
		attraction_city = 1,
		attraction_land = 2,
		monument = 3,
		factory = 4,
		townhall = 5,
		misc = 6,
		headquarter = 7,
		harbour = 11,
		depot = 33,
		station = 34,
		station_extension = 35,
		flat_harbour = 36,
		residential = 37,
		commercial = 38,
		industrial = 39
	};

	enum flag_t : uint32 { FLAG_NO_INFO = 1, FLAG_NO_PIT = 2, FLAG_NEED_GROUND = 4, FLAG_HAS_CURSOR = 8 };
	enum enables_t : uint8 { ENABLES_PAX = 1, ENABLES_MAIL = 2, ENABLES_FREIGHT = 4 };
	enum underground_t : uint8 { ABOVEGROUND_ONLY, UNDERGROUND_ONLY, ABOVE_AND_UNDERGROUND };

	btype type = {};
	uint16 animation_time = 300; ///< per phase
	/// The way type of stations and depots, the level of headquarters, the clusters of city buildings, or the
	/// population at which a town hall or an attraction is due.
	uint32 extra_data = 0;
	koord size; ///< of the even layouts
	uint32 flags = 0;
	uint16 level = 0;
	uint8 layouts = 0;
	uint8 enables = 0;
	uint8 chance = 100;
	sint32 price = COST_FROM_SETTINGS;
	sint32 maintenance = COST_FROM_SETTINGS;
	uint16 capacity = 0;
	climate_bits allowed_climates = 0xFFFE;
	uint8 allow_underground = ABOVEGROUND_ONLY;

	btype get_type() const { return type; }
	bool is_attraction() const { return type == attraction_city || type == attraction_land; }
	bool is_city_building() const { return type == residential || type == commercial || type == industrial; }
	bool is_connected_with_town() const;
	bool can_be_built_underground() const { return allow_underground != ABOVEGROUND_ONLY; }
	bool can_be_built_aboveground() const { return allow_underground != UNDERGROUND_ONLY; }

	uint16 get_capacity() const { return capacity; }
	uint16 get_mail_level() const;
	/// -1 for other buildings.
	sint32 get_headquarters_level() const { return type == headquarter ? static_cast<sint32>(extra_data) : -1; }
	waytype_t get_finance_waytype() const;
	sint64 get_price(const settings_t &settings) const;
	sint64 get_maintenance(const settings_t &settings) const;

	koord get_size(uint8 layout) const { return layout & 1 ? koord(size.y, size.x) : size; }
	sint32 get_area() const { return size.x * size.y; }
	/// Over all layouts.
	size_t get_tile_count() const { return static_cast<size_t>(get_area()) * layouts; }

	/// Folds a layout onto those that exist.
	uint8 adjust_layout(uint8 layout) const;
	/// Never null: ends the program for a tile that does not exist.
	const building_tile_desc_t *get_tile(uint8 layout, sint16 x, sint16 y) const;

	/// Image 0 is the cursor, image 1 the icon.
	const skin_desc_t &get_cursor() const;

	void calc_checksum(checksum_t *checksum) const;

private:
	sint64 get_cost_from_settings(const settings_t &settings) const;
};
