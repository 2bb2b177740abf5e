#include <gmock/gmock.h>

#include "vehicle/shipair_support.h"

using namespace testing;

namespace {

class ShipConvoyTest : public shipair_world_test_t {
protected:
	ShipConvoyTest()
	{
		way_row(1, 14, 5, canal);
		a = rail_stop({koord(2, 5)}, "A", water_wt);
		b = rail_stop({koord(13, 5)}, "B", water_wt);
	}
	halthandle_t a, b;
};

TEST_F(ShipConvoyTest, AShipSailsTheCanalFromHarbourToHarbourAndCarriesItsPassengers)
{
	ASSERT_TRUE(a->get_station_type() & haltestelle_t::dock);
	convoi_t *cnv = single_at(2, 5, ship, {koord(2, 5), koord(13, 5)});
	ASSERT_EQ(cnv->front()->get_typ(), obj_t::water_vehicle);
	EXPECT_EQ(cnv->get_schedule()->get_type(), schedule_t::ship_schedule);
	cnv->start();
	std::vector<sint16> xs;
	const int frames = run({cnv}, 20000, [&] {
		const sint16 x = cnv->front()->get_pos().x;
		if (xs.empty() || xs.back() != x) {
			xs.push_back(x);
		}
		return x == 13 && cnv->get_state() != convoi_t::DRIVING;
	});
	ASSERT_GE(frames, 0) << convoi_t::state_names[cnv->get_state()] << " at " << cnv->front()->get_pos().x
	                     << " after " << PrintToString(xs);
	EXPECT_THAT(xs, ElementsAre(2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13));
	// The canal counts the ship as a convoy on each tile it sailed into.
	const weg_t *canal_tile = surface(7, 5)->get_weg(water_wt);
	ASSERT_NE(canal_tile, nullptr);
	EXPECT_EQ(canal_tile->get_statistics(0, way_stat_convoys), 1);
}

TEST_F(ShipConvoyTest, OnlyWaterWithSpeedIsNavigable)
{
	way_desc_t *closed = descs.way("closed", water_wt, 0, 0);
	way_builder_t::register_desc(closed);
	way_row(3, 4, 8, closed);
	track_row(6, 7, 8);
	water_vehicle_t probe(surface(2, 5)->get_pos(), ship, player, nullptr);
	const struct {
		koord at;
		bool navigable;
	} cases[] = {{koord(7, 5), true}, {koord(3, 8), false}, {koord(6, 8), false}, {koord(10, 10), false}};
	for (const auto &[at, navigable] : cases) {
		SCOPED_TRACE(at.get_str());
		EXPECT_EQ(probe.check_next_tile(surface(at.x, at.y)), navigable);
	}
	EXPECT_EQ(probe.get_cost(surface(7, 5), nullptr, 30, ribi_t::east), 1);
	EXPECT_FALSE(probe.is_target(surface(13, 5), surface(12, 5)));
}

} // namespace
