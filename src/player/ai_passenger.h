#pragma once

#include "dataobj/koord.h"
#include "player/ai.h"
#include "velconvoi.h"
#include "velhalt.h"
#include "velline.h"

class building_desc_t;
class marker_t;
class depot_t;
class fabrik_t;
class gebaeude_t;
class grund_t;
class stadt_t;
class vehicle_desc_t;
class way_desc_t;

/// The computer player that carries passengers from a city to other cities, attractions and factories. It runs
/// one state of its construction cycle per world step once its pause is over, and looks after its lines between
/// cycles.
class ai_passenger_t : public ai_t {
public:
	/// The values are stored in saved games; 8 is not used.
	enum state_t : sint32 {
		NR_INIT = 0,
		NR_FIND_HUB = 1,
		NR_BAUE_ROUTE1 = 2,
		NR_BUILD_AIR_ROUTE = 3,
		NR_BUILD_BUS_ROUTE = 4,
		NR_BUILD_WATER_ROUTE = 5,
		NR_BUILD_CLEAN_UP = 6,
		NR_BUILD_SUCCESS = 7,
		NR_CHECK_LINES = 9
	};

	/// Road, ship and air on, rail off; the first cycle starts 50 steps from now.
	explicit ai_passenger_t(uint8 player_nr);

	uint8 get_ai_id() const override { return 3; }
	/// Switching on succeeds only when the pak set has a bus.
	void set_active(bool on) override;
	/// This player never builds railways.
	void set_rail_transport(bool) override { rail_transport = false; }
	void step() override;
	void rdwr(loadsave_t *file) override;
	void finish_rd() override;
	/// A convoy without a route destroys itself, unless the local user plays this company.
	bool report_vehicle_problem(convoihandle_t cnv, koord3d target) override { return let_lost_convoy_go(cnv, target); }

	sint32 get_state() const { return state; }
	sint32 get_next_construction_step() const { return next_construction_step; }
	koord get_start_pos() const { return start_pos; }
	koord get_end_pos() const { return end_pos; }
	const stadt_t *get_start_city() const { return start_city; }
	const stadt_t *get_end_city() const { return end_city; }

	// Hubs and bus lines

	/// The first stop of this player inside the city's rectangle that takes passengers at a bus stop.
	halthandle_t get_our_hub(const stadt_t *city) const;
	/// The base of the city's hub, else the best place for a new one; koord::invalid when there is none.
	koord find_place_for_hub(const stadt_t *city) const;
	/// A tile in the rectangle lo..hi for a hub aimed at basis: an existing usable stop at once, else a straight
	/// road tile, else natural ground (two tiles worse).
	koord find_area_for_hub(koord lo, koord hi, koord basis) const;
	/// The road, both stops, a depot and the first bus between start_pos and end_pos.
	bool create_bus_route();
	/// A line of type road through the stops with count one-bus convoys, which start at startpos.
	linehandle_t create_bus_transport_vehikel(
	    koord startpos, int count, const koord *stops, int stop_count, bool do_wait);
	/// A local bus line from the hub at start through the city, with stops placed while walking its roads.
	void cover_city_with_bus_route(koord start, int count_of_stops);
	/// Walks the roads from a ground depth first, adding a stop to the line where houses lack service.
	void walk_city(linehandle_t line, grund_t *start, int limit);
	/// This player's road depot nearest to pos, building one beside a road near it when there is none.
	depot_t *find_or_build_depot(koord pos);

	// Ferries and airports

	/// A sloped shore tile near the city with open water in front of it where a dock may stand, the nearest to
	/// the city first; koord::invalid when there is none.
	koord find_harbour_pos(karte_t *world, const stadt_t *city) const;
	/// A ferry line with its first ship from the start city to the city whose town hall stands at target, or to
	/// the dock of a factory on the water tile target, with docks, their roads and bus feeders to the hubs where
	/// missing. False when anything needed is missing or unaffordable; what was built before stays.
	bool create_water_transport_vehikel(const stadt_t *start_city, koord target);
	/// Levels the 3x3 site at pos and builds a taxiway cross, a runway along the side away from the city, a road
	/// stop at the corner with the shortest road to the city's hub and air stops at the taxiway ends. The stop at
	/// the road corner, or the null handle; a cross without road access is taken down again.
	halthandle_t build_airport(const stadt_t *city, koord pos, int);
	/// An air line with its first aircraft between the two cities, building the airports that are missing and bus
	/// feeders to the hubs. A new first airport whose partner could not be built is taken down again.
	bool create_air_transport_vehikel(const stadt_t *start_city, const stadt_t *end_city);

private:
	/// One state of the cycle.
	void do_passenger_ki();
	void do_init();
	void do_check_lines();
	/// On a line that loses money, buses of a current type for those with obsolete vehicles; true when it acted.
	bool replace_obsolete(linehandle_t line);
	/// A new convoy of one vehicle of the type on the line, bought in the depot when there is one.
	convoihandle_t add_convoy(linehandle_t line, const vehicle_desc_t *desc, depot_t *depot, koord3d start);
	/// The news of a new connection in the player's colour.
	void announce(const char *text, koord pos) const;
	const building_desc_t *bus_stop_desc() const;

	sint32 state = NR_INIT;
	const vehicle_desc_t *road_vehicle = nullptr;
	const way_desc_t *road_way = nullptr;
	/// While loading: the record named the bus and the road.
	bool kinds_loaded = false;
	sint32 next_construction_step = 0;
	koord start_pos = koord(0, 0), end_pos = koord(0, 0);
	stadt_t *start_city = nullptr, *end_city = nullptr;
	gebaeude_t *end_attraction = nullptr;
	fabrik_t *end_factory = nullptr;
	/// The world's ground marker while a city bus coverage walks.
	marker_t *marker = nullptr;
	static constexpr sint32 MAX_WALK_DEPTH = 1024;
	sint32 walk_depth = 0;
};

/// The upper-left corner of a free 3x3 site for an airport near the city, or koord::invalid.
koord find_airport_pos(karte_t *world, const stadt_t *city);
