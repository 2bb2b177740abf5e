#include "bauer/goods_manager.h"

#include <map>

#include "dataobj/translator.h"
#include "descriptor/desc_registry.h"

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
		return static_cast<uint8>(4 + 8 * index + 49 * ((8 * index - 16) / 207));
	}
}

} // namespace

bool goods_manager_t::register_desc(goods_desc_t *desc)
{
	desc->scaled_value = desc->value;
	register_special(special_goods, desc);
	register_by_name(desc_table, "good", desc);
	return true;
}

bool goods_manager_t::successfully_loaded()
{
	const char *const who = "goods_manager_t::successfully_loaded()";
	require_specials<goods_desc_t>(special_goods, "good");

	goods.clear();
	for (const auto &special : special_goods) {
		goods.append(desc_table.get(special.name));
	}
	for (goods_desc_t *desc : sorted_by_name(desc_table)) {
		goods.append_unique(desc);
	}
	if (goods.get_count() > MAX_GOODS) {
		dbg->fatal(who, "Too many different goods %i>255", goods.get_count() - 1);
	}

	for (uint8 i = 0; i < goods.get_count(); i++) {
		goods[i]->goods_index = i;
		if (goods[i]->color == goods_desc_t::NO_COLOR) {
			goods[i]->color = default_color(i);
		}
	}
	assign_category_indices();
	dbg->message(who, "total goods %i, different kind of categories %i", goods.get_count(), max_catg_index);
	return true;
}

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
	const goods_desc_t *desc = desc_table.get(name);
	if (!desc) {
		desc = desc_table.get(translator::compatibility_name(name));
	}
	if (!desc) {
		dbg->warning("goods_manager_t::get_info()", "No desc for %s", name);
	}
	return desc ? desc : none;
}
