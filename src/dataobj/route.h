// The tiles a convoy follows and the searches that find them.
#pragma once

#include <memory>

#include "dataobj/koord3d.h"
#include "tpl/binary_heap_tpl.h"
#include "tpl/block_pool_tpl.h"
#include "veltypes.h"

class grund_t;
class karte_t;
class loadsave_t;
class test_driver_t;

/// Positions in driving order, index 0 the start, and the searches over the map that fill them. Every question
/// about a tile goes to a test_driver_t.
///
/// The searches share one node pool and their open lists, all static: only one search runs at a time. One started
/// while another holds the pool (from a frame step that the first let run) is refused and finds nothing.
class route_t {
public:
	enum route_result_t { route_none = 0, route_found = 1, route_found_short_stop = 3 };

	/// For max_len: extend through the whole stop.
	static constexpr int EXTEND_WHOLE_STOP = 8888;

	/// One node of a search.
	struct ANode {
		ANode *parent;
		const grund_t *ground;
		/// g plus the estimate to the target; 0 in find_route().
		uint32 f;
		uint32 g;
		/// The direction into this node with the direction into its parent: two bits where the path turns.
		uint8 passage_dir;
		uint8 ribi_from;
		/// The index of the node's position in the finished route.
		uint16 step_count;
		/// The directions in which the node may be expanded; narrowed on open water.
		uint8 open_dirs;

		/// The open list's order: by f, then by g.
		bool operator<=(const ANode &other) const { return f < other.f || (f == other.f && g <= other.g); }
	};

	/// The nodes shared by every search, up to MAX_STEP + 6 of them.
	static inline block_pool_tpl<ANode> nodes;
	/// The setting max_route_steps at the first search; 0 before it.
	static inline uint32 MAX_STEP = 0;
	static inline bool node_in_use = false;

	/// Takes the step limit from the world's settings at the first search.
	static void init_nodes(const karte_t *world);
	/// False, with a log line, while another search holds the pool.
	static bool take_nodes(const char *who);
	static void release_nodes();

	// The list of positions

	uint32 get_count() const { return route.get_count(); }
	bool empty() const { return route.empty(); }
	const koord3d &at(uint32 i) const { return route[i]; }
	const koord3d &front() const { return route.front(); }
	const koord3d &back() const { return route.back(); }
	const koord3d_vector_t &get_route() const { return route; }
	void clear() { route.clear(); }
	void append(koord3d k) { route.append(k); }

	/// Appends other, dropping the copies of its first position at the end of this route.
	void append(const route_t *other);
	/// Puts k in front.
	void insert(koord3d k) { route.insert_at(0, k); }
	/// Shortens the route so that i is its last index.
	void remove_koord_from(uint32 i);
	/// Appends surface tiles in a straight run toward dest; false for an empty route.
	bool append_straight_route(const karte_t *world, koord3d dest);

	/// An A* search from start to target, then through the stop at the target for a convoy of max_len tiles
	/// (below 2: no extension; EXTEND_WHOLE_STOP: the whole stop). Without a route only start stays.
	route_result_t calc_route(
	    const karte_t *world, koord3d start, koord3d target, test_driver_t *driver, int max_speed, int max_len);
	/// The cheapest tile the driver takes as a target, within max_depth tiles of start. start_dir is all or the one
	/// direction in which the start may be left.
	bool find_route(const karte_t *world, koord3d start, test_driver_t *driver, unsigned max_speed, uint8 start_dir,
	    unsigned max_depth, bool coupling = false);

	/// The search itself, from start to target; max_cost bounds the cost.
	bool intern_calc_route(
	    const karte_t *world, koord3d target, koord3d start, test_driver_t *driver, int max_speed, uint32 max_cost);
	/// Replaces the staircases that the narrowing of open water leaves by straight diagonal runs.
	void postprocess_water_route(const karte_t *world);

	void rdwr(loadsave_t *file);

private:
	/// The four directions from pos in the order of expansion: toward target on the longer axis first.
	static void get_next_dirs(koord pos, koord target, ribi_t::ribi (&dirs)[4]);
	/// The route along the parent chain of the node.
	void write_route(const ANode *last);

	koord3d_vector_t route;
};
