#pragma once

#include "dataobj/koord3d.h"
#include "display/velcolor.h"
#include "display/velimg.h"
#include "veltypes.h"

class cbuffer_t;
class karte_t;
class loadsave_t;
class player_t;

// Packed to the alignment of four, so that a tree (its members and four bytes of its own) takes a node of 20
// bytes. The pointer to the virtual functions then may lie on four bytes, which the processors we run on load
// at no cost.
#pragma pack(push, 4)
/// The base of everything that stands on a ground: ways, buildings, trees, signs, vehicles and the rest. Its list
/// on the ground sorts, draws, saves and removes it through this interface.
class obj_t {
public:
	/// Written to saved games.
	enum typ : sint16 {
		undefined = -1,
		obj = 0,
		baum = 1,
		zeiger = 2,
		wolke = 4,
		async_wolke = 5,
		gebaeude = 7,
		signal = 8,
		bruecke = 9,
		tunnel = 10,
		old_fundament = 11,
		bahndepot = 12,
		strassendepot = 13,
		schiffdepot = 14,
		raucher = 15,
		leitung = 16,
		pumpe = 17,
		senke = 18,
		roadsign = 19,
		pillar = 20,
		airdepot = 21,
		monoraildepot = 22,
		tramdepot = 23,
		maglevdepot = 24,
		wayobj = 25,
		weg = 26,
		label = 27,
		field = 28,
		crossing = 29,
		groundobj = 30,
		narrowgaugedepot = 31,
		pedestrian = 64,
		private_car = 65,
		road_vehicle = 66,
		rail_vehicle = 67,
		monorail_vehicle = 68,
		maglev_vehicle = 69,
		narrowgauge_vehicle = 70,
		water_vehicle = 80,
		air_vehicle = 81,
		movingobj = 82
	};

	enum flag_values : uint8 { no_flags = 0, dirty = 1, not_on_map = 2, is_vehicle = 4, highlight = 8 };

	/// While set, every owned object is drawn tinted in its owner's colour.
	static inline bool show_owner = false;

	obj_t();
	explicit obj_t(koord3d pos);
	/// Takes itself out of the list of its ground unless it is flagged not_on_map.
	virtual ~obj_t();
	obj_t(const obj_t &) = delete;
	obj_t &operator=(const obj_t &) = delete;

	/// Before the list deletes the object during play.
	virtual void cleanup(player_t *) {}
	virtual const char *get_name() const { return "Ding"; }
	virtual typ get_typ() const = 0;
	virtual waytype_t get_waytype() const { return invalid_wt; }
	/// False asks the list to delete the object.
	virtual bool check_season(bool) { return true; }
	virtual void rotate90();
	virtual image_id get_image() const = 0;
	/// Layers 1, 2 and so on, each drawn one tile height above the one before.
	virtual image_id get_image(int) const { return IMG_EMPTY; }
	/// Drawn in front of vehicles.
	virtual image_id get_front_image() const { return IMG_EMPTY; }
	virtual FLAGGED_PIXVAL get_outline_colour() const { return 0; }
	virtual image_id get_outline_image() const { return IMG_EMPTY; }
	virtual void rdwr(loadsave_t *file);
	/// After the whole world is loaded.
	virtual void finish_rd() {}
	/// Appends the owner line.
	virtual void info(cbuffer_t &buf) const;
	virtual void show_info();
	/// True for an object that no list ever deletes (the cursor).
	virtual bool has_managed_lifecycle() const { return false; }
	/// Null when the player may remove it, else the reason as a translator key.
	virtual const char *is_deletable(const player_t *player);
	virtual void display_after(int xpos, int ypos, sint8 clip_num) const;
	virtual void display_overlay(int, int) const {}
	virtual void calc_image() {}

	void display(int xpos, int ypos, sint8 clip_num) const;
	void mark_image_dirty(image_id image, sint16 yoff) const;

	koord3d get_pos() const { return pos; }
	void set_pos(koord3d k) { pos = k; }
	sint8 get_xoff() const { return xoff; }
	sint8 get_yoff() const { return yoff; }
	void set_xoff(sint8 x) { xoff = x; }
	void set_yoff(sint8 y) { yoff = y; }
	uint8 get_owner_nr() const { return owner_n; }
	void set_owner_nr(uint8 nr) { owner_n = nr & 15; }
	void set_owner(player_t *player);
	/// Null for no owner or an empty slot.
	player_t *get_owner() const;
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
	bool is_moving() const { return flags & is_vehicle; }

	/// The drawing order key of a type; 255 for types that never stand in a list.
	static uint8 get_priority(sint16 type);

protected:
	static karte_t *welt();

private:
	packed_koord3d pos = koord3d::invalid;
	sint8 xoff = 0, yoff = 0;
	uint8 owner_n : 4 = 15;
	uint8 flags : 4 = dirty;
};
#pragma pack(pop)
static_assert(sizeof(obj_t) == 16 && alignof(obj_t) == 4);

/// An object without an information window.
class obj_no_info_t : public obj_t {
public:
	using obj_t::obj_t;
	void show_info() override {}
};

/// Reads and drops an obsolete record while loading.
class dummy_obj_t : public obj_t {
public:
	dummy_obj_t() { set_flag(not_on_map); }
	typ get_typ() const override { return undefined; }
	image_id get_image() const override { return IMG_EMPTY; }
};
