#pragma once

#include <bitset>
#include <string>

#include "dataobj/koord3d.h"
#include "tpl/bucket_heap_tpl.h"
#include "tpl/inthashtable_tpl.h"
#include "tpl/plainstringhashtable_tpl.h"
#include "tpl/quickstone_tpl.h"
#include "tpl/slist_tpl.h"
#include "tpl/vector_tpl.h"
#include "veltypes.h"
#include "velware.h"

class cbuffer_t;
class convoi_t;
class fabrik_t;
class goods_desc_t;
class grund_t;
class haltestelle_t;
class loadsave_t;
class player_t;
class velline_t;

typedef quickstone_tpl<haltestelle_t> halthandle_t;
typedef quickstone_tpl<convoi_t> convoihandle_t;
typedef quickstone_tpl<velline_t> linehandle_t;

/// A station: the stop tiles of one name and owner, with the goods waiting there, the stations its schedules
/// reach, the convoys queueing to load and twelve months of statistics.
class haltestelle_t {
public:
	enum stationtyp : uint16 {
		invalid = 0,
		loadingbay = 1,
		railstation = 2,
		dock = 4,
		busstop = 8,
		airstop = 16,
		monorailstop = 32,
		tramstop = 64,
		maglevstop = 128,
		narrowgaugestop = 256
	};

	enum halt_stat_t {
		HALT_STAT_ARRIVED = 0,
		HALT_STAT_DEPARTED,
		HALT_STAT_WAITING,
		HALT_STAT_HAPPY,
		HALT_STAT_UNHAPPY,
		HALT_STAT_NO_ROUTE,
		HALT_STAT_CONVOYS,
		HALT_STAT_WALKED,
		MAX_HALT_COST
	};
	static constexpr int MAX_MONTHS = 12;

	enum search_result_t {
		search_result_none = 0,
		search_result_found = 1,
		search_result_walk = 2,
		search_result_overcrowded = 8
	};

	/// One stop tile and the convoys holding its stop position (or its two lanes).
	struct tile_t {
		grund_t *grund = nullptr;
		convoihandle_t reservation;
		convoihandle_t second_reservation;
		bool operator==(const tile_t &other) const { return grund == other.grund; }
	};

	/// A station reached next for one goods category; the top bit of the word marks a transfer station.
	struct connection_t {
		halthandle_t halt;
		uint16 word = 0;
		uint16 get_weight() const { return word & 0x7FFF; }
		bool is_transfer() const { return word & 0x8000; }
		void set_weight(uint16 w) { word = (word & 0x8000) | (w & 0x7FFF); }
		void set_transfer(bool on) { word = on ? word | 0x8000 : word & 0x7FFF; }
	};

	struct link_t {
		vector_tpl<connection_t> connections;
		bool is_transfer = false;
		uint16 catg_connected_component = UNDECIDED_COMPONENT;
	};
	static constexpr uint16 UNDECIDED_COMPONENT = 65535;

	struct departure_slot_t {
		uint32 arrival_time = 0;
		uint32 departure_time = 0;
		/// The slot expires after it.
		uint32 latest_departure = 0;
		convoihandle_t convoy;
	};
	static constexpr uint32 DEPARTURE_LISTS = 101;

	/// A node of the goods route search: a station and the weight that reached it.
	struct route_node_t {
		uint16 halt_index = 0;
		uint16 aggregate_weight = 0;
		uint16 get_key() const { return aggregate_weight; }
		bool operator<=(const route_node_t &other) const { return aggregate_weight <= other.aggregate_weight; }
	};

	/// Working record of the goods route searches, one per possible handle index.
	struct halt_data_t {
		halthandle_t transfer;
		uint16 best_weight = 0;
		uint16 depth : 14 = 0;
		uint16 destination : 1 = 0;
		uint16 overcrowded : 1 = 0;
	};

	static inline vector_tpl<halthandle_t> alle_haltestellen;
	/// 0 idle, 1 rebuilding connections, 2 rerouting goods.
	static inline uint8 status_step = 0;
	/// The world's schedule counter at the start of the current routing pass.
	static inline uint8 reconnect_counter = 0;
	/// Convoys and lines whose freight may aim at a tile a station lost; step_all() checks the last of each first. A
	/// convoy or line that goes leaves them, so that a later one given its number is not checked in its place.
	static inline vector_tpl<convoihandle_t> stale_convois;
	static inline vector_tpl<linehandle_t> stale_lines;
	/// From a position key to the station there, only while a game is loaded.
	static inline inthashtable_tpl<uint32, halthandle_t> *all_koords = nullptr;
	/// Whether the file being written or read holds the routes of a finished routing pass, which its load keeps
	/// instead of routing the goods again.
	static inline bool file_keeps_routes = false;
	/// From a name given by set_name() to its station; a name is free while it maps to no existing station.
	static inline plainstringhashtable_tpl<halthandle_t> all_names;

	// Creation and destruction
	/// A station without tiles whose base position will be pos.
	static halthandle_t create(koord pos, player_t *owner);
	/// A station without tiles of a fixed kind, for grounds that carry no stop building.
	static halthandle_t create(player_t *owner, stationtyp type);
	static halthandle_t create(loadsave_t *file);
	static void destroy(halthandle_t halt);
	static void destroy_all();
	/// Removes the stop tile at pos from its station for the removal tools; false with a logged error when there
	/// is no station there.
	static bool remove(player_t *player, koord3d pos);

	/// The station of the ground at exactly pos that the player may use; on water also a dock whose catchment
	/// covers it, the player's before the public one's.
	static halthandle_t get_halt(koord3d pos, const player_t *player);

	halthandle_t get_handle() const { return self; }
	const char *get_name() const;
	/// Null removes the name. A label on the base tile keeps its own text; the old name is freed either way.
	void set_name(const char *name);
	/// A free name for a station at pos from the nearest city, the linked factories, notable buildings, the
	/// streets and the direction from the city, else a number; typ_name is the key of the station kind.
	std::string create_name(koord pos, const char *typ_name) const;
	player_t *get_owner() const { return owner; }
	stationtyp get_station_type() const { return stationtyp(station_type); }
	uint8 get_enables() const { return enables; }
	uint32 get_capacity(uint8 catg_index) const { return capacity[std::min<uint8>(catg_index, 2)]; }
	bool is_enabled(const goods_desc_t *desc) const;
	bool is_enabled(uint8 catg_index) const;
	bool get_pax_enabled() const { return enables & 1; }
	bool get_mail_enabled() const { return enables & 2; }
	bool get_ware_enabled() const { return enables & 4; }

	// Tiles
	/// False when gr is a tile already.
	bool add_grund(grund_t *gr, bool relink_factories = true);
	/// False for a null ground or one that is no tile.
	bool rem_grund(grund_t *gr);
	bool existiert_in_welt() const { return !tiles.empty(); }
	const slist_tpl<tile_t> &get_tiles() const { return tiles; }
	void recalc_station_type();
	void add_to_station_type(grund_t *gr);
	void mark_unmark_coverage(bool mark) const;

	// Owners
	/// The station, its buildings and way objects go to the new owner, its ways to the public player.
	void change_owner(player_t *new_owner);
	/// The player takes the station and joins into it every own station touching its tiles.
	void make_private_and_join(player_t *player, bool no_cost);
	/// Moves tiles, goods and statistics of the other station here and destroys it.
	void merge_halt(halthandle_t halt_merged);
	/// Hands every waiting packet to dest and frees the goods lists.
	void transfer_goods(halthandle_t dest);

	// Positions
	koord get_basis_pos() const;
	koord3d get_basis_pos3d() const;
	/// The tile nearest to a position, a diagonal step counting 181/128 of a straight one; invalid without tiles.
	koord get_next_pos(koord pos) const;
	grund_t *get_ground_closest_to(koord pos) const;
	/// Moves the name to the tile nearest the buildings' weighted centre.
	void recalc_basis_pos();

	void verbinde_fabriken();
	void release_factory_links();
	const slist_tpl<fabrik_t *> &get_fab_list() const { return fab_list; }
	void remove_fabriken(fabrik_t *fab);
	void rotate90(sint16 y_max);
	sint64 calc_maintenance() const;
	void init_financial_history();

	// Registered schedules
	void register_convoy(convoihandle_t cnv) { registered_convoys.append_unique(cnv); }
	void unregister_convoy(convoihandle_t cnv) { registered_convoys.remove(cnv); }
	const vector_tpl<convoihandle_t> &get_registered_convoys() const { return registered_convoys; }
	void register_line(linehandle_t line) { registered_lines.append_unique(line); }
	void unregister_line(linehandle_t line) { registered_lines.remove(line); }
	const vector_tpl<linehandle_t> &get_registered_lines() const { return registered_lines; }

	// Stop positions
	grund_t *find_matching_position(waytype_t wt) const;
	bool find_free_position(waytype_t wt, convoihandle_t cnv, uint8 typ) const;
	/// Bit 1 the first lane, bit 2 the second, of those the convoy holds or could take.
	uint8 get_empty_lane(const grund_t *gr, convoihandle_t cnv) const;
	bool reserve_position(grund_t *gr, convoihandle_t cnv);
	bool unreserve_position(grund_t *gr, convoihandle_t cnv);
	bool is_reservable(const grund_t *gr, convoihandle_t cnv) const;

	// Goods in and out
	uint32 starte_mit_route(ware_t ware);
	uint32 liefere_an(ware_t ware);
	bool vereinige_waren(const ware_t &ware);
	void add_ware_to_halt(ware_t ware);
	void fetch_goods(slist_tpl<ware_t> &load, const goods_desc_t *good_category, uint32 amount,
	    const vector_tpl<halthandle_t> &destination_halts);
	bool recall_ware(ware_t &ware, uint32 amount);
	void liefere_an_fabrik(const ware_t &ware) const;
	uint32 get_ware_summe(const goods_desc_t *desc) const;
	uint32 get_ware_fuer_zielpos(const goods_desc_t *desc, koord zielpos) const;
	uint32 get_ware_fuer_zwischenziel(const goods_desc_t *desc, halthandle_t via) const;
	bool is_halt_covered(halthandle_t other) const;
	/// The waiting packets of a category, or null while it never held any.
	const vector_tpl<ware_t> *get_goods(uint8 catg_index) const;
	static int generate_pedestrians(koord3d pos, int count);

	// Convoys
	void request_loading(convoihandle_t cnv);
	const slist_tpl<convoihandle_t> &get_loading_queue() const { return loading_queue; }
	bool book_departure(uint32 arrival_time, uint32 departure_time, uint32 latest_departure, convoihandle_t cnv);

	// Statistics and texts
	void book(sint64 amount, int cost_type);
	sint64 get_finance_history(int month, int cost_type) const { return financial_history[month][cost_type]; }
	/// Twelve months of MAX_HALT_COST values each, the current month first.
	const sint64 *get_finance_history_array() const { return &financial_history[0][0]; }
	void add_pax_happy(int n);
	void add_pax_unhappy(int n);
	void add_pax_no_route(int n);
	void add_pax_walked(int n);
	void recalc_status();
	void new_month();
	uint16 get_status_color() const { return status_color; }
	/// The waiting-goods bars and the status bar above the base tile at screen position (x, y); writes only the
	/// drawing fields, marking dirty what changed.
	void display_status(sint16 x, sint16 y);
	bool is_overcrowded(uint8 goods_index) const { return overcrowded.test(goods_index); }
	/// Rewrites buf only while the waiting-goods text is flagged for rebuilding.
	void get_freight_info(cbuffer_t &buf);
	uint8 get_sortby() const { return freight_sort_mode; }
	void set_sortby(uint8 mode) { freight_sort_mode = mode; }
	void set_resort_freight_info() { resort_freight_info = true; }
	/// The station window, under the identifier 131283 plus the handle's index.
	void open_info_window();
	void get_short_freight_info(cbuffer_t &buf) const;

	// Connections and the routing pass
	/// One step of the pass over all stations, within its work budget.
	static void step_all();
	static void reset_routing();
	/// Whether no routing pass runs or is due, so that one more would route every packet as it is routed now.
	static bool is_routing_settled();
	/// The first half of a whole pass at once: every station's connections and the connected parts of the network.
	/// The goods keep their routes, and no pass is due afterwards.
	static void connect_all_stations();
	/// Returns the number of schedule entries it went through.
	sint32 rebuild_connections();
	void rebuild_linked_connections();
	void fill_connected_component(uint8 catg, uint16 comp);
	/// 1 connected, 0 not, -1 undecided.
	sint8 is_connected(halthandle_t other, uint8 catg) const;
	/// False when the budget ran out inside the station; it resumes at the same category.
	bool reroute_goods(sint16 &budget);
	const link_t &get_link(uint8 catg) const { return all_links[catg]; }
	uint32 get_link_count() const { return all_links.get_count(); }
	/// The work budget of one step of the routing pass.
	static constexpr sint16 ROUTING_BUDGET = 128;

	// Goods route search
	static int search_route(const halthandle_t *start_halts, uint16 start_halt_count, bool no_routing_over_overcrowding,
	    ware_t &ware, ware_t *return_ware = nullptr);
	void search_route_resumable(ware_t &ware);
	/// Whether a goods route search is running; a search started meanwhile is refused.
	static bool is_search_running() { return search_running; }

	// Saving and loading
	void rdwr(loadsave_t *file);
	void finish_rd();
	static void start_load_game();
	static halthandle_t get_halt_koord_index(koord pos);
	static void end_load_game();
	/// The stations' loading queues, each station by its place in the file's list (`loaded` when loading); the
	/// queue's order decides which convoy loads first. Needs the convoys loaded. False on a damaged record, which
	/// leaves every queue as it was.
	static bool rdwr_loading_queues(loadsave_t *file, const std::vector<halthandle_t> &loaded);
	/// `stale_convois` and `stale_lines` as a file holds them, in their order, which is the order of their checks.
	struct stale_freight_t {
		vector_tpl<convoihandle_t> convoys;
		vector_tpl<linehandle_t> lines;
	};
	/// Writes both lists, or reads them into `read` for restore_stale_freight(). False on a damaged record.
	static bool rdwr_stale_freight(loadsave_t *file, stale_freight_t &read);
	/// Once a load has read the convoys and lines, before they finish: the lists as read, without the convoys and
	/// lines that are not there. A load begins with both lists empty.
	static void restore_stale_freight(const stale_freight_t &read);

	~haltestelle_t();
	haltestelle_t(const haltestelle_t &) = delete;
	haltestelle_t &operator=(const haltestelle_t &) = delete;

private:
	haltestelle_t(koord pos, player_t *owner);
	explicit haltestelle_t(loadsave_t *file);
	void init_fields();
	void take_handle();

	tile_t *find_tile(const grund_t *gr);
	const tile_t *find_tile(const grund_t *gr) const;
	void rebuild_station_type();
	/// Whether another ground of the square still belongs to this station.
	bool square_still_served(koord k) const;
	/// The distance of a square to the station is that to the first of its nearest tiles, so a change of the
	/// tiles or of their order moves the station in the lists of squares beyond the changed tile's reach too:
	/// every square that lists it, those of the linked factories included, gets it back in its place.
	void reorder_in_served_squares();
	void prune_registered();
	bool serves(koord pos) const;

	static bool ground_matches(const grund_t *gr, waytype_t wt);
	vector_tpl<ware_t> *goods_list(uint8 catg_index);
	/// Route search state of all stations; a search of either kind holds it.
	struct search_state_t;
	static search_state_t &search_state();
	/// A new station takes the current marker.
	static void search_state_mark(halthandle_t halt);
	/// Drops what the resumable search kept: a station that takes a removed one's handle, in this game or the
	/// next, is not the one the search went through.
	static void search_state_forget();
	static inline bool search_running = false;
	friend class search_guard_t;

	sint64 financial_history[MAX_MONTHS][MAX_HALT_COST];
	uint16 status_color;
	uint16 last_status_color;
	sint16 last_bar_count = 0;
	vector_tpl<sint16> last_bar_height;
	uint32 capacity[3] = {};
	std::bitset<256> overcrowded;
	slist_tpl<convoihandle_t> loading_queue;
	uint32 last_loading_step = 0;
	koord init_pos;
	halthandle_t self;
	slist_tpl<tile_t> tiles;
	vector_tpl<link_t> all_links;
	vector_tpl<vector_tpl<ware_t> *> cargo;
	slist_tpl<fabrik_t *> fab_list;
	player_t *owner = nullptr;
	uint32 station_type = 0;
	uint8 last_catg_index = 255;
	uint8 enables = 0;
	uint8 freight_sort_mode = 0;
	bool resort_freight_info = true;
	/// While loading: the goods lists came as the running game held them, empty packets and unmerged ones
	/// included, which finish_rd() keeps.
	bool goods_as_running = false;
	vector_tpl<departure_slot_t> departure_slots[DEPARTURE_LISTS];
	vector_tpl<convoihandle_t> registered_convoys;
	vector_tpl<linehandle_t> registered_lines;
	/// The kind given at creation, for stations whose grounds carry no stop building.
	uint32 fixed_station_type = 0;
};
