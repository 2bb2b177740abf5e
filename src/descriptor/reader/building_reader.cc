// The readers of buildings and their tiles.
#include "bauer/hausbauer.h"
#include "descriptor/reader/node_fields.h"
#include "descriptor/reader/readers.h"
#include "network/pakset_info.h"

namespace {

using enum building_desc_t::btype;
using enum building_desc_t::enables_t;

const char *const WHO = "building_reader_t::read_node()";

// Stand for fields that old nodes lack, until the building is registered.
constexpr uint8 ENABLES_UNKNOWN = 0x80;
constexpr uint8 UNDERGROUND_UNKNOWN = 255;

/// Returns the old kind of city building.
uint32 read_version_0(building_desc_t &desc, node_data_t &data)
{
	// Version 0 has no climates, enables, chance, dates or underground field. They keep what they
	// held before, which for enables and allow_underground are the markers set by read().
	const uint32 old_kind = data.get_uint32();
	desc.type = static_cast<building_desc_t::btype>(data.get_uint32());
	desc.level = data.get_uint32();
	desc.extra_data = data.get_uint32();
	desc.size = read_koord(data);
	desc.layouts = data.get_uint32();
	desc.flags = data.get_uint32();
	return old_kind;
}

/// The same for version 1 and later.
uint32 read_fields(building_desc_t &desc, node_data_t &data, uint16 version)
{
	// The reads follow the order of the fields in the node, which is not the order in which
	// versions introduced them. Moving one shifts all the fields after it.
	const uint8 old_kind = data.get_uint8();
	desc.type = static_cast<building_desc_t::btype>(data.get_uint8());
	desc.level = data.get_uint16();
	desc.extra_data = data.get_uint32();
	desc.size = read_koord(data);
	desc.layouts = data.get_uint8();
	if (version >= 4) {
		desc.allowed_climates = data.get_uint16();
	}
	if (version >= 3) {
		desc.enables = data.get_uint8();
	}
	desc.flags = data.get_uint8();
	desc.chance = data.get_uint8();
	if (version >= 2) {
		read_dates(desc, data);
	}
	if (version >= 5) {
		desc.animation_time = data.get_uint16();
	}
	// From version 8 on, these three fields stand before the underground byte of version 7, so the
	// two blocks must stay in this order.
	if (version >= 8) {
		desc.capacity = data.get_uint16();
		desc.maintenance = data.get_uint32();
		desc.price = data.get_uint32();
	}
	if (version >= 7) {
		desc.allow_underground = data.get_uint8();
	}
	return old_kind;
}

// Brings the level of old nodes to the present scale and derives the capacity that they lack. A
// depot of version 3 with level 0 gets level 4 and capacity 128; a factory of version 5 with level
// 2 gets level 3 and capacity 96.
void convert_old_level(building_desc_t &desc, uint16 version)
{
	const bool counted_from_zero = desc.type == depot || desc.type == factory;
	// The mask is zero for the types 0 to 7 and not for FIRST_OLD_STATION and those above it in a
	// byte: 7 & 0xF8 is 0, 8 & 0xF8 is 8.
	const bool is_old_station = desc.type & 0xF8;
	if (version <= 3 && desc.level == 0 && (counted_from_zero || is_old_station)) {
		dbg->message(WHO, "old station building -> set level to 4");
		desc.level = 4;
	}
	else if (version <= 5 && counted_from_zero) {
		desc.level++;
		dbg->message(WHO, "old station building -> increment level by one to %i", desc.level);
	}
	// Comes after the corrections above, since the capacity follows from the corrected level.
	if (version <= 7) {
		desc.capacity = desc.level * 32;
	}
	if (desc.level == UINT16_MAX) {
		desc.level = 0;
		dbg->warning(WHO, "level was 65535, intended was probably 0 => changed.");
	}
}

// Nodes before version 3 do not say what a stop accepts, so the ending of the name decides that as
// well as type and way type. None of the endings is the end of another, so at most one entry
// applies.
void convert_old_stop(building_desc_t &desc)
{
	static constexpr struct {
		std::string_view ending;
		building_desc_t::btype type;
		waytype_t waytype;
		uint8 enables;
	} stops[] = {
	    {"BusStop", station, road_wt, ENABLES_PAX},
	    {"CarStop", station, road_wt, ENABLES_FREIGHT},
	    {"TrainStop", station, track_wt, ENABLES_PAX | ENABLES_FREIGHT},
	    {"ShipStop", harbour, water_wt, ENABLES_PAX | ENABLES_FREIGHT},
	    {"ChannelStop", station, water_wt, ENABLES_PAX | ENABLES_FREIGHT},
	    {"PostOffice", station_extension, ignore_wt, ENABLES_MAIL},
	    {"StationBlg", station_extension, ignore_wt, ENABLES_PAX | ENABLES_FREIGHT},
	};
	// Removes the ENABLES_UNKNOWN marker even when no ending matches; such a building stays misc
	// and accepts nothing.
	desc.enables = 0;
	for (const auto &stop : stops) {
		if (std::string_view(desc.get_name()).ends_with(stop.ending)) {
			desc.type = stop.type;
			desc.extra_data = stop.waytype;
			desc.enables = stop.enables;
		}
	}
}

void convert_old_depot(building_desc_t &desc)
{
	static constexpr std::pair<std::string_view, waytype_t> depots[] = {{"AirDepot", air_wt}, {"TrainDepot", track_wt},
	    {"TramDepot", tram_wt}, {"MonorailDepot", monorail_wt}, {"CarDepot", road_wt}, {"ShipDepot", water_wt}};
	const std::string_view name = desc.get_name();
	for (const auto &[depot_name, waytype] : depots) {
		// Air depots are known by the ending of their name, the others by the whole name:
		// "BigAirDepot" becomes a depot, "BigCarDepot" stays misc.
		if (waytype == air_wt ? name.ends_with(depot_name) : name == depot_name) {
			desc.type = depot;
			desc.extra_data = waytype;
		}
	}
}

/// Two old factories at sea bring their own station.
void convert_old_factory(building_desc_t &desc)
{
	const std::string_view name = desc.get_name();
	if (name == "Oelbohrinsel") {
		desc.enables = ENABLES_PAX | ENABLES_MAIL | ENABLES_FREIGHT;
	}
	else if (name == "fish_swarm") {
		desc.enables = ENABLES_FREIGHT;
	}
}

// Old nodes have a type for the stations and one for the extensions of each way type.
constexpr sint32 FIRST_OLD_STATION = 8;
constexpr sint32 FIRST_OLD_EXTENSION = 16;

// Needs a type from FIRST_OLD_STATION up to but not including depot, as it indexes the table. Type
// 9 takes entry 1 and becomes a station for road_wt; type 17 takes entry 9 and becomes an
// extension for road_wt.
void convert_old_station_type(building_desc_t &desc)
{
	static constexpr waytype_t waytypes[depot - FIRST_OLD_STATION] = {track_wt, road_wt, road_wt, water_wt, water_wt,
	    air_wt, monorail_wt, ignore_wt, track_wt, road_wt, road_wt, ignore_wt, water_wt, air_wt, monorail_wt};
	// Must precede the change of type below, because the index is the old type.
	desc.extra_data = waytypes[desc.type - FIRST_OLD_STATION];
	if (desc.type != harbour) {
		desc.type = desc.type < FIRST_OLD_EXTENSION ? station : station_extension;
	}
}

// At most one conversion runs, so a type that one of them has set is not taken for an old number
// by the next.
void convert_old_type(building_desc_t &desc)
{
	if (desc.type == misc) {
		desc.enables == ENABLES_UNKNOWN ? convert_old_stop(desc) : convert_old_depot(desc);
	}
	else if (desc.type == factory && desc.enables == 0) {
		convert_old_factory(desc);
	}
	else if (desc.type >= FIRST_OLD_STATION && desc.type < depot) {
		convert_old_station_type(desc);
	}
}

// Reduces the count to its highest bit among those tested: a station with 12 layouts gets 8,
// another building with 6 gets 4. Once reduced, the count has no lower bits left, so the later
// rounds change nothing.
void correct_layout_count(building_desc_t &desc)
{
	for (uint8 count = desc.type == station ? 16 : 4; count > 0; count /= 2) {
		if ((desc.layouts & count) && desc.layouts != count) {
			dbg->error("building_reader_t::register_obj", "Building %s has %i layouts (illegal) => set to %i",
			    desc.get_name(), desc.layouts, count);
			desc.layouts = count;
		}
	}
}

} // namespace

void tile_reader_t::read(building_tile_desc_t &desc, node_data_t &data, const obj_node_info_t &) const
{
	const uint16 version = data.get_version();
	refuse_newer_version(data, version, 2);
	if (version == 0) {
		data.skip(4);
	}
	desc.phases = data.get_uint16();
	// The tile cannot judge its index without its building; building_reader_t::has_parts() checks
	// the range.
	desc.index = data.get_uint16();
	if (version == 2) {
		desc.seasons = data.get_uint8();
	}
}

void building_reader_t::read(building_desc_t &desc, node_data_t &data, const obj_node_info_t &node) const
{
	static constexpr building_desc_t::btype city_kinds[] = {residential, commercial, industrial};
	const uint16 version = data.get_version();
	refuse_newer_version(data, version, 9);
	// Both markers are set before reading, so that they survive only where the node lacks the
	// field: enables before version 3, allow_underground before version 7.
	desc.enables = ENABLES_UNKNOWN;
	desc.allow_underground = UNDERGROUND_UNKNOWN;
	const uint32 old_kind = version == 0 ? read_version_0(desc, data) : read_fields(desc, data, version);
	if (desc.size.x <= 0 || desc.size.y <= 0 || desc.layouts == 0) {
		return data.set_fault("it has no tiles");
	}

	// Any child after the last tile means that there is a cursor, whatever the stored flags say.
	if (node.children > building_desc_t::FIRST_TILE + desc.get_tile_count()) {
		desc.flags |= building_desc_t::FLAG_HAS_CURSOR;
	}
	// Goes by the type stored in the node, so it runs before the city kind may replace that type.
	convert_old_level(desc, version);
	// Old kinds 0, 1 and 2 select the entries of city_kinds; a higher one leaves the type as read.
	// Version 9 still holds the byte, but it has no effect.
	if (version <= 8 && old_kind < std::size(city_kinds)) {
		desc.type = city_kinds[old_kind];
	}
	dbg->message(WHO,
	    "version=%d, btyp=%d, type=%d, price=%d, maintenance=%d, capacity=%d, level=%d, extra_data=%d, size.x=%d, "
	    "size.y=%d, layouts=%d, enables=%x, flags=%d, chance=%d, climates=%X, metro=%d, anim=%d, intro=%d/%d, "
	    "retire=%d/%d,",
	    version, old_kind, desc.type, desc.price, desc.maintenance, desc.capacity, desc.level, desc.extra_data,
	    desc.size.x, desc.size.y, desc.layouts, desc.enables, desc.flags, desc.chance, desc.allowed_climates,
	    desc.allow_underground, desc.animation_time, LOGGED_DATES(desc));
}

bool building_reader_t::has_parts(const building_desc_t &desc) const
{
	// A tile finds its place in the building by its index.
	for (size_t i = 0; i < desc.get_tile_count(); i++) {
		const auto *tile = desc.get_child<building_tile_desc_t>(building_desc_t::FIRST_TILE + i);
		if (!tile || tile->index >= desc.get_tile_count()) {
			return false;
		}
	}
	return reader_tpl::has_parts(desc);
}

building_desc_t *building_reader_t::enter(building_desc_t *desc)
{
	// The final type comes first: the layout limit, the underground default and the checksum test
	// below all depend on it.
	convert_old_type(*desc);
	correct_layout_count(*desc);
	if (desc->allow_underground == UNDERGROUND_UNKNOWN) {
		desc->allow_underground =
		    desc->type == station ? building_desc_t::ABOVE_AND_UNDERGROUND : building_desc_t::ABOVEGROUND_ONLY;
	}
	// A building that is refused here returns null before it can reach the pakset checksum.
	if (!hausbauer_t::register_desc(desc)) {
		return nullptr;
	}
	dbg->message("building_reader_t::register_obj", "Loaded '%s'", desc->get_name());
	// The checksum of a factory includes that of its building.
	if (desc->type != factory) {
		pakset_info_t::append(desc);
	}
	return desc;
}

bool building_reader_t::successfully_loaded() const
{
	return hausbauer_t::successfully_loaded();
}
