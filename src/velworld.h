#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <memory>
#include <vector>

#include "dataobj/koord3d.h"
#include "dataobj/rect.h"
#include "dataobj/settings.h"
#include "network/checklist.h"
#include "network/pwd_hash.h"
#include "tpl/plainstringhashtable_tpl.h"
#include "tpl/quickstone_tpl.h"
#include "tpl/slist_tpl.h"
#include "tpl/vector_tpl.h"
#include "tpl/weighted_vector_tpl.h"
#include "utils/velrandom.h"
#include "velconvoi.h"
#include "velmem.h"
#include "velsync.h"
#include "velplan.h"
#include "velsound.h"
#include "veltypes.h"

class fabrik_t;
class far_rows_waiting_t;
class gebaeude_t;
class goods_desc_t;
class grund_t;
class interaction_t;
class loadsave_t;
class main_view_t;
class message_t;
class network_world_command_t;
class player_t;
struct square_run_t;
class records_t;
class scenario_t;
class stadt_t;
class tool_t;
class viewport_t;
class way_desc_t;
class zeiger_t;


/// The world: the map, its clock, its lists and the loops that step it. There is one, reached through `world`.
class karte_t {
public:
	static constexpr int MAX_PLAYER_COUNT = 16;
	/// The time within which the loop never sleeps longer, so input and network stay responsive.
	static constexpr uint32 MAX_SLEEP_MS = 3;

	/// One of the three lists of objects stepped every frame.
	class sync_list_t {
	public:
		/// Not while the list is being stepped.
		void add(sync_steppable *obj);
		/// While the list is stepped only the object that it deletes may call this, and then nothing happens.
		void remove(sync_steppable *obj);
		bool is_contained(const sync_steppable *obj) const;
		/// Forgets every object without deleting it.
		void clear();
		/// Objects that leave free their slot for the last one, which is stepped only in the next call.
		void sync_step(uint32 delta_t);
		uint32 get_count() const { return list.get_count(); }
		/// In the order in which they are stepped.
		const vector_tpl<sync_steppable *> &get_objects() const { return list; }
		/// The objects at the given places come first, in that order, and the others after them as they were.
		/// Places must be distinct and within the list.
		void reorder(const std::vector<uint32> &places);

	private:
		vector_tpl<sync_steppable *> list;
		sync_steppable *currently_deleting = nullptr;
		bool sync_step_running = false;
	};

	static inline karte_t *world = nullptr;

	karte_t();
	~karte_t();
	karte_t(const karte_t &) = delete;
	karte_t &operator=(const karte_t &) = delete;

	// Map allocation and teardown

	/// Allocates an empty map of the size the settings give. There must be no map.
	void init_tiles();
	/// Tears the map down in its fixed order.
	void destroy();
	/// A new map from the settings, grown from 0 x 0 by enlarge_map. Heights: with a height-field file named in the
	/// settings x * y tile heights, row by row; else, when given, (x + 1) * (y + 1) grid heights, taken as they are
	/// (no smoothing, lakes, beaches, rivers, trees or scenery, the water everywhere at the ground-water height); else
	/// the noise landscape.
	void init(settings_t *sets, const sint8 *heights);
	/// Grows the map to the size of sets (never shrinks it) and builds the landscape of the new area; the old
	/// squares keep their grounds and objects, the stations near the old edge serve the new squares in reach.
	/// New land takes its heights from the noise field of the map number, joined to the heights of the old edge.
	void enlarge_map(const settings_t *sets, const sint8 *heights);
	/// The industry and tourist attractions of a new map, by the settings' counts.
	void distribute_industry();

	// Landscape generation

	/// A new world from the height map image that the settings name, which get its size; false after a news
	/// message when the image cannot be read, and then the world stays as it was.
	bool load_heightfield(settings_t *sets);

	/// The noise height of a grid point of a map of the given size, for previews and enlargements; the noise
	/// seed must already be that of the settings' map number.
	static sint32 perlin_hoehe(const settings_t *sets, koord pos, koord size);
	/// Noise heights of the grid points of a band, from the world's own settings.
	void perlin_hoehe_loop(sint16 x_min, sint16 x_max, sint16 y_min, sint16 y_max);
	/// A flat plain ground on every square of a band, at its lowest corner or its water height.
	void create_grounds_loop(sint16 x_min, sint16 x_max, sint16 y_min, sint16 y_max);
	/// Makes the grid of the new area walkable (never lowering a point) and rebuilds its grounds; the whole map
	/// when both are 0.
	void cleanup_karte(int old_x, int old_y);
	/// Height, slope and land or water of each square of a band from the grid and the water heights.
	void cleanup_grounds_loop(sint16 x_min, sint16 x_max, sint16 y_min, sint16 y_max);
	/// Raises the water of enclosed basins up to seven steps above the sea; only for a new map.
	void create_lakes(int old_x, int old_y);
	/// Fills from start through the eight neighbours every tile whose ground and water lie below level, marking
	/// each in mask (0) and visited (0 to 8; -1 means not visited). True when the region keeps off the map's edge.
	bool can_flood_to_depth(koord start, sint8 level, sint8 *mask, sint8 *visited) const;
	/// The water height of every tile whose mask entry is not -1 becomes level.
	void flood_to_depth(sint8 level, const sint8 *mask);
	/// Fills lone sea tiles and keeps the beach climate only on coasts that form a continuous shore.
	void create_beaches(int old_x, int old_y);
	/// Tries to lay that many rivers from springs on high land to the sea or a lake; shortfalls are logged.
	void create_rivers(sint16 number);
	/// Fills the new area (x >= old_x or y >= old_y; all of a new map) after its landscape: rivers, the cities
	/// with their roads, ground objects and moving scenery, in a fixed order of random draws.
	void distribute_groundobjs_cities(int new_cities, int mean_citizens, sint16 old_x, sint16 old_y);
	/// The steps of a new world after its landscape: trees, then the industries and the tourist attractions.
	void populate_new_world();
	/// Raises (lowers) a grid point and, spreading, its neighbours to at most one step (two with double slopes)
	/// below (two above) it.
	void raise_grid_to(sint16 x, sint16 y, sint8 h);
	void lower_grid_to(sint16 x, sint16 y, sint8 h);
	bool is_destroying() const { return destroying; }

	// Settings and sizes

	settings_t &get_settings() { return settings; }
	const settings_t &get_settings() const { return settings; }
	sint16 get_size_x() const { return map_size.x; }
	sint16 get_size_y() const { return map_size.y; }
	koord get_size() const { return map_size; }
	/// The largest valid tile coordinates.
	koord get_size_max() const { return map_max; }
	sint8 get_groundwater() const { return groundwater; }
	sint8 get_min_allowed_height() const { return settings.world_minimum_height; }
	sint8 get_max_allowed_height() const { return settings.world_maximum_height; }
	sint8 get_minimum_height() const { return min_height; }
	sint8 get_maximum_height() const { return max_height; }
	/// Keeps the lowest and highest height on the map; safe from the map-band threads.
	void update_min_max_height(sint8 height);

	// Grid lookups

	bool is_within_limits(koord k) const { return k.x >= 0 && k.y >= 0 && k.x < map_size.x && k.y < map_size.y; }
	bool is_within_limits(sint16 x, sint16 y) const { return is_within_limits(koord(x, y)); }
	bool is_within_grid(koord k) const { return k.x >= 0 && k.y >= 0 && k.x <= map_size.x && k.y <= map_size.y; }
	bool is_within_grid(sint16 x, sint16 y) const { return is_within_grid(koord(x, y)); }
	/// Null outside the map, and while no map is allocated.
	planquadrat_t *access(koord k) const { return plan && is_within_limits(k) ? &plan[k.x + k.y * map_size.x] : nullptr; }
	planquadrat_t *access(sint16 x, sint16 y) const { return access(koord(x, y)); }
	planquadrat_t *get_square(koord k) const { return access(k); }
	/// Without a bounds check: the position must lie on the map.
	planquadrat_t *access_nocheck(koord k) const { return &plan[k.x + k.y * map_size.x]; }
	grund_t *lookup_surface(koord k) const
	{
		const planquadrat_t *plan = access(k);
		return plan ? plan->get_kartenboden() : nullptr;
	}
	grund_t *lookup_kartenboden(koord k) const { return lookup_surface(k); }
	grund_t *lookup(const koord3d &pos) const
	{
		const planquadrat_t *plan = access(pos.get_2d());
		return plan ? plan->get_boden_in_hoehe(pos.z) : nullptr;
	}
	/// A grid point on the far east or south edge belongs to the tile west or north of it.
	grund_t *lookup_gridcoords(const koord3d &pos) const;
	koord get_closest_coordinate(koord k) const;
	/// The ground-water level outside the grid.
	sint8 get_grid_hgt(koord k) const
	{
		return grid_hgts && is_within_grid(k) ? grid_hgts[k.x + k.y * (map_size.x + 1)] : groundwater;
	}
	sint8 get_grid_height(koord k) const { return get_grid_hgt(k); }
	void set_grid_hgt(koord k, sint8 height)
	{
		if (grid_hgts && is_within_grid(k)) {
			grid_hgts[k.x + k.y * (map_size.x + 1)] = height;
		}
	}
	/// The ground-water level outside the map.
	sint8 get_water_hgt(koord k) const
	{
		return water_hgts && is_within_limits(k) ? water_hgts[k.x + k.y * map_size.x] : groundwater;
	}
	sint8 get_water_height(koord k) const { return get_water_hgt(k); }
	void set_water_hgt(koord k, sint8 height)
	{
		if (water_hgts && is_within_limits(k)) {
			water_hgts[k.x + k.y * map_size.x] = height;
		}
	}
	/// The lowest and highest of the four corner heights of a tile.
	sint8 min_hgt(koord k) const;
	sint8 max_hgt(koord k) const;

	// Terraforming

	/// Collects the tile changes of one land operation, spreads them to the neighbours and applies them.
	class terraformer_t {
	public:
		/// One tile change: the target corners sw, se, ne, nw.
		struct node_t {
			sint16 x = 0, y = 0;
			sint8 h[4] = {};
			uint8 changed = 0;
		};

		terraformer_t(karte_t *world, bool raise) : world(world), raise(raise) {}

		void add_raise_node(sint16 x, sint16 y, sint8 hsw, sint8 hse, sint8 hne, sint8 hnw);
		void add_lower_node(sint16 x, sint16 y, sint8 hsw, sint8 hse, sint8 hne, sint8 hnw);
		/// Spreads the changes until nothing changes.
		void iterate();
		/// The first refusal of any node, else null.
		const char *can_raise_all(const player_t *player, bool keep_water) const;
		const char *can_lower_all(const player_t *player) const;
		/// The sum of the changed corner levels. `by_player`: see `lower_to`.
		int raise_all();
		int lower_all(bool by_player);
		const vector_tpl<node_t> &get_nodes() const { return nodes; }

	private:
		void add_node(sint16 x, sint16 y, const sint8 (&h)[4]);

		karte_t *world;
		bool raise;
		/// Ordered by x, then y.
		vector_tpl<node_t> nodes;
		uint8 actual_flag = 1;
		bool ready = false;
	};

	/// The current corners sw, se, ne, nw of a tile on the map.
	void get_corners(koord k, sint8 (&h)[4]) const;
	void prepare_raise(terraformer_t &tf, sint16 x, sint16 y, const sint8 (&h)[4]) const;
	void prepare_lower(terraformer_t &tf, sint16 x, sint16 y, const sint8 (&h)[4]) const;
	/// Null when allowed; the empty text refuses without message.
	const char *can_raise_to(const player_t *player, sint16 x, sint16 y, bool keep_water, const sint8 (&h)[4]) const;
	const char *can_lower_to(const player_t *player, sint16 x, sint16 y, const sint8 (&h)[4]) const;
	const char *can_raise_plan_to(const player_t *player, sint16 x, sint16 y, sint8 h) const;
	const char *can_lower_plan_to(const player_t *player, sint16 x, sint16 y, sint8 h) const;
	/// A scripted scenario's refusal of the land tool's work there; null when allowed.
	const char *scenario_answer(const player_t *player, uint16 tool_id, koord3d pos) const;
	bool is_plan_height_changeable(sint16 x, sint16 y) const;
	/// The number of corner levels changed. Lowered `by_player` (a player's or script's work on the running map),
	/// a tile that comes down to the level of the dry flat land beside it is land; map creation and the cities
	/// lower by the older rule, which may leave a pond there, so that a seed still makes the map it made.
	int raise_to(sint16 x, sint16 y, const sint8 (&h)[4]);
	int lower_to(sint16 x, sint16 y, const sint8 (&h)[4], bool by_player);
	/// The number of changed tiles; 0 with err set on refusal.
	int grid_raise(const player_t *player, koord k, const char *&err);
	int grid_lower(const player_t *player, koord k, const char *&err);
	/// Levels a tile to height h and books the cost; false when refused. Without a player it is the work of map
	/// creation or of a city (see `lower_to`).
	bool flatten_tile(player_t *player, koord k, sint8 h, bool keep_water = false, bool flatten_water = false,
	    bool just_check = false);
	bool can_flatten_tile(player_t *player, koord k, sint8 h, bool keep_water = false, bool flatten_water = false)
	{
		return flatten_tile(player, k, h, keep_water, flatten_water, true);
	}
	/// The corners sw, se, ne, nw of the eight neighbours in their fixed order.
	void get_neighbour_heights(koord k, sint8 (&h)[8][4]) const;
	/// The slope that tile k would take from its neighbours.
	slope_t::type recalc_natural_slope(koord k, sint8 &new_height) const;

	// Placement queries

	bool is_water(koord pos, koord dim) const;
	bool square_is_free(koord k, sint16 w, sint16 h, int *last_y, climate_bits cl) const;
	/// The caller owns the list; the last position found comes first.
	slist_tpl<koord> *find_squares(sint16 w, sint16 h, climate_bits cl, sint16 old_x, sint16 old_y) const;
	void set_climate(koord k, climate cl, bool recalc);
	/// The climate of each height above the ground-water level, from the settings' climate borders.
	void init_height_to_climate();
	/// From the tile's surface ground and height; with recalc also the transitions of the tile and its neighbours.
	void calc_climate(koord k, bool recalc);
	/// calc_climate(k, false) for every tile of the map.
	void calc_climates();
	/// The surface ground of a square from its grid corners: water when no corner lies above the water height.
	void create_ground_from_grid(koord k);
	/// The corners at which a higher climate or water meets the tile (bits 3 to 7 of its climate data); the ground's
	/// image follows.
	void recalc_transitions(koord k);
	void recalc_transitions_loop(sint16 x_min, sint16 x_max, sint16 y_min, sint16 y_max);
	/// Turns the transition corners of a square with the map: each corner takes the bit of the corner that turns
	/// onto it.
	void rotate_transitions(koord k);
	/// Marks (or unmarks) the grounds of a rectangle at a height for a preview.
	void mark_area(koord3d pos, koord size, bool mark) const;
	void set_map_counter(uint32 counter);
	uint32 get_map_counter() const { return map_counter; }
	uint32 generate_new_map_counter() const;

	// Drawing

	/// Brings the squares of new_area outside old_area up to date for drawing.
	void prepare_tiles(const rect_t &new_area, const rect_t &old_area);
	void update_underground();
	viewport_t *get_viewport() const { return viewport.get(); }
	zeiger_t *get_zeiger() const { return cursor.get(); }
	bool is_dirty() const { return dirty; }
	void set_dirty() { dirty = true; }
	void unset_dirty() { dirty = false; }
	bool is_background_dirty() const { return background_dirty; }
	void set_background_dirty() { background_dirty = true; }
	void unset_background_dirty() { background_dirty = false; }
	main_view_t *get_main_view() const { return main_view; }
	void set_main_view(main_view_t *view) { main_view = view; }
	interaction_t *get_eventmanager() const { return eventmanager; }
	void set_eventmanager(interaction_t *manager) { eventmanager = manager; }
	/// The first position of a two-click tool being dragged, or invalid.
	koord3d get_tool_start() const { return two_click_start; }
	/// The input restarts the wait for the ambient sound.
	void restart_ambient_wait(uint32 now, uint32 wait)
	{
		mouse_rest_time = now;
		sound_wait_time = wait;
	}
	void set_tool_start(koord3d pos) { two_click_start = pos; }
	/// The cursor's map position, invalid when it is off the map.
	koord3d get_cursor_pos() const;

	// Players

	player_t *get_player(uint8 slot) const { return slot < MAX_PLAYER_COUNT ? players[slot].get() : nullptr; }
	player_t *get_active_player() const { return active_player; }
	player_t *get_public_player() const { return get_player(1); }
	/// The slot of a player; 15 for none.
	static uint8 sp2num(const player_t *player);
	uint8 get_active_player_nr() const { return active_player_nr; }
	void set_tool(tool_t *tool, player_t *player);
	/// Selects the tool on this machine; the network tool command calls it too.
	void local_set_tool(tool_t *tool, player_t *player);
	/// The scenario's refusal of the tool's work at pos: "" for a tool it forbids, its text for the place; null when
	/// it allows the work or the tool need not ask it.
	const char *scenario_work_refusal(const tool_t *tool, player_t *player, koord3d pos) const;
	/// Null for success, an error key, or "" for a silent refusal; suspended when sent to the server instead.
	const char *call_work(tool_t *tool, player_t *player, koord3d pos, bool &suspended);
	/// The last sync steps' checklists, entry sync step mod 64.
	const checklist_t &get_checklist_at(uint32 step) const { return last_checklists[step % 64]; }
	void set_checklist_at(uint32 step, const checklist_t &check) { last_checklists[step % 64] = check; }
	uint32 get_sync_steps_barrier() const { return sync_steps_barrier; }
	/// On a client the last sync step that the server has run, as far as its steps and checks tell; a check lets
	/// the client run one step beyond it.
	uint32 get_server_sync_steps() const { return server_sync_steps; }

	// Network commands

	/// Takes the command; commands of one sync step keep their arrival order.
	void command_queue_append(std::unique_ptr<network_world_command_t> cmd) const;
	/// 4294967295 for an empty queue.
	uint32 get_next_command_step() const;
	void clear_command_queue() const;
	/// Takes the queued commands for that map, and for the later maps its queued synchronisations make, in order.
	std::vector<std::unique_ptr<network_world_command_t>> take_queued_commands(uint32 counter) const;
	/// Executes the queued commands that are due at the current sync step.
	void process_network_commands(sint32 *ms_difference);
	/// A client's clock toward the server's step that a check or step command carries; raises the barrier to it.
	void adjust_to_server_step(const network_world_command_t *cmd, sint32 *ms_difference);
	/// One frame of the fixed frame time of a network game; a client waits at the server's step.
	void network_frame(sint32 &ms_difference);
	void do_network_world_command(network_world_command_t *cmd);
	/// Sets the clock of a network game to sync step s; outside network games it pauses or resumes.
	void network_game_set_pause(bool pause, uint32 s);
	/// Tells the server list about this server: status 0 start, 1 still running, 2 end.
	void announce_server(int status);
	/// The form text of an announcement.
	std::string get_announcement(int status) const;
	/// Back to single play, or serving on env_t::server_port (with easy_server: finding the own address and announcing).
	void switch_server(bool as_server, bool use_easy_server);
	/// Leaves a network game after a loss of synchronisation; the start screen follows.
	void network_disconnect();
	/// The slot of the active player when the last network game was left.
	static inline uint8 last_active_player_nr = 0;
	/// The address of the last network game joined ("net:" loads).
	static inline std::string last_network_game;
	tool_t *get_tool(uint8 slot) const { return slot < MAX_PLAYER_COUNT ? selected_tool[slot] : nullptr; }

	// Clock

	uint32 get_ticks() const { return ticks; }
	uint32 get_next_month_ticks() const { return next_month_ticks; }
	uint32 ticks_per_world_month_shift_value() const { return ticks_per_world_month_shift; }
	uint32 get_ticks_per_world_month_shift() const { return ticks_per_world_month_shift; }
	uint32 get_ticks_per_world_month() const { return ticks_per_world_month; }
	/// Months since year 0.
	sint32 get_current_month() const { return current_month; }
	/// Only for map creation, which grows its cities as if over the past years.
	void set_current_month(sint32 month) { current_month = month; }
	/// 0 to 11.
	sint32 get_last_month() const { return last_month; }
	sint32 get_last_year() const { return last_year; }
	/// 0 summer, 1 autumn, 2 winter, 3 spring.
	uint8 get_season() const { return season; }
	sint16 get_snowline() const { return snowline; }
	sint32 get_steps() const { return steps; }
	uint32 get_sync_steps() const { return sync_steps; }

	// Main loop

	/// Returns when quitting is asked or when the given month begins; the result is finish_loop.
	bool interactive(uint32 quit_month);
	void sync_step(uint32 delta_t, bool do_sync_step, bool display);
	void step();
	void step_month(sint16 months = 1);
	void step_year();
	void reset_timer();
	void reset_interaction();
	void update_frame_sleep_time();
	void set_pause(bool pause);
	bool is_paused() const { return step_mode & PAUSE_FLAG; }
	void set_fast_forward(bool ff);
	bool is_fast_forward() const { return step_mode == FAST_FORWARD; }
	void change_time_multiplier(sint32 delta);
	sint32 get_time_multiplier() const;
	uint8 get_step_mode() const { return step_mode; }
	/// The measured frame rate in sixteenths of a frame per second.
	uint32 get_realFPS() const { return realFPS; }
	/// About ten times the world steps per second; 60 at start.
	uint32 get_simloops() const { return step_rate; }
	uint32 get_idle_time() const { return idle_time; }
	uint32 get_next_step_time() const { return next_step_time; }
	/// Ends the main loop; with quit the program ends afterwards.
	void stop(bool quit);
	bool is_sound_enabled() const { return is_sound; }
	/// The map is no game of the player's own, and so not one to keep as the automatic save: it came from a
	/// server, or the start runs it behind a join given on its command line.
	bool is_foreign() const { return foreign; }
	void set_foreign() { foreign = true; }
	/// Plays a sound of the map at a volume by its distance from the cursor; true when it lies within 24 tiles.
	bool play_sound_area_clipped(koord pos, uint16 sound_id, sound_type_t type) const;
	/// The ambient sound of a ground, or NO_SOUND_SAMPLE.
	uint16 get_sound_id(const grund_t *gr) const;
	void set_sound(bool sound) { is_sound = sound; }
	/// The season and the snow line for the time within the month; re-checks the map after a change.
	void recalc_season_snowline(bool set_pending);

	sync_list_t &get_sync_list() { return sync_list; }
	sync_list_t &get_sync_buildings() { return sync_buildings; }
	sync_list_t &get_sync_eyecandy() { return sync_eyecandy; }
	void sync_add(sync_steppable *obj) { sync_list.add(obj); }
	void sync_remove(sync_steppable *obj) { sync_list.remove(obj); }
	void sync_eyecandy_add(sync_steppable *obj) { sync_eyecandy.add(obj); }
	void sync_eyecandy_remove(sync_steppable *obj) { sync_eyecandy.remove(obj); }
	void sync_way_eyecandy_add(sync_steppable *obj) { sync_buildings.add(obj); }
	void sync_buildings_add(sync_steppable *obj) { sync_buildings.add(obj); }
	void sync_buildings_remove(sync_steppable *obj) { sync_buildings.remove(obj); }

	// World lists

	const vector_tpl<convoihandle_t> &convoys() const { return convoi_array; }
	void add_convoi(convoihandle_t cnv);
	void rem_convoi(convoihandle_t cnv);
	const weighted_vector_tpl<stadt_t *> &get_cities() const { return cities; }
	/// The road that cities build now; may be null.
	const way_desc_t *get_city_road() const { return city_road; }
	void set_city_road(const way_desc_t *road) { city_road = road; }
	/// Takes over the city.
	void add_city(stadt_t *city);
	/// Deletes the city; false for none or when there are no cities.
	bool remove_city(stadt_t *city);
	/// The city that contains the position, else the nearest to it; null off the map or without cities.
	stadt_t *find_nearest_city(koord k) const;
	/// Takes over the factory, which must exist.
	void add_fab(fabrik_t *fab);
	/// Deletes the factory; false when it is not listed.
	bool rem_fab(fabrik_t *fab);
	/// Passengers and mail first, then every good a factory makes, by translated name.
	const vector_tpl<const goods_desc_t *> &get_goods_list();
	const slist_tpl<fabrik_t *> &get_fab_list() const { return fab_list; }
	const weighted_vector_tpl<gebaeude_t *> &get_attractions() const { return attractions; }
	/// Weighted by its level; every city learns of it.
	void add_attraction(gebaeude_t *gb);
	/// Also from every city's targets.
	void remove_attraction(gebaeude_t *gb);
	const slist_tpl<koord> &get_label_list() const { return labels; }
	void add_label(koord k) { labels.append_unique(k); }
	void remove_label(koord k) { labels.remove(k); }
	uint8 get_schedule_counter() const { return schedule_counter; }
	void set_schedule_counter();

	scenario_t *get_scenario() const { return scenario.get(); }
	void set_scenario(scenario_t *scenario);
	message_t *get_message() const { return msg.get(); }
	records_t *get_records() const { return records.get(); }
	sint32 get_record_speed(waytype_t type) const;
	/// A convoy's speed at a place, for the speed records of this month.
	void notify_record(convoihandle_t cnv, waytype_t type, sint32 speed, koord pos);

	bool is_unclean_rotation() const { return unclean_rotation; }
	void set_unclean_rotation() { unclean_rotation = true; }
	bool is_unsaveable() const { return unsaveable; }
	void set_unsaveable() { unsaveable = true; }
	uint32 get_load_version() const { return load_version; }
	const pwd_hash_t &get_player_password_hash(uint8 slot) const { return player_password_hash[slot]; }
	/// Null on success, else "Id invalid/already in use!" or "Unknown AI type!".
	const char *init_new_player(uint8 slot, uint8 kind);
	/// Never slot 1; slot 0 gets a fresh human player. The company is wound up first; a company already being
	/// wound up is left to that removal.
	void remove_player(uint8 slot);
	/// The network layer's connection to a server, which receives the server's game into the client's file: an
	/// error text or null; and this client's id. Tests put stand-ins here.
	static const char *(*network_connect_hook)(const char *address, karte_t *world);
	static uint32 (*network_client_id_hook)();
	/// Operation 1 creates, 2 toggles free play, 3 removes; without exec it only answers whether it may.
	bool change_player_tool(uint8 operation, uint8 slot, uint16 param, bool public_player_unlocked, bool exec);
	void call_change_player_tool(uint8 operation, uint8 slot, uint16 param, bool scripted_call);
	/// An empty slot activates the next occupied one.
	void switch_active_player(uint8 slot, bool silent);
	void store_player_password_hash(uint8 slot, const pwd_hash_t &hash);
	/// Then every player is locked by its own hash.
	void clear_player_password_hashes();
	/// The hashes of slots 0 to 14, 20 bytes each; a server keeps them in its own file.
	void rdwr_player_password_hashes(loadsave_t *file);

	// Saving and loading

	/// Severities of pak objects that a loaded game names but the pak set lacks; up to MISSING_WAYOBJ severe.
	enum missing_level_t : uint8 {
		MISSING_NONE = 0,
		MISSING_FACTORY = 1,
		MISSING_VEHICLE,
		MISSING_SIGN,
		MISSING_WAYOBJ,
		MISSING_BRIDGE,
		MISSING_BUILDING,
		MISSING_WAY
	};
	/// The first report of a name holds.
	static void add_missing_paks(const char *name, missing_level_t level);
	/// In bucket order, as the report lists them.
	static const plainstringhashtable_tpl<missing_level_t> &get_missing_paks() { return missing_pak_names; }
	/// The marked-up text of the missing-pak report; empty when nothing is missing.
	static std::string get_missing_paks_text();
	/// The saved games that a network server writes for joining clients and that a client receives.
	static std::string server_network_save_name();
	static std::string client_network_save_name();
	/// Writes the whole game; false after a news message when the file could not be written, leaving an old one as
	/// it was.
	bool save(const char *filename, bool autosave, const char *version_str, bool silent);
	void save(loadsave_t *file, bool silent);
	/// False after a news message naming the file and the damage; the game that ran before then runs on, as it
	/// was. Only when that game cannot be put back does a fresh world of the default settings take its place.
	bool load(const char *filename);
	/// The main loop's pass: loads the game of a join that the join dialog has finished; false when none waits.
	bool load_joined_game();
	/// For an open stream: a failure after the running world was torn down leaves a fresh world of the default
	/// settings.
	bool load(loadsave_t *file);
	/// Why the last load of a file failed, as its news message says it; empty after a success.
	const std::string &get_load_error() const { return load_error; }
	/// The finishing pass of the squares after a load, in two band loops with STRIPES: every row but the first of
	/// each stripe of STRIPE_ROWS rows, then those first rows. A square's finish reaches no further than its
	/// neighbours, and the rows that threads work on at the same time lie two apart at least; each row goes in the
	/// order of memory, and the rows of a stripe in the same order on any number of threads.
	void plans_finish_rd(sint16 x_min, sint16 x_max, sint16 y_min, sint16 y_max);
	void plans_finish_stripe_starts_rd(sint16 x_min, sint16 x_max, sint16 y_min, sint16 y_max);
	/// Recomputes the image of every ground.
	void update_map();
	void update_map_intern(sint16 x_min, sint16 x_max, sint16 y_min, sint16 y_max);
	/// The teardown's part on the map-band threads: the squares that planquadrat_t::drop_scenery_for_restart() drops.
	void drop_scenery_squares(sint16 x_min, sint16 x_max, sint16 y_min, sint16 y_max);

	typedef void (karte_t::*xy_loop_func)(sint16 x_min, sint16 x_max, sint16 y_min, sint16 y_max);
	enum xy_loop_flags : uint8 { SYNCHRONOUS = 1, GRIDPOINTS = 2, WHOLE_ROWS = 4, STRIPES = 8, TAKEN_STRIPES = 16 };
	static constexpr sint16 STRIPE_ROWS = 16;
	/// Runs the function over the map in horizontal bands, one per thread, in blocks of columns. In the synchronous
	/// form a band's block starts only after the band above has done the same block. With WHOLE_ROWS (not
	/// synchronous) a band goes in one call, row by row in the order of memory; with STRIPES the bands start at
	/// multiples of STRIPE_ROWS, and some may be empty. With TAKEN_STRIPES as well, the threads take a few stripes
	/// at a time from the top instead, each call a group of whole stripes, until none is left: a thread that the
	/// machine holds back then leaves its share to the others.
	void world_xy_loop(xy_loop_func function, uint8 flags);
	/// world_xy_loop() with TAKEN_STRIPES.
	void world_stripes_loop(xy_loop_func function, sint16 columns, sint16 rows, int threads);

	/// Quarter turn of the whole map: squares, heights, the view and the clock-free lists.
	void rotate90();

	enum step_mode_t : uint8 { NORMAL = 0, PAUSE_FLAG = 1, FAST_FORWARD = 2, FIX_RATIO = 4 };
	/// Columns of the world statistics.
	enum player_cost { WORLD_CITIZENS = 0, WORLD_GROWTH, WORLD_TOWNS, WORLD_FACTORIES, WORLD_CONVOIS, WORLD_CITYCARS,
		WORLD_PAS_RATIO, WORLD_PAS_GENERATED, WORLD_MAIL_RATIO, WORLD_MAIL_GENERATED, WORLD_GOODS_RATIO,
		WORLD_TRANSPORTED_GOODS, MAX_WORLD_COST };
	sint64 get_finance_history_month(int month, int type) const { return month_history[month][type]; }
	sint64 get_finance_history_year(int year, int type) const { return year_history[year][type]; }
	/// Adds to row 0 of both tables.
	void buche(sint64 amount, player_cost type);
	/// Recomputes row 0 of both tables.
	void update_history();
	/// Recomputes the older rows after loading; with player_only only the transported goods.
	void restore_history(bool player_only);
	/// The reference speeds, the city cars and pedestrians and the city road for the date; announces the vehicles
	/// that appear or retire now, once a month however often it runs.
	void recalc_average_speed();
	/// The screenshot the command line asked for, of the whole screen at its place and zoom; then the program quits.
	void take_commandline_snapshot();
	/// The reference speed of the speed bonus: 0 road, 1 track, 2 water, 3 air, 4 monorail, 5 maglev, 6 tram,
	/// 7 narrow gauge.
	sint32 get_average_speed(uint8 index) const { return average_speed[index & 7]; }


private:
	/// The most tiles a loaded game may have; larger sizes are damage.
	static constexpr sint64 MAX_LOADED_TILES = sint64(1) << 26;
	static inline plainstringhashtable_tpl<missing_level_t> missing_pak_names;
	std::string load_error;
	/// The finishing pass's tests that wait for the first rows of their stripes, while the pass runs.
	far_rows_waiting_t *far_rows_waiting = nullptr;

	/// The file's records in their order; false when it is damaged.
	bool load_sections(loadsave_t *file, bool &torn_down);
	/// What the load carries from one record of the file to the next.
	struct load_context_t;
	// The readers of the file's records, in the file's order; each is false when the file is damaged.
	bool load_settings_record(load_context_t &load);
	/// The running world goes; the loaded settings and an empty map of their size take its place.
	bool start_loaded_world(load_context_t &load);
	/// The clock and the month.
	bool load_date(load_context_t &load);
	/// A new company of the saved kind in each slot.
	bool load_company_slots(load_context_t &load);
	/// The sinks' counts, then the towns' rules and the speed bonus of network games.
	bool load_city_rules(load_context_t &load);
	bool load_cities(load_context_t &load);
	bool load_blocks(load_context_t &load);
	bool load_squares_record(load_context_t &load);
	bool load_factories(load_context_t &load);
	bool load_stations(load_context_t &load);
	/// The convoys, each joining the world's lists or its depot as soon as it is read, then their stepping order.
	bool load_convoys(load_context_t &load);
	bool load_companies(load_context_t &load);
	bool load_messages(load_context_t &load);
	/// The records the later editions added: the world's records, the attractions' order, the towns' weights, the
	/// stations' loading queues and the handle tables.
	bool load_edition_records(load_context_t &load);
	bool finish_blocks(load_context_t &load);
	/// The view's place, then the season and snow line.
	bool load_view(load_context_t &load);
	/// The squares, towns, convoys, companies, factories and stations finish what their records began.
	bool finish_loaded_world(load_context_t &load);
	/// The world's statistics and the scenario, then the companies' locks.
	bool load_statistics(load_context_t &load);
	bool load_motd(load_context_t &load);
	/// The active company and the open windows.
	bool load_windows(load_context_t &load);
	/// Where new handles are numbered, and the version the game runs as from now on.
	bool end_loaded_world(load_context_t &load);
	/// The sections with the pacing held; `torn_down` tells whether the running world is gone.
	bool load_stream(loadsave_t *file, bool &torn_down);
	/// The heights, slopes and climates that files of earlier versions hold apart from the squares.
	void load_earlier_ground(loadsave_t *file);
	/// The climates of files that counted them from the first climate border rather than the ground water.
	void init_earlier_height_to_climate();
	/// The kind of a company slot in files that held eight companies.
	static uint8 earlier_company_kind(uint8 slot, uint8 kind);
	/// The first company's lines, which files of some earlier versions hold here; false when damaged.
	bool load_earlier_line_management(load_context_t &load);
	/// The towns of files without worker cities find the factories in reach.
	void connect_earlier_worker_cities();
	/// The convoys of files before the count was written: a list closed by its end mark.
	void load_earlier_convoy_list(loadsave_t *file, const std::function<void()> &add_loaded_convoy);
	/// The file read again with each earlier form of the company records; true when one reads whole.
	bool load_earlier_company_forms(loadsave_t *file, bool &torn_down);
	/// With the rules of the towns and the speed bonus also outside network games.
	void save_sections(loadsave_t *file, bool silent, bool with_rules);
	/// The running game written aside while another is loaded over it; the file goes with the object.
	struct kept_game_t {
		explicit kept_game_t(std::string path) : path(std::move(path)) {}
		~kept_game_t();
		kept_game_t(const kept_game_t &) = delete;
		kept_game_t &operator=(const kept_game_t &) = delete;
		const std::string path;
		/// What the world held beside the file.
		std::string filename;
		uint8 step_mode = 0;
		bool foreign = false;
		/// The random state, which the file holds only in part and which the refused load may have drawn from.
		velrand_snapshot_t random;
	};
	/// Null without a map, or when it could not be written.
	std::unique_ptr<kept_game_t> keep_running_game();
	/// After a refused load; false when the kept game does not load either.
	bool restore_running_game(kept_game_t &kept);
	/// What every load ends with, also a refused one: the timer, the speeds, the toolbars and the first tool.
	void finish_load();
	/// The records of all squares, row by row; bands of rows are written on env_t::num_threads threads at once.
	void save_squares(loadsave_t *file);
	/// With `runs`, the file is in memory and the runs of the rows' records are kept there.
	void save_rows(loadsave_t *file, sint16 y_min, sint16 y_max, std::vector<square_run_t> *runs);
	/// The records of all squares; the bands that the save noted are read on env_t::num_threads threads.
	bool load_squares(loadsave_t *file);
	/// The order in which the frames step the moving objects and convoys, by their places in the order in which
	/// a load adds them. A load that left them in that order would draw their random numbers otherwise.
	void save_sync_order(loadsave_t *file) const;
	/// Right after the convoys: puts the objects that the load added in the saved order.
	bool load_sync_order(loadsave_t *file);
	/// The attractions in their list's order, by position: the squares give them to a load in the map's order,
	/// and the towns weigh their destinations in the list's order. A load puts them back in the saved order, or
	/// keeps the map's order with a warning when the file names other tiles.
	void rdwr_attraction_order(loadsave_t *file);
	/// The help window listing the missing pak objects, and the log warning naming the severe ones.
	void report_missing_paks() const;
	void new_month();
	void new_year();
	/// After a while without input, the sound of the ground under the cursor.
	void play_ambient_sound();
	void recheck_season_snowline();

	settings_t settings;
	koord map_size, map_max;
	std::array<tool_t *, MAX_PLAYER_COUNT> selected_tool = {};
	bool dirty = true;
	bool background_dirty = true;
	bool destroying = false;
	/// The land that the last growth of the map made was given corner by corner: it stays bare of rivers, trees
	/// and scenery.
	bool given_landscape = false;
	uint8 loaded_rotation = 0;
	std::unique_ptr<viewport_t> viewport;
	std::unique_ptr<zeiger_t> cursor;
	uint32 mouse_rest_time = 0, sound_wait_time = 0;
	bool unclean_rotation = false, unsaveable = false;
	/// The slots whose companies are being wound up: what that asks (a scenario's rules) cannot remove them again.
	uint16 players_in_removal = 0;
	sint8 groundwater = -2;
	sint16 snowline = 0;
	std::array<climate, 128> height_to_climate{};
	sint8 pending_season_recheck = 0, pending_snowline_recheck = 0;
	vector_tpl<convoihandle_t> convoi_array;
	slist_tpl<fabrik_t *> fab_list;
	vector_tpl<const goods_desc_t *> goods_in_game;
	weighted_vector_tpl<gebaeude_t *> attractions;
	slist_tpl<koord> labels;
	weighted_vector_tpl<stadt_t *> cities;
	sint64 last_month_citizens = 0;
	std::array<std::array<sint64, 12>, 12> year_history = {}, month_history = {};
	std::unique_ptr<records_t> records;
	main_view_t *main_view = nullptr;
	interaction_t *eventmanager = nullptr;
	// A new map fills them whole, so their pages are made present at once.
	page_array_t<planquadrat_t> plan;
	page_array_t<sint8> grid_hgts;
	page_array_t<sint8> water_hgts;
	// The memory of the arrays of the map torn down last, for a next map of its size: a game loaded over one of
	// its own kind. The next map takes it or frees it.
	page_array_reserve_t<planquadrat_t> kept_plan;
	page_array_reserve_t<sint8> kept_grid_hgts;
	page_array_reserve_t<sint8> kept_water_hgts;
	std::array<std::unique_ptr<player_t>, MAX_PLAYER_COUNT> players;
	player_t *active_player = nullptr;
	uint8 active_player_nr = 0;
	std::array<pwd_hash_t, MAX_PLAYER_COUNT> player_password_hash;
	uint8 schedule_counter = 0;
	uint32 ticks = 0, last_step_ticks = 0, next_month_ticks = 0;
	sint32 time_multiplier = 16;
	uint8 step_mode = PAUSE_FLAG;
	uint32 sync_steps = 0, sync_steps_barrier = 0, server_sync_steps = 0;
	std::array<checklist_t, 64> last_checklists = {};
	uint8 network_frame_count = 0;
	uint32 fix_ratio_frame_time = 200;
	uint32 realFPS = 0, step_rate = 60;
	std::array<uint32, 32> last_frame_ms = {}, last_step_nr = {};
	uint8 last_frame_idx = 0;
	uint32 last_interaction = 0, last_timer_reset = 0, next_step_time = 0, next_midi_check = 0, idle_time = 0;
	sint32 current_month = 0, last_month = 0, last_year = 1930;
	uint8 season = 0;
	sint32 steps = 0;
	bool is_sound = true;
	bool finish_loop = false;
	/// The map is not the player's own game.
	bool foreign = false;
	const way_desc_t *city_road = nullptr;
	std::unique_ptr<scenario_t> scenario;
	std::unique_ptr<message_t> msg;
	std::array<sint32, 8> average_speed = {};
	/// The month whose new and retired vehicles were announced; -1 on a new or loaded map.
	sint32 announced_month = -1;
	uint32 tile_counter = 0;
	uint32 map_counter = 0;
	uint32 server_last_announce_time = 0;
	sint8 max_height = 0, min_height = 0;
	koord3d two_click_start = koord3d::invalid;
	uint32 ticks_per_world_month_shift = 20, ticks_per_world_month = 1u << 20;
	uint32 load_version = 0;
	sync_list_t sync_list, sync_buildings, sync_eyecandy;
};
