// The readers of grounds, trees, ground objects, city cars and pedestrians.
#include "descriptor/reader/node_fields.h"
#include "descriptor/reader/readers.h"
#include "network/pakset_info.h"
#include "obj/baum.h"
#include "obj/groundobj.h"
#include "vehicle/movingobj.h"
#include "vehicle/velpeople.h"
#include "vehicle/velroadtraffic.h"
#include "velunits.h"

void ground_reader_t::read(ground_desc_t &, node_data_t &data, const obj_node_info_t &node) const
{
	require_no_data(data, node);
}

bool ground_reader_t::has_parts(const ground_desc_t &desc) const
{
	// A missing first image counts the same as one of width zero: the ground lacks its parts.
	// Other grounds go through the common test only.
	if (strcmp(desc.get_name(), ground_desc_t::OUTSIDE_NAME) == 0) {
		// Its width is the size of all tiles.
		const image_t *tile = desc.get_images().get_image(0, 0);
		return tile && tile->w > 0;
	}
	return reader_tpl::has_parts(desc);
}

ground_desc_t *ground_reader_t::enter(ground_desc_t *desc)
{
	ground_desc_t::register_desc(desc);
	return desc;
}

bool ground_reader_t::successfully_loaded() const
{
	return ground_desc_t::successfully_loaded();
}

void tree_reader_t::read(tree_desc_t &desc, node_data_t &data, const obj_node_info_t &node) const
{
	// An empty node holds no version word, so it counts as version 0 and data is not touched.
	// Version 0 and versions above 2 read no fields and keep the descriptor's defaults; they are
	// not rejected.
	const uint16 version = node.size == 0 ? 0 : data.get_version();
	if (version == 1) {
		// Version 1 has one unused byte in front of the weight. Climates and seasons keep their
		// defaults.
		data.skip(1);
		desc.distribution_weight = data.get_uint8();
	}
	else if (version == 2) {
		desc.allowed_climates = data.get_uint16();
		desc.distribution_weight = data.get_uint8();
		desc.seasons = data.get_uint8();
	}
	dbg->message("tree_reader_t::read_node()", "version=%i, climates=$%X, seasons=%i, chance=%i (node.size=%i)",
	    version, desc.allowed_climates, desc.seasons, desc.distribution_weight, node.size);
}

tree_desc_t *tree_reader_t::enter(tree_desc_t *desc)
{
	baum_t::register_desc(desc);
	pakset_info_t::append(desc);
	return desc;
}

bool tree_reader_t::successfully_loaded() const
{
	return baum_t::successfully_loaded();
}

void groundobj_reader_t::read(groundobj_desc_t &desc, node_data_t &data, const obj_node_info_t &) const
{
	const char *const who = "groundobj_reader_t::read_node()";
	const uint16 version = data.get_version();
	if (version != 1) {
		return reject_version(data, who, "version %i not supported!", version);
	}
	// The order and width of these reads are the layout of the node: the weight takes 16 bits
	// here, but 8 bits in a tree node.
	desc.allowed_climates = data.get_uint16();
	desc.distribution_weight = data.get_uint16();
	desc.seasons = data.get_uint8();
	desc.trees_on_top = data.get_uint8() != 0;
	desc.speed = kmh_to_speed(data.get_uint16());
	desc.waytype = data.get_uint16();
	desc.price = data.get_uint32();
	dbg->message(who, "version=%i, climates=$%X, seasons=%i, chance=%i, speed=%i, ways=%i, cost=%d, trees_on_top=%i",
	    version, desc.allowed_climates, desc.seasons, desc.distribution_weight, speed_to_kmh(desc.speed), desc.waytype,
	    desc.price, desc.trees_on_top);
}

groundobj_desc_t *groundobj_reader_t::enter(groundobj_desc_t *desc)
{
	// The speed alone picks the registry: zero makes a fixed object, any other value a moving one.
	desc->speed != 0 ? movingobj_t::register_desc(desc) : groundobj_t::register_desc(desc);
	pakset_info_t::append(desc);
	return desc;
}

bool groundobj_reader_t::successfully_loaded() const
{
	// Both registries are asked every time. If the two calls stood in one && expression, a failure
	// of the first would skip the second.
	const bool static_loaded = groundobj_t::successfully_loaded();
	return movingobj_t::successfully_loaded() && static_loaded;
}

void citycar_reader_t::read(citycar_desc_t &desc, node_data_t &data, const obj_node_info_t &) const
{
	const char *const who = "citycar_reader_t::read_node()";
	constexpr uint16 MIN_SPEED = 16;
	const uint16 version = data.get_version();
	// A number above 2 is not taken as a version: the data is rewound and read again from the
	// start, beginning with the weight. No speed or dates are read in that case.
	if (version > 2) {
		data.rewind();
	}
	desc.distribution_weight = data.get_uint16();
	if (version == 1 || version == 2) {
		// The stored speed is in sixteenths of a km/h: 800 gives 50 km/h. The division drops the
		// remainder, so 15 gives 0, which the minimum below then raises.
		desc.topspeed = kmh_to_speed(data.get_uint16() / 16);
		read_dates(desc, data);
	}
	if (version == 1) {
		convert_old_dates(desc);
	}
	// Tested after the version branches, so that it also covers nodes without a stored speed. The
	// limit is in internal speed units.
	if (desc.topspeed <= MIN_SPEED) {
		dbg->warning(who, "citycar must have minimum speed => changed to 1.25 km/h!");
		desc.topspeed = MIN_SPEED;
	}
	dbg->message(who, "version=%i, speed=%i, chance=%i, intro=%i/%i, retire=%i/%i", version,
	    speed_to_kmh(desc.topspeed), desc.distribution_weight, LOGGED_DATES(desc));
}

citycar_desc_t *citycar_reader_t::enter(citycar_desc_t *desc)
{
	private_car_t::register_desc(desc);
	pakset_info_t::append(desc);
	return desc;
}

bool citycar_reader_t::successfully_loaded() const
{
	return private_car_t::successfully_loaded();
}

void pedestrian_reader_t::read(pedestrian_desc_t &desc, node_data_t &data, const obj_node_info_t &) const
{
	const uint16 version = data.get_version();
	// Set before the version tests, because only version 2 stores dates and replaces these. The
	// others keep the range 1 to 65534.
	desc.intro_date = 1;
	desc.retire_date = UINT16_MAX - 1;
	if (version <= 2) {
		desc.distribution_weight = data.get_uint16();
	}
	if (version == 1 || version == 2) {
		desc.steps_per_frame = data.get_uint16();
		desc.offset = data.get_uint16();
	}
	if (version == 2) {
		read_dates(desc, data);
	}
	dbg->message("pedestrian_reader_t::read_node()", "version=%i, chance=%i", version, desc.distribution_weight);
}

pedestrian_desc_t *pedestrian_reader_t::enter(pedestrian_desc_t *desc)
{
	pedestrian_t::register_desc(desc);
	pakset_info_t::append(desc);
	return desc;
}

bool pedestrian_reader_t::successfully_loaded() const
{
	return pedestrian_t::successfully_loaded();
}
