#pragma once

#include "dataobj/koord3d.h"
#include "descriptor/tunnel_desc.h"
#include "tpl/vector_tpl.h"

class player_t;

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
	/// The same in the toolbar's order: by top speed, then introduction date, then name.
	static vector_tpl<const tunnel_desc_t *> get_menu_tunnels(waytype_t wtyp);

	/// The far end of a tunnel from pos in direction zv at pos's height, or koord3d::invalid; a scenario's refusal
	/// goes to *msg. Without full_tunnel the first tile without ground ends it.
	static koord3d find_end_pos(player_t *player, koord3d pos, koord zv, const tunnel_desc_t *desc, bool full_tunnel,
	    const char **msg = nullptr);
	/// The tunnel into the hill at pos. Not built yet: refuses with an empty text and changes nothing.
	static const char *build(player_t *player, koord pos, const tunnel_desc_t *desc, bool full_tunnel,
	    sint32 overtaking_mode, uint8 street_flags);

	/// Forgets every kind, for the next pak set.
	static void reset();
};
