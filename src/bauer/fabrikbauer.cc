#include "bauer/fabrikbauer.h"

#include "dataobj/translator.h"
#include "descriptor/desc_registry.h"
#include "network/pakset_info.h"

bool factory_builder_t::register_desc(factory_desc_t *desc)
{
	if (desc->productivity & factory_desc_t::PRODUCTIVITY_PER_TILE) {
		const sint32 per_tile = desc->productivity & ~factory_desc_t::PRODUCTIVITY_PER_TILE;
		const sint32 area = desc->get_building()->get_area();
		dbg->message("factory_builder_t::register_desc()",
		    "Correction for old factory: Increase production from %i by %i", per_tile, area);
		desc->productivity = static_cast<uint16>(per_tile * area);
	}
	register_by_name(desc_table, "factory", desc);
	return true;
}

bool factory_builder_t::successfully_loaded()
{
	for (const auto &[name, desc] : desc_table) {
		if (field_group_desc_t *group = desc->get_field_group()) {
			group->init_field_class_indices();
		}
		check_goods(desc);
		pakset_info_t::append(desc);
	}
	return true;
}

void factory_builder_t::check_goods(const factory_desc_t *desc)
{
	const char *const who = "factory_builder_t::successfully_loaded()";
	if (desc->produces(nullptr)) {
		dbg->error(who, "Factory %s has an output without goods!", desc->get_name());
	}
	weighted_vector_tpl<const factory_desc_t *> producers;
	for (uint16 i = 0; i < desc->supplier_count; i++) {
		const goods_desc_t *goods = desc->get_supplier(i)->get_goods();
		if (!goods) {
			dbg->error(who, "Factory %s has an input without goods!", desc->get_name());
			continue;
		}
		find_producer(producers, goods, 0);
		if (producers.is_contained(desc)) {
			dbg->fatal(who, "Factory %s output %s cannot be its own input!", desc->get_name(), goods->get_name());
		}
	}
}

const factory_desc_t *factory_builder_t::get_desc(const char *name)
{
	return find_by_name(desc_table, name);
}

void factory_builder_t::find_producer(
    weighted_vector_tpl<const factory_desc_t *> &list, const goods_desc_t *goods, uint16 time)
{
	const char *const who = "factory_builder_t::find_producer()";
	list.clear();
	for (const auto &[name, desc] : desc_table) {
		if (desc->chance > 0 && desc->get_building()->is_available(time) && desc->produces(goods)) {
			const auto position = std::ranges::upper_bound(list, desc, name_less_t());
			list.insert_at(position - list.begin(), desc, desc->chance);
		}
	}
	if (list.empty()) {
		dbg->error(who, "no producer for good '%s' was found.", goods->get_name());
	}
	dbg->message(who, "%i producer for good '%s' found.", list.get_count(), translator::translate(goods->get_name()));
}

void factory_builder_t::reset()
{
	desc_table.clear();
}
