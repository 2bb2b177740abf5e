#pragma once

#include <cstddef>
#include <cstdint>

#include "dataobj/koord3d.h"
#include "dataobj/ribi.h"
#include "velobj.h"

class leitung_t;
class loadsave_t;
class player_t;
class vehicle_base_t;

/// The objects on one ground, kept in drawing order: ways first, then fixed objects by priority, vehicles by lane
/// and direction, trees by their place on the tile. One object is kept inline without an array, and so are two or
/// three that lie within a kilobyte of the first, as the trees planted on a tile do.
class objlist_t {
public:
	static constexpr uint8 MAX_OBJECTS = 254;

	objlist_t() = default;
	/// Deletes the objects without cleanup, except those with a managed lifecycle.
	~objlist_t();
	/// For the teardown of the whole map ahead of the restart of the map's pool, while no window of an object is
	/// open: empties the list as the destructor does, but leaves the trees, the ground objects and the array of
	/// places to the pool, without a call each. The number of the pool's nodes so dropped.
	size_t drop_for_restart();
	/// Whether it holds only trees and ground objects, which drop_for_restart() drops without a call each.
	bool only_scenery() const;
	/// drop_for_restart() for a list of only trees and ground objects; -1, leaving any other list as it is.
	ptrdiff_t drop_scenery_for_restart();
	objlist_t(const objlist_t &) = delete;
	objlist_t &operator=(const objlist_t &) = delete;

	/// False when the list is full; the caller keeps the object. A mover read from a saved game goes behind the
	/// movers of its lane that were read before it, so that the saved order comes back.
	bool add(obj_t *obj, bool in_saved_order = false);
	/// The others keep their order; false when absent.
	bool remove(const obj_t *obj);
	obj_t *remove_last();
	/// Removes and deletes (vehicles of convoys only leave the tile) every object from index offset on.
	bool loesche_alle(player_t *player, uint8 offset);
	/// The first refusal among the objects from index offset on, or null.
	const char *kann_alle_entfernen(const player_t *player, uint8 offset) const;
	void calc_image();
	void set_all_dirty();
	bool ist_da(const obj_t *obj) const;
	obj_t *suche(obj_t::typ type, uint8 start) const;
	leitung_t *get_leitung() const;
	vehicle_base_t *get_convoi_vehicle() const;
	void sort_trees(uint8 start, uint8 count);
	/// Deletes the objects that answer false, after asking all of them.
	void check_season(bool calendar_change);
	/// By reference, as for every ground of a map the position is made of the ground's packed one: passed as a value,
	/// it is stored in parts and read back as one word, which waits for the stores.
	void rdwr(loadsave_t *file, const koord3d &pos);

	void display_obj_quick_and_dirty(int xpos, int ypos, uint8 start, sint8 clip_num) const;
	/// Draws up to the first vehicle and returns its index.
	uint8 display_obj_bg(int xpos, int ypos, uint8 start, sint8 clip_num) const;
	uint8 display_obj_vh(int xpos, int ypos, uint8 start, ribi_t::ribi ribi, bool ontile, sint8 clip_num) const;
	void display_obj_fg(int xpos, int ypos, uint8 start, sint8 clip_num) const;
	void display_obj_overlay(int xpos, int ypos) const;

	uint8 get_top() const { return top; }
	/// The places of the array; the objects kept inline count as full places.
	uint8 get_capacity() const { return capacity == PACKED ? top : capacity; }
	/// Whether the objects are kept inline, without an array.
	bool is_inline() const { return capacity <= 1 || capacity == PACKED; }
	bool empty() const { return top == 0; }
	/// Null outside the list.
	obj_t *bei(uint8 index) const
	{
		if (index >= top) {
			return nullptr;
		}
		if (capacity == 1) {
			return obj.one;
		}
		return capacity == PACKED ? packed_at(index) : obj.some[index];
	}

	/// A tree, the most common object.
	static constexpr size_t TYPICAL_OBJECT_SIZE = 20;
	/// Stage 0 asks the cache for the objects of a list of one, or for the array of a longer list; stage 1, once that
	/// array has arrived, for its objects. For walks over the whole map, a few squares ahead of the walk.
	void prefetch(int stage) const
	{
		if (stage == 0) {
			if (capacity <= 1) {
				prefetch_bytes(obj.one, TYPICAL_OBJECT_SIZE);
			}
			else if (capacity == PACKED) {
				// Near each other by the making of the form.
				prefetch_bytes(packed_at(0), TYPICAL_OBJECT_SIZE);
				prefetch_bytes(packed_at(uint8(top - 1)), TYPICAL_OBJECT_SIZE);
			}
			else {
				prefetch_bytes(obj.some, top * sizeof(obj_t *));
			}
		}
		else if (has_array()) {
			for (uint8 i = 0; i < top; i++) {
				prefetch_bytes(obj.some[i], TYPICAL_OBJECT_SIZE);
			}
		}
	}

	/// Both cache lines that `size` bytes from `at` may lie on.
	static void prefetch_bytes(const void *at, size_t size)
	{
		if (at && size > 0) {
			__builtin_prefetch(at);
			__builtin_prefetch(static_cast<const char *>(at) + size - 1);
		}
	}

	/// Trees: true when a is drawn before b.
	static bool compare_trees(const obj_t *a, const obj_t *b);

	/// Adds trees to a list as add() adds them one after the other, in fewer steps while the list ends inline with
	/// at most three objects: the trees that a new map plants on a ground. The list holds them from finish() on;
	/// until then it may hold what it held before.
	class tree_batch_t {
	public:
		explicit tree_batch_t(objlist_t &list);
		~tree_batch_t() { finish(); }
		tree_batch_t(const tree_batch_t &) = delete;
		tree_batch_t &operator=(const tree_batch_t &) = delete;

		/// add() of a tree (get_typ() gives baum); false, changing nothing, when the list is full.
		bool add(obj_t *tree);
		void finish();

	private:
		static constexpr uint8 HELD = 3;

		/// Takes the objects held into the list and adds the rest one by one from then on; `packs` when `packed`
		/// holds them.
		void release(bool packs);

		objlist_t &list;
		obj_t *objs[HELD];
		obj_t::typ types[HELD];
		/// The inline form of two or three objects held.
		uint64 packed = 0;
		uint8 count = 0;
		/// The objects held before the place of any tree: those of lower priority at the front.
		uint8 lead = 0;
		bool holding = false;
	};

private:
	/// The capacity that marks two or three objects kept inline: above MAX_OBJECTS.
	static constexpr uint8 PACKED = 255;
	// The inline form of two or three objects: bits 0 to 45 hold the address of the first divided by 4, bits 46 to
	// 54 and 55 to 63 how far the second and third lie from it, in steps of 4 bytes from -256 to 255. A map's
	// grounds hold half a million lists of two or three trees, which then need no array of their own.
	static constexpr int PACKED_ADDRESS_BITS = 46, PACKED_STEP_BITS = 9;

	obj_t *packed_at(uint8 index) const
	{
		const uintptr_t first = uintptr_t(obj.packed & ((uint64(1) << PACKED_ADDRESS_BITS) - 1)) << 2;
		if (index == 0) {
			return reinterpret_cast<obj_t *>(first);
		}
		const int shift = PACKED_ADDRESS_BITS + (index - 1) * PACKED_STEP_BITS;
		// The field's top bit to bit 63, then back with its sign.
		const sint64 steps = static_cast<sint64>(obj.packed << (64 - shift - PACKED_STEP_BITS)) >> (64 - PACKED_STEP_BITS);
		return reinterpret_cast<obj_t *>(first + uintptr_t(steps * 4));
	}
	bool has_array() const { return capacity > 1 && capacity != PACKED; }
	/// The inline form of objs[0, n), 2 <= n <= 3; false where they lie too far apart.
	static bool pack(obj_t *const *objs, uint8 n, uint64 &packed);
	/// Keeps a full array of two or three objects inline instead and frees it.
	void pack_array();
	/// Moves inline objects into an array of at least `places` places.
	void unpack(uint8 places);
	/// Holds objs[0, n), in an array only where they cannot be inline; the list holds no array.
	void store(obj_t *const *objs, uint8 n);
	/// Empties the list after its objects were dropped: a larger array is freed, one of the pool is left to the
	/// map's teardown and counted (1, else 0).
	size_t release_for_restart();
	bool intern_add(obj_t *new_obj, bool in_saved_order);
	void set_capacity(uint16 new_cap);
	bool grow_capacity();
	void shrink_capacity(uint8 o_top);
	void local_delete_object(obj_t *remove_obj, player_t *player);

	union {
		obj_t **some;
		obj_t *one;
		uint64 packed;
	} obj = {nullptr};
	uint8 capacity = 0;
	uint8 top = 0;
};

/// Deletes an object that a load does not place, or leaves it to the main thread when squares are read apart.
void discard_loaded(loadsave_t *file, obj_t *obj);
