// What the benchmarks of new worlds share: the processor time, a fingerprint of a world and its towns' size. They
// read a world only through calls that earlier commits have too, so that tools/worldgen_against.sh can build
// bench/worldgen_bench.cc against an earlier commit and compare the two.
#pragma once

#include <ctime>

#include "boden/grund.h"
#include "velcity.h"
#include "velplan.h"
#include "velworld.h"

namespace worldgen {

inline double process_cpu_seconds()
{
	timespec now{};
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
	return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

/// A fingerprint of what was made (heights, kinds of ground, their objects, the towns' sizes), so that a change
/// that should leave the worlds of a seed alone can show that it did.
inline uint32 world_fingerprint(const karte_t &world)
{
	uint32 hash = 2166136261u;
	const auto add = [&hash](uint32 value) {
		for (int i = 0; i < 4; i++) {
			hash = (hash ^ ((value >> (8 * i)) & 0xFF)) * 16777619u;
		}
	};
	for (sint16 y = 0; y < world.get_size().y; y++) {
		for (sint16 x = 0; x < world.get_size().x; x++) {
			const planquadrat_t *plan = world.access_nocheck(koord(x, y));
			add(plan->get_climate_data());
			for (uint8 i = 0; i < plan->get_boden_count(); i++) {
				const grund_t *gr = plan->get_boden_bei(i);
				add(uint32(gr->get_hoehe()) ^ uint32(gr->get_typ()) << 8 ^ uint32(gr->get_grund_hang()) << 16);
				for (uint8 j = 0; j < gr->get_objlist().get_top(); j++) {
					add(uint32(gr->obj_bei(j)->get_typ()));
				}
			}
		}
	}
	for (const stadt_t *city : world.get_cities()) {
		add(uint32(city->get_einwohner()));
	}
	return hash;
}

/// The citizens of all towns of a world.
inline sint64 citizens(const karte_t &world)
{
	sint64 sum = 0;
	for (const stadt_t *city : world.get_cities()) {
		sum += city->get_einwohner();
	}
	return sum;
}

} // namespace worldgen
