#pragma once

#include "dataobj/koord3d.h"
#include "dataobj/objlist.h"
#include "dataobj/ribi.h"
#include "display/scr_coord.h"
#include "display/velcolor.h"
#include "display/velimg.h"
#include "tpl/quickstone_tpl.h"
#include "veltypes.h"

class cbuffer_t;
class depot_t;
class haltestelle_t;
class karte_t;
class loadsave_t;
class player_t;
class weg_t;
class wayobj_t;

typedef quickstone_tpl<haltestelle_t> halthandle_t;

/// One ground of a map square: the surface, or a bridge deck, elevated way or tunnel at another height. It owns the
/// objects standing there. Tile texts are kept outside, in one table keyed by position.
class grund_t {
public:
	enum typ : uint8 { boden = 1, wasser = 2, fundament = 3, tunnelboden = 4, brueckenboden = 5, monorailboden = 6 };

	enum flag_values : uint8 {
		no_flags = 0,
		dirty = 0x01,
		is_kartenboden = 0x02,
		has_text = 0x04,
		marked = 0x08,
		draw_as_obj = 0x10,
		is_halt_flag = 0x20,
		has_way1 = 0x40,
		has_way2 = 0x80
	};

	/// By the two way flags: the index of the first object after the ways.
	static constexpr uint8 offsets[4] = {0, 1, 2, 2};

	/// 0 normal, 1 all underground, 2 sliced at underground_level.
	static inline uint8 underground_mode = 0;
	static inline sint8 underground_level = 127;
	static inline bool show_grid = false;
	enum { ugm_none = 0, ugm_all = 1, ugm_level = 2 };

	static void set_underground_mode(uint8 mode, sint8 level);
	/// Frees the tile texts; for the end of the program and for tests.
	static void clear_ground_texts();
	/// Enters the tile texts again after the map grew; their keys do not depend on its size.
	static void enlarge_map(sint16 new_size_x, sint16 new_size_y);
	/// Enters the tile texts under their turned positions once every ground has turned: one ground's new key may
	/// be the old key of a ground that has not turned yet.
	static void finish_rotate90();

	explicit grund_t(koord3d pos) : pos(pos) {}
	virtual ~grund_t();
	grund_t(const grund_t &) = delete;
	grund_t &operator=(const grund_t &) = delete;

	static void *operator new(size_t size);
	static void operator delete(void *p, size_t size);
	/// Deletes the ground for the teardown of the whole map ahead of the restart of the map's pool, while no window
	/// of an object or ground is open; plain land and water without text or stop are left to the pool with their
	/// trees. The number of the pool's nodes so dropped.
	static size_t drop_for_restart(grund_t *gr);
	/// As drop_for_restart() for a ground that it leaves to the pool; 0 for any other, which stays as it was. Writes
	/// nothing but the ground, so that threads may drop grounds of different squares side by side.
	static size_t drop_scenery_for_restart(grund_t *gr);

	virtual const char *get_name() const = 0;
	virtual typ get_typ() const = 0;
	virtual void info(cbuffer_t &buf) const;
	/// Plain ground without way or station.
	virtual bool ist_natur() const { return false; }
	virtual bool is_water() const { return false; }
	/// Turns position, slope and objects a quarter turn, and sorts the trees by their turned offsets.
	virtual void rotate90();
	/// Puts the trees of plain ground into the order in which they are drawn; they stand in consecutive slots.
	void sort_trees();
	/// The common record; the kinds add theirs.
	virtual void rdwr(loadsave_t *file);
	/// Slopes of old saves: one bit per raised corner (1 south-west, 2 south-east, 4 north-east, 8 north-west).
	static uint8 slope_to_corner_bits(slope_t::type slope);
	static slope_t::type corner_bits_to_slope(uint8 bits);
	/// The masked directions of the way of a type; none without one.
	virtual ribi_t::ribi get_weg_ribi(waytype_t wt) const;
	virtual ribi_t::ribi get_weg_ribi_unmasked(waytype_t wt) const;
	/// The pixel height of the way surface above the ground.
	virtual sint8 get_weg_yoff() const { return 0; }
	/// The slope that ways on this ground follow.
	virtual slope_t::type get_weg_hang() const { return slope; }
	virtual void clear_back_image() { back_image_nr = 0; }

	/// Recomputes the objects' images and then the ground's.
	void calc_image();
	/// With only_snowline_change, nothing but the season images.
	virtual void calc_image_internal(bool calc_only_snowline_change) = 0;
	/// The back walls of the ground; the kinds pass the height and slope they show.
	void calc_back_image(sint8 hgt, slope_t::type slope_this);
	void mark_image_dirty();

	const char *get_text() const;
	void set_text(const char *text);
	FLAGGED_PIXVAL text_farbe() const;
	/// The ground's text as a label in the style of the display settings.
	void display_text(sint16 xpos, sint16 ypos) const;
	/// Where display_text() draws the label for a ground drawn at (xpos, ypos); empty when no label is shown.
	scr_rect get_text_area(sint16 xpos, sint16 ypos) const;

	halthandle_t get_halt() const;
	void set_halt(halthandle_t halt);
	bool is_halt() const { return flags & is_halt_flag; }
	depot_t *get_depot() const;

	bool get_flag(flag_values flag) const { return flags & flag; }
	void set_flag(flag_values flag) { flags |= flag; }
	/// Writes only when the flag is set: the drawing threads clear flags that are mostly clear already, and a
	/// write would move the cache line between processors.
	void clear_flag(flag_values flag)
	{
		if (flags & flag) {
			flags &= ~flag;
		}
	}
	bool ist_karten_boden() const { return flags & is_kartenboden; }
	bool hat_wege() const { return flags & (has_way1 | has_way2); }
	bool has_two_ways() const { return flags & has_way2; }
	bool ist_bruecke() const { return get_typ() == brueckenboden; }
	bool ist_tunnel() const { return get_typ() == tunnelboden; }
	/// The index of the first object after the ways.
	uint8 get_first_obj_index() const { return offsets[flags / has_way1]; }

	koord3d get_pos() const { return pos; }
	void set_pos(koord3d k) { pos = k; }
	sint8 get_hoehe() const { return pos.z; }
	void set_hoehe(sint8 z) { pos.z = z; }
	slope_t::type get_grund_hang() const { return slope; }
	void set_grund_hang(slope_t::type s) { slope = s; }
	/// The highest corner of the ground's slope above its height.
	sint8 get_vmove_top() const { return slope == slope_t::flat ? 0 : slope_t::is_doubles(slope) ? 2 : 1; }
	/// The height as drawn: clipped to the slice level in the sliced view.
	sint8 get_disp_height() const;
	/// The slope as drawn: flat above the slice level in the sliced view.
	slope_t::type get_disp_slope() const;
	bool is_visible() const;
	/// The slope that the ground's ways are drawn with: a bridge deck's ramp, flat for a portal at or above the slice.
	slope_t::type get_disp_way_slope() const;
	image_id get_image() const
	{
		const uint32 image = uint32(image_high) << 16 | image_low;
		return image == IMAGE_NONE ? IMG_EMPTY : image;
	}
	/// An image number from 2^24 - 1 on, which no image table reaches, is kept as none.
	void set_image(image_id image)
	{
		const uint32 kept = image < IMAGE_NONE ? image : IMAGE_NONE;
		image_low = uint16(kept);
		image_high = uint8(kept >> 16);
	}
	sint8 get_back_image_nr() const { return back_image_nr; }
	/// The first image of the back wall of the west (leftback) or north side; IMG_EMPTY without one.
	image_id get_back_image(int leftback) const;
	/// Whether the ground passes the drawing test of the underground mode.
	bool is_shown() const;

	objlist_t &get_objlist() { return objlist; }
	const objlist_t &get_objlist() const { return objlist; }
	uint8 obj_count() const { return objlist.get_top() - get_first_obj_index(); }
	bool obj_add(obj_t *obj)
	{
		const bool added = objlist.add(obj);
		report_change();
		return added;
	}
	bool obj_remove(const obj_t *obj)
	{
		set_flag(dirty);
		const bool removed = objlist.remove(obj);
		report_change();
		return removed;
	}
	/// Told of every change of what stands on a ground, on the main thread (the minimap repaints the tile).
	static inline void (*on_change)(koord) = nullptr;
	void report_change() const
	{
		if (on_change) {
			on_change(pos.get_2d());
		}
	}
	obj_t *obj_bei(uint8 index) const { return objlist.bei(index); }
	obj_t *suche_obj(obj_t::typ type) const { return objlist.suche(type, 0); }
	bool obj_loesche_alle(player_t *player) { return objlist.loesche_alle(player, get_first_obj_index()); }
	const char *kann_alle_obj_entfernen(const player_t *player) const
	{
		return objlist.kann_alle_entfernen(player, get_first_obj_index());
	}

	/// The ground in the neighbouring square that connects in a single direction, across slopes and ramps: any
	/// ground for invalid_wt, else one whose way of the type points back.
	bool get_neighbour(grund_t *&to, waytype_t type, ribi_t::ribi ribi) const;

	// Ways: at most two, first in the object list, the lower way type first.

	/// any_wt gives the first way.
	weg_t *get_weg(waytype_t wt) const;
	bool hat_weg(waytype_t wt) const { return get_weg(wt) != nullptr; }
	/// The lower limit of the ways; 0 without a way.
	uint16 get_max_speed() const;
	/// Tram track counts as track.
	wayobj_t *get_wayobj(waytype_t wt) const;
	/// Takes the way unless one of its type is there (result 0, the caller keeps it); a second way brings a level
	/// crossing. A first way clears the trees, whose refund is the result.
	sint64 neuen_weg_bauen(weg_t *weg, ribi_t::ribi ribi, player_t *player);
	bool weg_erweitern(waytype_t wt, ribi_t::ribi ribi);
	/// Deletes the way, cutting the neighbours' connections with ribi_rem; the descriptor's price, or 0.
	sint32 weg_entfernen(waytype_t wt, bool ribi_rem);
	/// Deletes trees and ground objects; the sum of their removal amounts.
	sint64 remove_trees();
	/// Keeps the directions rem of the way, or with none removes it with its signs, signals and way objects. False
	/// only when a station cannot be removed.
	bool remove_everything_from_way(player_t *player, waytype_t wt, ribi_t::ribi rem);
	/// Its edge height toward a direction, for connecting ways.
	sint8 get_edge_height(ribi_t::ribi dir) const;

	// Drawing

	void display_boden(sint16 xpos, sint16 ypos, sint16 raster_tile_width, sint8 clip_num, bool force_show_grid) const;
	void display_if_visible(sint16 xpos, sint16 ypos, sint16 raster_tile_width, sint8 clip_num, bool force_show_grid);
	void display_border(sint16 xpos, sint16 ypos, sint16 raster_tile_width, sint8 clip_num);
	void display_obj_all(sint16 xpos, sint16 ypos, sint16 raster_tile_width, bool is_global, sint8 clip_num) const;
	void display_obj_all_quick_and_dirty(sint16 xpos, sint16 ypos, sint16 raster_tile_width, bool is_global,
	    sint8 clip_num) const;
	void display_overlay(sint16 xpos, sint16 ypos);
	/// Objects behind the vehicles, after the markers behind them; the index of the first vehicle, 255 when the
	/// ground is not shown and only its outline is drawn.
	uint8 display_obj_bg(
	    sint16 xpos, sint16 ypos, sint16 raster_tile_width, bool is_global, bool draw_ways, bool shown, sint8 clip_num) const;
	/// Objects in front of the vehicles from start, then the markers in front of them.
	void display_obj_fg(sint16 xpos, sint16 ypos, sint16 raster_tile_width, bool is_global, uint8 start, sint8 clip_num) const;
	/// The edges at which the object pass cuts the objects behind the vehicles.
	ribi_t::ribi object_pass_clip() const;

	/// None for a ground without ways unless the player asked for ground information (env_t::ground_info).
	void open_info_window();

protected:
	static karte_t *welt();
	/// Where the view draws the level z over this ground drawn at ypos.
	sint16 level_y(sint16 ypos, sint16 raster_tile_width, sint8 z) const;
	/// Whether the image of this surface portal or bridge ramp reaches over the neighbour east or south of it, so
	/// that the neighbour is drawn with the objects, after it.
	bool reaches_over_front_neighbour(ribi_t::ribi dir) const;
	void mark_front_neighbours() const;
	/// The level at which a marker off the surface meets it.
	static sint8 marker_top(const grund_t *surface);
	void rdwr_ways(loadsave_t *file, sint8 way_owner);
	/// A loaded ground with two crossing ways but no crossing gets one; without a kind for them the file is damaged.
	void add_missing_crossing(loadsave_t *file);

	/// A byte of the kind's own: water keeps its directions there, so that it fits the node of a plain ground.
	uint8 get_kind_bits() const { return kind_bits; }
	void set_kind_bits(uint8 bits) { kind_bits = bits; }

private:
	/// The image number in 24 bits: the byte that this leaves is the kind's.
	static constexpr uint32 IMAGE_NONE = 0xFFFFFF;

protected:
	// A ground stands on every tile. The members after the object list go into its padding, and the position
	// without its padding byte lets a plain ground fill 32 bytes exactly.
	[[no_unique_address]] objlist_t objlist;
	packed_koord3d pos;
	slope_t::type slope = slope_t::flat;
	halthandle_t halt;
	sint8 back_image_nr = 0;
	uint8 flags = dirty;

private:
	// Apart, not bit fields: the image and the kind's byte are written by different calls.
	uint16 image_low = uint16(IMAGE_NONE);
	uint8 image_high = uint8(IMAGE_NONE >> 16);
	uint8 kind_bits = 0;
};
