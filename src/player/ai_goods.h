#pragma once

#include "dataobj/koord.h"
#include "player/ai.h"
#include "tpl/slist_tpl.h"
#include "tpl/vector_tpl.h"
#include "velconvoi.h"

class fabrik_t;
class goods_desc_t;
class loadsave_t;
class vehicle_desc_t;
class way_desc_t;

/// Appends to tiles every tile within distance of the entries it held at the call, each once; the appended ones
/// are not expanded again.
void add_neighbourhood(vector_tpl<koord> &tiles, uint16 distance);

/// The computer player that completes supply chains: it picks a consumer whose chain has links without transport,
/// builds the lowest missing one by rail, road or ship with its stations and vehicles, and between plans retires
/// convoys that lose money or carry nothing. A link it failed to build stays blocked for some years.
class ai_goods_t : public ai_t {
public:
	/// The values are stored in saved games; 9 is not used.
	enum state_t : sint32 {
		NR_INIT = 0,
		NR_FIND_CONNECTION = 1,
		NR_CHOOSE_TRANSPORT = 2,
		NR_BUILD_RAIL_ROUTE = 3,
		NR_BUILD_ROAD_ROUTE = 4,
		NR_BUILD_WATER_ROUTE = 5,
		NR_BUILD_CLEAN_UP = 6,
		NR_RAIL_BUILT = 7,
		NR_ROAD_BUILT = 8,
		NR_CHECK_CONVOYS = 10
	};

	/// A link given up: the supplier would load the goods for the consumer.
	struct fabconnection_t {
		fabrik_t *supplier = nullptr;
		fabrik_t *consumer = nullptr;
		const goods_desc_t *goods = nullptr;
		/// Positions and the goods' name; loading finds what the world still has, null for the rest.
		void rdwr(loadsave_t *file);
	};

	/// Road on except in slot 7, rail from slot 3 on, ships on, air off; the first plan starts 50 steps from now.
	explicit ai_goods_t(uint8 player_nr);
	~ai_goods_t() override;

	uint8 get_ai_id() const override { return 2; }
	/// Switching off gives up the current link; the chain and the blocked links stay.
	void set_active(bool on) override;
	/// This player never builds air connections.
	void set_air_transport(bool) override { air_transport = false; }
	void step() override;
	/// Forgets the three oldest blocked links.
	void new_year() override;
	void rdwr(loadsave_t *file) override;
	void rotate90(sint16 y_size) override;

	/// A removed factory leaves neither the plan nor the blocked links.
	void notify_factory(notification_factory_t type, const fabrik_t *fab) override;
	/// A convoy without a route destroys itself, unless the local user plays this company.
	bool report_vehicle_problem(convoihandle_t cnv, koord3d target) override;

	// Planning

	/// Links without transport in the chain below fab; -1 when some goods of it have no usable supplier at all.
	int get_factory_tree_missing_count(fabrik_t *fab);
	/// The lowest link without transport below fab, into start_factory, target_factory and freight.
	bool get_factory_tree_lowest_missing(fabrik_t *fab);
	bool is_forbidden(const fabrik_t *supplier, const fabrik_t *consumer, const goods_desc_t *goods) const;
	void block_connection(fabrik_t *supplier, fabrik_t *consumer, const goods_desc_t *goods);

	// Building

	/// Finds and reserves the two station places; length 0 asks for truck stops.
	bool suche_platz1_platz2(fabrik_t *supplier, fabrik_t *consumer, int length);
	/// Track between the reserved places with the station tracks, laid only when the stations and the train can be
	/// paid too; turns the places to the stations' dead ends.
	bool create_simple_rail_transport();
	/// A rail station along the track from place; the wagons of a train that fit, 0 when none is built.
	int baue_bahnhof(const koord *place, int wagons);
	/// One train on its own schedule from p1 to p2; false when none could be bought or placed.
	bool create_rail_transport_vehikel(koord p1, koord p2, int wagons, int minimum_loading);
	/// What the two stations and the train of the planned rail link cost, the track aside.
	sint64 stations_and_train_price() const;
	/// The truck stops at both places and a line with up to trucks trucks; false when a stop or every truck failed.
	bool create_road_transport_vehikel(fabrik_t *supplier, int trucks);
	bool create_ship_transport_vehikel(fabrik_t *supplier, int ships);

	sint32 get_state() const { return state; }
	void set_state(sint32 s) { state = s; }
	sint32 get_next_construction_step() const { return next_construction_step; }
	fabrik_t *get_root_factory() const { return root_factory; }
	fabrik_t *get_start_factory() const { return start_factory; }
	fabrik_t *get_target_factory() const { return target_factory; }
	const goods_desc_t *get_freight() const { return freight; }
	const vehicle_desc_t *get_road_vehicle() const { return road_vehicle; }
	const vehicle_desc_t *get_rail_engine() const { return rail_engine; }
	const vehicle_desc_t *get_rail_wagon() const { return rail_wagon; }
	const way_desc_t *get_road_way() const { return road_way; }
	sint32 get_rail_car_count() const { return rail_car_count; }
	sint32 get_road_car_count() const { return road_car_count; }
	koord get_start_place() const { return start_place; }
	koord get_end_place() const { return end_place; }
	koord get_start_size() const { return start_size; }
	koord get_end_size() const { return end_size; }
	koord get_harbour_pos() const { return harbour_pos; }
	const slist_tpl<fabconnection_t *> &get_blocked_connections() const { return blocked_connections; }

private:
	void do_init();
	void do_find_connection();
	void do_choose_transport();
	void do_build_rail_route();
	void do_build_road_route();
	void do_build_water_route();
	void do_clean_up();
	/// Gives up a link that the company cannot pay yet without blocking it, and chooses a chain again.
	void wait_for_money();
	void do_announce();
	void do_check_convoys();
	/// Of the supplier's output of freight, what its consumer can take and nobody carries yet.
	sint32 production_to_carry() const;
	/// The ship lines whose first stop is the dock lose their convoys and go; the midpoint of the last one's first
	/// stop and near, else koord::invalid.
	koord remove_ship_lines_at(halthandle_t dock, koord near);
	/// A plan whose vehicle or way type the loaded game lacks is given up.
	void check_loaded_plan();

	sint32 state = NR_INIT;
	fabrik_t *root_factory = nullptr, *start_factory = nullptr, *target_factory = nullptr;
	const goods_desc_t *freight = nullptr;
	const vehicle_desc_t *rail_engine = nullptr, *rail_wagon = nullptr, *road_vehicle = nullptr,
	                     *ship_vehicle = nullptr;
	const way_desc_t *rail_way = nullptr, *road_way = nullptr;
	sint32 rail_car_count = 0, road_car_count = 0;
	sint32 plan_counter = 0;
	sint32 next_construction_step = 0;
	koord start_place = koord(0, 0), start_size = koord(0, 0), end_place = koord(0, 0), end_size = koord(0, 0);
	koord harbour_pos = koord(0, 0);
	/// Owned; oldest first.
	slist_tpl<fabconnection_t *> blocked_connections;
};
