// The minimap: one cached block of screen colours per map tile, coloured by the display mode, with overlays.
#pragma once

#include <map>
#include <vector>

#include "dataobj/koord.h"
#include "display/velgraph16.h"
#include "gui/components/gui_component.h"
#include "tpl/quickstone_tpl.h"
#include "veltypes.h"

class grund_t;
class loadsave_t;
class stadt_t;
class fabrik_t;
class goods_desc_t;
class convoi_t;
class haltestelle_t;
class player_t;
class schedule_t;
typedef quickstone_tpl<convoi_t> convoihandle_t;
typedef quickstone_tpl<haltestelle_t> halthandle_t;

class minimap_t : public gui_component_t {
public:
	/// Pixel modes recolour the cache (at most one at a time); overlays draw on top and combine freely.
	enum MAP_DISPLAY_MODE : uint32 {
		PLAIN = 0,
		MAP_TOWN = 0x1,
		MAP_PASSENGER = 0x2,
		MAP_MAIL = 0x4,
		MAP_FREIGHT = 0x8,
		MAP_STATUS = 0x10,
		MAP_SERVICE = 0x20,
		MAP_TRAFFIC = 0x40,
		MAP_ORIGIN = 0x80,
		MAP_TRANSFER = 0x100,
		MAP_WAITING = 0x200,
		MAP_TRACKS = 0x400,
		MAX_SPEEDLIMIT = 0x800,
		MAP_POWERLINES = 0x1000,
		MAP_TOURIST = 0x2000,
		MAP_FACTORIES = 0x4000,
		MAP_DEPOT = 0x8000,
		MAP_FOREST = 0x10000,
		MAP_CITYLIMIT = 0x20000,
		MAP_PAX_DEST = 0x40000,
		MAP_OWNER = 0x80000,
		MAP_LINES = 0x100000,
		MAP_LEVEL = 0x200000,
		MAP_WAITCHANGE = 0x400000,
		MAP_MODE_HALT_FLAGS = 0x4003b0,
		MAP_MODE_FLAGS = 0x56e3b1,
		MAP_PIXEL_FLAGS = 0xffa91c4e,
	};

	/// One straight connection of consecutive stops of a schedule; `from` is the smaller end by x, then by y.
	struct line_segment_t {
		line_segment_t(koord from, uint8 from_offset, koord to, uint8 to_offset, const schedule_t *schedule,
		    const player_t *owner, uint8 colour, bool bend_flag);
		bool operator==(const line_segment_t &other) const;

		koord from, to;
		const schedule_t *schedule;
		const player_t *owner;
		waytype_t waytype;
		uint8 colour;
		/// How many other schedules met that end before: parallel lines are drawn 3 pixels apart per count.
		uint8 from_offset, to_offset;
		bool bend_flag;
	};

	/// The value scale of every statistic, low to high; its first entry also stands for no value.
	static const uint8 severity_color[10];

	static inline uint32 mode = MAP_TOWN;
	static inline uint32 last_mode = MAP_TOWN;
	/// False until the first calc_map() and again after init(): tile updates do nothing meanwhile.
	static inline bool is_visible = false;

	static inline sint32 max_cargo = 0, max_passed = 0, max_building_level = 0;
	static inline sint32 max_service = 1, max_transfer = 1, max_origin = 1, max_waiting = 1, max_tourist_ziele = 1;
	static inline sint32 max_waiting_change = 1;

	static minimap_t *get_instance();

	/// For a new or loaded world: the cache comes back at the next drawing.
	void init();
	/// Recolours one tile in the current mode; called for every change of a tile.
	void calc_map_pixel(koord k);
	/// Allocates the cache for the wanted part of the map and colours every visible tile.
	void calc_map();
	void calc_map_size();
	/// One zoom step; false at the limit, when nothing changes.
	bool change_zoom_factor(bool magnify);

	scr_coord map_to_screen_coord(koord k) const;
	koord screen_to_map_coord(scr_coord s) const;

	void set_display_mode(uint32 new_mode);
	void new_month() { full_refresh_due = true; }
	void invalidate_map_lines_cache();
	/// The city whose passenger destinations the map shows; its present changes show with its next change.
	void set_selected_city(const stadt_t *city);
	/// A city that goes is forgotten without drawing anything, as the world may be going too.
	void forget_city(const stadt_t *city)
	{
		if (chosen_city == city) {
			chosen_city = nullptr;
		}
	}

	void set_selected_cnv(convoihandle_t cnv);
	convoihandle_t get_selected_cnv() const { return chosen_convoy; }
	void add_to_schedule_cache(convoihandle_t cnv, bool with_waypoints);
	/// Whether a convoy carrying these goods categories passes the goods filter.
	bool is_matching_freight_catg(const std::vector<uint8> &categories) const;
	const std::vector<line_segment_t> &get_segments() const { return segment_list; }
	const std::vector<halthandle_t> &get_stops() const { return stop_list; }

	static PIXVAL calc_height_color(sint16 height, sint16 groundwater);
	static PIXVAL calc_ground_color(const grund_t *gr);
	static PIXVAL calc_severity_color(sint32 value, sint32 max);
	/// The scale index as a logarithm of value / max, as station service and attractions use it.
	static PIXVAL calc_severity_color_log(sint32 value, sint32 max);

	void set_map_color(koord k, PIXVAL color);
	void set_map_color_clip(sint32 x, sint32 y, PIXVAL color);
	void paint_pax_destinations();

	scr_size get_max_size() const override;
	scr_size get_min_size() const override { return get_max_size(); }
	bool infowin_event(const event_t *ev) override;
	void draw(scr_coord pos) override;

	void rdwr(loadsave_t *file);

	bool is_isometric() const { return iso_view; }
	void toggle_isometric() { iso_view = !iso_view; }
	sint16 get_zoom_in() const { return zoom_in; }
	sint16 get_zoom_out() const { return zoom_out; }
	koord get_pointer_tile() const { return pointer_tile; }

	/// The cached pixels, row by row, and their size; empty before the first calc_map().
	const std::vector<PIXVAL> &get_pixel_cache() const { return pixel_cache; }
	scr_size get_cache_size() const { return cache_size; }
	scr_coord get_shown_offset() const { return shown_offset; }

	/// What the map window asks to be cached: the scroll position and the visible size.
	void set_wanted(scr_coord offset, scr_size size)
	{
		wanted_offset = offset;
		wanted_size = size;
	}

	bool capacity_colouring = false;
	int owner_filter = -1;
	int linetype_filter = 0;
	const goods_desc_t *goods_filter = nullptr;

private:
	minimap_t();

	/// Collects the network again when a schedule changed since.
	void collect_network();
	/// False when nothing was drawn.
	bool draw_network(scr_coord pos);
	void draw_network_stations(scr_coord pos);
	/// The kind images of a station of the network, or the airport and harbour glyphs without them.
	void draw_station_kinds(const haltestelle_t &halt, scr_coord c, sint32 e, PIXVAL colour) const;
	void insert_segment(const line_segment_t &seg, bool &inserted);
	void draw_stations(scr_coord pos);
	/// The name box of the station under the mouse, beside its point c.
	void draw_halt_name(const haltestelle_t &halt, scr_coord c) const;
	void draw_cities(scr_coord pos, bool lines_drawn);
	void draw_factories(scr_coord pos);
	void draw_attractions(scr_coord pos);
	void draw_depots(scr_coord pos);
	void draw_view_outline(scr_coord pos);
	const fabrik_t *get_factory_near(bool large_area) const;
	/// Lines to the consumers of the factory near the mouse, to its suppliers while shift is held; that factory.
	const fabrik_t *draw_factory_connections(PIXVAL colour, scr_coord pos) const;
	void draw_factory_name(scr_coord pos);

	std::vector<PIXVAL> pixel_cache;
	std::vector<line_segment_t> segment_list;
	convoihandle_t chosen_convoy;
	uint8 seen_schedule_counter = 0;
	sint32 seen_month = -1;
	std::vector<halthandle_t> stop_list;
	/// Tile index to the schedules that registered a segment end there, in order of arrival.
	static inline std::map<uint32, std::vector<const schedule_t *>> waypoint_hash;
	static inline uint8 colore_idx = 0;
	scr_size cache_size = scr_size(0, 0);
	const stadt_t *chosen_city = nullptr;
	uint32 seen_pax_change = 0;
	koord pointer_tile = koord(0, 0);
	scr_coord shown_offset = scr_coord(0, 0), wanted_offset = scr_coord(0, 0);
	scr_size shown_size = scr_size(0, 0), wanted_size = scr_size(0, 0);
	bool full_refresh_due = true;
	sint16 zoom_out = 1;
	sint16 zoom_in = 1;
	bool iso_view = false;
};
