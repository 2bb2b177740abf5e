#include <gtest/gtest.h>

#include "player/finance.h"
#include "vehicle/convoy_support.h"
#include "velconvoi.h"

namespace {

class PlayerAssets : public convoy_world_test_t {
protected:
	PlayerAssets() { road_row(2, 12, 5); }

	/// The sums over the transport types are made with the month's history.
	sint64 assets(transport_type tt) const
	{
		player->get_finance()->calc_finance_history();
		return player->get_finance()->get_history_veh_month(tt, 0, ATV_NON_FINANCIAL_ASSETS);
	}
};

// The month's accounts hold what the purchases booked; recounting them, as the month end and a loaded game do,
// must give the same figures or a game saved during the month would not save again to the same bytes.
TEST_F(PlayerAssets, ConvoysOnTheMapCountWithTheirValue)
{
	const struct {
		const char *name;
		sint32 price;
		int convoys;
	} cases[] = {{"Coach", 150000, 1}, {"Minibus", 80000, 3}};
	for (const auto &[name, price, convoys] : cases) {
		SCOPED_TRACE(name);
		vehicle_desc_t *kind = vehicle(name, 100, 10000, 80, 30, passengers);
		kind->price = price;
		const sint64 before = assets(TT_ALL);
		for (int i = 0; i < convoys; i++) {
			bus_at(sint16(3 + i), 5, {koord(3, 5), koord(10, 5)}, kind);
		}
		const sint64 bought = before + sint64(price) * convoys;
		EXPECT_EQ(assets(TT_ALL), bought);
		EXPECT_EQ(assets(TT_ROAD), bought);
		player->calc_assets();
		EXPECT_EQ(assets(TT_ALL), bought);
		EXPECT_EQ(assets(TT_ROAD), bought);
		EXPECT_EQ(assets(TT_RAILWAY), 0);
	}
	// Another company's convoy is not this one's property.
	const sint64 own = assets(TT_ALL);
	player_t *other = world->get_player(1);
	ASSERT_NE(other, nullptr);
	auto *cnv = new convoi_t(other);
	cnv->add_vehikel(new road_vehicle_t(surface(8, 5)->get_pos(), bus, other, nullptr));
	player->calc_assets();
	EXPECT_EQ(assets(TT_ALL), own);
}

} // namespace
