// Basic types shared by the whole game.
#pragma once

#include <cstddef>
#include <cstdint>

using sint8 = std::int8_t;
using uint8 = std::uint8_t;
using sint16 = std::int16_t;
using uint16 = std::uint16_t;
using sint32 = std::int32_t;
using uint32 = std::uint32_t;
using sint64 = std::int64_t;
using uint64 = std::uint64_t;

/// The kind of a way and of what runs on it. The numbers are stored in pak files and saved games.
enum waytype_t : sint16 {
	invalid_wt = -1,
	ignore_wt = 0,
	road_wt = 1,
	track_wt = 2,
	water_wt = 3,
	overheadlines_wt = 4,
	monorail_wt = 5,
	maglev_wt = 6,
	tram_wt = 7,
	narrowgauge_wt = 8,
	air_wt = 16,
	powerline_wt = 128,
	any_wt = 255 ///< matches every way in searches
};

enum climate : uint8 {
	water_climate,
	desert_climate,
	tropic_climate,
	mediterran_climate,
	temperate_climate,
	tundra_climate,
	rocky_climate,
	arctic_climate,
	MAX_CLIMATES
};

/// A set of climates: bit c stands for climate c.
using climate_bits = uint16;
constexpr climate_bits ALL_CLIMATES = (1 << MAX_CLIMATES) - 1;
