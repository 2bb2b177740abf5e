#include "velfab.h"

#include "boden/grund.h"
#include "descriptor/factory_desc.h"
#include "obj/gebaeude.h"
#include "velworld.h"

fabrik_t::fabrik_t(koord3d pos, player_t *owner, const factory_desc_t *desc) : pos(pos), owner(owner), desc(desc) {}

fabrik_t *fabrik_t::get_fab(koord pos)
{
	const grund_t *gr = karte_t::world ? karte_t::world->lookup_surface(pos) : nullptr;
	const auto *building = gr ? static_cast<const gebaeude_t *>(gr->suche_obj(obj_t::gebaeude)) : nullptr;
	return building ? building->get_fabrik() : nullptr;
}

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

// The links to stations and deliveries come with the factories; until then a factory takes nothing.

void fabrik_t::link_halt(halthandle_t) {}

void fabrik_t::unlink_halt(halthandle_t) {}

vector_tpl<fabrik_t *> fabrik_t::sind_da_welche(koord min_pos, koord max_pos)
{
	vector_tpl<fabrik_t *> found;
	for (sint16 y = min_pos.y; y <= max_pos.y; y++) {
		for (sint16 x = min_pos.x; x <= max_pos.x; x++) {
			if (fabrik_t *fab = get_fab(koord(x, y))) {
				found.append_unique(fab);
			}
		}
	}
	return found;
}

void fabrik_t::liefere_an(const goods_desc_t *, sint32) {}

void fabrik_t::update_transit(const ware_t &, bool) {}
