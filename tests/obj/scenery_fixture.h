// Tree and scenery kinds for the tests, with images numbered by kind, row and column.
#pragma once

#include <memory>
#include <vector>

#include "bauer/hausbauer.h"
#include "descriptor/building_desc.h"
#include "descriptor/groundobj_desc.h"
#include "descriptor/tree_desc.h"
#include "obj/baum.h"
#include "obj/groundobj.h"
#include "world/world_support.h"

/// Owns the descriptor nodes and clears the registries afterwards.
class scenery_world_t : public world_test_t {
protected:
	~scenery_world_t() override
	{
		world.reset();
		baum_t::reset();
		groundobj_t::reset();
	}

	template <class desc_t>
	desc_t *named(const char *name)
	{
		auto *desc = keep(std::make_unique<desc_t>());
		auto *text = keep(std::make_unique<text_desc_t>());
		text->text = name;
		desc->children.push_back(text);
		desc->children.push_back(keep(std::make_unique<text_desc_t>()));
		return desc;
	}

	/// Image id base + 10 * row + column.
	void add_images(obj_desc_t *desc, uint16 rows, uint16 columns, image_id base)
	{
		auto *array = keep(std::make_unique<image_array_t>());
		array->count = rows;
		for (uint16 r = 0; r < rows; r++) {
			auto *list = keep(std::make_unique<image_list_t>());
			list->count = columns;
			for (uint16 c = 0; c < columns; c++) {
				auto *image = keep(std::make_unique<image_t>());
				image->imageid = base + 10 * r + c;
				list->children.push_back(image);
			}
			array->children.push_back(list);
		}
		desc->children.push_back(array);
	}

	/// A registered one-tile city attraction with one image in each of its two seasons, 1000 and 1050.
	building_desc_t *one_tile_attraction(const char *name)
	{
		building_desc_t *desc = named<building_desc_t>(name);
		desc->type = building_desc_t::attraction_city;
		desc->size = koord(1, 1);
		desc->layouts = 1;
		auto *tile = keep(std::make_unique<building_tile_desc_t>());
		tile->phases = 1;
		tile->seasons = 1;
		add_images(tile, 1, 1, 1000);
		add_images(tile, 1, 1, 1050);
		desc->children.push_back(tile);
		hausbauer_t::register_desc(desc);
		return desc;
	}

	/// A tree kind with images [stage][season set] = base + 10 * stage + set.
	tree_desc_t *tree_kind(const char *name, uint8 seasons, climate_bits climates, uint8 weight, image_id base)
	{
		tree_desc_t *desc = named<tree_desc_t>(name);
		desc->seasons = seasons;
		desc->allowed_climates = climates;
		desc->distribution_weight = weight;
		add_images(desc, 5, seasons, base);
		baum_t::register_desc(desc);
		return desc;
	}

	template <class desc_t>
	desc_t *keep(std::unique_ptr<desc_t> node)
	{
		desc_t *raw = node.get();
		nodes.push_back(std::move(node));
		return raw;
	}

	std::vector<std::unique_ptr<obj_desc_t>> nodes;
};
