// The readers of factories and their parts.
#include "bauer/fabrikbauer.h"
#include "descriptor/reader/node_fields.h"
#include "descriptor/reader/readers.h"

namespace {

/// Goods slots are of version 1 or have no version word, so their first value may use the marker bit.
bool take_version_1(node_data_t &data)
{
	// The marker alone does not prove a version. A first word of 0x8001 is taken as version 1;
	// with any other version the word is read again as the first value.
	if (data.get_version() == 1) {
		return true;
	}
	data.rewind();
	return false;
}

void read_growth(factory_desc_t &desc, node_data_t &data)
{
	desc.expand_probability = rescale_probability(data.get_uint16());
	// The list is in file order. All the fields have the same type, so a swap would compile and
	// silently mix up the values.
	for (uint16 *field : {&desc.expand_minimum, &desc.expand_range, &desc.expand_times, &desc.electric_boost,
	         &desc.pax_boost, &desc.mail_boost, &desc.electric_demand, &desc.pax_demand, &desc.mail_demand}) {
		*field = data.get_uint16();
	}
}

// The length test rules out the bare endings, which have 9 and 11 characters: "Power Plant" alone
// does not match, "Kohlekraftwerk" with 14 does. Case matters.
bool is_power_plant_name(std::string_view name)
{
	constexpr size_t MIN_LENGTH = 12;
	return name.size() >= MIN_LENGTH && (name.ends_with("kraftwerk") || name.ends_with("Power Plant"));
}

// Version 1 keeps its single field class within the group node, with the fields of both mixed. The
// class is built here and owned by the group; enter() later makes it a child. Start fields,
// storage capacity and spawn weight are not in the node and keep their defaults.
void read_old_field_group(field_group_desc_t &desc, node_data_t &data, const char *who)
{
	desc.inline_class = std::make_unique<field_class_desc_t>();
	field_class_desc_t &field = *desc.inline_class;
	field.snow_image = data.get_uint8();
	desc.probability = rescale_probability(data.get_uint16());
	field.production = data.get_uint16();
	desc.max_fields = data.get_uint16();
	desc.min_fields = data.get_uint16();
	desc.field_classes = 1;
	dbg->message(who,
	    "version=%i, probability=%i, fields: max=%i / min=%i / start=%i, field classes=%i, storage=%i, field_prod=%i, "
	    "chance=%i, has_snow=%i",
	    1, desc.probability, desc.max_fields, desc.min_fields, desc.start_fields, desc.field_classes,
	    field.storage_capacity, field.production, field.spawn_weight, field.snow_image);
}

} // namespace

// Turns the chance of one trial into that of at least one success in 256 trials, both in units of
// 1/10000: 1 becomes 253, 100 becomes 9237, and 0 and 10000 stay as they are. It uses integers
// only, so the result is the same on every machine.
uint16 rescale_probability(uint16 probability)
{
	constexpr uint64 CERTAIN = 10000;
	constexpr int FRACTION_BITS = 30;
	constexpr uint64 ONE = uint64(1) << FRACTION_BITS;
	// Without the cap, a value above 10000 would make the unsigned subtraction below wrap around.
	uint64 success = std::min<uint64>(probability, CERTAIN) * ONE / CERTAIN;
	uint64 failure = ONE - success;
	// Every round doubles the number of trials.
	for (int round = 0; round < 8; round++) {
		// Success in twice the trials is success in the first half, or failure there and success
		// in the second. This needs the failure of the round before, so failure is squared
		// afterwards. From 1/2 each, a round gives 3/4 and 1/4. Neither factor exceeds 2^30, so
		// the products fit into 64 bits.
		success += failure * success >> FRACTION_BITS;
		failure = failure * failure >> FRACTION_BITS;
	}
	// Adding half a unit before the shift rounds to the nearest number instead of down.
	return static_cast<uint16>((success * CERTAIN + ONE / 2) >> FRACTION_BITS);
}

void factory_reader_t::read(factory_desc_t &desc, node_data_t &data, const obj_node_info_t &) const
{
	const uint16 version = data.get_version();
	refuse_newer_version(data, version, 4);
	desc.placement = static_cast<factory_desc_t::site_t>(data.get_uint16());
	if (version == 0) {
		data.skip(2);
	}
	// The flag marks the number of a version 0 node as one per tile.
	desc.productivity = data.get_uint16() | (version == 0 ? factory_desc_t::PRODUCTIVITY_PER_TILE : 0);
	desc.range = data.get_uint16();
	desc.chance = data.get_uint16();
	desc.color = data.get_uint8();
	// The byte is present in every version and must be consumed, but it counts only from version 2
	// on.
	const uint8 fields = data.get_uint8();
	desc.fields = version >= 2 ? fields : 0;
	desc.supplier_count = data.get_uint16();
	desc.product_count = data.get_uint16();
	if (version >= 1) {
		desc.level = data.get_uint16();
	}
	if (version >= 3) {
		read_growth(desc, data);
	}
	if (version >= 4) {
		desc.sound_interval = data.get_uint32();
		// The number comes first, as PAK_NAMED_SOUND in it announces that a file name follows.
		// enter() turns the two into a sound id.
		desc.stored_sound.number = data.get_uint8();
		read_sound_name(desc.stored_sound, data);
	}
	dbg->message("factory_reader_t::read_node()",
	    "version=%i, place=%i, productivity=%i, suppliers=%i, products=%i, fields=%i, range=%i, level=%i"
	    "Demands: pax=%i / mail=%i / electric=%i,Boosts: pax=%i / mail=%i / electric=%i,"
	    "Expand: prob=%i / min=%i / range=%i / times=%ichance=%i, sound: id=%i / interval=%i, color=%i",
	    version, desc.placement, desc.productivity, desc.supplier_count, desc.product_count, desc.fields, desc.range,
	    desc.level, desc.pax_demand, desc.mail_demand, desc.electric_demand, desc.pax_boost, desc.mail_boost,
	    desc.electric_boost, desc.expand_probability, desc.expand_minimum, desc.expand_range, desc.expand_times,
	    desc.chance, desc.stored_sound.number, desc.sound_interval, desc.color);
}

bool factory_reader_t::has_parts(const factory_desc_t &desc) const
{
	// The registry takes every building of this type, so the factory keeps it.
	const building_desc_t *building = desc.get_building();
	// Products follow the suppliers directly: with two suppliers, the first product is at
	// FIRST_SUPPLIER + 2. A wrong supplier count therefore also makes the products fail the check
	// of their kind.
	return building && building->type == building_desc_t::factory &&
	    desc.has_children<factory_supplier_desc_t>(factory_desc_t::FIRST_SUPPLIER, desc.supplier_count) &&
	    desc.has_children<factory_product_desc_t>(
	        factory_desc_t::FIRST_SUPPLIER + desc.supplier_count, desc.product_count);
}

factory_desc_t *factory_reader_t::enter(factory_desc_t *desc)
{
	// The sound id and the power plant flag are not in the node. They are set before registration,
	// so that the registry receives a complete descriptor.
	desc->sound_id = desc->stored_sound.resolve("factory_reader_t::register_obj()");
	desc->electricity_producer = is_power_plant_name(desc->get_name());
	factory_builder_t::register_desc(desc);
	return desc;
}

bool factory_reader_t::successfully_loaded() const
{
	return factory_builder_t::successfully_loaded();
}

void factory_supplier_reader_t::read(factory_supplier_desc_t &desc, node_data_t &data, const obj_node_info_t &) const
{
	const int version = take_version_1(data);
	if (version == 0) {
		desc.capacity = data.get_uint16();
		desc.supplier_count = data.get_uint16();
		desc.consumption = data.get_uint16();
	}
	dbg->message("factory_supplier_reader_t::read_node()", "version=%d, capacity=%d, count=%d, consumption=%d", version,
	    desc.capacity, desc.supplier_count, desc.consumption);
}

void factory_product_reader_t::read(factory_product_desc_t &desc, node_data_t &data, const obj_node_info_t &) const
{
	const int version = take_version_1(data);
	desc.capacity = data.get_uint16();
	// A slot without version word holds the capacity alone, and the factor keeps its default.
	if (version == 1) {
		desc.factor = data.get_uint16();
	}
	dbg->message("factory_product_reader_t::read_node()", "version=%d, capacity=%d, factor=%x", version, desc.capacity,
	    desc.factor);
}

void factory_smoke_reader_t::read(factory_smoke_desc_t &desc, node_data_t &data, const obj_node_info_t &node) const
{
	desc.pos_off = read_koord(data);
	desc.xy_off = read_koord(data);
	dbg->message("factory_smoke_reader_t::read_node()", "(size %i)", node.size);
}

void factory_field_group_reader_t::read(field_group_desc_t &desc, node_data_t &data, const obj_node_info_t &) const
{
	const char *const who = "factory_field_group_reader_t::read_node()";
	const uint16 version = data.get_version();
	// Version 0 is refused as well, unlike in the factory node, since no layout is known for it.
	if (version < 1 || version > 3) {
		return reject_version(data, who, "unknown version %i", version);
	}
	if (version == 1) {
		return read_old_field_group(desc, data, who);
	}
	desc.probability = rescale_probability(data.get_uint16());
	desc.max_fields = data.get_uint16();
	desc.min_fields = data.get_uint16();
	// Only version 3 has this number, and it stands between the minimum and the count of classes.
	desc.start_fields = version == 3 ? data.get_uint16() : 0;
	desc.field_classes = data.get_uint16();
	dbg->message(who, "version=%i, probability=%i, fields: max=%i / min=%i / start=%i, field classes=%i", version,
	    desc.probability, desc.max_fields, desc.min_fields, desc.start_fields, desc.field_classes);
}

bool factory_field_group_reader_t::has_parts(const field_group_desc_t &desc) const
{
	// With an inline class the children are still those of the class, not field classes, so they
	// are not counted here.
	return desc.inline_class || desc.has_children<field_class_desc_t>(0, desc.field_classes);
}

field_group_desc_t *factory_field_group_reader_t::enter(field_group_desc_t *desc)
{
	if (desc->inline_class) {
		// Moving keeps the address of the slot, which the cross reference to the skin is waiting to fill.
		desc->inline_class->children = std::move(desc->children);
		// After this, child 0 is the field class, as in the newer versions. The list holds a plain
		// pointer and inline_class stays the owner. The old children must have been moved out
		// before, or this assignment would drop them.
		desc->children = {desc->inline_class.get()};
	}
	return desc;
}

void factory_field_class_reader_t::read(field_class_desc_t &desc, node_data_t &data, const obj_node_info_t &) const
{
	const char *const who = "factory_field_class_reader_t::read_node()";
	const uint16 version = data.get_version();
	// A single layout is known, so nodes without version are refused too.
	if (version != 1) {
		return reject_version(data, who, "unknown version %i", version);
	}
	desc.snow_image = data.get_uint8();
	desc.production = data.get_uint16();
	desc.storage_capacity = data.get_uint16();
	desc.spawn_weight = data.get_uint16();
	dbg->message(who, "version=%i, has_snow=%i, production=%i, capacity=%i, spawn_weight=%i", version, desc.snow_image,
	    desc.production, desc.storage_capacity, desc.spawn_weight);
}
