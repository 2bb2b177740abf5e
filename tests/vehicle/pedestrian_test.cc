// Pedestrians: where stations let them out, how far apart one call places them, how they walk and their record.
#include <gmock/gmock.h>

#include "support/stream_fixture.h"
#include "utils/velrandom.h"
#include "vehicle/road_traffic_support.h"

using namespace testing;

namespace {

class PedestrianTest : public traffic_world_test_t {
protected:
	// Goes through the tile's object list by index, so the walkers come in list order, and a tile
	// without any gives an empty vector.
	std::vector<pedestrian_t *> walkers_on(sint16 x, sint16 y) const
	{
		std::vector<pedestrian_t *> found;
		const grund_t *gr = surface(x, y);
		for (uint8 i = 0; i < gr->get_objlist().get_top(); i++) {
			if (gr->obj_bei(i)->get_typ() == obj_t::pedestrian) {
				found.push_back(static_cast<pedestrian_t *>(gr->obj_bei(i)));
			}
		}
		return found;
	}
};

TEST_F(PedestrianTest, OnlyAStraightPieceOrABendTakesThemAndAtMostFourACall)
{
	// A row with a dead end at x = 2, a junction at (6, 5) and a bend at (10, 5).
	road_row(2, 10, 5);
	// Both columns meet the row on y = 5, where the existing tile is extended: (6, 5) gains north
	// beside west and east and becomes a junction, (10, 5) has west and gains south and becomes a
	// bend.
	road_column(6, 2, 5);
	road_column(10, 5, 8);
	const struct {
		koord at;
		int count, left;
	} cases[] = {{{4, 5}, 10, 6}, {{8, 5}, 3, 0}, {{10, 5}, 4, 0}, {{2, 5}, 5, 5}, {{6, 5}, 5, 5}, {{4, 9}, 5, 5}};
	// The call returns how many found no place: 10 asked for on (4, 5) puts 4 there and returns 6.
	// The tile (4, 9) has no road, so all 5 come back.
	for (const auto &[at, count, left] : cases) {
		SCOPED_TRACE(at.get_str());
		EXPECT_EQ(pedestrian_t::generate_pedestrians_at(surface(at.x, at.y)->get_pos(), count), left);
		// Each case has a tile of its own and nobody is stepped, so the walkers of one case are
		// not counted in another.
		EXPECT_EQ(walkers_on(at.x, at.y).size(), size_t(count - left));
	}
}

TEST_F(PedestrianTest, TheFiguresOfOneCallStartFurtherAlongWithLessTime)
{
	road_row(2, 12, 5);
	setvelrand(3, KEEP_SEED);
	ASSERT_EQ(pedestrian_t::generate_pedestrians_at(surface(7, 5)->get_pos(), 4), 0);
	const std::vector<pedestrian_t *> w = walkers_on(7, 5);
	ASSERT_EQ(w.size(), 4u);
	// Each has walked 1536 ticks more than the one before; what is left of its drawn time tells how far.
	std::set<sint32> walked;
	for (const pedestrian_t *p : w) {
		// -1 means that no entry fits. An entry fits if it exceeds the time left by 0, 1536, 3072
		// or 4608; the least such difference is kept, as a longer entry might fit the same figure
		// by chance.
		sint32 least = -1;
		for (const sint32 t : pedestrian_t::strecke) {
			const sint32 d = t - p->get_time_to_life();
			if (d >= 0 && d % 1536 == 0 && d <= 3 * 1536 && (least < 0 || d < least)) {
				least = d;
			}
		}
		// The figures may come in any order, but two with the same head start would merge in the
		// set and fail the check below.
		walked.insert(least);
		EXPECT_TRUE(world->get_sync_list().is_contained(p));
		EXPECT_EQ(p->get_desc(), walker.get());
	}
	EXPECT_THAT(walked, ElementsAre(0, 1536, 3072, 4608));
}

TEST_F(PedestrianTest, PassengersArrivingAtAStopLeaveAsPedestriansOnItsRoads)
{
	road_row(2, 8, 5);
	const halthandle_t a = stop(3, 5, "A");
	world->get_settings().stop_pedestrians = 1;
	a->liefere_an(packet(passengers, 10, a, a, koord(3, 5)));
	// The stop's own tile first, then its neighbours with a straight road: the dead end at x = 2 takes none.
	EXPECT_EQ(walkers_on(3, 5).size(), 4u);
	// With four to a tile, eight of the ten passengers show up as walkers.
	EXPECT_EQ(walkers_on(4, 5).size(), 4u);
	EXPECT_EQ(walkers_on(2, 5).size(), 0u);
	world->get_settings().stop_pedestrians = 0;
	// Nothing has stepped the world in between, so the four from the first arrival still stand
	// there and any new one would raise the count.
	a->liefere_an(packet(passengers, 10, a, a, koord(3, 5)));
	EXPECT_EQ(walkers_on(3, 5).size(), 4u) << "switched off, nobody more walks";
}

TEST_F(PedestrianTest, WalksTurnsBackOnTheOtherSideAtAnEndAndIsGoneWhenItsTimeIsUp)
{
	// Both ends, x = 2 and x = 5, are dead ends, so a walker that lives long enough has to turn
	// back.
	road_row(2, 5, 5);
	ASSERT_EQ(pedestrian_t::generate_pedestrians_at(surface(3, 5)->get_pos(), 1), 0);
	pedestrian_t *p = walkers_on(3, 5).front();
	std::set<sint16> xs;
	bool turned_side = false;
	const bool side = p->is_on_left();
	int frames = 0;
	// The step runs before the frame limit is tested. When the walker reports its end, the body is
	// skipped and frames stays below 2000; one that went on for ever would stop at exactly 2000
	// and fail.
	while (p->sync_step(64) == sync_steppable::SYNC_OK && frames < 2000) {
		xs.insert(p->get_pos().x);
		turned_side |= p->is_on_left() != side;
		frames++;
	}
	EXPECT_LT(frames, 2000) << "its walking time ends";
	EXPECT_THAT(xs, Each(AllOf(Ge(2), Le(5))));
	EXPECT_GE(xs.size(), 3u);
	EXPECT_TRUE(turned_side);
	// Stepped by hand, the walker has not been taken out of the world's list, so that is done
	// before it is deleted.
	world->sync_remove(p);
	delete p;
}

// The stream helpers and the traffic world are both test fixtures, so the world is held as a
// member instead of a second base.
class PedestrianRecord : public stream_test_t {
protected:
	class fixture_t : public traffic_world_test_t {
	public:
		// An empty body makes the fixture a concrete class that can be created outside a test of
		// its own.
		void TestBody() override {}
		using traffic_world_test_t::road_row;
		using traffic_world_test_t::surface;
		using traffic_world_test_t::world;
	};
	PedestrianRecord() { f = std::make_unique<fixture_t>(); }
	~PedestrianRecord() override { f.reset(); }
	std::unique_ptr<fixture_t> f;
};

TEST_F(PedestrianRecord, AWalkerComesBackAsItWasAndSavesToTheSameBytes)
{
	f->road_row(2, 12, 5);
	ASSERT_EQ(pedestrian_t::generate_pedestrians_at(f->surface(6, 5)->get_pos(), 2), 0);
	const grund_t *gr = f->surface(6, 5);
	auto *p = static_cast<pedestrian_t *>(gr->suche_obj(obj_t::pedestrian));
	// 30 steps of 64 are 1920 ticks, which moves the walker's state away from its starting values
	// before it is saved.
	for (int i = 0; i < 30; i++) {
		p->sync_step(64);
	}
	for (const auto mode : {loadsave_t::binary, loadsave_t::xml}) {
		const std::string first = save([&](loadsave_t &file) { p->rdwr(&file); }, mode);
		pedestrian_t *back = nullptr;
		load([&](loadsave_t &file) { back = new pedestrian_t(&file); });
		// The loaded walker is not put on a tile, and the flag says so before it is deleted. Its
		// position is copied by hand, so the comparisons below do not test it.
		back->set_flag(obj_t::not_on_map);
		back->set_pos(p->get_pos());
		EXPECT_EQ(back->get_desc(), p->get_desc());
		EXPECT_EQ(back->get_time_to_life(), p->get_time_to_life());
		EXPECT_EQ(back->get_steps(), p->get_steps());
		EXPECT_EQ(back->is_on_left(), p->is_on_left());
		EXPECT_EQ(back->get_direction(), p->get_direction());
		// The test does not register the loaded walker, so loading must have done it.
		EXPECT_TRUE(f->world->get_sync_list().is_contained(back));
		// Saving the copy again also covers recorded fields that have no comparison above.
		EXPECT_EQ(save([&](loadsave_t &file) { back->rdwr(&file); }, mode), first) << mode;
		delete back;
	}
}

} // namespace
