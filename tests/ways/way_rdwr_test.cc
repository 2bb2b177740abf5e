/*
 * Saves single map squares to a stream, loads them back and compares ways, crossings and portals
 * with what was written. Since a stream test and a world test are separate fixtures, the world
 * fixture is held as a member. Each test saves a square, swaps it out of the map, and loads the
 * record into the emptied place, so that nothing compared can stem from the original objects. The
 * old square must be disposed of while the world still exists.
 */
#include <gmock/gmock.h>

#include "bauer/tunnelbauer.h"
#include "boden/tunnelboden.h"
#include "boden/wege/kanal.h"
#include "obj/tunnel.h"
#include "obj/crossing.h"
#include "support/stream_fixture.h"
#include "support/test_support.h"
#include "velplan.h"
#include "ways/way_support.h"

using namespace testing;

namespace {

class WayRecordTest : public stream_test_t {
protected:
	WayRecordTest() { world_fixture = std::make_unique<fixture_t>(); }
	~WayRecordTest() override
	{
		{
			// The swap moves the old objects into a local that dies at the closing brace, before
			// the world is reset. Left in the member, they would be destroyed only after the world
			// was gone.
			planquadrat_t discarded;
			swap(discarded, old_square);
		}
		world_fixture.reset();
	}

	/// The way world, reachable from a stream test.
	class fixture_t : public way_world_test_t {
	public:
		// TestBody is pure virtual in the test base class. The empty body lets this fixture be
		// created by hand, without being run as a test.
		void TestBody() override {}
		using way_world_test_t::build;
		using way_world_test_t::surface;
		using way_world_test_t::world;
		using way_world_test_t::road;
		using way_world_test_t::track;
		using way_world_test_t::level_crossing;
	};

	// Exchanges the map's square with old_square, which must be empty at that moment: whatever it
	// holds would end up on the map. The original stays alive in old_square.
	planquadrat_t &emptied_square(koord k)
	{
		swap(*world_fixture->world->access(k), old_square);
		return *world_fixture->world->access(k);
	}

	std::unique_ptr<fixture_t> world_fixture;
	planquadrat_t old_square;
};

TEST_F(WayRecordTest, ARoadAndTrackComeBackWithTheirCrossing)
{
	fixture_t &f = *world_fixture;
	const koord k(3, 3);
	auto *street = static_cast<strasse_t *>(f.build(3, 3, f.road, ribi_t::eastwest));
	f.build(3, 3, f.track, ribi_t::northsouth);
	street->set_overtaking_mode(strasse_t::overtaking_halt);
	street->set_ribi_mask_oneway(ribi_t::east);
	street->set_street_flags(strasse_t::CITYCAR_NO_ENTRY);
	// 40000 is above the largest 16-bit signed value, 32767, so the loaded count is 40000 - 65536
	// = -25536.
	street->book(40000, way_stat_goods, ribi_t::east);
	street->set_owner_nr(2);
	planquadrat_t *plan = f.world->access(k);
	save([&](loadsave_t &file) { plan->rdwr(&file, k); });

	planquadrat_t &loaded = emptied_square(k);
	load([&](loadsave_t &file) { loaded.rdwr(&file, k); });
	grund_t *gr = loaded.get_kartenboden();
	ASSERT_NE(gr, nullptr);
	auto *road_back = static_cast<strasse_t *>(gr->get_weg(road_wt));
	weg_t *track_back = gr->get_weg(track_wt);
	ASSERT_TRUE(road_back && track_back);
	EXPECT_EQ(road_back->get_desc(), f.road);
	EXPECT_EQ(track_back->get_desc(), f.track);
	EXPECT_EQ(road_back->get_ribi_unmasked(), ribi_t::eastwest);
	EXPECT_EQ(road_back->get_ribi_mask(), ribi_t::none) << "signs restore the mask";
	EXPECT_EQ(road_back->get_overtaking_mode(), strasse_t::overtaking_halt);
	EXPECT_EQ(road_back->get_ribi(), ribi_t::west) << "the one-way mask holds in halt mode";
	EXPECT_EQ(road_back->get_street_flags(), strasse_t::CITYCAR_NO_ENTRY);
	EXPECT_EQ(road_back->get_owner_nr(), 2);
	EXPECT_EQ(road_back->get_statistics(WAY_STAT_THIS_MONTH, way_stat_goods), sint16(40000))
	    << "counts above 32767 come back cut to 16 bits";
	EXPECT_EQ(road_back->get_max_speed(), 80) << "the saved limit";
	EXPECT_EQ(track_back->get_ribi_unmasked(), ribi_t::northsouth);

	auto *cr = static_cast<crossing_t *>(gr->suche_obj(obj_t::crossing));
	ASSERT_NE(cr, nullptr);
	EXPECT_EQ(cr->get_desc(), f.level_crossing);
	// Called by hand, as no world is loaded around the square, and before the crossing's logic is
	// used.
	cr->finish_rd();
	ASSERT_NE(cr->get_logic(), nullptr);
	EXPECT_EQ(cr->get_north_south(), 1);
	EXPECT_EQ(cr->get_logic()->get_state(), crossing_logic_t::crossing_open);
}

TEST_F(WayRecordTest, AnUnknownRoadTakesTheDefault)
{
	fixture_t &f = *world_fixture;
	const koord k(2, 2);
	// The kind comes from a factory of its own, so that its name is not found when the square is
	// loaded.
	desc_factory_t extra;
	way_desc_t *gone = extra.way("gone road", road_wt, 30);
	weg_t *w = f.build(2, 2, gone, ribi_t::northsouth);
	ASSERT_NE(w, nullptr);
	planquadrat_t *plan = f.world->access(k);
	save([&](loadsave_t &file) { plan->rdwr(&file, k); });
	planquadrat_t &loaded = emptied_square(k);
	log_capture_t log;
	load([&](loadsave_t &file) { loaded.rdwr(&file, k); });
	const weg_t *back = loaded.get_kartenboden()->get_weg(road_wt);
	ASSERT_NE(back, nullptr);
	EXPECT_EQ(back->get_desc(), f.road);
	EXPECT_EQ(back->get_max_speed(), 30) << "the saved limit stays";
	EXPECT_THAT(log.text(), HasSubstr("Unknown street gone road replaced by road"));
}

TEST_F(WayRecordTest, ATunnelGroundSavedWithoutItsPortalGetsOne)
{
	fixture_t &f = *world_fixture;
	desc_factory_t extra;
	tunnel_desc_t *road_tunnel = extra.tunnel("road tunnel", road_wt, 80);
	tunnel_desc_t *rail_tunnel = extra.tunnel("rail tunnel", track_wt, 120);
	tunnel_builder_t::register_desc(road_tunnel);
	tunnel_builder_t::register_desc(rail_tunnel);
	// The way on the ground picks the portal: track gets the rail tunnel, road the road tunnel. A
	// ground without a way also gets the road tunnel, with owner 15. The last case writes the
	// record in an older format.
	const struct {
		const way_desc_t *way;
		const char *version;
		const tunnel_desc_t *portal;
		uint8 owner;
	} cases[] = {{f.track, SAVEGAME_VERSION, rail_tunnel, 1}, {nullptr, SAVEGAME_VERSION, road_tunnel, 15},
	    {f.road, "0.111.0", road_tunnel, 0}};
	// A square of its own for each case: a replaced ground hands its objects to the new one.
	sint16 y = 2;
	for (const auto &[way, version, portal, owner] : cases) {
		SCOPED_TRACE(std::string(version) + (way ? way->get_name() : " without way"));
		const koord k(4, ++y);
		planquadrat_t *plan = f.world->access(k);
		const koord3d pos = plan->get_kartenboden()->get_pos();
		plan->kartenboden_setzen(new tunnelboden_t(pos, slope_t::rising_north));
		if (way) {
			// No portal is ever added to the new tunnel ground, so the record lacks one and
			// loading has to supply it.
			f.build(k.x, k.y, way, ribi_t::northsouth)->set_owner_nr(owner);
		}
		save([&](loadsave_t &file) { plan->rdwr(&file, k); }, loadsave_t::binary, version);
		planquadrat_t &loaded = emptied_square(k);
		log_capture_t log;
		load([&](loadsave_t &file) { loaded.rdwr(&file, k); });
		const auto *back = static_cast<const tunnel_t *>(loaded.get_kartenboden()->suche_obj(obj_t::tunnel));
		ASSERT_NE(back, nullptr);
		EXPECT_EQ(back->get_desc(), portal);
		EXPECT_EQ(back->get_owner_nr(), owner) << "the way's owner";
		EXPECT_THAT(log.text(), HasSubstr("added tunnel to pos"));
		planquadrat_t discarded;
		// First the loaded objects go into the local, which dies with this pass, then the original
		// square returns to the map. That leaves old_square empty for the next case.
		swap(discarded, loaded);
		swap(loaded, old_square);
	}
	// The registry is static and holds kinds owned by the local factory, so it must be cleared
	// before that goes out of scope.
	tunnel_builder_t::reset();
}

} // namespace
