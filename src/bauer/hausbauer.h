#pragma once

#include "dataobj/koord.h"
#include "dataobj/koord3d.h"
#include "descriptor/building_desc.h"
#include "tpl/vector_tpl.h"

class gebaeude_t;
class player_t;
class tool_t;
class tool_selector_t;

/// The building builder: keeps the building descriptors sorted by kind, chooses among them, and puts buildings on
/// the map and takes them off again. Every random choice draws from velrand, so all machines choose alike.
class hausbauer_t {
public:
	/// The tool numbers of the building tools.
	static constexpr uint16 TOOL_BUILD_STATION = 0x1013, TOOL_BUILD_DEPOT = 0x1015, TOOL_HEADQUARTER = 0x101B;

	/// The foundation of elevated ways; may be null.
	static inline const building_desc_t *elevated_foundation_desc = nullptr;
	static inline sint16 largest_city_building_area = 1;
	/// By level, then name.
	static inline vector_tpl<const building_desc_t *> attractions_land, attractions_city, townhalls, monuments;
	/// By headquarters level, then level, then name.
	static inline vector_tpl<const building_desc_t *> headquarters;
	/// Harbours, depots, stations and their extensions: by enabled goods, capacity, level, then name.
	static inline vector_tpl<const building_desc_t *> station_building;
	/// The monuments not yet standing on the map.
	static inline vector_tpl<const building_desc_t *> unbuilt_monuments;

	/// False when the building would take the name of a factory's; the new descriptor is then not kept.
	static bool register_desc(building_desc_t *desc);
	/// Sorts the descriptors into the lists. Ends the program when a city building is too large.
	static bool successfully_loaded();

	/// Every monument is unbuilt again.
	static void new_world();

	/// Null for an unknown name.
	static const building_desc_t *get_desc(const char *name);
	/// The tool of a station, depot or headquarters with a menu icon; null for the others.
	static tool_t *get_builder(const building_desc_t *desc);

	/// The tile of that index within the named building, an index beyond the tiles folded onto them; null for an
	/// unknown name.
	static const building_tile_desc_t *find_tile(const char *name, sint32 index);

	/// A random city building of the kind for the level, or the lowest level above with one (up to six above),
	/// available at the time (0 any), allowed in the climate (MAX_CLIMATES any), between the two sizes (also
	/// turned), weighted by chance and by sharing a cluster bit; else one of a lower level; null when none fits.
	static const building_desc_t *get_residential(
	    sint32 level, uint16 time, climate cl, uint32 clusters, koord minsize, koord maxsize);
	static const building_desc_t *get_commercial(
	    sint32 level, uint16 time, climate cl, uint32 clusters, koord minsize, koord maxsize);
	static const building_desc_t *get_industrial(
	    sint32 level, uint16 time, climate cl, uint32 clusters, koord minsize, koord maxsize);
	/// A site's cluster bits, worked out only when a choice among several candidates weighs them.
	struct cluster_source_t {
		uint32 (*get)(const void *site);
		const void *site;
	};
	/// The site of get_city_building(), which a renovation asks about for each kind in turn.
	struct city_site_t {
		uint16 time;
		climate cl;
		cluster_source_t clusters;
		koord minsize, maxsize;
	};
	/// get_residential(), get_commercial() or get_industrial() for the kind.
	static const building_desc_t *get_city_building(building_desc_t::btype kind, sint32 level, const city_site_t &site);

	/// A town hall or city attraction due at exactly that population, by chance; null for other kinds.
	static const building_desc_t *get_special(
	    uint32 bev, building_desc_t::btype kind, uint16 time, bool ignore_retire, climate cl);
	/// The first headquarters of the level available at the time.
	static const building_desc_t *get_headquarters(sint32 level, uint16 time);
	/// Any entry of the list with a chance, by chance.
	static const building_desc_t *get_random_desc(
	    const vector_tpl<const building_desc_t *> &list, uint16 time, bool ignore_retire, climate cl);
	/// A station building above ground for a computer player: small and low ones preferred. Enables 0: any goods.
	static const building_desc_t *get_random_station(
	    building_desc_t::btype kind, waytype_t wt, uint16 time, uint8 enables);

	/// The list of a kind; for monuments the unbuilt ones. Null for kinds without one.
	static const vector_tpl<const building_desc_t *> *get_list(building_desc_t::btype kind);
	/// The list of a residential, commercial or industrial kind; null for the others.
	static const vector_tpl<const building_desc_t *> *get_citybuilding_list(building_desc_t::btype kind);

	/// Adds the tools of the kind (and, but for headquarters, the way type) available now to a toolbar.
	static void fill_menu(tool_selector_t *tool_selector, building_desc_t::btype kind, waytype_t wt, sint16 sound);

	/// Builds every tile of the building at the origin pos on the surface, with foundations on land. The param
	/// is the fabrik_t of a factory building, the halthandle_t of the station receiving a station building, else
	/// null. The first building object made, or null when no tile was built.
	static gebaeude_t *build(
	    player_t *player, koord3d pos, sint32 layout, const building_desc_t *desc, void *param = nullptr);
	/// Builds the single tile of a station building, station extension or depot on the ground at exactly pos,
	/// fitting the layout of a station to its neighbours. The param is the receiving station's halthandle_t.
	static gebaeude_t *build_station_extension_depot(
	    player_t *player, koord3d pos, sint32 layout, const building_desc_t *desc, void *param = nullptr);
	/// Removes the building that the tile belongs to with all its tiles, booking each to the player; the land
	/// gets its natural ground back.
	static void remove(player_t *player, const gebaeude_t *gb);

	/// Forgets every kind, for the next pak set.
	static void reset();
	/// The tool registry is about to delete the building tools it owns: the descriptors let go of them.
	static void forget_builders();
};
