#pragma once

#include <array>
#include <string>

#include "dataobj/koord.h"
#include "tpl/weighted_vector_tpl.h"
#include "veltypes.h"

class building_desc_t;
class gebaeude_t;
class player_t;

/// A city: its area, its name, its inhabitants and the cities and attractions its passengers go to. What the world
/// needs of it; growth, traffic and statistics come with the cities.
class stadt_t {
public:
	/// The columns of the month and year statistics.
	enum { HIST_CITIZENS = 0, HIST_PAS_TRANSPORTED = 4, HIST_PAS_GENERATED = 6, HIST_MAIL_TRANSPORTED = 7,
	    HIST_MAIL_GENERATED = 9, HIST_GOODS_RECEIVED = 10, HIST_GOODS_NEEDED = 11, MAX_CITY_HISTORY = 13 };
	enum { MAX_CITY_HISTORY_MONTHS = 12 };

	/// City rules: the weight factor of city buildings that share a cluster, and the building density in percent
	/// above which a city's area gets a margin of two tiles.
	static inline sint32 cluster_factor = 10;
	static inline sint32 min_building_density = 25;

	stadt_t(player_t *owner, koord pos, sint32 citizens);
	/// Its tiles no longer name it; a world being torn down leaves them alone.
	~stadt_t();
	stadt_t(const stadt_t &) = delete;
	stadt_t &operator=(const stadt_t &) = delete;

	/// Reads "cityrules.tab" of the user folder, else "config/cityrules.tab" of the pak folder; a missing file is fatal.
	static bool cityrules_init(const std::string &objfilename);

	const char *get_name() const { return name.c_str(); }
	void set_name(const char *new_name) { name = new_name; }
	koord get_pos() const { return pos; }
	/// The north-west corner of the city's area.
	koord get_linksoben() const { return lo; }
	/// The south-east corner, just outside the area.
	koord get_rechtsunten() const { return ur; }
	void set_area(koord lower, koord upper)
	{
		lo = lower;
		ur = upper;
	}
	sint32 get_einwohner() const { return citizens; }
	sint64 get_finance_history_month(int month, int type) const { return city_history_month[month][type]; }
	sint64 get_finance_history_year(int year, int type) const { return city_history_year[year][type]; }

	/// Adds every tile of the building that stands on the map, weighted by level; ordered keeps the list by
	/// position and leaves the area alone (loading). Null does nothing.
	void add_gebaeude_to_stadt(gebaeude_t *building, bool ordered = false);
	/// Unbinds the tile and recomputes the area, also when the tile was not the city's.
	void remove_gebaeude_from_stadt(gebaeude_t *tile);
	const weighted_vector_tpl<gebaeude_t *> &get_buildings() const { return buildings; }
	bool has_townhall() const { return townhall; }
	/// The layout (0 to 15) that faces the building with its origin at k to a road, its footprint within maxsize;
	/// -1 for none. Without may_draw_random (a window asks) a free choice takes its first option instead of a
	/// synchronous random number.
	static int orient_city_building(koord k, const building_desc_t *desc, koord maxsize, bool may_draw_random = true);
	/// Widens the area to hold the position.
	void pruefe_grenzen(koord k);
	/// The area from the tiles, headquarters left out.
	void recalc_city_size();

	void step(uint32 delta_t);
	void new_month(bool locality_changed);

	void add_target_city(stadt_t *city);
	void recalc_target_cities();
	void recalc_target_attractions();
	void add_target_attraction(gebaeude_t *attraction);
	/// The world takes entries out of these directly.
	weighted_vector_tpl<stadt_t *> &get_target_cities() { return target_cities; }
	weighted_vector_tpl<gebaeude_t *> &get_target_attractions() { return target_attractions; }

private:
	std::string name;
	player_t *owner;
	koord pos, lo, ur;
	sint32 citizens;
	std::array<std::array<sint64, MAX_CITY_HISTORY>, MAX_CITY_HISTORY_MONTHS> city_history_month = {};
	std::array<std::array<sint64, MAX_CITY_HISTORY>, 25> city_history_year = {};
	weighted_vector_tpl<stadt_t *> target_cities;
	weighted_vector_tpl<gebaeude_t *> target_attractions;
	weighted_vector_tpl<gebaeude_t *> buildings;
	bool townhall = false;
	/// The area includes a margin of two tiles.
	bool bounds_with_margin = false;
};
