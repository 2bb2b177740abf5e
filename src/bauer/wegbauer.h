#pragma once

#include "dataobj/koord3d.h"
#include "descriptor/way_desc.h"
#include "tpl/vector_tpl.h"

class bridge_desc_t;
class grund_t;
class player_t;
class strasse_t;
class tool_t;
class tool_selector_t;
class tunnel_desc_t;

/// Finds, prices and builds one route of a way of any kind for a player (null: the world, which owns and pays
/// nothing). Its static part keeps the way descriptors. A time is a month count, or 0 for any date.
class way_builder_t {
public:
	/// The way type in the low byte, then the flags.
	enum bautyp_t : uint32 {
		strasse = 1,
		schiene = 2,
		wasser = 3,
		monorail = 5,
		maglev = 6,
		schiene_tram = 7,
		narrowgauge = 8,
		luft = 16,
		river = 127,
		leitung = 128,
		bot_flag = 0x100, ///< avoid existing ways of the kind and stops
		elevated_flag = 0x200,
		terraform_flag = 0x400, ///< slopes that do not fit may be levelled
		tunnel_flag = 0x800
	};

	/// The tool identifiers that a scenario is asked about.
	static constexpr uint16 TOOL_BUILD_WAY = 0x100E, TOOL_BUILD_TUNNEL = 0x1010;

	/// The power line that new lines and transformers start with; may be null.
	static inline const way_desc_t *leitung_desc = nullptr;

	// The registry.

	static bool register_desc(way_desc_t *desc);
	/// Ends the program when there is no road.
	static bool successfully_loaded();

	/// Null when there is no such way, or it is not available at the time.
	static const way_desc_t *get_desc(const char *name, uint16 time = 0);

	/// Of the ways with a menu icon, the fastest up to the speed limit (km/h), else the slowest. Ways that are
	/// not available at the time only count when there is no other.
	static const way_desc_t *weg_search(waytype_t wtyp, sint32 speed_limit, uint16 time, systemtype_t system_type);
	/// Ties keep the first in the registry's order.
	static const way_desc_t *get_earliest_way(waytype_t wtyp);
	static const way_desc_t *get_latest_way(waytype_t wtyp);
	/// True for time 0 even without any way of the type.
	static bool waytype_available(waytype_t wtyp, uint16 time);
	/// The ways of exactly that type and system type that have a building tool and are available at the world's
	/// timeline date, in the registry's order. One list, refilled by every call.
	static const vector_tpl<const way_desc_t *> &get_way_list(waytype_t wtyp, systemtype_t styp);
	/// The same in the toolbar's order (top speed, introduction, name); empty when the scenario forbids the tool.
	static vector_tpl<const way_desc_t *> get_menu_ways(waytype_t wtyp, systemtype_t styp);
	/// Appends the building tools of get_menu_ways() to the toolbar window; sound is not used.
	static void fill_menu(tool_selector_t *tool_selector, waytype_t wtyp, systemtype_t styp, sint16 sound);
	/// The building tool of a way with a menu icon, owned by tool_t::general_tool; null for the others.
	static tool_t *get_builder(const way_desc_t *desc);
	/// News of the ways introduced and retired this month.
	static void new_month();

	/// Forgets every kind, for the next pak set.
	static void reset();
	/// The tool registry is about to delete the building tools it owns: the ways let go of them.
	static void forget_builders();

	// One construction.

	/// A search candidate: a ground that a step may reach, its cost and flag (1 go on straight, 2 levelled,
	/// 4 the far end of a bridge or tunnel), and its bit in the search's marker when the search knows it
	/// (UINT32_MAX: ask the ground).
	struct next_gr_t {
		grund_t *gr = nullptr;
		sint32 cost = 0;
		uint8 flag = 0;
		uint32 mark = UINT32_MAX;
	};

	explicit way_builder_t(player_t *player);

	void set_keep_existing_ways(bool keep)
	{
		keep_existing_ways = keep;
		keep_existing_faster_ways = false;
	}
	void set_keep_existing_faster_ways(bool keep)
	{
		keep_existing_faster_ways = keep;
		keep_existing_ways = false;
	}
	/// A tunnel kind needs the tunnel; the world never bridges or tunnels.
	void init_builder(bautyp_t bautyp, const way_desc_t *desc, const tunnel_desc_t *tunnel_desc = nullptr,
	    const bridge_desc_t *bridge_desc = nullptr);

	bautyp_t get_bautyp() const { return bautyp; }
	const way_desc_t *get_desc() const { return desc; }
	player_t *get_player() const { return player; }

	// The step rule and its tests. from == to asks whether the ground can hold an end of the way.

	/// On true, *cost holds the step's cost. is_upperlayer: both grounds lie at the elevated height.
	bool is_allowed_step(const grund_t *from, const grund_t *to, sint32 *cost, bool is_upperlayer = false) const;
	bool check_slope(const grund_t *from, const grund_t *to) const;
	/// With new_from_slope, also the slopes that levelling gives the two grounds.
	bool check_terraforming(
	    const grund_t *from, const grund_t *to, uint8 *new_from_slope = nullptr, uint8 *new_to_slope = nullptr) const;
	static bool check_owner(const player_t *owner, const player_t *player);
	bool check_crossing(koord zv, const grund_t *gr, waytype_t wt, const player_t *player) const;
	bool check_powerline(koord zv, const grund_t *gr) const;
	bool check_building(const grund_t *gr, koord dir) const;
	/// The search's estimate of a position toward a box.
	static sint32 calc_distance(koord3d p, koord3d mini, koord3d maxi);

	// The searches; an empty route afterwards means there is none.

	void calc_route(koord3d start, koord3d target);
	void calc_route(const vector_tpl<koord3d> &start, const vector_tpl<koord3d> &ziel);
	void calc_straight_route(koord3d start, koord3d target);

	/// Nodes taken from the pool by the last search, for measurements.
	static uint32 get_last_node_count();

	/// In hundredths, positive for a cost.
	sint64 calc_costs();
	void build();
	/// The gaps of the last build() whose bridge or tunnel was refused: the route is broken there.
	uint32 get_unbuilt_crossings() const { return unbuilt_crossings; }

	const koord3d_vector_t &get_route() const { return route; }
	uint32 get_count() const { return route.get_count(); }
	bool is_route_reversed() const { return route_reversed; }
	const vector_tpl<uint32> &get_terraform_index() const { return terraform_index; }

	sint32 overtaking_mode = 1;
	uint8 street_flags = 0;
	/// Extra height of elevated ways above the clearance.
	sint8 height_offset = 0;
	bool keep_city_roads = false;
	/// Roads become city roads.
	bool build_sidewalk = false;
	/// The search gives up on a node dearer than this; build() refuses longer routes.
	uint32 maximum = 2000;

private:
	sint32 intern_calc_route(const vector_tpl<koord3d> &start, const vector_tpl<koord3d> &ziel);
	bool intern_calc_route_runways(koord3d start, koord3d target);
	void intern_calc_straight_route(koord3d start, koord3d target);
	sint32 intern_calc_route_elevated(koord3d start, koord3d target);
	void check_for_bridge(const grund_t *parent_from, const grund_t *from, const vector_tpl<koord3d> &ziel);
	/// The way rule of the kind, after the common tests.
	bool is_allowed_step_kind(
	    const grund_t *from, const grund_t *to, sint32 *cost, ribi_t::ribi dir, bool on_slope) const;
	sint8 elevated_offset() const;

	void do_terraforming();
	void build_elevated();
	void build_tunnel_and_bridges();
	bool build_tunnel_tile();
	void build_road();
	void build_track();
	void build_powerline();
	/// Digs the bed and lays the river from the water end (index 0) up to the spring; the rivers downstream
	/// become one size larger.
	void build_river();
	void update_ribi_mask_oneway(strasse_t *str, uint32 i);

	vector_tpl<next_gr_t> candidates;
	player_t *player;
	bautyp_t bautyp = strasse;
	const way_desc_t *desc = nullptr;
	const bridge_desc_t *bridge_desc = nullptr;
	const tunnel_desc_t *tunnel_desc = nullptr;
	bool keep_existing_ways = false;
	bool keep_existing_faster_ways = false;
	koord3d_vector_t route;
	vector_tpl<uint32> terraform_index;
	bool route_reversed = false;
	uint32 unbuilt_crossings = 0;
};

constexpr way_builder_t::bautyp_t operator|(way_builder_t::bautyp_t a, way_builder_t::bautyp_t b)
{
	return static_cast<way_builder_t::bautyp_t>(uint32(a) | uint32(b));
}

/// The smallest and largest x, y and height of the positions, each separately; the list must not be empty.
void get_mini_maxi(const vector_tpl<koord3d> &list, koord3d &mini, koord3d &maxi);
