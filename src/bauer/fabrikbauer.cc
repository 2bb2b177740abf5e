/*
 * Holds the factory descriptors by name and answers which of them produce, consume or can be
 * rotated. register_desc() fills the table, and successfully_loaded() must follow once all are in,
 * because it searches the whole table for producers and drops factories whose goods are missing.
 * The searches afterwards filter the same table by chance, date, climate and goods, and the
 * rotation test follows the supplier chains through it.
 */
#include "bauer/fabrikbauer.h"

#include "dataobj/translator.h"
#include "descriptor/desc_registry.h"
#include "network/pakset_info.h"
#include "utils/velrandom.h"

#include <set>
#include <string>
#include <vector>

bool factory_builder_t::register_desc(factory_desc_t *desc)
{
	// The flag marks a value meant for one tile. It is masked off and the rest multiplied by the
	// building's area: 10 per tile on 2 by 3 tiles becomes 60. The building must therefore be
	// known by now.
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
	std::vector<std::string> unusable;
	for (const auto &[name, desc] : desc_table) {
		if (field_group_desc_t *group = desc->get_field_group()) {
			group->init_field_class_indices();
		}
		if (!check_goods(desc)) {
			// Only the name is noted, since removing an entry would disturb the loop that is
			// running over the table.
			unusable.push_back(name);
			continue;
		}
		pakset_info_t::append(desc);
	}
	// Storage and chains of goods that were not loaded would have nothing to refer to.
	for (const std::string &name : unusable) {
		dbg->error("factory_builder_t::successfully_loaded()",
		    "Factory %s is left out of the game: its goods were not loaded", name.c_str());
		desc_table.remove(name.c_str());
	}
	return true;
}

bool factory_builder_t::check_goods(const factory_desc_t *desc)
{
	const char *const who = "factory_builder_t::successfully_loaded()";
	bool usable = true;
	// Asking for null goods finds an output whose goods are missing.
	if (desc->produces(nullptr)) {
		dbg->error(who, "Factory %s has an output without goods!", desc->get_name());
		usable = false;
	}
	weighted_vector_tpl<const factory_desc_t *> producers;
	for (uint16 i = 0; i < desc->supplier_count; i++) {
		const goods_desc_t *goods = desc->get_supplier(i)->get_goods();
		if (!goods) {
			dbg->error(who, "Factory %s has an input without goods!", desc->get_name());
			usable = false;
			continue;
		}
		// Time 0 searches without regard to dates, and each call empties the list first. A factory
		// with chance 0 is never listed, so the test for its own input does not reach it.
		find_producer(producers, goods, 0);
		if (producers.is_contained(desc)) {
			dbg->fatal(who, "Factory %s output %s cannot be its own input!", desc->get_name(), goods->get_name());
		}
	}
	return usable;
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
			// Inserting in name order makes the list, and with it any weighted draw, independent
			// of the order in the hash table.
			const auto position = std::ranges::upper_bound(list, desc, name_less_t());
			list.insert_at(position - list.begin(), desc, desc->chance);
		}
	}
	// An empty list is only logged; callers have to cope with it. The goods must not be null, as
	// their name is used here.
	if (list.empty()) {
		dbg->error(who, "no producer for good '%s' was found.", goods->get_name());
	}
	dbg->message(who, "%i producer for good '%s' found.", list.get_count(), translator::translate(goods->get_name()));
}

const factory_desc_t *factory_builder_t::get_random_consumer(bool electric_only, climate_bits cl, uint16 time)
{
	const char *const who = "factory_builder_t::get_random_consumer()";
	weighted_vector_tpl<const factory_desc_t *> consumers;
	for (const auto &[name, desc] : desc_table) {
		const building_desc_t *building = desc->get_building();
		// A consumer is a factory without products. The electricity test has to match exactly, so
		// without electric_only the power producers are left out, not just optional.
		if (desc->product_count == 0 && (building->allowed_climates & cl) &&
		    desc->is_electricity_producer() == electric_only && building->is_available(time)) {
			const auto position = std::ranges::upper_bound(consumers, desc, name_less_t());
			consumers.insert_at(uint32(position - consumers.begin()), desc, desc->chance);
		}
	}
	// Factories with chance 0 are in the list with no weight, so it can be filled and still have
	// nothing to draw from.
	if (consumers.empty() || consumers.get_sum_weight() == 0) {
		dbg->message(who, "No suitable consumer found");
		return nullptr;
	}
	// The chances act as weights: of two consumers with 30 and 10, the first comes up three times
	// as often.
	const factory_desc_t *consumer = consumers.at_weight(velrand(consumers.get_sum_weight()));
	dbg->message(who, "consumer %s found.", consumer->get_name());
	return consumer;
}

int factory_builder_t::count_producers(const goods_desc_t *goods, uint16 time)
{
	int count = 0;
	for (const auto &[name, desc] : desc_table) {
		if (desc->chance == 0 || !desc->get_building()->is_available(time)) {
			continue;
		}
		for (uint16 i = 0; i < desc->product_count; i++) {
			const factory_product_desc_t *product = desc->get_product(i);
			// Outputs are counted, not factories: one that lists the goods twice adds 2.
			count += product && product->get_goods() == goods;
		}
	}
	dbg->message("factory_builder_t::count_producers()", "%i producer for good '%s' found.", count,
	    goods ? translator::translate(goods->get_name()) : "");
	return count;
}

namespace {

/// The descriptors under test cut a cycle of suppliers, which a broken pak set may have.
bool tree_can_rotate(const stringhashtable_tpl<factory_desc_t *> &table, const factory_desc_t *desc,
    std::set<const factory_desc_t *> &under_test)
{
	if (!factory_builder_t::can_rotate(desc->get_building())) {
		return false;
	}
	// A factory met again further down its own chain is still being tested above, so it counts as
	// rotatable here and the outer call decides.
	if (!under_test.insert(desc).second) {
		return true;
	}
	for (uint16 i = 0; i < desc->supplier_count; i++) {
		const factory_supplier_desc_t *supplier = desc->get_supplier(i);
		const goods_desc_t *goods = supplier ? supplier->get_goods() : nullptr;
		// Every factory that could be chosen as a supplier must be rotatable, not just one of
		// them; those with chance 0 are ignored.
		for (const auto &[name, producer] : table) {
			if (producer->chance > 0 && goods && producer->produces(goods) &&
			    !tree_can_rotate(table, producer, under_test)) {
				return false;
			}
		}
	}
	// The set holds only the current chain, so a factory reached through another branch is tested
	// again.
	under_test.erase(desc);
	return true;
}

} // namespace

bool factory_builder_t::can_factory_tree_rotate(const factory_desc_t *desc)
{
	std::set<const factory_desc_t *> under_test;
	// Null gives false.
	return desc && tree_can_rotate(desc_table, desc, under_test);
}

bool factory_builder_t::can_rotate(const building_desc_t *desc)
{
	// A building that is not square needs a second layout to fit its turned outline.
	if (desc->size.x != desc->size.y && desc->layouts == 1) {
		return false;
	}
	for (sint16 x = 0; x < desc->size.x; x++) {
		for (sint16 y = 0; y < desc->size.y; y++) {
			const bool unturned = desc->get_tile(0, x, y)->has_image();
			// The place of the tile after a quarter turn: on 3 by 2 tiles, 2,0 moves to 1,2. Both
			// layouts must agree on whether there is an image, or the turned factory would have
			// gaps where the other has none.
			const bool turned = desc->get_tile(1, sint16(desc->size.y - 1 - y), x)->has_image();
			if (unturned != turned) {
				return false;
			}
		}
	}
	return true;
}

void factory_builder_t::reset()
{
	desc_table.clear();
}
