// The objects of a ground's list as saved games of every age hold them.
#include <gtest/gtest.h>

#include <functional>

#include "dataobj/loadsave.h"
#include "obj/roadsign.h"
#include "obj/wayobj.h"
#include "obj/zeiger.h"
#include "support/test_support.h"
#include "veldepot.h"
#include "veltool_station_support.h"
#include "velversion.h"

namespace {

using enum building_desc_t::btype;

// Writes one object under a chosen id to a list file and reads that file into the ground at (5,
// 5). Since the id is given separately from the object, a test can store a current object under an
// id that older games used.
class ObjectListRead : public station_tool_test_t {
protected:
	~ObjectListRead() override
	{
		// The world goes first because objects on its map may still point to the sign and way
		// object descriptors.
		world.reset();
		roadsign_t::reset();
		wayobj_t::reset();
	}

	grund_t *ground() const { return surface(5, 5); }

	/// Writes a list of the one object under the id, then deletes the object.
	void save_as(sint16 id, obj_t *o)
	{
		loadsave_t file;
		ASSERT_TRUE(file.wr_open(path.c_str(), loadsave_t::binary, 1, "pak/", SAVEGAME_VERSION));
		// The list is laid out by hand as the reading side expects it: a byte with the count, then
		// the id and the record of the object.
		uint8 count = 1;
		file.rdwr_byte(count);
		file.wr_obj_id(id);
		o->rdwr(&file);
		EXPECT_EQ(file.close(), nullptr);
		// The object was never added to the ground, and the flag says so before it is deleted.
		o->set_flag(obj_t::not_on_map);
		delete o;
	}

	/// Reads the list into the ground; the types it then holds besides its ways.
	std::vector<obj_t::typ> load_into_ground()
	{
		loadsave_t file;
		EXPECT_TRUE(file.rd_open(path.c_str()));
		ground()->get_objlist().rdwr(&file, ground()->get_pos());
		EXPECT_EQ(file.close(), nullptr);
		std::vector<obj_t::typ> types;
		const objlist_t &list = ground()->get_objlist();
		for (uint8 i = 0; i < list.get_top(); i++) {
			// The ground already holds its road before the list is read, so ways are left out of
			// the result.
			if (list.bei(i)->get_typ() != obj_t::weg) {
				types.push_back(list.bei(i)->get_typ());
			}
		}
		return types;
	}

	temp_dir_t folder;
	// Built from folder, which therefore has to be declared before it.
	const std::string path = folder.path("list.sve");
};

TEST_F(ObjectListRead, OlderIdsAndTheRailDepotsRecordReadAsTheirTypes)
{
	using make_t = std::function<obj_t *(koord3d, player_t *, const building_tile_desc_t *)>;
	// Gives a function that creates a depot of the wanted class. The pointer passed in is null and
	// serves only to name the type, as a constructor cannot be handed over like a function.
	const auto depot_of = []<class depot_kind_t>(depot_kind_t *) -> make_t {
		return [](koord3d pos, player_t *owner, const building_tile_desc_t *tile) -> obj_t * {
			return new depot_kind_t(pos, owner, tile);
		};
	};
	// Here id is what the file says and type what must come out of it, with undefined for nothing
	// at all. Id 12 stands for three depot classes, so the reader has to tell them apart by the
	// way type of the building.
	const struct {
		const char *what;
		sint16 id;
		waytype_t building_way;
		make_t make;
		obj_t::typ type;
	} cases[] = {
	    {"a ground marker, read and dropped", 2, invalid_wt,
	        [](koord3d pos, player_t *owner, const building_tile_desc_t *) -> obj_t * {
		        return new zeiger_t(pos, owner);
	        },
	        obj_t::undefined},
	    {"a rail depot", 12, track_wt, depot_of(static_cast<bahndepot_t *>(nullptr)), obj_t::bahndepot},
	    {"a monorail depot under the rail depot's id", 12, monorail_wt,
	        depot_of(static_cast<monoraildepot_t *>(nullptr)), obj_t::monoraildepot},
	    {"a tram depot under the rail depot's id", 12, tram_wt, depot_of(static_cast<tramdepot_t *>(nullptr)),
	        obj_t::tramdepot},
	    {"an old sign", 97, invalid_wt,
	        [](koord3d pos, player_t *owner, const building_tile_desc_t *) -> obj_t * {
		        return new roadsign_t(owner, pos, ribi_t::north, roadsign_t::find_desc("sign"), true);
	        },
	        obj_t::roadsign},
	    {"an old air depot", 99, air_wt, depot_of(static_cast<airdepot_t *>(nullptr)), obj_t::airdepot},
	    {"an old monorail depot", 100, monorail_wt, depot_of(static_cast<monoraildepot_t *>(nullptr)),
	        obj_t::monoraildepot},
	    {"an old tram depot", 101, tram_wt, depot_of(static_cast<tramdepot_t *>(nullptr)), obj_t::tramdepot},
	};
	for (const auto &[what, id, building_way, make, type] : cases) {
		SCOPED_TRACE(what);
		// A new world and empty registries for each case, so that the "depot" of one way type is
		// not found by the next.
		hausbauer_t::reset();
		roadsign_t::reset();
		fresh();
		road_at(5, 5, ribi_t::northsouth);
		roadsign_t::register_desc(descs.sign("sign", road_wt, roadsign_desc_t::NONE, 4));
		// Stays null for the marker and the sign, whose makers ignore it.
		const building_tile_desc_t *tile = nullptr;
		if (building_way != invalid_wt) {
			tile = kind("depot", depot, uint32(building_way))->get_tile(0, 0, 0);
		}
		save_as(id, make(ground()->get_pos(), company, tile));
		EXPECT_EQ(load_into_ground(),
		    type == obj_t::undefined ? std::vector<obj_t::typ>{} : std::vector<obj_t::typ>{type});
		// A depot read as another class than its id suggests must still have its tile and owner
		// and be entered in the list of depots.
		if (type == obj_t::tramdepot || type == obj_t::monoraildepot) {
			const auto *d = static_cast<const depot_t *>(ground()->suche_obj(type));
			ASSERT_NE(d, nullptr);
			EXPECT_EQ(d->get_tile(), tile);
			EXPECT_EQ(d->get_owner(), company);
			// The cast is needed because the list holds pointers to non-const depots; nothing is
			// changed through it.
			EXPECT_TRUE(depot_t::get_depot_list().is_contained(const_cast<depot_t *>(d)));
		}
	}
}

TEST_F(ObjectListRead, SignsAndWayObjectsWithoutTheirDescriptorAreDropped)
{
	const struct {
		const char *what;
		sint16 id;
		bool registered;
		size_t kept;
	} cases[] = {
	    {"a sign whose kind is known", obj_t::roadsign, true, 1},
	    {"a sign whose kind is missing", obj_t::roadsign, false, 0},
	    {"a way object whose kind is known", obj_t::wayobj, true, 1},
	    {"a way object whose kind is missing", obj_t::wayobj, false, 0},
	};
	for (const auto &[what, id, registered, kept] : cases) {
		SCOPED_TRACE(what);
		roadsign_t::reset();
		wayobj_t::reset();
		fresh();
		road_at(5, 5, ribi_t::northsouth);
		roadsign_desc_t *sign = descs.sign("sign", road_wt, roadsign_desc_t::NONE, 4);
		way_obj_desc_t *wire = descs.way_obj("wire", road_wt, 60);
		roadsign_t::register_desc(sign);
		wayobj_t::register_desc(wire);
		if (id == obj_t::roadsign) {
			save_as(id, new roadsign_t(company, ground()->get_pos(), ribi_t::north, sign, true));
		}
		else {
			save_as(id, new wayobj_t(ground()->get_pos(), company, ribi_t::northsouth, wire));
		}
		// The kinds are taken away after saving, so the file is written the same way in both cases
		// and the difference arises while reading.
		if (!registered) {
			roadsign_t::reset();
			wayobj_t::reset();
		}
		// The road is not counted, so 1 means that the object was kept and 0 that it was dropped
		// without stopping the read.
		EXPECT_EQ(load_into_ground().size(), kept);
	}
}

} // namespace
