#pragma once

#include "descriptor/building_desc.h"

/// Keeps the building descriptors. Partly built: the lists by kind, the city buildings by level and the searches
/// come with the builders.
class hausbauer_t {
public:
	/// The foundation of elevated ways; may be null.
	static inline const building_desc_t *elevated_foundation_desc = nullptr;
	static inline sint16 largest_city_building_area = 1;

	/// False when the building would take the name of a factory's.
	static bool register_desc(building_desc_t *desc);
	/// Ends the program when a city building is too large.
	static bool successfully_loaded();

	/// Null for an unknown name.
	static const building_desc_t *get_desc(const char *name);

	/// The tile of that index within the named building, or null.
	static const building_tile_desc_t *find_tile(const char *name, sint32 index);

	/// Forgets every kind, for the next pak set.
	static void reset();
};
