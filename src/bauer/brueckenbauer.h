#pragma once

#include "dataobj/koord3d.h"
#include "descriptor/bridge_desc.h"
#include "tpl/vector_tpl.h"

class grund_t;
class player_t;
class tool_selector_t;
class tool_t;
class way_desc_t;

/// The far ends of the bridges from one start in one direction for rising shortest spans, found in one walk: each
/// answer is that of bridge_builder_t::find_end_pos() for its span as min_length. The walks of the spans are the
/// same up to the first end that a span accepts, so a longer span goes on where the last answer stopped.
class bridge_end_walk_t {
public:
	/// relaxed: ai_bridge or every min_length asked above 0, as find_end_pos() tells from its arguments.
	bridge_end_walk_t(const player_t *player, koord3d pos, koord zv, const bridge_desc_t *desc, bool ai_bridge,
	    bool relaxed, bool high_bridge);

	/// The end for bridges of at least min_length tiles, never less than the last call's; deck_offset as
	/// find_end_pos() gives it.
	koord3d next(uint32 min_length, sint8 &deck_offset);
	/// The message of find_end_pos() after the first call; later calls may leave another.
	const char *get_msg() const { return msg; }

private:
	enum class state_t : uint8 { walking, at_end, done };

	/// Walks to the next tile; false when the walk ends there for every span.
	bool enter_tile();
	/// Whether the tile is an end for a span up to its length; the answer if so.
	bool ends_here();
	/// Goes on past the tile; false when the walk ends there.
	bool leave_tile();
	void finish(koord3d end, sint8 offset);
	void fail(const char *why);

	const player_t *player;
	const bridge_desc_t *desc;
	koord3d start_pos, p;
	koord zv;
	waytype_t wt;
	ribi_t::ribi dir;
	bool ai_bridge, relaxed, high_bridge;
	/// The start's deck height and the highest and lowest deck and end heights.
	sint16 s = 0, top = 0, lowest = 0;
	/// Deck heights s, s + 1 and s + 2.
	bool possible[3] = {true, false, false};
	uint32 length = 0;
	/// The surface of the tile walked to and the height of its way's top.
	const grund_t *g = nullptr;
	sint16 e = 0;
	state_t state = state_t::walking;
	koord3d answer = koord3d::invalid;
	sint8 answer_offset = 0;
	const char *msg = nullptr;
};

/// Keeps the bridge descriptors.
class bridge_builder_t {
public:
	static void register_desc(bridge_desc_t *desc);
	/// Null for an unknown or a null name.
	static const bridge_desc_t *get_desc(const char *name);

	/// Of the bridges of the way type available at the time (0 any): among those that reach the speed the one of the
	/// lowest maintenance, else the fastest; ties keep the earlier in the registry's order.
	static const bridge_desc_t *find_bridge(waytype_t wtyp, sint32 min_speed, uint16 time);
	/// The bridges of the way type available at the world's timeline date, in the registry's order. One list,
	/// refilled by every call.
	static const vector_tpl<const bridge_desc_t *> &get_available_bridges(waytype_t wtyp);
	/// The same in the toolbar's order: by top speed, equal speeds in the registry's order; empty when the
	/// scenario forbids the tool.
	static vector_tpl<const bridge_desc_t *> get_menu_bridges(waytype_t wtyp);

	/// Whether a bridge of the way type may start or end on the ground in the direction (0: any single one):
	/// null when the ground carries a fitting way, "" when it carries none but may take a bridge end, else the
	/// refusal.
	static const char *check_tile(const grund_t *gr, const player_t *player, waytype_t wt, ribi_t::ribi dir);
	/// Whether a ramp or bridge end may stand on the ground for the way type and direction.
	static bool can_place_ramp(const player_t *player, const grund_t *gr, waytype_t wt, ribi_t::ribi dir);
	/// The far end of a bridge from pos in direction zv, or koord3d::invalid with msg set; deck_offset receives
	/// the deck's height above the start (0 to 2). ai_bridge and a min_length above 0 accept lower ends; a
	/// computer player's bridge is at most "way_max_bridge_len" long. After a success msg may still hold the
	/// refusal of a candidate.
	static koord3d find_end_pos(const player_t *player, koord3d pos, koord zv, const bridge_desc_t *desc,
	    const char *&msg, sint8 &deck_offset, bool ai_bridge, uint32 min_length, bool high_bridge);
	/// The bridge from the ground at pos away from its way; null when built, else the refusal. With an end, the
	/// bridge must end there, found as the way builder's search finds it (at least that span, lower ends taken),
	/// and is refused when the walk from pos ends elsewhere.
	static const char *build(player_t *player, koord3d pos, const bridge_desc_t *desc, sint32 overtaking_mode,
	    uint8 street_flags, koord3d end_wanted = koord3d::invalid);
	/// Builds between two positions that find_end_pos() accepted, checking nothing; bridge_height is its deck offset.
	static void build_bridge(player_t *player, koord3d start, koord3d end, koord zv, sint8 bridge_height,
	    const bridge_desc_t *desc, const way_desc_t *way_desc, sint32 overtaking_mode, uint8 street_flags);
	/// Turns the surface tile into a bridge end whose way leads in direction ribi_neu onto the bridge.
	static void build_ramp(player_t *player, koord3d end, ribi_t::ribi ribi_neu, slope_t::type weg_hang,
	    const bridge_desc_t *desc, sint32 overtaking_mode, uint8 street_flags, bool beginning);
	/// Whether the ground is an end of a bridge: a bridge ground on the surface, or a deck that meets other ground.
	static bool is_start_of_bridge(const grund_t *gr);
	/// Takes the whole bridge of the ground at pos off the map; null when removed, else the refusal (nothing
	/// changed).
	static const char *remove(player_t *player, koord3d pos, waytype_t wt);
	/// Appends the tools of get_menu_bridges() to the toolbar window; sound is not used.
	static void fill_menu(tool_selector_t *tool_selector, waytype_t wtyp, sint16 sound);
	/// The building tool of a descriptor, owned by tool_t::general_tool.
	static tool_t *get_builder(const bridge_desc_t *desc);

	/// Forgets every kind, for the next pak set.
	static void reset();
	/// The tool registry is about to delete the building tools it owns: the descriptors let go of them.
	static void forget_builders();
};
