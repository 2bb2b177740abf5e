// Factories of hand-made kinds on a flat map.
#pragma once

#include <string>
#include <vector>

#include "bauer/hausbauer_support.h"
#include "dataobj/powernet.h"
#include "obj/transformer.h"
#include "velfab.h"

/// A flat map of 40 x 40 with three goods, for factories of hand-made kinds.
class factory_test_t : public house_test_t {
protected:
	factory_test_t()
	{
		hausbauer_t::reset();
		factory_builder_t::reset();
		make_world(40, 40);
		coal = goods("Coal");
		steel = goods("Steel");
		tools = goods("Tools");
	}
	~factory_test_t() override
	{
		world.reset();
		powernet_t::new_world();
		pumpe_t::new_world();
		senke_t::new_world();
	}

	/// Inputs with consumption 256 and outputs with factor 256, each storing `capacity` goods.
	factory_desc_t *kind(const char *name, std::vector<const goods_desc_t *> in, std::vector<const goods_desc_t *> out,
	    uint16 capacity = 400)
	{
		factory_desc_t *desc = make_factory(name, koord(2, 2), in, out);
		for (uint16 i = 0; i < desc->supplier_count; i++) {
			auto *s = const_cast<factory_supplier_desc_t *>(desc->get_supplier(i));
			s->consumption = 256;
			s->capacity = capacity;
		}
		for (uint16 i = 0; i < desc->product_count; i++) {
			const_cast<factory_product_desc_t *>(desc->get_product(i))->capacity = capacity;
		}
		desc->pax_demand = desc->mail_demand = 0;
		desc->electric_demand = 0;
		return desc;
	}

	/// Built on the map with the descriptor's productivity as base, so that capacities are the descriptor's.
	fabrik_t *place(const factory_desc_t *desc, koord k)
	{
		auto *fab = new fabrik_t(at(k.x, k.y), nullptr, desc, desc->productivity);
		fab->build(0, false, false);
		world->add_fab(fab);
		return fab;
	}

	/// The units of a step of delta_t at the boost: base × delta_t × boost >> 16.
	static uint32 units_of_step(sint32 base, uint32 delta_t, uint32 boost = 256)
	{
		return uint32((uint64(base) * delta_t * boost) >> 16);
	}

	static constexpr sint32 GOOD = 1 << 10; ///< one good in units, at factor 256

	goods_desc_t *coal, *steel, *tools;
};
