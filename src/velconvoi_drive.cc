// The physics of convoy driving: braking before stops, acceleration, and the balance speed of a power.
#include <algorithm>
#include <climits>

#include "velconvoi.h"

namespace {

constexpr sint32 brake_speed_countdown[4] = {320, 640, 1280, 2560};

/// Air drag and rolling resistance at a speed.
sint64 resistance(sint64 weight, sint64 speed)
{
	return ((weight * speed / 3125 + 1) * speed) / 2048 + weight * 64 / 1000;
}

} // namespace

sint32 convoi_t::calc_brake_speed_limit(uint16 next_stop_index, uint16 route_index)
{
	// A front beyond the end reads as a large distance, so it is not braked.
	const uint32 tiles = uint32(next_stop_index + 1 - route_index);
	return tiles < 4 ? brake_speed_countdown[tiles] : INT32_MAX;
}

sint32 convoi_t::calc_new_speed(sint32 speed, sint32 &speed_fraction, sint32 target_speed, sint64 total_weight,
    sint64 friction_weight, sint32 gear_and_power, uint32 delta_t)
{
	sint64 v = speed;
	if (total_weight == 0) {
		v += 16;
	}
	else {
		const sint64 power = v <= target_speed ? gear_and_power : 0;
		const sint64 drag = ((friction_weight * v) / 3125 + 1) * v / 2048;
		const sint64 roll = total_weight * 64 / 1000;
		const sint32 force = sint32(power - drag - roll);
		const sint64 a = speed_fraction + sint64(delta_t) * force * 1000 / total_weight;
		speed_fraction = sint32(a & 4095);
		v += a >> 12;
		v = std::max<sint64>(v, target_speed >> 4);
	}
	if (v > target_speed) {
		v = v > sint64(target_speed) + 24 ? std::min<sint64>(v - 24, sint64(target_speed) + 256) : target_speed;
	}
	return sint32(v);
}

sint32 convoi_t::calc_max_speed(uint64 total_power, uint64 total_weight, sint32 speed_limit)
{
	const sint64 weight = sint64(total_weight);
	const sint32 power = sint32(total_power);
	if (power >= sint32(resistance(weight, speed_limit))) {
		return speed_limit;
	}
	sint32 d_lo = power - sint32(resistance(weight, 1));
	if (d_lo <= 0) {
		return 0;
	}
	if (speed_limit < 8) {
		return 1;
	}
	sint32 lo = 1, hi = speed_limit;
	do {
		const sint32 mid = (lo + hi) / 2;
		if (mid == lo) {
			break;
		}
		const sint32 d_mid = power - sint32(resistance(weight, mid));
		if (sint64(d_mid) * d_lo > 0) {
			lo = mid;
			d_lo = d_mid;
		}
		else {
			hi = mid;
		}
	} while (hi - lo > 6);
	return lo;
}
