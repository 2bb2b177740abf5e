// Building, factory and goods kinds made in memory, on the hand-made maps of the way builder's tests.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bauer/fabrikbauer.h"
#include "bauer/hausbauer.h"
#include "bauer/wegbauer_support.h"
#include "descriptor/factory_desc.h"
#include "descriptor/goods_desc.h"
#include "descriptor/image.h"

/// Every tile shows background image 1000 + its index unless listed as blank.
class house_test_t : public builder_test_t {
protected:
	// The order matters. Buildings in the world and entries in the registries point at nodes owned
	// by the store, which is destroyed right after this body. The world belongs to the base class
	// and would outlive the store if it were not reset here by hand.
	~house_test_t() override
	{
		world.reset();
		hausbauer_t::reset();
		factory_builder_t::reset();
		factory_builder_t::new_world();
	}

	template <class desc_t>
	desc_t *keep(std::unique_ptr<desc_t> node)
	{
		// The raw pointer stays valid for the fixture's whole life: a growing store moves the
		// unique_ptrs, not the nodes they own.
		desc_t *raw = node.get();
		store.push_back(std::move(node));
		return raw;
	}

	obj_desc_t *text(const std::string &s)
	{
		auto t = std::make_unique<text_desc_t>();
		t->text = s;
		return keep(std::move(t));
	}

	obj_desc_t *images(image_id id)
	{
		auto *array = keep(std::make_unique<image_array_t>());
		array->count = 1;
		auto *list = keep(std::make_unique<image_list_t>());
		list->count = 1;
		// A blank entry keeps its place in the list as a null child, so the count of 1 is right in
		// both cases.
		if (id != IMG_EMPTY) {
			auto *image = keep(std::make_unique<image_t>());
			image->imageid = id;
			list->children.push_back(image);
		}
		else {
			list->children.push_back(nullptr);
		}
		array->children.push_back(list);
		return array;
	}

	/// Not registered.
	building_desc_t *make_building(const std::string &name, building_desc_t::btype type, koord size, uint8 layouts = 1,
	    uint16 level = 0, const std::set<size_t> &blank = {})
	{
		auto *desc = keep(std::make_unique<building_desc_t>());
		desc->children = {text(name), text("Author")};
		desc->type = type;
		desc->size = size;
		desc->layouts = layouts;
		desc->level = level;
		// The fields above are set first because the loop asks the description for its tile count.
		// The tiles follow name and author among the children, in index order; each gets its
		// background images and then an array with a blank image.
		for (size_t i = 0; i < desc->get_tile_count(); i++) {
			auto *tile = keep(std::make_unique<building_tile_desc_t>());
			tile->index = uint16(i);
			tile->phases = 1;
			tile->children = {images(blank.contains(i) ? IMG_EMPTY : image_id(1000 + i)), images(IMG_EMPTY)};
			desc->children.push_back(tile);
		}
		return desc;
	}

	building_desc_t *building(
	    const std::string &name, building_desc_t::btype type, koord size, uint8 layouts = 1, uint16 level = 0)
	{
		building_desc_t *desc = make_building(name, type, size, layouts, level);
		EXPECT_TRUE(hausbauer_t::register_desc(desc));
		return desc;
	}

	/// With a cursor skin, so that it gets a tool.
	building_desc_t *tooled(const std::string &name, building_desc_t::btype type, uint32 extra)
	{
		building_desc_t *desc = make_building(name, type, koord(1, 1));
		desc->extra_data = extra;
		// Flag and skin must be there before registration, which is when the tool is made. The
		// skin is the child right after the last tile. What extra means depends on the kind, for
		// example the way type of a station or the level of a headquarters.
		desc->flags |= building_desc_t::FLAG_HAS_CURSOR;
		descs.add_cursor(desc, building_desc_t::FIRST_TILE + desc->get_tile_count(), name);
		EXPECT_TRUE(hausbauer_t::register_desc(desc));
		return desc;
	}

	goods_desc_t *goods(const std::string &name)
	{
		auto *g = keep(std::make_unique<goods_desc_t>());
		g->children = {text(name), text("")};
		return g;
	}

	/// A registered factory on a building of its own; inputs and outputs of the goods given.
	factory_desc_t *make_factory(const std::string &name, koord size, std::vector<const goods_desc_t *> inputs,
	    std::vector<const goods_desc_t *> outputs, factory_desc_t::site_t site = factory_desc_t::land,
	    uint8 layouts = 1, const std::set<size_t> &blank = {})
	{
		auto *f = keep(std::make_unique<factory_desc_t>());
		building_desc_t *b = make_building(name, building_desc_t::factory, size, layouts, 0, blank);
		f->children = {b, nullptr};
		f->placement = site;
		f->chance = 100;
		f->productivity = 10;
		// Inputs and outputs share one list of children behind the building and an empty slot, so
		// the counts must match what is pushed below. Two inputs and one output give children 2
		// and 3 as suppliers and 4 as product.
		f->supplier_count = uint16(inputs.size());
		f->product_count = uint16(outputs.size());
		for (const goods_desc_t *g : inputs) {
			auto *slot = keep(std::make_unique<factory_supplier_desc_t>());
			slot->children = {const_cast<goods_desc_t *>(g)};
			f->children.push_back(slot);
		}
		for (const goods_desc_t *g : outputs) {
			auto *slot = keep(std::make_unique<factory_product_desc_t>());
			slot->children = {const_cast<goods_desc_t *>(g)};
			f->children.push_back(slot);
		}
		EXPECT_TRUE(hausbauer_t::register_desc(b));
		EXPECT_TRUE(factory_builder_t::register_desc(f));
		return f;
	}

	std::vector<std::unique_ptr<obj_desc_t>> store;
};
