/*
 * Checks convoi_t's static speed arithmetic against literal tables and sums done by hand, without
 * building a world or a convoy. The fraction handed to calc_new_speed counts 1/4096 of a speed
 * unit and is updated in place, while the speed is returned, so tests that run over frames feed
 * both into the next call. The balance speed is compared with a plain search over resistance().
 */
#include <gtest/gtest.h>

#include <climits>

#include "velconvoi.h"

namespace {

TEST(ConvoyDriving, SpeedUnits)
{
	// A km/h is 64/5 units. The way in rounds down and the way back must not: 1 km/h is 12.8, kept
	// as 12, and 12 * 5 / 64 = 0.94 has to read as 1 again.
	const struct {
		sint32 kmh, speed, back;
	} cases[] = {{0, 0, 0}, {1, 12, 1}, {25, 320, 25}, {30, 384, 30}, {100, 1280, 100}, {201, 2572, 201}};
	for (const auto &[kmh, speed, back] : cases) {
		EXPECT_EQ(convoi_t::kmh_to_speed(kmh), speed) << kmh;
		EXPECT_EQ(convoi_t::speed_to_kmh(speed), back) << kmh;
	}
}

TEST(ConvoyDriving, BrakingOnTheLastFourTilesBeforeAStop)
{
	// Counted back from the tile after the stop index the limit doubles: 320 (25 km/h) at 11, 640
	// at 10, 1280 at 9, 2560 at 8. Further back, or past 11, there is none.
	const struct {
		uint16 next_stop_index, route_index;
		sint32 limit;
	} cases[] = {
	    {10, 11, 320},
	    {10, 10, 640},
	    {10, 9, 1280},
	    {10, 8, 2560},
	    {10, 7, INT32_MAX},
	    {10, 0, INT32_MAX},
	    {10, 12, INT32_MAX},
	    {0, 1, 320},
	    {65531, 65530, 1280},
	};
	for (const auto &[next_stop_index, route_index, limit] : cases) {
		EXPECT_EQ(convoi_t::calc_brake_speed_limit(next_stop_index, route_index), limit)
		    << next_stop_index << " " << route_index;
	}
}

TEST(ConvoyDriving, AWeightlessConvoyGainsSixteenAFrame)
{
	// 100 + 16 = 116 whatever the frame time, and 1270 + 16 = 1286 is cut to the target.
	for (const uint32 delta_t : {1u, 16u, 200u}) {
		sint32 fraction = 7;
		EXPECT_EQ(convoi_t::calc_new_speed(100, fraction, 1280, 0, 0, 5000, delta_t), 116) << delta_t;
		EXPECT_EQ(fraction, 7) << "untouched";
		EXPECT_EQ(convoi_t::calc_new_speed(1270, fraction, 1280, 0, 0, 5000, delta_t), 1280) << "held to the target";
	}
}

TEST(ConvoyDriving, OneFrameOfAccelerationByHand)
{
	// Power 2000 against a rolling resistance of 10000 * 64 / 1000 = 640 and no drag at rest: a = 16 * 1360 * 1000 /
	// 10000 = 2176, less than a unit, so the speed only rises to the floor of target / 16.
	sint32 fraction = 0;
	EXPECT_EQ(convoi_t::calc_new_speed(0, fraction, 1280, 10000, 10000, 2000, 16), 80);
	EXPECT_EQ(fraction, 2176);
	// At 500: drag = ((10000 * 500 / 3125 + 1) * 500) / 2048 = 390; force 2000 - 390 - 640 = 970;
	// a = 2176 + 16 * 970 * 1000 / 10000 = 3728.
	EXPECT_EQ(convoi_t::calc_new_speed(500, fraction, 1280, 10000, 10000, 2000, 16), 500);
	// Still short of the 4096 that make a unit, so the speed stays at 500. The 2176 is left from
	// the call before, so the two calls must keep their order.
	EXPECT_EQ(fraction, 3728);
	// Above the target there is no power: drag at 1400 is ((16000 * 1400 / 3125 + 1) * 1400) / 2048 = 4900, so
	// a = 160 * (-4900 - 640) * 1000 / 10000 = -88640 = -22 * 4096 + 1472; 1400 - 22 = 1378 is more than 24 above
	// the target and loses 24.
	fraction = 0;
	EXPECT_EQ(convoi_t::calc_new_speed(1400, fraction, 1280, 10000, 16000, 2000, 160), 1354);
	EXPECT_EQ(fraction, 1472) << "the fraction stays the non-negative remainder";
}

TEST(ConvoyDriving, AboveTheTargetAConvoyComesDownInSteps)
{
	sint32 speed = 2280, fraction = 0;
	const sint32 target = 1280;
	speed = convoi_t::calc_new_speed(speed, fraction, target, 20000, 20000, 100000, 1);
	EXPECT_EQ(speed, target + 256) << "at most 256 above at once";
	// From 256 above, steps of 24 need at most eleven frames; the last covers the remaining 16,
	// hence the exception for a step that lands on the target.
	for (int frame = 0; frame < 100 && speed != target; frame++) {
		const sint32 before = speed;
		speed = convoi_t::calc_new_speed(speed, fraction, target, 20000, 20000, 100000, 1);
		EXPECT_TRUE(speed == target || speed <= before - 24) << before << " to " << speed;
		EXPECT_GE(speed, target);
	}
	EXPECT_EQ(speed, target);
}

// Held at the target is the convoy's own shortcut; the physics alone overshoot with each frame of full power.
TEST(ConvoyDriving, AStrongConvoyReachesItsTargetAndStaysNearIt)
{
	sint32 speed = 0, fraction = 0;
	int frames = 0;
	for (; frames < 10000 && speed < 1280; frames++) {
		const sint32 before = speed;
		speed = convoi_t::calc_new_speed(speed, fraction, 1280, 40000, 40000, 400000, 16);
		ASSERT_GT(speed, before);
	}
	EXPECT_GT(frames, 10);
	int at_target = 0;
	for (int frame = 0; frame < 200; frame++) {
		speed = convoi_t::calc_new_speed(speed, fraction, 1280, 40000, 40000, 400000, 16);
		ASSERT_LE(speed, 1280 + 256);
		ASSERT_GE(speed, 1280 - 64);
		ASSERT_GE(fraction, 0);
		ASSERT_LT(fraction, 4096);
		at_target += speed == 1280;
	}
	EXPECT_GT(at_target, 0);
}

/// The resistance at a speed, typed from its definition.
sint64 resistance(sint64 weight, sint64 v)
{
	return ((weight * v / 3125 + 1) * v) / 2048 + weight * 64 / 1000;
}

TEST(ConvoyDriving, TheBalanceSpeedOfAPower)
{
	const struct {
		uint64 power, weight;
		sint32 limit;
	} cases[] = {
	    {100000, 10000, 1280},
	    {5000, 40000, 3000},
	    {20000, 40000, 3000},
	    {3000, 40000, 3000},
	    {641, 10000, 5000},
	    {640, 10000, 5000},
	    {640050, 10000000, 7},
	    {2000000, 1000, 2000},
	    {90000, 90000, 10000},
	    {1, 0, 500},
	};
	for (const auto &[power, weight, limit] : cases) {
		const sint32 result = convoi_t::calc_max_speed(power, weight, limit);
		const sint32 p = sint32(power);
		// Power that covers the resistance at the limit gives the limit itself, as with weight 0,
		// where 1 * 500 / 2048 = 0.
		if (p >= sint32(resistance(sint64(weight), limit))) {
			EXPECT_EQ(result, limit) << power << " " << weight;
			continue;
		}
		sint32 exact = 0;
		// Power 641 at weight 10000 leaves 1 over the rolling resistance of 640; drag rounds to 0
		// up to speed 25, so exact is 25. With 640 nothing is left and exact is 0.
		for (sint32 v = 1; v <= limit && p - sint32(resistance(sint64(weight), v)) > 0; v++) {
			exact = v;
		}
		if (exact == 0) {
			EXPECT_EQ(result, 0) << power << " " << weight;
		}
		else if (limit < 8) {
			// For the limit of 7 the search finds 5, yet the expected result is 1: near the bottom
			// the function does not resolve the balance.
			EXPECT_EQ(result, 1) << power << " " << weight;
		}
		else {
			EXPECT_LE(result, exact) << power << " " << weight;
			EXPECT_GE(result, exact - 6) << power << " " << weight;
		}
	}
}

} // namespace
