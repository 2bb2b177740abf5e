/*
 * Checks how a convoy's speed comes about: the limit set by power and weight, the change in each
 * acceleration step, and the caps before a stop. Tests of pure arithmetic use a convoy from
 * parked(), which is on no tile, call its methods directly and destroy it at the end. The driving
 * tests lay a road of 14 tiles, start a vehicle and sample its state in the condition that run()
 * evaluates. Speeds are in internal units, 64 for 5 km/h.
 */
#include <gmock/gmock.h>

#include <map>

#include "vehicle/convoy_support.h"
#include "velhalt.h"

using namespace testing;

namespace {

class ConvoyDriveTest : public convoy_world_test_t {
protected:
	/// A convoy of one vehicle of the kind that stands off the map.
	convoi_t *parked(const vehicle_desc_t *kind)
	{
		// The vehicle has an invalid position and is marked as not on the map before it joins the
		// convoy. The tests that call this destroy the convoy themselves.
		auto *cnv = new convoi_t(player);
		auto *v = new road_vehicle_t(koord3d::invalid, kind, player, nullptr);
		v->set_flag(obj_t::not_on_map);
		cnv->add_vehikel(v);
		return cnv;
	}
};

/// The resistance of the model, written out again: drag from speed squared, rolling from weight.
sint64 resistance(sint64 weight, sint64 v)
{
	// With weight 10000 and speed 1024, drag is 3277 * 1024 / 2048 = 1638 and rolling 640,
	// together 2278. A power of 6400 beats that, so the first case below reaches its limit. The
	// integer divisions round down at each stage.
	return ((weight * v / 3125 + 1) * v) / 2048 + weight * 64 / 1000;
}

TEST_F(ConvoyDriveTest, TheHighestSpeedThatThePowerHolds)
{
	const struct {
		uint64 power, weight;
		sint32 limit;
	} cases[] = {
	    {6400, 10000, 1024},
	    {6400, 10000, 5000},
	    {6400, 100000, 5000},
	    {64000, 400000, 3200},
	    {700, 10000, 3000},
	    {100, 10000, 3000},
	    {6400, 10000, 7},
	    {1, 1000000, 2000},
	};
	for (const auto &[power, weight, limit] : cases) {
		const sint32 got = convoi_t::calc_max_speed(power, weight, limit);
		// The balance speed by brute force: the highest speed whose resistance the power still beats.
		sint32 balance = 0;
		for (sint32 v = 1; v <= limit; v++) {
			// Signed arithmetic, as the difference falls below zero above the balance. For power
			// 6400 and weight 10000 the resistance at 1920 is exactly 6400, so 1919 is the highest
			// speed that counts, and results from 1913 to 1919 pass.
			if (sint64(power) - resistance(sint64(weight), v) > 0) {
				balance = v;
			}
		}
		if (sint64(power) >= resistance(sint64(weight), limit)) {
			EXPECT_EQ(got, limit) << power << " " << weight;
		}
		else if (sint64(power) - resistance(sint64(weight), 1) <= 0) {
			EXPECT_EQ(got, 0) << power << " " << weight;
		}
		else if (limit < 8) {
			EXPECT_EQ(got, 1);
		}
		else {
			EXPECT_LE(got, balance) << power << " " << weight;
			EXPECT_GE(got, balance - 6) << power << " " << weight;
		}
	}
}

TEST_F(ConvoyDriveTest, WithoutWeightTheSpeedGrowsBySixteenEachStep)
{
	convoi_t *cnv = parked(vehicle("Feather", 100, 0, 80, 0, nullptr));
	for (const uint32 delta : {1u, 64u, 1000u}) {
		const sint32 before = cnv->get_akt_speed();
		cnv->calc_acceleration(delta);
		// The gain does not depend on the length of the step: after deltas of 1, 64 and 1000 the
		// speed is 16, 32 and 48.
		EXPECT_EQ(cnv->get_akt_speed(), before + 16) << delta;
	}
	cnv->destroy();
}

TEST_F(ConvoyDriveTest, AboveTheTargetSpeedItSlowsInSteps)
{
	convoi_t *cnv = parked(bus);
	cnv->calc_acceleration(64);
	const sint32 target = cnv->get_akt_speed_soll();
	ASSERT_EQ(target, 80 * 64 / 5) << "the top speed of the bus";
	// 80 km/h is 1024, so the convoy starts at 2024 and one call must bring it to 1280 or less.
	// From there, drops of at least 24 reach the target in at most 11 steps, well inside the 40
	// allowed.
	cnv->set_akt_speed(target + 1000);
	cnv->calc_acceleration(64);
	EXPECT_LE(cnv->get_akt_speed(), target + 256) << "never more than 256 above at once";
	for (int step = 0; step < 40 && cnv->get_akt_speed() != target; step++) {
		const sint32 before = cnv->get_akt_speed();
		cnv->calc_acceleration(64);
		EXPECT_TRUE(cnv->get_akt_speed() == target || cnv->get_akt_speed() <= before - 24) << before;
	}
	EXPECT_EQ(cnv->get_akt_speed(), target);
	cnv->destroy();
}

TEST_F(ConvoyDriveTest, AcceleratesToItsTopSpeedAndHoldsIt)
{
	road_row(1, 14, 3);
	stop(14, 3, "End");
	convoi_t *cnv = bus_at(1, 3, {koord(1, 3), koord(14, 3)});
	cnv->start();
	const sint32 top = 80 * 64 / 5, road_limit = 50 * 64 / 5;
	sint32 highest = 0, last = 0;
	bool slowed = false;
	run(cnv, 3000, [&] {
		const sint32 v = cnv->get_akt_speed();
		// Braking starts three tiles before the stop.
		if (cnv->front()->get_route_index() + 4u <= cnv->get_route()->get_count()) {
			// last is updated only outside the braking stretch, so the slowing before the stop
			// does not count as a fall in speed.
			slowed |= v < last;
			last = v;
		}
		highest = std::max(highest, v);
		return cnv->get_state() != convoi_t::DRIVING && cnv->front()->get_pos().x == 14;
	});
	EXPECT_FALSE(slowed) << "speed never falls before the braking stretch";
	EXPECT_EQ(highest, std::min(top, road_limit)) << "the road is slower than the bus";
	EXPECT_EQ(cnv->get_max_record_speed(), highest);
}

TEST_F(ConvoyDriveTest, BrakesTileByTileBeforeTheStop)
{
	// Road and vehicle are both faster than the highest cap tested, 200 km/h, so neither of them
	// hides the braking caps.
	way_desc_t *fast_road = descs.way("motorway", road_wt, 300);
	way_builder_t::register_desc(fast_road);
	for (sint16 x = 1; x <= 14; x++) {
		weg_t *w = weg_t::alloc(road_wt);
		w->set_desc(fast_road);
		surface(x, 3)->neuen_weg_bauen(w, (x > 1 ? ribi_t::west : 0) | (x < 14 ? ribi_t::east : 0), nullptr);
	}
	stop(14, 3, "End");
	const vehicle_desc_t *racer = vehicle("Racer", 5000, 2000, 250, 10, passengers);
	convoi_t *cnv = bus_at(1, 3, {koord(1, 3), koord(14, 3)}, racer);
	cnv->start();
	// Tiles before the last route tile, with the cap held there: 25, 50, 100 and 200 km/h.
	std::map<uint32, sint32> cap_at;
	run(cnv, 4000, [&] {
		const uint32 left = cnv->get_route()->get_count() - cnv->front()->get_route_index();
		// Just the trip over the whole row, with its 14 route tiles, is recorded. A tile is
		// sampled in many frames, and the last value seen there stays.
		if (cnv->get_state() == convoi_t::DRIVING && cnv->get_route()->get_count() == 14) {
			cap_at[left] = cnv->get_brake_speed_limit();
		}
		return cnv->get_state() != convoi_t::DRIVING && cnv->front()->get_pos().x == 14;
	});
	const struct {
		uint32 tiles_before;
		sint32 cap;
	} cases[] = {
	    {0, 320}, {1, 640}, {2, 1280}, {3, 2560}, {4, convoi_t::SPEED_UNLIMITED}, {8, convoi_t::SPEED_UNLIMITED}};
	for (const auto &[tiles_before, cap] : cases) {
		// Looked up with count() first, because operator[] would add a missing distance with a cap
		// of 0.
		ASSERT_TRUE(cap_at.count(tiles_before)) << tiles_before;
		EXPECT_EQ(cap_at[tiles_before], cap) << tiles_before;
	}
	EXPECT_EQ(cnv->get_akt_speed(), 0);
}

TEST_F(ConvoyDriveTest, TheVehicleAtALength)
{
	convoi_t *cnv = parked(bus);
	auto *second =
	    new road_vehicle_t(koord3d::invalid, vehicle("Trailer", 0, 3000, 80, 20, passengers), player, nullptr);
	second->set_flag(obj_t::not_on_map);
	cnv->add_vehikel(second);
	const struct {
		uint16 length, index;
	} cases[] = {{0, 0}, {7, 0}, {8, 1}, {15, 1}, {16, 2}, {100, 2}};
	// Both vehicles are 8 units long, so lengths 0 to 7 fall in the first and 8 to 15 in the
	// second. From 16 on the result is 2, the vehicle count, which is not a valid index.
	for (const auto &[length, index] : cases) {
		EXPECT_EQ(cnv->get_vehicle_at_length(length), index) << length;
	}
	EXPECT_EQ(cnv->get_tile_length(), 1);
	EXPECT_TRUE(cnv->front()->is_leading());
	EXPECT_FALSE(cnv->front()->is_last());
	EXPECT_TRUE(cnv->back()->is_last());
	cnv->destroy();
}

} // namespace
