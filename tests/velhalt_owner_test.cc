// Merging stations: tiles, goods, statistics and registered convoys move to the station that stays.
#include <gmock/gmock.h>

#include "support/station_fixture.h"

using namespace testing;

namespace {

class HaltMergeTest : public station_world_test_t {};

TEST_F(HaltMergeTest, TheMergedStationHandsOverEverythingAndIsGone)
{
	const halthandle_t kept = stop({koord(3, 3)});
	const halthandle_t merged = stop({koord(4, 3), koord(5, 3)});
	const halthandle_t far = stop({koord(10, 10)});
	// The convoy calls at the merged station and a distant one, so its registration has to pass
	// from the one to the other when the first is gone.
	const convoihandle_t cnv = convoy({{merged}, {far}}, coal);
	ASSERT_TRUE(merged->get_registered_convoys().is_contained(cnv));
	kept->add_ware_to_halt(packet(coal, 30, far, far, koord(10, 10)));
	// Both packets are coal with the same route and target square, so the station that stays must
	// end with 30 + 12 = 42.
	merged->add_ware_to_halt(packet(coal, 12, far, far, koord(10, 10)));
	kept->book(5, haltestelle_t::HALT_STAT_ARRIVED);
	merged->book(3, haltestelle_t::HALT_STAT_ARRIVED);
	// Only the merged station has departures: the expected 2 shows that a figure is carried over
	// even where the other side stands at 0, while the arrivals add up to 5 + 3 = 8.
	merged->book(2, haltestelle_t::HALT_STAT_DEPARTED);

	kept->merge_halt(merged);

	EXPECT_FALSE(merged.is_bound());
	EXPECT_EQ(kept->get_tiles().get_count(), 3u);
	for (const koord k : {koord(3, 3), koord(4, 3), koord(5, 3)}) {
		EXPECT_EQ(surface(k.x, k.y)->get_halt(), kept) << k.get_str();
	}
	EXPECT_EQ(kept->get_ware_summe(coal), 42u);
	EXPECT_EQ(kept->get_finance_history(0, haltestelle_t::HALT_STAT_ARRIVED), 8);
	EXPECT_EQ(kept->get_finance_history(0, haltestelle_t::HALT_STAT_DEPARTED), 2);
	EXPECT_TRUE(kept->get_registered_convoys().is_contained(cnv));
	EXPECT_STREQ(kept->get_name(), "S3,3");
}

TEST_F(HaltMergeTest, MergingNothingOrItselfChangesNothing)
{
	const halthandle_t kept = stop({koord(3, 3)});
	// An unbound handle and the station's own handle must both leave it alone; merging with itself
	// would otherwise destroy the station it was called on.
	kept->merge_halt(halthandle_t());
	kept->merge_halt(kept);
	EXPECT_TRUE(kept.is_bound());
	EXPECT_EQ(kept->get_tiles().get_count(), 1u);
}

} // namespace
