/*
 * Finds the parts of a factory among its children and sums them up for the checksum. The child
 * numbers depend on the counts: building, smoke, suppliers, products and then the field group, so
 * a wrong count would shift all that follows. The checksum descends from the factory through its
 * parts to the building and takes goods by name.
 */
#include "descriptor/factory_desc.h"

#include "network/checksum.h"

namespace {

// Goods are null when their cross reference was not resolved; a fixed text then stands in for the
// name.
const char *name_in_checksum(const goods_desc_t *goods)
{
	return goods ? goods->get_name() : "NULL";
}

} // namespace

void field_class_desc_t::calc_checksum(checksum_t *checksum) const
{
	checksum->input_all(production, storage_capacity, spawn_weight);
}

void field_group_desc_t::init_field_class_indices()
{
	// Clearing first lets a repeated call rebuild the list instead of doubling it. Each class
	// below field_classes must exist as a child, as its weight is read unchecked. Of two classes
	// with weights 1000 and 3000, the second holds three quarters of the total.
	field_class_indices.clear();
	field_class_indices.resize(field_classes);
	for (uint16 i = 0; i < field_classes; i++) {
		field_class_indices.append(i, get_field_class(i)->spawn_weight);
	}
}

void field_group_desc_t::calc_checksum(checksum_t *checksum) const
{
	checksum->input_all(probability, max_fields, min_fields, field_classes);
	for (uint16 i = 0; i < field_classes; i++) {
		get_field_class(i)->calc_checksum(checksum);
	}
}

void factory_supplier_desc_t::calc_checksum(checksum_t *checksum) const
{
	checksum->input_all(capacity, supplier_count, consumption, name_in_checksum(get_goods()));
}

void factory_product_desc_t::calc_checksum(checksum_t *checksum) const
{
	checksum->input_all(capacity, factor, name_in_checksum(get_goods()));
}

const factory_supplier_desc_t *factory_desc_t::get_supplier(uint16 i) const
{
	return i < supplier_count ? get_child<factory_supplier_desc_t>(FIRST_SUPPLIER + i) : nullptr;
}

const factory_product_desc_t *factory_desc_t::get_product(uint16 i) const
{
	return i < product_count ? get_child<factory_product_desc_t>(FIRST_SUPPLIER + supplier_count + i) : nullptr;
}

field_group_desc_t *factory_desc_t::get_field_group()
{
	// With 2 suppliers and 1 product, the suppliers are children 2 and 3, the product is 4 and the
	// field group 5.
	return fields ? get_child<field_group_desc_t>(FIRST_SUPPLIER + supplier_count + product_count) : nullptr;
}

bool factory_desc_t::produces(const goods_desc_t *goods) const
{
	for (uint16 i = 0; i < product_count; i++) {
		// Compares pointers, so null matches a product whose goods were not resolved.
		if (get_product(i)->get_goods() == goods) {
			return true;
		}
	}
	return false;
}

void factory_desc_t::calc_checksum(checksum_t *checksum) const
{
	checksum->input_all(static_cast<uint8>(placement), productivity, range, chance, color, supplier_count,
	    product_count, fields, level, electricity_producer, expand_probability, expand_minimum, expand_range,
	    expand_times, electric_boost, pax_boost, mail_boost, electric_demand, pax_demand, mail_demand);
	for (uint16 i = 0; i < supplier_count; i++) {
		get_supplier(i)->calc_checksum(checksum);
	}
	for (uint16 i = 0; i < product_count; i++) {
		get_product(i)->calc_checksum(checksum);
	}
	if (const field_group_desc_t *group = get_field_group()) {
		group->calc_checksum(checksum);
	}
	get_building()->calc_checksum(checksum);
}
