#pragma once

#include "dataobj/koord.h"
#include "dataobj/koord3d.h"
#include "finder/placefinder.h"
#include "player/velplayer.h"
#include "tpl/vector_tpl.h"
#include "velhalt.h"

class goods_desc_t;
class tool_t;
class vehicle_desc_t;
class way_builder_t;
class way_desc_t;

/// The base of the computer players: which transport kinds a strategy may use, how fast it builds, and the
/// services the strategies share. Every change to the map goes through a general tool or a builder in the
/// player's name, so it is checked and booked as a human player's would be.
class ai_t : public player_t {
public:
	/// All transport kinds off, the construction speed of the user preference.
	explicit ai_t(uint8 player_nr);

	bool has_road_transport() const { return road_transport; }
	bool has_rail_transport() const { return rail_transport; }
	bool has_ship_transport() const { return ship_transport; }
	bool has_air_transport() const { return air_transport; }
	/// A strategy may refuse a value and keep its flag.
	virtual void set_road_transport(bool yes) { road_transport = yes; }
	virtual void set_rail_transport(bool yes) { rail_transport = yes; }
	virtual void set_ship_transport(bool yes) { ship_transport = yes; }
	virtual void set_air_transport(bool yes) { air_transport = yes; }

	sint32 get_construction_speed() const { return construction_speed; }
	/// The exclusive upper bound of the random pause, in world steps, between construction attempts.
	virtual void set_construction_speed(sint32 speed) { construction_speed = speed; }

	void rdwr(loadsave_t *file) override;

	/// What the strategies may spend: the money in the account less a reserve of an eighth of the starting money,
	/// which the monthly bills draw on. Spent down to nothing, a company would be wound up by its first bill.
	bool can_afford(sint64 cost) const;

	/// The numbers of the general tools the strategies work.
	enum : int {
		TOOL_REMOVER = 1,
		TOOL_WAYREMOVER = 17,
		TOOL_BUILD_WAYOBJ = 18,
		TOOL_BUILD_STATION = 19,
		TOOL_BUILD_DEPOT = 21,
		TOOL_HEADQUARTER = 27
	};

	/// Works general tool tool_id on the surface of pos with param as its default parameter, which is put back
	/// afterwards. False when the tool refused.
	bool call_general_tool(int tool_id, koord pos, const char *param);
	/// The registry's general tool tool_id, or null when the registry holds another tool at that index: loading a
	/// pak set appends its building tools, and only the menu set-up puts the numbered tools in their places.
	static tool_t *general_tool(int tool_id);
	/// This player's or the public station on the surface of pos.
	halthandle_t get_halt(koord pos) const;
	/// Whether goods of the kind can already travel from a station serving start to target.
	bool is_connected(koord start, koord target, const goods_desc_t *goods) const;

	/// Row test: whether a straight stop of |size.x + size.y| + 1 tiles can start at pos along dirs[0] or, for a
	/// longer one, dirs[1]: natural ground, no station, removable, above the water, levelled from pos. size then
	/// holds the direction times the length.
	bool suche_platz(koord pos, koord &size, const koord *dirs) const;
	/// The place nearest to target whose row test passes, searched over the area from start to start + off widened
	/// by the station coverage, and beside this player's stations; start and size take the result.
	bool suche_platz(koord &start, koord &size, koord target, koord off) const;
	/// Ground markers of this player on the rectangle, which reserve it; a negative size counts backwards.
	void set_marker(koord place, koord size);
	void clean_marker(koord place, koord size);
	/// The last land tile on the straight line from start to end, start when there is none.
	koord find_shore(koord start, koord end) const;
	/// A harbour site on the shore between target and start, nearest to target; start and size take the result.
	bool find_harbour(koord &start, koord &size, koord target) const;

	/// Builds or upgrades the headquarters by the headquarters tool while the company keeps more than its starting
	/// money after paying; a new site lies beside a road of the city nearest to the player's first station.
	bool built_update_headquarter();

	/// Makes sure a road joins the two places, building the cheaper of a plain and a levelling route. False when
	/// no route exists or it costs more than the player can afford while keeping reserve for what the road is
	/// for. With laid, the tiles that had no road before.
	bool create_simple_road_transport(
	    koord p1, koord p2, const way_desc_t *road, vector_tpl<koord3d> *laid = nullptr, sint64 reserve = 0);
	/// The tiles a road vehicle drives from one place to the other, 0 without a road route.
	uint32 road_route_length(koord3d from, koord3d to) const;
	/// The longest road create_simple_road_transport and the truck stop search build.
	static constexpr uint32 SIMPLE_ROAD_MAXIMUM = 10000;
	/// Takes this player's road off tiles that create_simple_road_transport laid, where nothing else came since.
	void remove_laid_road(const vector_tpl<koord3d> &laid);

	/// A vehicle type for the job: an engine without freight, else a car for it. Null when none suits.
	const vehicle_desc_t *vehikel_search(waytype_t wt, uint32 target_power, sint32 target_speed,
	    const goods_desc_t *freight, bool include_electric) const;

	/// Levels the tile to h for the player; ground that became water gets its water back below it, so that a stop
	/// can stand there. False when the tile cannot be levelled.
	static bool level_tile(player_t *player, koord k, sint8 h);

	/// After levelling a tile whose ground is water: its water goes below the ground, and the square gets back the
	/// climate cl it had, or the climate of its height where cl is water.
	static void give_water_back(koord k, climate cl);

	/// The world's month as the timeline counts it, 0 without a timeline.
	static uint16 timeline_month();

protected:
	/// A two-click tool in this player's name from a to b, as a player would drag it; false on a refusal.
	bool two_click_tool(int tool_id, const char *param, koord a, koord b);
	/// The remover on the surface of pos, pressed and released there as a player clicks: worked once, the
	/// remover only takes pos as the corner of an area that its next use would clear.
	bool remove_at(koord pos) { return two_click_tool(TOOL_REMOVER, nullptr, pos, pos); }
	/// A convoy without a route destroys itself, unless the user of a single-player game plays this company; every
	/// other problem, and a lost convoy of the company played here, gets the news. True when the convoy went.
	bool let_lost_convoy_go(convoihandle_t cnv, koord3d target);

	/// Remembers in laid the route tiles without a road, before the builder lays it.
	static void note_new_road(const way_builder_t &builder, vector_tpl<koord3d> *laid);

	bool road_transport = false, rail_transport = false, ship_transport = false, air_transport = false;
	sint32 construction_speed = 0;
	/// Set by a building step that the player could not pay; the strategy clears it before each such step.
	bool refused_for_money = false;
};

/// Building places that are free, hold no road themselves and have a road along one side.
class ai_building_place_with_road_finder : public placefinder_t {
public:
	explicit ai_building_place_with_road_finder(karte_t *world) : placefinder_t(world, -1) {}
	bool is_area_ok(koord pos, sint16 w, sint16 h, climate_bits cl) const override;

private:
	bool is_road_at(sint16 x, sint16 y) const;
};
