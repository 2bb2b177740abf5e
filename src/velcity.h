#pragma once

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dataobj/koord.h"
#include "dataobj/koord3d.h"
#include "tpl/sparse_tpl.h"
#include "tpl/vector_tpl.h"
#include "tpl/weighted_vector_tpl.h"
#include "utils/velrandom.h"
#include "veltypes.h"

class building_desc_t;
class fabrik_t;
class gebaeude_t;
class grund_t;
class loadsave_t;
class player_t;

/// A city: a named area of building tiles that grows from the service it gets, builds its own roads, houses and
/// town hall, sends passengers and mail out and keeps monthly and yearly statistics.
class stadt_t {
public:
	/// The columns of the month and year statistics.
	enum {
		COL_CITIZENS = 0,
		COL_GROWTH,
		COL_BUILDINGS,
		COL_CITYCARS,
		COL_PAX_TRANSPORTED,
		COL_PAX_WALKED,
		COL_PAX_GENERATED,
		COL_MAIL_TRANSPORTED,
		COL_MAIL_WALKED,
		COL_MAIL_GENERATED,
		COL_GOODS_RECEIVED,
		COL_GOODS_NEEDED,
		COL_POWER,
		MAX_CITY_HISTORY
	};
	enum {
		HIST_CITIZENS = COL_CITIZENS,
		HIST_PAS_TRANSPORTED = COL_PAX_TRANSPORTED,
		HIST_PAS_GENERATED = COL_PAX_GENERATED,
		HIST_MAIL_TRANSPORTED = COL_MAIL_TRANSPORTED,
		HIST_MAIL_GENERATED = COL_MAIL_GENERATED,
		HIST_GOODS_RECEIVED = COL_GOODS_RECEIVED,
		HIST_GOODS_NEEDED = COL_GOODS_NEEDED
	};
	enum { MAX_CITY_HISTORY_MONTHS = 12, MAX_CITY_HISTORY_YEARS = 12 };
	using history_t = std::array<std::array<sint64, MAX_CITY_HISTORY>, 12>;

	/// Where the passengers of a packet come back from.
	enum pax_return_type { no_return, factory_return, tourist_return, city_return };

	/// Destination colours, as palette indices.
	static constexpr uint16 COLOR_ROUTE = 171, COLOR_OVERCROWDED = 155, COLOR_NO_ROUTE = 153;

	/// One linked factory of a kind; between loading and finish_rd only `pos` is known.
	struct factory_entry_t {
		fabrik_t *factory = nullptr;
		koord pos = koord::invalid;
		sint32 demand = 0, supply = 0, remaining = 0;
	};

	/// The factories that receive this city's passengers or its mail, and the share of the generation they get.
	struct factory_set_t {
		vector_tpl<factory_entry_t> entries;
		sint32 total_demand = 0, total_remaining = 0, total_generated = 0;
		/// Percent shifted left by 25 bits.
		uint32 generation_ratio = 0;
		bool ratio_stale = true;

		void update_factory(fabrik_t *factory, sint32 demand);
		void remove_factory(fabrik_t *factory);
		factory_entry_t *get_entry(const fabrik_t *factory);
		const factory_entry_t *get_entry(const fabrik_t *factory) const;
		/// Null when nothing remains to be sent.
		factory_entry_t *get_random_entry();
		void recalc_generation_ratio(sint32 default_percent, const history_t &history, sint32 column);
		void new_month();
		void resolve_factories();
		void rdwr(loadsave_t *file);
	};

	struct city_growth_factor_t {
		sint64 demand = 0, supply = 0;
	};

	/// One condition of a building rule: a position in the 7 x 7 frame and what must hold there.
	struct rule_entry_t {
		uint8 x = 0, y = 0;
		char flag = '.';
	};

	struct rule_t {
		sint16 chance = 0;
		vector_tpl<rule_entry_t> rule;
		/// The bound of the last chance test of bewerte_strasse() or bewerte_haus(), kept for the next.
		mutable velrand_bound_t chance_bound;
		/// For search_rules(), which a growing city asks millions of times: the inverse of the bound chance + 8
		/// (see velrand_bound_t) and the chance it was made for, INT32_MIN while there is none.
		mutable uint64 chance_inverse = 0;
		mutable sint32 chance_of_inverse = INT32_MIN;
		/// What bewerte_pos() tests of a site whose 7 x 7 square lies on the map, made for the map's width: the
		/// entries that ask for a road, house or stop first, and for each turn the distances of their squares from
		/// the centre's in the map's array. Made again whenever the entries differ from the copy kept with it, as
		/// a rule may be changed in place.
		struct test_plan_t {
			struct test_t {
				sint32 offset;
				char flag;
			};
			sint32 width = 0;
			vector_tpl<rule_entry_t> entries;
			/// Four runs, one for each turn, of as many tests as there are entries.
			vector_tpl<test_t> tests;
		};
		mutable test_plan_t test_plan;
		void rdwr(loadsave_t *file);
	};

	/// City rules shared by all cities of the run.
	static inline sint32 cluster_factor = 10;
	static inline sint32 renovation_percentage = 25;
	static inline sint32 min_building_density = 25;
	static inline sint16 ind_start_score = 0, com_start_score = -10, res_start_score = 0;
	/// Indexed by the neighbour's kind: residential, commercial, industrial.
	static inline sint16 ind_neighbour_score[3] = {-8, 0, 8}, com_neighbour_score[3] = {1, 8, 1},
	                     res_neighbour_score[3] = {8, 0, -8};
	static vector_tpl<std::unique_ptr<rule_t>> house_rules, road_rules;

	/// Founds a city with its town hall and grows it to the citizens.
	stadt_t(player_t *owner, koord pos, sint32 citizens);
	/// A city from a saved game; incomplete until finish_rd.
	explicit stadt_t(loadsave_t *file);
	/// Dissolves the city: its buildings are demolished, a headquarters goes to the nearest other city. A world
	/// being torn down leaves the tiles alone.
	~stadt_t();
	stadt_t(const stadt_t &) = delete;
	stadt_t &operator=(const stadt_t &) = delete;

	/// Reads "cityrules.tab" of the user folder, else "config/cityrules.tab" of the pak folder; a missing file or
	/// a malformed rule is fatal.
	static bool cityrules_init(const std::string &objfilename);
	/// Parses the rules and settings from the text of a rules file; false with the error text on a bad rule.
	static bool cityrules_parse(const char *path, std::string &error);
	static void cityrules_rdwr(loadsave_t *file);

	// Record and saving
	void rdwr(loadsave_t *file);
	void finish_rd();
	void rotate90(sint16 y_size);

	const char *get_name() const { return name.c_str(); }
	/// Null does nothing; moves the label and refreshes the city window.
	void set_name(const char *new_name);
	/// Opens the city window, or raises it when it is open.
	void open_info_window();
	player_t *get_owner() const { return owner; }
	koord get_pos() const { return townhall_pos; }
	koord get_townhall_road() const { return townhall_road_pos; }
	/// The north-west corner of the city's area.
	koord get_linksoben() const { return bounds_min; }
	/// The south-east corner, just outside the area.
	koord get_rechtsunten() const { return bounds_max + koord(1, 1); }
	koord get_center() const;
	/// Sets the inclusive corners of the area from the north-west one and the one just outside.
	void set_area(koord lower, koord upper)
	{
		bounds_min = lower;
		bounds_max = upper - koord(1, 1);
	}
	/// The citizens as every window and statistic counts them.
	sint32 get_einwohner() const;
	sint32 get_population() const { return population; }
	sint32 get_jobs() const { return jobs; }
	sint32 get_homes() const { return homes; }
	sint64 get_growth_accumulator() const { return growth_accumulator; }
	sint64 get_finance_history_month(int month, int type) const { return history_month[month][type]; }
	sint64 get_finance_history_year(int year, int type) const { return history_year[year][type]; }
	const history_t &get_history_month() const { return history_month; }
	const history_t &get_history_year() const { return history_year; }
	uint32 get_chart_curves() const { return chart_curves; }
	void set_chart_curves(uint32 curves) { chart_curves = curves; }
	bool get_citygrowth() const { return growth_enabled; }
	void set_citygrowth(bool on) { growth_enabled = on; }
	const sparse_tpl<uint16> &get_destinations_new() const { return dest_map_current; }
	const sparse_tpl<uint16> &get_destinations_old() const { return dest_map_previous; }
	uint32 get_destinations_changes() const { return dest_map_changes; }
	factory_set_t &get_factories_pax() { return factories_pax; }
	factory_set_t &get_factories_mail() { return factories_mail; }

	// Buildings
	/// Adds every tile of the building; ordered keeps the list by position and leaves the area alone (loading).
	/// Null does nothing.
	void add_gebaeude_to_stadt(gebaeude_t *building, bool ordered = false);
	/// Unbinds the tile and recomputes the area, also when the tile was not the city's.
	void remove_gebaeude_from_stadt(gebaeude_t *tile);
	/// Enters a renovated tile again with its new weight.
	void update_gebaeude_from_stadt(gebaeude_t *tile);
	const weighted_vector_tpl<gebaeude_t *> &get_buildings() const { return buildings; }
	bool has_townhall() const { return townhall; }
	/// Widens the area to hold the position.
	void pruefe_grenzen(koord k);
	/// The area from the tiles, headquarters left out.
	void recalc_city_size();

	// Growth and statistics
	void step(uint32 delta_t);
	void new_month(bool recalc_attractions);
	/// Adds (or, negative, removes) inhabitants; new_town while founding and creating the map.
	void change_size(sint64 delta, bool new_town);
	void step_grow_city(bool new_town);
	void calc_growth();
	sint32 city_growth_base(uint32 rprec = 6, uint32 cprec = 16);
	void city_growth_monthly(uint32 month);
	void city_growth_get_factors(city_growth_factor_t (&factors)[3], uint32 month) const;
	void roll_history();

	// Construction
	/// One growth attempt: a road, a house or a renovation.
	void build();
	/// A random position of the city's buildings, by weight; (0, 0) for none.
	koord get_zufallspunkt();
	/// Puts this month's private cars on straight and bent roads around a random point of the city.
	void send_private_cars(sint32 level);
	/// Lays or extends a road at k and joins it to the roads around; forced lays it also when it joins nothing.
	bool build_road(koord k, player_t *player, bool forced);
	void build_city_building(koord k);
	void renovate_city_building(gebaeude_t *gb);
	void bewerte_res_com_ind(koord pos, sint32 &ind_score, sint32 &com_score, sint32 &res_score) const;
	/// The layout (0 to 15) that faces the building with its origin at k to a road, its footprint within maxsize;
	/// -1 for none. Without may_draw_random (a window asks) a free choice takes its first option instead of a
	/// synchronous random number.
	static int orient_city_building(koord k, const building_desc_t *desc, koord maxsize, bool may_draw_random = true);
	void check_bau_townhall(bool new_town);
	void check_bau_spezial(bool new_town);
	void check_bau_factory(bool new_town);

	// Rules
	static bool bewerte_loc(koord pos, const rule_t &regel, int rotation);
	static bool bewerte_pos(koord pos, const rule_t &regel);
	/// Whether one of the rules, tried from a random one on, passes its chance test of one in chance + 8 and holds
	/// at pos: one draw for the first rule and one for each rule tried, as the rules of bewerte_strasse() and
	/// bewerte_haus() take while a city grows.
	static bool search_rules(const vector_tpl<std::unique_ptr<rule_t>> &rules, koord pos);
	/// search_rules() of the road rules and, when none holds, of the house rules, as build() asks at every site of
	/// natural ground: 1 for a road, 2 for a house, 0 for neither.
	static int search_site_rules(koord pos);
	void bewerte_strasse(koord pos, sint32 spare, const rule_t &regel);
	void bewerte_haus(koord pos, sint32 spare, const rule_t &regel);

	// Passengers and mail
	void step_passagiere();
	koord find_destination(factory_set_t &set, sint64 generated, pax_return_type &will_return,
	    factory_entry_t *&factory_entry, stadt_t *&dest_city);
	void merke_passagier_ziel(koord k, uint16 colour);
	void init_pax_destinations();
	void add_target_city(stadt_t *city);
	void add_target_attraction(gebaeude_t *attraction);
	void recalc_target_cities();
	/// Once every city is loaded: the destinations as the saved game weighed them when it last counted them, or
	/// the cities counted afresh for a file that has none.
	void finish_targets_rd();
	/// The record's destinations and their weights.
	void rdwr_targets(loadsave_t *file);
	/// The record's tiles in the list's order, by position, with their weights.
	void rdwr_building_order(loadsave_t *file);
	void recalc_target_attractions();
	/// Links the city to the factories within the worker radius.
	void verbinde_fabriken();
	/// The world takes entries out of these directly.
	weighted_vector_tpl<stadt_t *> &get_target_cities() { return target_cities; }
	weighted_vector_tpl<gebaeude_t *> &get_target_attractions() { return target_attractions; }

	/// Up to count origins of free 5 x 5 areas for new cities, spread at random at least the minimum city
	/// distance apart; on an enlarged map only in its new part.
	static std::unique_ptr<vector_tpl<koord>> random_place(sint32 count, sint16 old_x, sint16 old_y);
	/// Founds up to count cities in the new part of the map, grows them to sizes around mean_citizens as if
	/// they had grown for years and joins them by intercity roads; the number founded.
	static sint32 distribute_cities(sint32 count, sint32 mean_citizens, sint16 old_x, sint16 old_y);

private:
	/// Books into row 0 of both tables.
	void book(int column, sint64 amount);
	/// The date for the descriptor choices: the month count with the timeline, else 0.
	static uint16 choice_date();
	void init_history();

	player_t *owner = nullptr;
	std::string name;
	weighted_vector_tpl<gebaeude_t *> buildings;
	sparse_tpl<uint16> dest_map_previous{256, 256}, dest_map_current{256, 256};
	uint32 dest_map_changes = 0;
	koord townhall_pos = koord(0, 0), townhall_road_pos = koord::invalid;
	koord bounds_min = koord(0, 0), bounds_max = koord(0, 0);
	koord attraction_center = koord::invalid;
	bool bounds_with_margin = false;
	/// While loading: the file keeps the bounds as the running game had them, which the tiles do not tell.
	bool bounds_loaded = false;
	/// The loaded record held the time toward the next passengers and growth.
	bool timers_loaded = false;
	/// While loading: the destinations of the file with their weights, by the cities' places in the world's list
	/// and the attractions' positions; finish_targets_rd() puts them in place.
	struct loaded_targets_t {
		bool loaded = false;
		std::vector<std::pair<uint32, uint32>> cities;
		std::vector<std::pair<koord3d, uint32>> attractions;
	} loaded_targets;
	/// While loading: the tiles in the saved list's order. The tiles enter the list by position as the map loads;
	/// finish_rd() puts them back in this order, by which passengers and growth pick them.
	struct loaded_order_t {
		bool loaded = false;
		std::vector<std::pair<koord3d, uint32>> tiles;
	} loaded_order;
	/// Puts the tiles in the loaded order; a list that does not hold the same tiles stays as it is, with a warning.
	void apply_building_order();
	bool growth_enabled = true;
	bool townhall = false;
	uint32 generation_index = 0, generation_interval = 1, generation_time = 0, growth_time = 0;
	sint32 population = 0, jobs = 0, homes = 0;
	sint64 growth_accumulator = 0;
	history_t history_year = {}, history_month = {};
	city_growth_factor_t growth_factors[3];
	uint32 chart_curves = 3;
	struct best_t {
		sint32 value = 0;
		koord pos = koord(0, 0);
	};
	best_t best_strasse, best_haus;
	/// The bounds of build()'s draw of a site, for the area as it was at the last draw.
	velrand_bound_t site_bound_x, site_bound_y;
	factory_set_t factories_pax, factories_mail;
	weighted_vector_tpl<stadt_t *> target_cities;
	weighted_vector_tpl<gebaeude_t *> target_attractions;
};

/// Turns one road next to k into a city road; true if one changed.
bool update_city_street(koord k);
