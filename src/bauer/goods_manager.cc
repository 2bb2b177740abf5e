/*
 * Collects the goods descriptors of a pak set and numbers them. register_desc() takes them one at
 * a time, holds back the three special ones and keeps the rest sorted by name.
 * successfully_loaded() then puts the special ones in front, so that the position in the list is
 * the goods index, and fills the table of ware_t from it. The lookups answer from the name table
 * or walk that list. reset() must come before the next set is loaded.
 */
#include "bauer/goods_manager.h"

#include <map>

#include "dataobj/translator.h"
#include "descriptor/desc_registry.h"
#include "velware.h"

namespace {

constexpr uint32 MAX_GOODS = 254;

/// By goods index.
const special_obj_tpl<goods_desc_t> special_goods[] = {
    {"Passagiere", &goods_manager_t::passengers}, {"Post", &goods_manager_t::mail}, {"None", &goods_manager_t::none}};

uint8 default_color(int index)
{
	switch (index) {
	case goods_manager_t::INDEX_PASSENGERS:
		return 212;
	case goods_manager_t::INDEX_MAIL:
		return 171;
	default:
		// Steps by 8 and jumps by 49 more at index 28; the cast then keeps the low 8 bits: 3 gives
		// 28, 27 gives 220, 28 gives 277 and so 21.
		return static_cast<uint8>(4 + 8 * index + 49 * ((8 * index - 16) / 207));
	}
}

} // namespace

bool goods_manager_t::register_desc(goods_desc_t *desc)
{
	desc->scaled_value = desc->value;
	if (register_special(special_goods, desc)) {
		goods_desc_t **loaded[] = {&load_passengers, &load_mail, &load_none};
		for (uint8 i = 0; i < std::size(special_goods); i++) {
			if (*special_goods[i].desc == desc) {
				desc->goods_index = i;
				*loaded[i] = desc;
			}
		}
	}
	// Looked up before the new descriptor takes over the name, so that a replaced one does not
	// stay in the list.
	if (goods_desc_t *const *old = desc_table.access(desc->get_name())) {
		goods.remove(*old);
	}
	register_by_name(desc_table, "good", desc);
	if (desc != load_passengers && desc != load_mail && desc != load_none) {
		// After every goods of a lower or equal name.
		const auto place = std::ranges::upper_bound(goods, desc, name_less_t());
		goods.insert_at(uint32(place - goods.begin()), desc);
	}
	return true;
}

bool goods_manager_t::successfully_loaded()
{
	const char *const who = "goods_manager_t::successfully_loaded()";
	require_specials<goods_desc_t>(special_goods, "good");

	// Each goes to the front, so passengers, inserted last, end at 0, mail at 1 and none at 2, as
	// register_desc() numbered them.
	for (goods_desc_t *special : {load_none, load_mail, load_passengers}) {
		goods.insert_at(0, special);
	}
	if (goods.get_count() > MAX_GOODS) {
		dbg->fatal(who, "Too many different goods %i>255", goods.get_count() - 1);
	}
	for (uint32 i = INDEX_NONE + 1; i < goods.get_count(); i++) {
		goods[i]->goods_index = uint8(i);
	}
	assign_category_indices();

	for (uint32 i = 0; i < ware_t::index_to_desc.size(); i++) {
		if (i >= goods.get_count()) {
			ware_t::index_to_desc[i] = nullptr;
			continue;
		}
		if (goods[i]->goods_index != i) {
			dbg->fatal(who, "internal check failed: goods[i]->get_index()==i");
		}
		ware_t::index_to_desc[i] = goods[i];
		if (goods[i]->color == goods_desc_t::NO_COLOR) {
			goods[i]->color = default_color(int(i));
		}
	}
	// The loop stored `none` here too, after giving it a colour; readers of this table get null
	// for it.
	ware_t::index_to_desc[INDEX_NONE] = nullptr;
	dbg->message(who, "total goods %i, different kind of categories %i", goods.get_count(), max_catg_index);
	return true;
}

// Goods of category 0 get an index each, before those that share one by category. The categories
// 0, 0, 0, 1, 0, 1 give the indices 0, 1, 2, 4, 3, 4 and a count of 5.
void goods_manager_t::assign_category_indices()
{
	max_catg_index = 0;
	for (goods_desc_t *desc : goods) {
		if (desc->catg == 0) {
			desc->catg_index = max_catg_index++;
		}
	}
	std::map<uint8, uint8> index_of_category;
	for (goods_desc_t *desc : goods) {
		if (desc->catg != 0) {
			const auto [entry, is_new] = index_of_category.emplace(desc->catg, max_catg_index);
			desc->catg_index = entry->second;
			max_catg_index += is_new;
		}
	}
}

const goods_desc_t *goods_manager_t::get_info(const char *name)
{
	const goods_desc_t *desc = find_by_name(desc_table, name);
	if (!desc) {
		desc = find_by_name(desc_table, translator::compatibility_name(name));
	}
	if (!desc) {
		dbg->warning("goods_manager_t::get_info()", "No desc for %s", name);
	}
	return desc ? desc : none;
}

const goods_desc_t *goods_manager_t::find_catg(uint8 catg)
{
	if (catg > 0) {
		for (const goods_desc_t *desc : goods) {
			if (desc->catg == catg) {
				return desc;
			}
		}
	}
	return nullptr;
}

const goods_desc_t *goods_manager_t::get_info_catg(uint8 catg)
{
	if (const goods_desc_t *desc = find_catg(catg)) {
		return desc;
	}
	dbg->warning("goods_manager_t::get_info_catg()", "No info for good catg %d available, set to passengers", catg);
	return passengers;
}

const goods_desc_t *goods_manager_t::get_info_catg_index(uint8 catg_index)
{
	for (const goods_desc_t *desc : goods) {
		if (desc->catg_index == catg_index) {
			return desc;
		}
	}
	return none;
}

void goods_manager_t::set_multiplier(sint32 multiplier)
{
	for (goods_desc_t *desc : goods) {
		// Starts from the unscaled value, so repeated calls do not add up; 70 at 1500 gives 105.
		desc->scaled_value = uint16(sint64(desc->value) * multiplier / 1000);
	}
}

void goods_manager_t::reset()
{
	desc_table.clear();
	goods.clear();
	passengers = mail = none = nullptr;
	load_passengers = load_mail = load_none = nullptr;
	max_catg_index = 0;
	ware_t::index_to_desc.fill(nullptr);
}
