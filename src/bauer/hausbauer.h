#pragma once

#include "dataobj/koord.h"
#include "descriptor/building_desc.h"
#include "tpl/vector_tpl.h"

class gebaeude_t;
class player_t;

/// Keeps the building descriptors. Partly built: the lists of the other kinds and their searches come with the
/// builders.
class hausbauer_t {
public:
	/// The foundation of elevated ways; may be null.
	static inline const building_desc_t *elevated_foundation_desc = nullptr;
	static inline sint16 largest_city_building_area = 1;
	/// Every monument, by level and name.
	static inline vector_tpl<const building_desc_t *> monuments;
	/// The monuments not yet standing on the map.
	static inline vector_tpl<const building_desc_t *> unbuilt_monuments;

	/// False when the building would take the name of a factory's.
	static bool register_desc(building_desc_t *desc);
	/// Ends the program when a city building is too large.
	static bool successfully_loaded();

	/// Removes the building that the tile belongs to with all its tiles, booking each to the player; foundations
	/// give the land back. Factory buildings stay until factories can be taken off the map.
	static void remove(player_t *player, const gebaeude_t *gb);

	/// Every monument is unbuilt again.
	static void new_world();

	/// A random city building of the kind for the level, or the lowest level above with one (up to six above),
	/// available at the time (0 any), allowed in the climate (MAX_CLIMATES any), between the two sizes (also
	/// turned), weighted by chance and by sharing a cluster bit; null when none fits.
	static const building_desc_t *get_residential(
	    sint32 level, uint16 time, climate cl, uint32 clusters, koord minsize, koord maxsize);
	static const building_desc_t *get_commercial(
	    sint32 level, uint16 time, climate cl, uint32 clusters, koord minsize, koord maxsize);
	static const building_desc_t *get_industrial(
	    sint32 level, uint16 time, climate cl, uint32 clusters, koord minsize, koord maxsize);

	/// Null for an unknown name.
	static const building_desc_t *get_desc(const char *name);

	/// The tile of that index within the named building, an index beyond the tiles folded onto them; null for an
	/// unknown name.
	static const building_tile_desc_t *find_tile(const char *name, sint32 index);

	/// Forgets every kind, for the next pak set.
	static void reset();
};
