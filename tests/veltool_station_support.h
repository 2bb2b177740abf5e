// Station, depot and headquarters kinds with builder tools, on the hand-made maps of the builders' tests.
#pragma once

#include <memory>
#include <string>

#include "bauer/hausbauer_support.h"
#include "obj/gebaeude.h"
#include "velhalt.h"
#include "velplan.h"
#include "veltool.h"

class station_tool_test_t : public house_test_t {
protected:
	static constexpr sint32 PRICE = 10000, MAINTENANCE = 100;

	station_tool_test_t()
	{
		hausbauer_t::reset();
		fresh();
	}
	~station_tool_test_t() override { haltestelle_t::destroy_all(); }

	/// A new flat map at height 0; stations of the last map go first.
	void fresh(sint16 w = 16, sint16 h = 12, const heights_t &height = nullptr)
	{
		haltestelle_t::destroy_all();
		make_world(w, h, height);
		public_player = world->get_public_player();
	}

	/// A registered building with a builder tool, priced per tile.
	building_desc_t *kind(const std::string &name, building_desc_t::btype type, uint32 extra, uint8 layouts = 1,
	    uint16 capacity = 32, koord size = koord(1, 1), uint8 enables = building_desc_t::ENABLES_PAX)
	{
		building_desc_t *desc = make_building(name, type, size, layouts);
		desc->extra_data = extra;
		desc->capacity = capacity;
		desc->enables = enables;
		desc->price = PRICE;
		desc->maintenance = MAINTENANCE;
		desc->level = 1;
		desc->flags |= building_desc_t::FLAG_HAS_CURSOR;
		descs.add_cursor(desc, building_desc_t::FIRST_TILE + desc->get_tile_count(), name);
		EXPECT_TRUE(hausbauer_t::register_desc(desc));
		hausbauer_t::successfully_loaded();
		return desc;
	}

	/// The tool that the building registry offers for the descriptor.
	tool_t &tool_of(const building_desc_t *desc)
	{
		tool_t *tool = hausbauer_t::get_builder(desc);
		EXPECT_NE(tool, nullptr);
		return *tool;
	}

	/// One click as the interaction gives it to the world; null for success.
	const char *click(tool_t &tool, koord3d pos, player_t *player = nullptr, uint8 flags = 0)
	{
		tool.flags = flags;
		bool suspended = false;
		const char *result = world->call_work(&tool, player ? player : company, pos, suspended);
		EXPECT_FALSE(suspended);
		return result;
	}

	gebaeude_t *building_at(sint16 x, sint16 y) const
	{
		return static_cast<gebaeude_t *>(surface(x, y)->suche_obj(obj_t::gebaeude));
	}
	sint32 layout_at(sint16 x, sint16 y) const
	{
		const gebaeude_t *gb = building_at(x, y);
		return gb && gb->get_tile() ? gb->get_tile()->get_layout() : -1;
	}
	halthandle_t halt_at(sint16 x, sint16 y) const { return surface(x, y)->get_halt(); }

	/// A road along the directions; its owner the company unless given.
	void road_at(sint16 x, sint16 y, ribi_t::ribi ribi, player_t *owner = nullptr)
	{
		lay(x, y, road, ribi, owner ? owner : company);
	}

	player_t *public_player = nullptr;
};
