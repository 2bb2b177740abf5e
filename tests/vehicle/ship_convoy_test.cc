/*
 * Sails single ships along a canal between two harbours and checks the trip, the tiles a ship
 * accepts, the start from a depot and the carrying of passengers. The fixture lays the canal on
 * row 5 from x 1 to 14, with stop a on x 2 and stop b on x 13. A convoy is placed by single_at()
 * or put together in a depot, gets its schedule before it is started, and is then advanced by
 * run() until a condition holds. A negative result from run() means that the frame limit came
 * first.
 */
#include <gmock/gmock.h>

#include "vehicle/shipair_support.h"
#include "veldepot.h"

using namespace testing;

namespace {

class ShipConvoyTest : public shipair_world_test_t {
protected:
	ShipConvoyTest()
	{
		// The canal is laid first, so that both stops are built on tiles that already have a
		// waterway.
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
	// The condition also records the trip, noting a column only when it changes. It asks for a
	// state other than DRIVING because the ship's front reaches x 13 before the ship has ended its
	// drive.
	const int frames = run({cnv}, 20000, [&] {
		const sint16 x = cnv->front()->get_pos().x;
		if (xs.empty() || xs.back() != x) {
			xs.push_back(x);
		}
		return x == 13 && cnv->get_state() != convoi_t::DRIVING;
	});
	ASSERT_GE(frames, 0) << convoi_t::state_names[cnv->get_state()] << " at " << cnv->front()->get_pos().x << " after "
	                     << PrintToString(xs);
	// The exact list shows that the ship entered every tile once, in order, without turning back.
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
	// The probe is a local object that is put on no tile; it only answers questions about the
	// ground handed to it.
	water_vehicle_t probe(surface(2, 5)->get_pos(), ship, player, nullptr);
	const struct {
		koord at;
		bool navigable;
	} cases[] = {{koord(7, 5), true}, {koord(3, 8), false}, {koord(6, 8), false}, {koord(10, 10), false}};
	// In order: the open canal, a canal without speed, a railway track, and ground on which no way
	// was laid.
	for (const auto &[at, navigable] : cases) {
		SCOPED_TRACE(at.get_str());
		EXPECT_EQ(probe.check_next_tile(surface(at.x, at.y)), navigable);
	}
	EXPECT_EQ(probe.get_cost(surface(7, 5), nullptr, 30, ribi_t::east), 1);
	// Even the tile of harbour b is no target, as the probe was not given a destination.
	EXPECT_FALSE(probe.is_target(surface(13, 5), surface(12, 5)));
}

} // namespace

namespace {

/// A depot of the way type on the ground; the descriptors live in keep and keep_tiles.
template <class depot_kind_t>
depot_t *depot_on(grund_t *gr, waytype_t wt, std::vector<std::unique_ptr<building_desc_t>> &keep,
    std::vector<std::unique_ptr<building_tile_desc_t>> &keep_tiles, player_t *owner)
{
	auto desc = std::make_unique<building_desc_t>();
	desc->type = building_desc_t::depot;
	desc->extra_data = uint32(wt);
	desc->size = koord(1, 1);
	desc->layouts = 1;
	auto tile = std::make_unique<building_tile_desc_t>();
	// Descriptor and tile point at each other by raw pointer. Moving the unique_ptrs into the
	// lists below hands over ownership but leaves both objects at their addresses, so the links
	// hold.
	tile->building = desc.get();
	desc->children = {nullptr, nullptr, tile.get()};
	auto *d = new depot_kind_t(gr->get_pos(), owner, tile.get());
	gr->obj_add(d);
	keep.push_back(std::move(desc));
	keep_tiles.push_back(std::move(tile));
	return d;
}

TEST_F(ShipConvoyTest, AShipBoughtInAShipDepotSailsOutToTheHarbour)
{
	std::vector<std::unique_ptr<building_desc_t>> keep;
	std::vector<std::unique_ptr<building_tile_desc_t>> keep_tiles;
	// x 1 is the west end of the canal, so the ship has to pass harbour a on its way to x 13.
	depot_t *yard = depot_on<schiffdepot_t>(surface(1, 5), water_wt, keep, keep_tiles, player);
	convoihandle_t cnv = yard->add_convoi(false);
	vehicle_t *v = yard->buy_vehicle(ship);
	ASSERT_NE(v, nullptr) << "the builder builds ships";
	EXPECT_EQ(v->get_typ(), obj_t::water_vehicle);
	yard->append_vehicle(cnv, v, false, false);
	// The schedule is made by the convoy's front vehicle, so the ship must have been appended
	// before this.
	schedule_t *s = cnv->front()->generate_new_schedule();
	s->append(surface(13, 5));
	s->finish_editing();
	cnv->set_schedule(s);
	ASSERT_TRUE(yard->start_convoi(cnv, false));
	convoi_t *c = cnv.get_rep();
	const int frames = run({c}, 20000, [&] { return c->front()->get_pos().get_2d() == koord(13, 5); });
	EXPECT_GE(frames, 0) << convoi_t::state_names[c->get_state()] << " at " << c->front()->get_pos().get_str();
}

} // namespace

namespace {

TEST_F(ShipConvoyTest, PassengersWaitingAtOneHarbourSailToTheOther)
{
	EXPECT_EQ(a->starte_mit_route(packet(passengers, 20, b, b, koord(13, 5))), 20u);
	convoi_t *cnv = single_at(2, 5, ship, {koord(2, 5), koord(13, 5)});
	cnv->start();
	// Waits for the arrivals counted at b rather than for the ship's position, since the ship
	// reaches the harbour before its passengers have been unloaded.
	const int frames =
	    run({cnv}, 30000, [&] { return b->get_finance_history(0, haltestelle_t::HALT_STAT_ARRIVED) >= 20; });
	EXPECT_GE(frames, 0) << convoi_t::state_names[cnv->get_state()] << " at " << cnv->front()->get_pos().get_str();
	EXPECT_EQ(a->get_ware_summe(passengers), 0u) << "every passenger boarded";
	EXPECT_GE(cnv->get_financial_history(0, CONVOI_TRANSPORTED_GOODS), 20);
	EXPECT_GT(cnv->get_financial_history(0, CONVOI_REVENUE), 0);
}

} // namespace
