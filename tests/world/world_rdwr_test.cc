/*
 * Writes single records of a map to a stream and reads them back: one object, the object list of a
 * ground, and one square with its grounds. The fixture keeps a small flat world; a test fills a
 * square, saves it, makes a new world, swaps the grounds out of the target square and lets the
 * record fill it. Other tests build the bytes by hand, in an older format or with damage that must
 * end in a stream error. Grounds have to be destroyed while their world stands, which fixes the
 * order of the swaps and resets.
 */
#include <gmock/gmock.h>

#include "boden/brueckenboden.h"
#include "boden/fundament.h"
#include "boden/monorailboden.h"
#include "boden/tunnelboden.h"
#include "boden/wasser.h"
#include "support/flat_world.h"
#include "support/stream_fixture.h"
#include "velplan.h"
#include "world/world_support.h"

using namespace testing;

namespace {

class WorldRecordTest : public stream_test_t {
protected:
	WorldRecordTest() { make_world(); }
	~WorldRecordTest() override
	{
		{
			// The grounds of the old square go before their world.
			planquadrat_t discarded;
			// The grounds move into the local, which ends with the inner block, ahead of the reset
			// below. Left in the member they would outlive the world, since members are destroyed
			// after this body.
			swap(discarded, old_square);
		}
		world.reset();
	}

	// Pointers to squares and grounds taken before a call are dangling after it, so the tests look
	// them up again.
	void make_world()
	{
		// Without this the assignment below would build the second world while the first one still
		// stands.
		world.reset();
		settings_t sets = env_t::default_settings;
		sets.size_x = 4;
		sets.size_y = 3;
		world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
	}

	/// The world's square at k, without grounds, as loading finds it.
	planquadrat_t &emptied_square(koord k)
	{
		// Needs old_square to be empty, since its content goes into the map. A test that calls
		// this repeatedly swaps the parked grounds back at the end of each round.
		swap(*world->access(k), old_square);
		return *world->access(k);
	}

	std::unique_ptr<karte_t> world;
	planquadrat_t old_square;
};

TEST_F(WorldRecordTest, AnObjectRecordIsItsOffsetsAndOwner)
{
	test_obj_t tree(obj_t::baum, -3, 7);
	tree.set_owner_nr(1);
	// Binary files are not compressed, so the size of a file with no record can be subtracted to
	// leave the record alone.
	const size_t empty = save([](loadsave_t &) {}, loadsave_t::binary).size();
	const size_t with_object = save([&](loadsave_t &file) { tree.rdwr(&file); }, loadsave_t::binary).size();
	EXPECT_EQ(with_object - empty, 3u);

	test_obj_t loaded(obj_t::baum);
	load([&](loadsave_t &file) { loaded.rdwr(&file); });
	EXPECT_EQ(loaded.get_xoff(), -3);
	EXPECT_EQ(loaded.get_yoff(), 7);
	EXPECT_EQ(loaded.get_owner_nr(), 1);
	// Neither object was ever put on a ground, and the flag says so before they are destroyed.
	tree.set_flag(obj_t::not_on_map);
	loaded.set_flag(obj_t::not_on_map);
}

TEST_F(WorldRecordTest, AGroundListSavesWhatTheGroundKeeps)
{
	grund_t *gr = world->lookup_surface(koord(2, 1));
	auto *way = new test_obj_t(obj_t::weg, 0, 0, road_wt);
	auto *depot = new test_obj_t(obj_t::strassendepot);
	auto *tree = new test_obj_t(obj_t::baum, 1, 2);
	auto *car = new test_vehicle_t(obj_t::road_vehicle, 1, ribi_t::east);
	for (obj_t *o : std::initializer_list<obj_t *>{way, depot, tree, car}) {
		// The position has to match the ground's, because saving the list checks it and writes no
		// object that belongs to another square.
		o->set_pos(gr->get_pos());
		gr->obj_add(o);
	}
	// The way and the vehicle are saved by their owners elsewhere.
	const std::string xml = list_values(save([&](loadsave_t &file) { gr->get_objlist().rdwr(&file, gr->get_pos()); },
	    loadsave_t::xml));
	// A count of 2, then for each object its id, x offset, y offset and owner: the depot as 13 at
	// 0, 0 and the tree as 1 at 1, 2, both with owner 15.
	EXPECT_EQ(xml, "i8 2 id 13 i8 0 0 15 id 1 i8 1 2 15 ");
	// The convoy owns its vehicle.
	delete car;
	EXPECT_EQ(gr->get_objlist().get_top(), 3);
}

TEST_F(WorldRecordTest, AnObjectOffItsGroundIsNotSaved)
{
	grund_t *gr = world->lookup_surface(koord(0, 0));
	auto *moved = new test_obj_t(obj_t::gebaeude);
	// The right square at a wrong height: saving puts the object back on its ground and writes it.
	// The stray below names another square, which cannot be mended.
	moved->set_pos(koord3d(0, 0, gr->get_hoehe() + 4));
	auto *stray = new test_obj_t(obj_t::baum);
	stray->set_pos(koord3d(3, 2, gr->get_hoehe()));
	gr->obj_add(moved);
	gr->obj_add(stray);
	log_capture_t log;
	const std::string xml =
	    list_values(save([&](loadsave_t &file) { gr->get_objlist().rdwr(&file, gr->get_pos()); }, loadsave_t::xml));
	EXPECT_EQ(moved->get_pos(), gr->get_pos()) << "only the height was wrong";
	EXPECT_THAT(log.text(), HasSubstr("z pos corrected"));
	EXPECT_THAT(log.text(), HasSubstr("unresolvable position error"));
	// The count is still 2, so the stray leaves an id of -1 in its place and the entries agree
	// with the count.
	EXPECT_EQ(xml, "i8 2 id 7 i8 0 0 15 id -1 ");
	gr->obj_remove(stray);
	stray->set_flag(obj_t::not_on_map);
	delete stray;
}

TEST_F(WorldRecordTest, ASquareKeepsItsGroundsTextSlopeAndClimate)
{
	const koord k(1, 1);
	planquadrat_t *plan = world->access(k);
	grund_t *surface = plan->get_kartenboden();
	const sint8 z = surface->get_hoehe();
	surface->set_grund_hang(slope_t::rising_east);
	surface->set_text("Ridge");
	plan->set_climate(desert_climate);
	plan->boden_hinzufuegen(new monorailboden_t(koord3d(k, z + 3), slope_t::flat));
	save([&](loadsave_t &file) { plan->rdwr(&file, k); });

	// The square of a new world is flat and has no text, so the slope and the name found below can
	// come only from the file.
	make_world();
	planquadrat_t &loaded = emptied_square(k);
	load([&](loadsave_t &file) { loaded.rdwr(&file, k); });
	ASSERT_EQ(loaded.get_ground_count(), 2);
	const grund_t *ground = loaded.get_kartenboden();
	EXPECT_EQ(ground->get_typ(), grund_t::boden);
	EXPECT_TRUE(ground->ist_karten_boden());
	EXPECT_EQ(ground->get_pos(), koord3d(k, z));
	EXPECT_EQ(ground->get_grund_hang(), slope_t::rising_east);
	EXPECT_STREQ(ground->get_text(), "Ridge");
	EXPECT_EQ(loaded.get_climate(), desert_climate);
	EXPECT_EQ(loaded.get_ground_at(1)->get_typ(), grund_t::monorailboden);
	EXPECT_EQ(loaded.get_ground_at(1)->get_hoehe(), z + 3);
	EXPECT_FALSE(loaded.get_ground_at(1)->ist_karten_boden());
	// The grid heights come back from the slope: the east corners one step up.
	EXPECT_EQ(world->get_grid_hgt(k), z);
}

TEST_F(WorldRecordTest, AFoundationWithoutBuildingBecomesLand)
{
	const koord k(3, 2);
	planquadrat_t *plan = world->access(k);
	auto *foundation = new fundament_t(plan->get_kartenboden()->get_pos(), slope_t::flat);
	// No building is added to the foundation, and that is what makes loading replace it by plain
	// land. The text has to move over to the new ground.
	plan->kartenboden_setzen(foundation, false);
	foundation->set_text("Lot");
	save([&](loadsave_t &file) { plan->rdwr(&file, k); });

	make_world();
	planquadrat_t &loaded = emptied_square(k);
	load([&](loadsave_t &file) { loaded.rdwr(&file, k); });
	ASSERT_EQ(loaded.get_ground_count(), 1);
	EXPECT_EQ(loaded.get_kartenboden()->get_typ(), grund_t::boden);
	EXPECT_EQ(loaded.get_kartenboden()->get_grund_hang(), slope_t::flat);
	EXPECT_STREQ(loaded.get_kartenboden()->get_text(), "Lot");
}

TEST_F(WorldRecordTest, WaterStaysAtItsWaterHeight)
{
	const koord k(0, 2);
	planquadrat_t *plan = world->access(k);
	plan->kartenboden_setzen(new wasser_t(koord3d(k, 0)), false);
	save([&](loadsave_t &file) { plan->rdwr(&file, k); });
	make_world();
	planquadrat_t &loaded = emptied_square(k);
	load([&](loadsave_t &file) { loaded.rdwr(&file, k); });
	ASSERT_TRUE(loaded.get_kartenboden()->is_water());
	// Compared with the groundwater of the world, not with the height 0 that the water was made
	// with.
	EXPECT_EQ(loaded.get_kartenboden()->get_hoehe(), world->get_groundwater());
}

TEST_F(WorldRecordTest, BridgeDecksAndTunnelsKeepTheirSlopesInEveryVersion)
{
	const koord k(2, 2);
	for (const char *version : {"0.121.0.24", "0.111.0", "0.88.8"}) {
		SCOPED_TRACE(version);
		make_world();
		planquadrat_t *plan = world->access(k);
		const sint8 z = plan->get_kartenboden()->get_hoehe();
		plan->boden_hinzufuegen(new brueckenboden_t(koord3d(k, z + 2), slope_t::flat, slope_t::rising_west));
		auto *tunnel = new tunnelboden_t(koord3d(k, z - 3), slope_t::rising_south);
		plan->boden_hinzufuegen(tunnel);
		{
			// Messages of saving go into a capture of their own, so that the log checked below
			// holds those of loading alone.
			log_capture_t log;
			save([&](loadsave_t &file) { plan->rdwr(&file, k); }, loadsave_t::binary, version);
		}
		make_world();
		planquadrat_t &loaded = emptied_square(k);
		log_capture_t log;
		load([&](loadsave_t &file) { loaded.rdwr(&file, k); });
		ASSERT_EQ(loaded.get_ground_count(), 3);
		// Index 0 is the surface. The tunnel at z - 3 was added last but comes back ahead of the
		// deck at z + 2.
		const grund_t *lower = loaded.get_ground_at(1), *upper = loaded.get_ground_at(2);
		EXPECT_EQ(lower->get_typ(), grund_t::tunnelboden);
		EXPECT_EQ(lower->get_grund_hang(), slope_t::rising_south);
		EXPECT_EQ(upper->get_typ(), grund_t::brueckenboden);
		EXPECT_EQ(upper->get_weg_hang(), slope_t::rising_west);
		EXPECT_THAT(log.text(), HasSubstr("no bridge on bridge ground"));
		EXPECT_THAT(log.text(), HasSubstr("Assuming road tunnel"));
		// The loaded grounds go while their world stands.
		planquadrat_t discarded;
		swap(discarded, loaded);
		// The parked grounds return to the map, which leaves old_square empty for the next
		// version.
		swap(loaded, old_square);
	}
}

TEST_F(WorldRecordTest, ALabelKeptAsAGroundFlagComesBackAsALabel)
{
	const koord k(1, 1);
	for (const bool flag : {true, false}) {
		SCOPED_TRACE(flag);
		// A plain ground of 0.99.6: position, text, the label flag, a flat slope, no ways and no objects.
		save(
		    [&](loadsave_t &file) {
			    file.wr_obj_id(grund_t::boden);
			    koord3d pos(k, 0);
			    pos.rdwr(&file);
			    const char *text = "Old harbour";
			    file.rdwr_str(text);
			    bool label = flag;
			    file.rdwr_bool(label);
			    uint8 slope = 0;
			    file.rdwr_byte(slope);
			    file.wr_obj_id(-1);
			    // Lists of this age store their count less one, so -1 means no objects.
			    sint32 objects = -1;
			    file.rdwr_long(objects);
			    file.wr_obj_id(-1);
		    },
		    loadsave_t::binary, "0.99.6");
		planquadrat_t &loaded = emptied_square(k);
		load([&](loadsave_t &file) { loaded.rdwr(&file, k); });
		const grund_t *gr = loaded.get_kartenboden();
		ASSERT_NE(gr, nullptr);
		EXPECT_STREQ(gr->get_text(), "Old harbour");
		const obj_t *label = gr->suche_obj(obj_t::label);
		ASSERT_EQ(label != nullptr, flag);
		if (label) {
			// The flag of the old format names no owner, so the label falls to player 0.
			EXPECT_EQ(label->get_owner_nr(), 0);
			EXPECT_EQ(label->get_pos(), gr->get_pos());
		}
		EXPECT_EQ(world->get_label_list().is_contained(k), flag);
		planquadrat_t discarded;
		swap(discarded, loaded);
		swap(loaded, old_square);
	}
}

/// Reads the file with the record and returns what the stream reports; the read must not end the program.
std::string damage_of(const std::string &path, const std::function<void(loadsave_t &)> &record)
{
	loadsave_t file;
	EXPECT_TRUE(file.rd_open(path.c_str()));
	record(file);
	EXPECT_TRUE(file.has_error());
	const char *error = file.close();
	return error ? error : "";
}

TEST_F(WorldRecordTest, UnknownGroundAndObjectKindsStopLoadingWithAnError)
{
	for (const sint16 id : {0, 7}) {
		save([&](loadsave_t &file) { file.wr_obj_id(id); }, loadsave_t::binary);
		planquadrat_t loaded;
		EXPECT_THAT(damage_of(path, [&](loadsave_t &file) { loaded.rdwr(&file, koord(0, 0)); }),
		    HasSubstr("Unknown ground type '" + std::to_string(id) + "'"));
		// The refused record must not leave a half-read ground in the square.
		EXPECT_EQ(loaded.get_ground_count(), 0);
	}
	save(
	    [&](loadsave_t &file) {
		    uint8 count = 1;
		    file.rdwr_byte(count);
		    file.wr_obj_id(26);
	    },
	    loadsave_t::binary);
	objlist_t list;
	EXPECT_THAT(damage_of(path, [&](loadsave_t &file) { list.rdwr(&file, koord3d(0, 0, 0)); }),
	    HasSubstr("Unknown object type '26'"));
	EXPECT_EQ(list.get_top(), 0);
}

TEST_F(WorldRecordTest, AnOldObjectListOfImpossibleLengthEndsWithTheData)
{
	// Files before 0.110.1 store the count less one in 32 bits; the largest count is no overflow.
	for (const sint32 stored : {INT32_MAX, 300}) {
		SCOPED_TRACE(stored);
		save(
		    [&](loadsave_t &file) {
			    // 300 stands for 301 objects, more than a count of 8 bits can hold; INT32_MAX
			    // stands for 2147483648, one more than a sint32 can hold. No entry follows, so
			    // reading runs into the end of the data.
			    sint32 count = stored;
			    file.rdwr_long(count);
		    },
		    loadsave_t::binary, "0.102.5");
		objlist_t list;
		damage_of(path, [&](loadsave_t &file) { list.rdwr(&file, koord3d(0, 0, 0)); });
		EXPECT_EQ(list.get_top(), 0);
	}
}

} // namespace
