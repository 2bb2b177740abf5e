// The readers of level crossings and signs.
#include "dataobj/crossing_logic.h"
#include "descriptor/reader/node_fields.h"
#include "descriptor/reader/readers.h"
#include "network/pakset_info.h"
#include "obj/roadsign.h"
#include "velunits.h"

void crossing_reader_t::read(crossing_desc_t &desc, node_data_t &data, const obj_node_info_t &) const
{
	const char *const who = "crossing_reader_t::read_node()";
	const uint16 version = data.get_version();
	if (version > 2) {
		return reject_version(data, who, "Invalid version %d", version);
	}
	// The widest range, 0 to 65535, serves versions 0 and 1, which store no dates. Version 2
	// overwrites it.
	desc.intro_date = 0;
	desc.retire_date = UINT16_MAX;
	if (version == 0) {
		// The error does not stop the reading. Only the two waytypes are taken, as 16-bit words
		// instead of bytes, and the speeds keep their defaults, which matters in enter().
		dbg->error(who, "Old version of crossings cannot be used!");
		desc.waytype1 = data.get_uint16();
		desc.waytype2 = data.get_uint16();
	}
	else {
		desc.waytype1 = data.get_uint8();
		desc.waytype2 = data.get_uint8();
		desc.topspeed1 = data.get_uint16();
		desc.topspeed2 = data.get_uint16();
		desc.open_time = data.get_uint32();
		desc.close_time = data.get_uint32();
		desc.stored_sound.number = data.get_uint8();
		read_sound_name(desc.stored_sound, data);
	}
	if (version == 2) {
		read_dates(desc, data);
	}
	dbg->message(who,
	    "version=%i, waytype1=%d, waytype2=%d, topspeed1=%i, topspeed2=%i, open_time=%i, close_time=%i, sound=%i",
	    version, desc.waytype1, desc.waytype2, desc.topspeed1, desc.topspeed2, desc.open_time, desc.close_time,
	    desc.stored_sound.number);
}

crossing_desc_t *crossing_reader_t::enter(crossing_desc_t *desc)
{
	// The stored number or name becomes a sound id here, before the registry receives the
	// descriptor.
	desc->sound = desc->stored_sound.resolve("crossing_reader_t::register_obj()");
	// A crossing whose first speed is zero is kept out of crossing_logic_t, but it still goes to
	// pakset_info_t and back to the caller.
	if (desc->topspeed1 != 0) {
		crossing_logic_t::register_desc(desc);
	}
	pakset_info_t::append(desc);
	return desc;
}

void roadsign_reader_t::read(roadsign_desc_t &desc, node_data_t &data, const obj_node_info_t &) const
{
	const char *const who = "roadsign_reader_t::read_node()";
	constexpr sint8 OLD_OFFSET_LEFT = 14;
	const uint16 version = data.get_version();
	if (version < 1 || version > 5) {
		return reject_version(data, who, "version %i not supported. File corrupt?", version);
	}
	desc.min_speed = kmh_to_speed(data.get_uint16());
	// Version 1 has no price and gets 50000, which the message below shows as 500.
	desc.price = version >= 2 ? data.get_uint32() : 50000;
	// Before version 5 there are only eight bits, so an older sign cannot carry PRIORITY_SIGNAL
	// (0x100).
	desc.flags = version >= 5 ? data.get_uint16() : data.get_uint8();
	desc.offset_left = version >= 4 ? data.get_uint8() : OLD_OFFSET_LEFT;
	desc.wtype = road_wt;
	if (version >= 3) {
		desc.wtype = data.get_uint8();
		read_dates(desc, data);
	}
	// Needs flags and wtype to be final. A version 3 choose sign on a road ends with offset 0, a
	// plain one-way sign there with 14. From version 4 on the stored offset stands.
	if (version <= 3 && desc.wtype == road_wt && (desc.is_choose_sign() || desc.is_private_way())) {
		desc.offset_left = 0;
	}
	dbg->message(who,
	    "version=%i, min_speed=%i, price=%i, flags=%x, wtyp=%i, offset_left=%i, intro=%i/%i, retire=%i/%i", version,
	    desc.min_speed, desc.price / 100, desc.flags, desc.wtype, desc.offset_left, LOGGED_DATES(desc));
}

roadsign_desc_t *roadsign_reader_t::enter(roadsign_desc_t *desc)
{
	roadsign_t::register_desc(desc);
	pakset_info_t::append(desc);
	return desc;
}

bool roadsign_reader_t::successfully_loaded() const
{
	return roadsign_t::successfully_loaded();
}
