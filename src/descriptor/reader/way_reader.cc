// The readers of ways, way objects, bridges and tunnels.
#include "bauer/brueckenbauer.h"
#include "bauer/tunnelbauer.h"
#include "bauer/wegbauer.h"
#include "descriptor/reader/node_fields.h"
#include "descriptor/reader/readers.h"
#include "network/pakset_info.h"
#include "obj/wayobj.h"

namespace {

/// Ways and way objects always have a version word, whose marker bit may be missing.
uint16 get_unmarked_version(node_data_t &data)
{
	// Clearing the bit gives marked and unmarked words the same number, so that callers can
	// compare with plain versions.
	return data.get_uint16() & ~PAK_NODE_VERSIONED;
}

void read_costs_and_speed(obj_desc_transport_related_t &desc, node_data_t &data)
{
	desc.price = data.get_uint32();
	desc.maintenance = data.get_uint32();
	desc.topspeed = data.get_uint32();
}

// Stands in for the fields of a version 0 way, from which none are read.
void set_oldest_road(way_desc_t &desc)
{
	desc.price = 10000;
	desc.maintenance = 800;
	desc.topspeed = 999;
	desc.max_weight = 999;
	desc.wtype = road_wt;
}

void read_way_fields(way_desc_t &desc, node_data_t &data, uint16 version)
{
	read_costs_and_speed(desc, data);
	desc.max_weight = data.get_uint32();
	// Version 1 stores only the introduction, in 32 bits of which the lower 24 are used. The
	// retirement date keeps its default.
	if (version == 1) {
		desc.intro_date = convert_old_date(data.get_uint32() & 0xFFFFFF);
	}
	else {
		read_dates(desc, data);
	}
	// The axle load lies in front of the waytype, so it cannot be moved down to the other optional
	// fields.
	if (version >= 6) {
		desc.axle_load = data.get_uint16();
	}
	desc.wtype = data.get_uint8();
	desc.styp = data.get_uint8();
	if (version >= 3) {
		desc.ding = data.get_uint8();
	}
	if (version >= 4) {
		desc.seasons = data.get_uint8();
	}
}

void convert_old_way_kinds(way_desc_t &desc, uint16 version)
{
	constexpr sint32 MIN_RUNWAY_SPEED = 250;
	// The branches exclude each other, so a tram way that has just become a track is not tested
	// again as a monorail. The first two apply to all versions.
	if (desc.wtype == tram_wt) {
		desc.wtype = track_wt;
		desc.styp = type_tram;
	}
	else if (desc.wtype == track_wt && desc.styp == monorail_wt) {
		// Such a monorail is stored as a track whose styp holds a waytype number, which is why
		// styp is compared with monorail_wt.
		desc.wtype = monorail_wt;
		desc.styp = type_flat;
	}
	else if (version <= 2 && desc.wtype == air_wt && desc.topspeed >= MIN_RUNWAY_SPEED) {
		// An air way of version 1 or 2 with topspeed 250 becomes a runway; with 249 it keeps its
		// stored styp.
		desc.styp = type_runway;
	}
}

/// Version 2 and later.
void read_bridge_fields(bridge_desc_t &desc, node_data_t &data, uint16 version)
{
	desc.topspeed = data.get_uint16();
	desc.price = data.get_uint32();
	desc.maintenance = data.get_uint32();
	desc.wtype = data.get_uint8();
	if (version >= 3) {
		desc.pillars = data.get_uint8();
	}
	if (version >= 4) {
		desc.max_length = data.get_uint8();
	}
	if (version >= 5) {
		read_dates(desc, data);
	}
	if (version >= 7) {
		desc.asymmetric = data.get_uint8() != 0;
		// The axle load of version 9 lies between two bytes that version 7 already has, so it must
		// be read before max_height.
		if (version >= 9) {
			desc.axle_load = data.get_uint16();
		}
		desc.max_height = data.get_uint8();
	}
	// Present from version 6, yet stored last, behind the fields of versions 7 and 9.
	if (version >= 6) {
		desc.seasons = data.get_uint8();
	}
}

} // namespace

void way_reader_t::read(way_desc_t &desc, node_data_t &data, const obj_node_info_t &node) const
{
	const char *const who = "way_reader_t::read_node()";
	// An empty node has no word to read and counts as version 0.
	const uint16 version = node.size == 0 ? 0 : get_unmarked_version(data);
	if (version > 6) {
		return reject_version(data, who, "Invalid version %d", version);
	}
	// Set before the fields are read, because only version 6 stores an axle load.
	desc.axle_load = way_desc_t::UNLIMITED_AXLE_LOAD;
	if (version == 0) {
		set_oldest_road(desc);
	}
	else {
		read_way_fields(desc, data, version);
	}
	convert_old_way_kinds(desc, version);
	desc.front_images = version >= 5;
	dbg->message(who,
	    "version=%d, price=%d, maintenance=%d, topspeed=%d, max_weight=%d, wtype=%d, styp=%d, intro=%i/%i, "
	    "retire=%i/%i, axle_load=%d, ding=%i, seasons=%i",
	    version, desc.price, desc.maintenance, desc.topspeed, desc.max_weight, desc.wtype, desc.styp,
	    LOGGED_DATES(desc), desc.axle_load, desc.ding, desc.seasons);
}

way_desc_t *way_reader_t::enter(way_desc_t *desc)
{
	way_builder_t::register_desc(desc);
	// Filed by type and name, so that cross references to this way can be resolved.
	obj_for_xref(obj_way, desc->get_name(), desc);
	pakset_info_t::append(desc);
	return desc;
}

bool way_reader_t::successfully_loaded() const
{
	return way_builder_t::successfully_loaded();
}

void way_obj_reader_t::read(way_obj_desc_t &desc, node_data_t &data, const obj_node_info_t &) const
{
	const char *const who = "way_obj_reader_t::read_node()";
	const uint16 version = get_unmarked_version(data);
	if (version != 1) {
		return reject_version(data, who, "Invalid version %d", version);
	}
	read_costs_and_speed(desc, data);
	read_dates(desc, data);
	desc.wtype = data.get_uint8();
	desc.own_wtype = data.get_uint8();
	dbg->message(who, "version=%d price=%d maintenance=%d topspeed=%d wtype=%d own_wtype=%d intro=%i/%i, retire=%i/%i",
	    version, desc.price, desc.maintenance, desc.topspeed, desc.wtype, desc.own_wtype, LOGGED_DATES(desc));
}

way_obj_desc_t *way_obj_reader_t::enter(way_obj_desc_t *desc)
{
	wayobj_t::register_desc(desc);
	pakset_info_t::append(desc);
	return desc;
}

bool way_obj_reader_t::successfully_loaded() const
{
	return wayobj_t::successfully_loaded();
}

void bridge_reader_t::read(bridge_desc_t &desc, node_data_t &data, const obj_node_info_t &) const
{
	constexpr uint8 MAX_HEIGHT_ON_PILLARS = 7;
	const uint16 version = data.get_version();
	refuse_newer_version(data, version, 9);
	// Defaults for versions that do not store these values: the maintenance is read from version 2
	// on, the axle load from version 9 on.
	desc.maintenance = 800;
	desc.axle_load = bridge_desc_t::UNLIMITED_AXLE_LOAD;
	if (version <= 1) {
		desc.wtype = data.get_uint16();
		// Read in version 0 too, although 999 replaces the value, so that the price is taken from
		// the right place.
		const uint16 speed = data.get_uint16();
		desc.topspeed = version == 0 ? 999 : speed;
		desc.price = data.get_uint32();
	}
	else {
		read_bridge_fields(desc, data, version);
	}
	// Pillars without a height limit get 7. Versions 3 to 6 store pillars but no limit, and a
	// limit stored as 0 in later versions is treated alike.
	if (desc.pillars != 0 && desc.max_height == 0) {
		desc.max_height = MAX_HEIGHT_ON_PILLARS;
	}
	desc.offset = version >= 8 ? 2 : 0;
	dbg->message("bridge_reader_t::read_node()",
	    "version=%d, waytype=%d, price=%d, maintenance=%d, topspeed=%d, axle_load=%i, max_length=%i, max_height=%i, "
	    "pillars=%i, asymmetric=%i, seasons=%i, intro=%i/%i, retire=%i/%i",
	    version, desc.wtype, desc.price, desc.maintenance, desc.topspeed, desc.axle_load, desc.max_length,
	    desc.max_height, desc.pillars, desc.asymmetric, desc.seasons, LOGGED_DATES(desc));
}

bool bridge_reader_t::has_parts(const bridge_desc_t &desc) const
{
	// The test looks at the children of the cursor, not at those of the bridge itself.
	return desc.get_cursor().has_children<text_desc_t>(0, 1);
}

bridge_desc_t *bridge_reader_t::enter(bridge_desc_t *desc)
{
	bridge_builder_t::register_desc(desc);
	pakset_info_t::append(desc);
	return desc;
}

void tunnel_reader_t::read(tunnel_desc_t &desc, node_data_t &data, const obj_node_info_t &node) const
{
	const char *const who = "tunnel_reader_t::read_node()";
	desc.axle_load = tunnel_desc_t::UNLIMITED_AXLE_LOAD;
	// An empty node sets only the axle load. A topspeed that is still zero makes enter() fill in
	// the rest by name.
	if (node.size == 0) {
		return;
	}
	const uint16 version = data.get_version();
	if (version < 1 || version > 5) {
		return reject_version(data, who, "illegal version %d", version);
	}
	desc.topspeed = data.get_uint32();
	desc.price = data.get_uint32();
	desc.maintenance = data.get_uint32();
	desc.wtype = data.get_uint8();
	read_dates(desc, data);
	if (version >= 5) {
		desc.axle_load = data.get_uint16();
	}
	// These bytes follow in the order of the versions that have them: a version 3 node gives
	// seasons and has_way, while b_portals becomes 0.
	desc.seasons = version >= 2 ? data.get_uint8() : 0;
	desc.has_way = version >= 3 ? data.get_uint8() : 0;
	desc.b_portals = version >= 4 ? data.get_uint8() : 0;
	dbg->message(who,
	    "version=%d, waytype=%d, price=%d, maintenance=%d, topspeed=%d, intro=%d/%d, retire=%d/%d, axle_load=%d, "
	    "has_way=%i, seasons=%i, b_portals=%i",
	    version, desc.wtype, desc.price, desc.maintenance, desc.topspeed, LOGGED_DATES(desc), desc.axle_load,
	    desc.has_way, desc.seasons, desc.b_portals);
}

// Gives a tunnel without a speed its values by name: "RoadTunnel" becomes a road with topspeed
// 120, any other name a track with 280. Seasons, portals and axle load stay as they are.
void tunnel_reader_t::convert_old_tunnel(tunnel_desc_t *desc)
{
	const bool is_road = strcmp(desc->get_name(), "RoadTunnel") == 0;
	desc->wtype = is_road ? road_wt : track_wt;
	desc->topspeed = is_road ? 120 : 280;
	desc->price = 200000;
	desc->maintenance = 500;
	desc->intro_date = tunnel_desc_t::DEFAULT_INTRO_DATE;
	desc->retire_date = tunnel_desc_t::DEFAULT_RETIRE_DATE;
	desc->has_way = 0;
}

tunnel_desc_t *tunnel_reader_t::enter(tunnel_desc_t *desc)
{
	// Done before the registration, so that the builder gets the final waytype and speed. A
	// versioned node that stores a speed of zero is converted as well.
	if (desc->topspeed == 0) {
		convert_old_tunnel(desc);
	}
	dbg->message("tunnel_reader_t::register_obj", "Loaded '%s'", desc->get_name());
	tunnel_builder_t::register_desc(desc);
	pakset_info_t::append(desc);
	return desc;
}
