/*
 * Turns vehicle nodes of versions 0 to 11 into descriptors and registers them. read() picks the
 * layout by version, takes the fields in their stored order and then converts old values to the
 * current meaning. Each helper goes on where the one before it stopped, so a read that is left out
 * or has the wrong width shifts all later fields. has_parts() compares the children with the
 * coupling counts that were read, and enter() resolves the sound before it registers the vehicle.
 */
#include "bauer/vehicle_builder.h"
#include "descriptor/reader/node_fields.h"
#include "descriptor/reader/readers.h"
#include "network/pakset_info.h"

namespace {

const char *const WHO = "vehicle_reader_t::read_node()";

// Version 0 has an order of its own, with the capacity before the price, and stores all fields but
// the price as 16-bit words. It has no gear, dates or engine type.
void read_version_0(vehicle_desc_t &desc, node_data_t &data)
{
	desc.wtype = data.get_uint16();
	desc.capacity = data.get_uint16();
	desc.price = data.get_uint32();
	desc.topspeed = data.get_uint16();
	desc.weight = data.get_uint16();
	desc.power = data.get_uint16();
	desc.running_cost = data.get_uint16();
	desc.stored_sound.number = data.get_uint16();
	desc.prev = data.get_uint16();
	desc.next = data.get_uint16();
}

/// The fields up to the gear, of version 1 and later.
void read_performance(vehicle_desc_t &desc, node_data_t &data, uint16 version)
{
	desc.price = data.get_uint32();
	desc.capacity = data.get_uint16();
	if (version >= 9) {
		desc.loading_time = data.get_uint16();
	}
	desc.topspeed = data.get_uint16();
	desc.weight = version >= 10 ? data.get_uint32() : data.get_uint16();
	if (version >= 9) {
		desc.axle_load = data.get_uint16();
	}
	desc.power = version >= 6 ? data.get_uint32() : data.get_uint16();
	desc.running_cost = data.get_uint16();
	if (version >= 9) {
		desc.fixed_cost = version >= 11 ? data.get_uint32() : data.get_uint16();
	}
	// Dates come in three forms: versions 1 and 2 hold one word for the introduction, 3 and 4 hold
	// both dates in the old form, and from 5 on they are used as read.
	if (version <= 2) {
		desc.intro_date = convert_old_date(data.get_uint16());
	}
	else {
		read_dates(desc, data);
	}
	if (version == 3 || version == 4) {
		convert_old_dates(desc);
	}
	desc.gear = version >= 6 ? data.get_uint16() : data.get_uint8();
}

/// The single bytes after the gear.
void read_kind(vehicle_desc_t &desc, node_data_t &data, uint16 version)
{
	desc.wtype = data.get_uint8();
	desc.stored_sound.number = data.get_uint8();
	if (version >= 6) {
		desc.engine_type = data.get_uint8();
	}
	if (version >= 7) {
		desc.len = data.get_uint8();
	}
	desc.prev = data.get_uint8();
	desc.next = data.get_uint8();
	// The place depends on the version: 2 to 5 keep the engine type behind the coupling counts,
	// later ones right after the sound number. Version 1 has none.
	if (version >= 2 && version <= 5) {
		desc.engine_type = data.get_uint8();
	}
	if (version >= 8) {
		desc.freight_image_type = data.get_uint8();
	}
}

void convert_old_waytype(vehicle_desc_t &desc)
{
	constexpr uint8 ELECTRIFIED_TRACK = 4;
	static constexpr uint8 waytypes[] = {road_wt, track_wt, water_wt, air_wt, track_wt, monorail_wt, any_wt, tram_wt};
	// Tested before the table is applied, since 1 and 4 both become track_wt and could not be told
	// apart afterwards.
	if (desc.wtype == ELECTRIFIED_TRACK) {
		desc.engine_type = vehicle_desc_t::electric;
	}
	// Numbers past the end of the table become any_wt: 7 gives tram_wt, 8 gives any_wt.
	desc.wtype = desc.wtype < std::size(waytypes) ? waytypes[desc.wtype] : uint8(any_wt);
}

} // namespace

void vehicle_reader_t::read(vehicle_desc_t &desc, node_data_t &data, const obj_node_info_t &) const
{
	constexpr sint8 STEAM_SOUND = 3;
	const uint16 version = data.get_version();
	if (version > 11) {
		return reject_version(data, WHO, "Do not know how to handle version=%i", version);
	}
	if (version == 0) {
		read_version_0(desc, data);
	}
	else {
		read_performance(desc, data, version);
		read_kind(desc, data, version);
	}
	read_sound_name(desc.stored_sound, data);

	// Must come before convert_old_waytype(), which has the last word: a version 1 vehicle with
	// sound 3 and waytype 4 ends as electric, not steam.
	if (version <= 1) {
		desc.engine_type = desc.stored_sound.number == STEAM_SOUND ? vehicle_desc_t::steam : vehicle_desc_t::diesel;
	}
	if (version <= 3) {
		convert_old_waytype(desc);
	}
	// Nodes up to version 9 count the weight in units 1000 times larger: 80 becomes 80000, which
	// the message shows as 80.
	if (version <= 9) {
		desc.weight *= 1000;
	}
	dbg->message(WHO,
	    "version=%d way=%d capacity=%d price=%d topspeed=%d weight=%g axle_load=%d power=%d running_cost=%d "
	    "fixed_cost=%d sound=%d prev=%d next=%d loading_time=%ddate=%d/%d retire=%d/%d gear=%d engine_type=%d "
	    "freigh_imgs=%d len=%d",
	    version, desc.wtype, desc.capacity, desc.price, desc.topspeed, desc.weight / 1000.0, desc.axle_load, desc.power,
	    desc.running_cost, desc.fixed_cost, desc.stored_sound.number, desc.prev, desc.next, desc.loading_time,
	    LOGGED_DATES(desc), desc.gear, desc.engine_type, desc.freight_image_type, desc.len);
}

bool vehicle_reader_t::has_parts(const vehicle_desc_t &desc) const
{
	// With prev 2 and next 1, at least FIRST_COUPLING + 3 children must exist. Without couplings
	// only the common test counts.
	const size_t couplings = desc.prev + desc.next;
	return reader_tpl::has_parts(desc) &&
	    (couplings == 0 || desc.children.size() >= vehicle_desc_t::FIRST_COUPLING + couplings);
}

vehicle_desc_t *vehicle_reader_t::enter(vehicle_desc_t *desc)
{
	desc->sound = desc->stored_sound.resolve("vehicle_reader_t::register_obj()");
	vehicle_builder_t::register_desc(desc);
	obj_for_xref(obj_vehicle, desc->get_name(), desc);
	pakset_info_t::append(desc);
	return desc;
}

bool vehicle_reader_t::successfully_loaded() const
{
	return vehicle_builder_t::successfully_loaded();
}
