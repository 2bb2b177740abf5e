#pragma once

#include <atomic>

#include "dataobj/koord.h"
#include "dataobj/ribi.h"
#include "tpl/quickstone_tpl.h"
#include "veltypes.h"

#include "velhalt.h"

class grund_t;
class loadsave_t;
class obj_t;
class player_t;

/// One cell of the map grid: the grounds at its position (the surface first, the others by ascending height), the
/// stations that serve it, nearest first, and its climate.
class planquadrat_t {
public:
	planquadrat_t() = default;
	/// Inline, as the teardown of a map leaves a million of them empty.
	~planquadrat_t()
	{
		if (ground_size != 0 || halt_list_index != 0) {
			clear();
		}
	}
	planquadrat_t(const planquadrat_t &) = delete;
	planquadrat_t &operator=(const planquadrat_t &) = delete;

	/// Null when the square has no ground.
	grund_t *get_kartenboden() const { return ground_size <= 1 ? data.one : data.many[0]; }
	/// The first ground at height z, or null.
	grund_t *get_boden_in_hoehe(sint16 z) const;
	uint8 get_boden_count() const { return ground_size; }
	/// The square's only ground when it and its way lie flat at height z, else null: what a flat ground at z beside
	/// the square finds first as its neighbour, without grund_t::get_neighbour(). G is grund_t, whose header this
	/// one may not include.
	template <class G = grund_t> G *get_only_flat_ground(sint16 z) const
	{
		G *gr = ground_size == 1 ? data.one : nullptr;
		return gr && gr->get_hoehe() == z && gr->get_grund_hang() == slope_t::flat &&
		        gr->get_weg_hang() == slope_t::flat
		    ? gr
		    : nullptr;
	}
	uint8 get_ground_count() const { return ground_size; }
	/// The index must lie below the count.
	grund_t *get_boden_bei(uint8 index) const { return ground_size <= 1 ? data.one : data.many[index]; }
	grund_t *get_ground_at(uint8 index) const { return get_boden_bei(index); }
	/// The ground whose object list holds the object, or null.
	grund_t *get_boden_von_obj(obj_t *obj) const;

	/// Adds a ground that is not a surface ground. A ground at a height already taken is refused and stays with
	/// the caller.
	void boden_hinzufuegen(grund_t *bd);
	/// Takes a non-surface ground out of the list without deleting it.
	bool boden_entfernen(grund_t *bd);
	/// Makes bd the surface ground, deleting the old one; without startup the new ground computes its image.
	void kartenboden_setzen(grund_t *bd, bool startup = false);
	/// kartenboden_setzen(bd, true) without a call, for the squares of a new map: as the first ground of a square
	/// that has none, without an old one to delete. G is grund_t.
	template <class G> void set_first_kartenboden(G *bd)
	{
		if (ground_size != 0) {
			kartenboden_setzen(bd, true);
			return;
		}
		data.one = bd;
		ground_size = 1;
		bd->set_flag(G::is_kartenboden);
	}
	/// Deletes the surface ground of a square that has no other, leaving none until kartenboden_setzen().
	void kartenboden_loeschen();
	/// Puts neu in the place of alt, moves alt's text flag, objects and ways onto it and deletes alt.
	void boden_ersetzen(grund_t *alt, grund_t *neu);

	void rdwr(loadsave_t *file, koord pos);
	/// One plain or water ground without text or ways, holding nothing but trees: a record that a load may read
	/// on a thread of its own.
	bool is_plain_scenery() const;
	/// Deletes the grounds and their objects, as the destructor does.
	void clear();
	/// As clear(), for the teardown of the whole map (see grund_t::drop_for_restart()). The number of the map
	/// pool's nodes that were dropped.
	size_t drop_for_restart();
	/// As drop_for_restart() for a square of one ground without stations, which grund_t::drop_scenery_for_restart()
	/// leaves to the pool; 0 for any other square, which stays as it was. Squares so dropped may go side by side.
	size_t drop_scenery_for_restart();
	/// A walk over the whole map would wait for memory at every pointer it follows: called for the squares a few
	/// steps ahead of the walk, stage 0 asks the cache for the surface ground, stage 1 for its object list and
	/// stage 2 for the objects of longer lists. Squares of several grounds are rare and left to the walk.
	void prefetch(int stage) const;
	static constexpr int PREFETCH_STAGES = 3;
	/// How many squares ahead of a walk each stage runs.
	static constexpr int prefetch_distance(int stage) { return 12 - 4 * stage; }
	/// Every stage for the squares ahead of square i of a walk over squares[0, count) in steps of `step` (1 or -1).
	static void prefetch_ahead(const planquadrat_t *squares, sint32 count, sint32 i, sint32 step)
	{
		for (int stage = 0; stage < PREFETCH_STAGES; stage++) {
			if (const sint32 ahead = i + step * prefetch_distance(stage); ahead >= 0 && ahead < count) {
				squares[ahead].prefetch(stage);
			}
		}
	}
	/// For a walk along a row that also reads the squares below it: the squares of the row below, from its start, a
	/// few steps ahead of square i of the walk.
	static void prefetch_row_below(const planquadrat_t *below, sint32 count, sint32 i)
	{
		if (i + 2 * prefetch_distance(0) < count) {
			__builtin_prefetch(below + i + 2 * prefetch_distance(0));
		}
		if (i + prefetch_distance(1) < count) {
			below[i + prefetch_distance(1)].prefetch(0);
		}
	}
	friend void swap(planquadrat_t &a, planquadrat_t &b);

	// The map-band threads compute a square's transitions while their neighbours read its climate, so the byte is
	// only touched atomically; a square's own climate bits never change during such a pass.
	climate get_climate() const { return static_cast<climate>(get_climate_data() & 7); }
	void set_climate(climate cl) { set_climate_data(uint8((get_climate_data() & ~7) | (cl & 7))); }
	uint8 get_climate_data() const { return climate_ref().load(std::memory_order_relaxed); }
	void set_climate_data(uint8 data) { climate_ref().store(data, std::memory_order_relaxed); }
	/// Bits 3 to 7: the transition flag and the four corner bits.
	void set_climate_transition_flag(uint8 bits) { set_climate_data(uint8((get_climate_data() & 7) | (bits & 0xF8))); }
	void check_season_snowline(bool season_change, bool snowline_change);
	/// Without `images` a ground made anew gets no image, for a new map whose images all come afterwards.
	void correct_water(bool images = true);
	void abgesenkt();
	void angehoben();

	void display_obj(sint16 xpos, sint16 ypos, sint16 raster_tile_width, bool is_global, sint8 hmin, sint8 hmax,
	    sint8 clip_num) const;
	void display_overlay(sint16 xpos, sint16 ypos) const;
	void update_underground() const;

	halthandle_t get_halt(player_t *player) const;
	void add_to_haltlist(halthandle_t halt, bool unsorted = false);
	void remove_from_haltlist(halthandle_t halt);
	void sort_haltlist();
	/// Puts a listed station that came nearer or went farther back in its place by distance; one still in order
	/// stays where it is.
	void reorder_in_haltlist(halthandle_t halt);
	/// Whether a sort by distance alone gives the list back: no two listed stations are equally near.
	bool halt_order_follows_distance() const;
	/// Puts the listed ones of the stations first, in the order given; the others follow in their order.
	void set_halt_order(const halthandle_t *order, size_t count);
	bool is_connected(halthandle_t halt) const;
	const halthandle_t *get_halt_list() const { return halt_list(); }
	uint8 get_halt_list_count() const { return halt_list_count; }
	void halt_list_remove(halthandle_t halt);
	void halt_list_insert_at(halthandle_t halt, uint8 pos);

private:
	std::atomic_ref<uint8> climate_ref() const { return std::atomic_ref<uint8>(const_cast<uint8 &>(climate_data)); }

	/// The station array; null without one.
	halthandle_t *halt_list() const;
	void clear_halt_list();
	/// Takes the grounds away from the top, each by `remove`, and leaves the square empty.
	template <class Remove> void remove_grounds(Remove &&remove);
	void set_halt_list(halthandle_t *array);

	union {
		grund_t *one;
		grund_t **many;
	} data = {nullptr};
	/// The square keeps the index of its station array (0 for none) in a table of all of them: four bytes instead
	/// of a pointer of eight make a square 16 bytes.
	uint32 halt_list_index = 0;
	uint8 ground_size = 0;
	uint8 halt_list_count = 0;
	uint8 climate_data = 0;
};
