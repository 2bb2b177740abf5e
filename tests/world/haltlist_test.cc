#include <gmock/gmock.h>

#include "velhalt.h"
#include "velplan.h"
#include "world/world_support.h"

using namespace testing;

namespace {

class HaltListTest : public world_test_t {
protected:
	HaltListTest() : world_test_t(20, 20) { world->get_settings().station_coverage = 2; }

	/// A station with tiles at the given places.
	halthandle_t station(std::initializer_list<koord> tiles, player_t *owner = nullptr)
	{
		halthandle_t halt = haltestelle_t::create(owner, haltestelle_t::busstop);
		for (const koord k : tiles) {
			halt->add_grund(surface(k.x, k.y));
		}
		return halt;
	}

	std::vector<halthandle_t> list_of(const planquadrat_t *plan) const
	{
		return {plan->get_halt_list(), plan->get_halt_list() + plan->get_halt_list_count()};
	}
};

TEST_F(HaltListTest, NearestStationFirst)
{
	planquadrat_t *plan = world->access(koord(10, 10));
	const halthandle_t far = station({{12, 12}}), near = station({{10, 11}}), middle = station({{11, 11}}),
	                   same = station({{11, 10}});
	plan->add_to_haltlist(far);
	plan->add_to_haltlist(near);
	plan->add_to_haltlist(middle);
	plan->add_to_haltlist(same);
	EXPECT_THAT(list_of(plan), ElementsAre(near, same, middle, far)) << "equal distances keep their order";

	// Unsorted additions append once; sorting puts them in place.
	planquadrat_t *other = world->access(koord(5, 5));
	other->add_to_haltlist(far, true);
	other->add_to_haltlist(near, true);
	other->add_to_haltlist(far, true);
	EXPECT_THAT(list_of(other), ElementsAre(far, near));
	other->sort_haltlist();
	EXPECT_THAT(list_of(other), ElementsAre(near, far));
	other->add_to_haltlist(far, false);
	EXPECT_THAT(list_of(other), ElementsAre(near, far));
	EXPECT_TRUE(other->is_connected(far));
	other->add_to_haltlist(halthandle_t(), false);
	EXPECT_EQ(other->get_halt_list_count(), 2);
}

TEST_F(HaltListTest, AStationStaysWhileAnotherOfItsTilesCoversTheSquare)
{
	planquadrat_t *plan = world->access(koord(10, 10));
	const halthandle_t halt = station({{10, 11}, {12, 10}});
	const halthandle_t other = station({{11, 11}});
	plan->add_to_haltlist(halt);
	plan->add_to_haltlist(other);
	EXPECT_THAT(list_of(plan), ElementsAre(halt, other));
	// The near tile goes: the far one still covers the square, now behind the other station.
	grund_t *near_tile = surface(10, 11);
	halt->rem_grund(near_tile);
	near_tile->set_halt(halthandle_t());
	plan->remove_from_haltlist(halt);
	EXPECT_THAT(list_of(plan), ElementsAre(other, halt));
	// Without tiles in reach it leaves.
	grund_t *far_tile = surface(12, 10);
	halt->rem_grund(far_tile);
	far_tile->set_halt(halthandle_t());
	plan->remove_from_haltlist(halt);
	EXPECT_THAT(list_of(plan), ElementsAre(other));
}

TEST_F(HaltListTest, ASquareBeyondTheReachOfAChangedTileKeepsItsStationsNearestFirst)
{
	planquadrat_t *plan = world->access(koord(10, 10));
	// Both tiles of the first station are three diagonal steps away: the first of them, out of reach, gives the
	// distance of three; the second, in reach, one of four.
	grund_t *out_of_reach = surface(13, 10);
	const halthandle_t halt = station({{13, 10}, {12, 12}});
	const halthandle_t other = station({{11, 12}});
	ASSERT_THAT(list_of(plan), ElementsAre(halt, other)) << "equally near";
	halt->rem_grund(out_of_reach);
	EXPECT_THAT(list_of(plan), ElementsAre(other, halt)) << "the station went farther";
	halt->add_grund(out_of_reach);
	EXPECT_THAT(list_of(plan), ElementsAre(other, halt)) << "a later tile of equal steps does not count";
}

TEST_F(HaltListTest, StationOfAPlayerAndNextTile)
{
	player_t *first = world->get_player(0), *public_player = world->get_public_player();
	const halthandle_t mine = station({{3, 3}, {7, 3}, {5, 6}}, first);
	EXPECT_EQ(mine->get_basis_pos(), koord(3, 3));
	EXPECT_EQ(mine->get_next_pos(koord(6, 5)), koord(5, 6)) << "one diagonal step beats two straight ones";
	EXPECT_EQ(mine->get_next_pos(koord(5, 3)), koord(3, 3)) << "the first of equally near tiles";
	planquadrat_t *plan = world->access(koord(3, 3));
	EXPECT_EQ(plan->get_halt(first), mine);
	EXPECT_EQ(plan->get_halt(nullptr), mine);
	EXPECT_FALSE(plan->get_halt(public_player).is_bound());
	EXPECT_THAT(haltestelle_t::alle_haltestellen, Contains(mine));

	// A deleted ground leaves its station; a destroyed station unbinds its grounds.
	haltestelle_t::destroy(mine);
	EXPECT_FALSE(surface(3, 3)->is_halt());
	EXPECT_THAT(haltestelle_t::alle_haltestellen, Not(Contains(mine)));
	EXPECT_FALSE(mine.is_bound());
}

TEST_F(HaltListTest, TeardownRemovesEveryStation)
{
	station({{1, 1}});
	station({{2, 2}, {2, 3}});
	world->destroy();
	EXPECT_TRUE(haltestelle_t::alle_haltestellen.empty());
}

} // namespace
