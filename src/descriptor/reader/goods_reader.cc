/*
 * Reads goods from their nodes and makes them known to the program. The descriptor is filled
 * according to the node's version, then registered with the goods manager, offered by name to
 * cross references and added to the pakset info.
 */
#include "bauer/goods_manager.h"
#include "descriptor/reader/node_fields.h"
#include "descriptor/reader/readers.h"
#include "network/pakset_info.h"

void goods_reader_t::read(goods_desc_t &desc, node_data_t &data, const obj_node_info_t &) const
{
	uint16 version = data.get_version();
	if (version > 3) {
		// The value of a node without version word.
		version = 0;
		data.rewind();
	}
	desc.value = data.get_uint16();
	desc.catg = data.get_uint8();
	// Versions 1 and 2 have an unused byte here; skipping it keeps the speed bonus and all later
	// fields aligned.
	if (version == 1 || version == 2) {
		data.skip(1);
	}
	if (version >= 1) {
		desc.speed_bonus = data.get_uint16();
	}
	if (version >= 2) {
		desc.weight_per_unit = data.get_uint16();
	}
	if (version >= 3) {
		desc.color = data.get_uint8();
	}
	dbg->message("goods_reader_t::read_node()", "version=%d, value=%d, catg=%d, bonus=%d, weight=%i, color=%i", version,
	    desc.value, desc.catg, desc.speed_bonus, desc.weight_per_unit, desc.color);
}

goods_desc_t *goods_reader_t::enter(goods_desc_t *desc)
{
	goods_manager_t::register_desc(desc);
	dbg->message("goods_reader_t::register_obj()", "loaded good '%s'", desc->get_name());
	obj_for_xref(obj_good, desc->get_name(), desc);
	pakset_info_t::append(desc);
	return desc;
}

bool goods_reader_t::successfully_loaded() const
{
	return goods_manager_t::successfully_loaded();
}
