// A world with goods registered, stations and factories to send packets to.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bauer/goods_manager.h"
#include "obj/gebaeude.h"
#include "velfab.h"
#include "velhalt.h"
#include "velware.h"
#include "world/world_support.h"

/// Passengers, mail and none, then Coal and Wood of category 1, Beer of category 2 and Gold, special freight.
class goods_world_test_t : public world_test_t {
protected:
	goods_world_test_t() : world_test_t(16, 16)
	{
		passengers = goods("Passagiere", 0, "");
		mail = goods("Post", 0, "bags");
		none = goods("None", 0, "");
		coal = goods("Coal", 1, "tonnen");
		wood = goods("Wood", 1, "tonnen");
		beer = goods("Beer", 2, "barrels");
		gold = goods("Gold", 0, "bars");
		goods_manager_t::successfully_loaded();
	}
	~goods_world_test_t() override
	{
		for (const koord k : factory_tiles) {
			surface(k.x, k.y)->obj_loesche_alle(nullptr);
		}
		world.reset();
		goods_manager_t::reset();
	}

	/// A station on the surface of (x, y), named by its ground's text.
	halthandle_t station(sint16 x, sint16 y, const char *name)
	{
		const halthandle_t halt = haltestelle_t::create(nullptr, haltestelle_t::loadingbay);
		halt->add_grund(surface(x, y));
		surface(x, y)->set_text(name);
		return halt;
	}

	/// A factory whose building stands on (x, y) and whose own position is `origin`.
	fabrik_t *factory(sint16 x, sint16 y, koord origin)
	{
		factories.push_back(std::make_unique<fabrik_t>(surface(origin.x, origin.y)->get_pos(), nullptr, nullptr));
		auto *building = new gebaeude_t(surface(x, y)->get_pos(), nullptr, nullptr);
		building->set_fab(factories.back().get());
		surface(x, y)->obj_add(building);
		factory_tiles.push_back(koord(x, y));
		return factories.back().get();
	}

	ware_t packet(const goods_desc_t *desc, uint32 amount, halthandle_t ziel = {}, halthandle_t via = {},
	    koord target = koord::invalid, bool to_factory = false)
	{
		ware_t w(desc);
		w.set_amount(amount);
		w.ziel = ziel;
		w.zwischenziel = via;
		w.zielpos = target;
		w.set_to_factory(to_factory);
		return w;
	}

	goods_desc_t *passengers, *mail, *none, *coal, *wood, *beer, *gold;

private:
	goods_desc_t *goods(const std::string &name, uint8 catg, const std::string &unit)
	{
		auto desc = std::make_unique<goods_desc_t>();
		desc->children = {text(name), nullptr, text(unit)};
		desc->catg = catg;
		desc->value = 100;
		desc->scaled_value = 100;
		goods_desc_t *raw = desc.get();
		store.push_back(std::move(desc));
		goods_manager_t::register_desc(raw);
		return raw;
	}

	obj_desc_t *text(const std::string &s)
	{
		auto t = std::make_unique<text_desc_t>();
		t->text = s;
		obj_desc_t *raw = t.get();
		store.push_back(std::move(t));
		return raw;
	}

	std::vector<std::unique_ptr<obj_desc_t>> store;
	std::vector<std::unique_ptr<fabrik_t>> factories;
	std::vector<koord> factory_tiles;
};
