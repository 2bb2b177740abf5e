#pragma once

#include "dataobj/koord3d.h"
#include "descriptor/tunnel_desc.h"
#include "tpl/vector_tpl.h"

class player_t;
class tool_selector_t;
class tool_t;
class way_desc_t;

/// Keeps the tunnel descriptors.
class tunnel_builder_t {
public:
	static void register_desc(tunnel_desc_t *desc);
	/// Null for an unknown or a null name.
	static const tunnel_desc_t *get_desc(const char *name);

	/// Of the tunnels of the way type available at the time (0 any): among those that reach the speed the one of the
	/// lowest maintenance, else the fastest; ties keep the earlier in the registry's order.
	static const tunnel_desc_t *get_tunnel_desc(waytype_t wtyp, sint32 min_speed, uint16 time);
	/// The tunnels of the way type available at the world's timeline date, in the registry's order. One list,
	/// refilled by every call.
	static const vector_tpl<const tunnel_desc_t *> &get_available_tunnels(waytype_t wtyp);
	/// The same in the toolbar's order: by top speed, then introduction date, then name; empty when the scenario
	/// forbids the tool.
	static vector_tpl<const tunnel_desc_t *> get_menu_tunnels(waytype_t wtyp);

	/// The far end of a tunnel from pos in direction zv at pos's height, or koord3d::invalid; a scenario's refusal
	/// goes to *msg. Without full_tunnel the first tile without ground ends it.
	static koord3d find_end_pos(player_t *player, koord3d pos, koord zv, const tunnel_desc_t *desc, bool full_tunnel,
	    const char **msg = nullptr);
	/// The tunnel into the hill at pos; null when built, else the refusal (nothing built). Without full_tunnel only
	/// the entrance, joined to a tunnel right behind it.
	static const char *build(player_t *player, koord pos, const tunnel_desc_t *desc, bool full_tunnel,
	    sint32 overtaking_mode, uint8 street_flags);
	/// Builds between two positions that build() accepted; the price of every tile is booked at the entrance.
	static bool build_tunnel(player_t *player, koord3d start, koord3d end, koord zv, const tunnel_desc_t *desc,
	    sint32 overtaking_mode, uint8 street_flags);
	/// Turns the surface tile into a portal; zv points into the tunnel. Adds the tunnel's price to cost.
	static void build_tunnel_portal(player_t *player, koord3d end, koord zv, const tunnel_desc_t *desc,
	    const way_desc_t *way_desc, sint64 &cost, bool connect_ribi, sint32 overtaking_mode, uint8 street_flags,
	    bool beginning);
	/// Takes the whole tunnel of the ground at start off the map; null when removed, else the refusal (nothing
	/// changed). Without remove_all a branching tunnel is refused.
	static const char *remove(player_t *player, koord3d start, waytype_t wegtyp, bool remove_all);
	/// Appends the tools of get_menu_tunnels() to the toolbar window; sound is not used.
	static void fill_menu(tool_selector_t *tool_selector, waytype_t wtyp, sint16 sound);
	/// The building tool of a descriptor, owned by tool_t::general_tool.
	static tool_t *get_builder(const tunnel_desc_t *desc);

	/// Forgets every kind, for the next pak set.
	static void reset();
	/// The tool registry is about to delete the building tools it owns: the descriptors let go of them.
	static void forget_builders();
};
