#include "velfab.h"

#include "descriptor/factory_desc.h"

fabrik_t::fabrik_t(koord3d pos, player_t *owner, const factory_desc_t *desc) : pos(pos), owner(owner), desc(desc) {}

const char *fabrik_t::get_name() const
{
	return desc ? desc->get_name() : "";
}

void fabrik_t::step(uint32) {}

void fabrik_t::new_month() {}

slist_tpl<const goods_desc_t *> *fabrik_t::get_produced_goods() const
{
	auto *goods = new slist_tpl<const goods_desc_t *>();
	for (uint16 i = 0; desc && i < desc->product_count; i++) {
		goods->append(desc->get_product(i)->get_goods());
	}
	return goods;
}
