// The intercity roads of new maps made with the default pak set: every town reaches every other by road, unless
// the joiner gave the pair up (too far apart, or no road to be found), and then the log says so.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "support/generated_world.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "support/town_roads.h"
#include "velcity.h"
#include "velworld.h"

namespace {

/// The pairs of towns that the joiner logged as given up, lower index first.
std::set<std::pair<uint32, uint32>> given_up(const std::string &log)
{
	std::set<std::pair<uint32, uint32>> pairs;
	const std::string key = "no road between towns ";
	for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1)) {
		unsigned a = 0, b = 0;
		if (std::sscanf(log.c_str() + at + key.size(), "%u and %u:", &a, &b) == 2) {
			pairs.emplace(std::min(a, b), std::max(a, b));
		}
	}
	return pairs;
}

/// Every pair of towns on different road networks is given up in the log, or lies too far apart to be tried.
/// The number of such pairs; the log of the map in `log_out` when asked for.
int expect_towns_joined(sint16 size, uint32 seed, std::string *log_out = nullptr)
{
	SCOPED_TRACE(testing::Message() << size << " x " << size << ", seed " << seed);
	std::string log;
	std::unique_ptr<karte_t> world;
	{
		log_capture_t capture(log_t::LEVEL_MESSAGE);
		world = generated_world(size, seed, 0);
		log = capture.text();
	}
	const auto network = road_networks(*world);
	const auto logged = given_up(log);
	const auto &cities = world->get_cities();
	std::vector<koord3d> halls;
	for (const stadt_t *city : cities) {
		const grund_t *gr = world->lookup_kartenboden(city->get_townhall_road());
		EXPECT_TRUE(gr && gr->hat_weg(road_wt)) << city->get_name() << " has a road before its town hall";
		if (!gr || !gr->hat_weg(road_wt)) {
			return -1;
		}
		halls.push_back(gr->get_pos());
	}
	const sint32 limit = env_t::intercity_road_length;
	int apart = 0;
	for (uint32 i = 0; i < halls.size(); i++) {
		for (uint32 j = i + 1; j < halls.size(); j++) {
			if (network.at(halls[i]) == network.at(halls[j])) {
				continue;
			}
			apart++;
			const sint32 d = sint32(koord_distance(halls[i].get_2d(), halls[j].get_2d()));
			EXPECT_TRUE(d >= limit || logged.count({i, j}))
			    << cities[i]->get_name() << " (" << i << ") and " << cities[j]->get_name() << " (" << j << "), " << d
			    << " apart, have no road between them and the log gives no reason";
		}
	}
	std::printf("%d x %d seed %u: %u towns, %d pairs apart\n", size, size, seed, cities.get_count(), apart);
	if (log_out) {
		*log_out = log;
	}
	return apart;
}

TEST(GeneratedRoads, JoinEveryTownOrSayWhyNot)
{
	run_isolated([] {
		// This map's road once ended at a bridge that the builder refused, and two towns were left apart.
		EXPECT_EQ(expect_towns_joined(128, 42), 0);
	});
}

TEST(GeneratedRoads, JoinEveryTownOfTheDefaultSizes)
{
	run_isolated([] {
		// On most of these maps the nearest-first joining left towns apart: a town whose only streets were closed
		// in by its houses or ran onto a shore (on 128 seed 15 under another road's bridge, beside a house with a
		// road beyond it), and networks that a first failed road cut off from each other.
		int second_attempts = 0, opened = 0;
		const std::pair<sint16, std::vector<uint32>> maps[] = {
		    {128, {1, 2, 3, 4, 5, 6, 10, 15}}, {256, {1, 2, 3, 4, 5, 6}}};
		for (const auto &[size, seeds] : maps) {
			for (const uint32 seed : seeds) {
				std::string log;
				EXPECT_EQ(expect_towns_joined(size, seed, &log), 0) << size << " x " << size << ", seed " << seed;
				second_attempts += log.find("joined on a second attempt") != std::string::npos;
				opened += log.find("has no street out: the house at") != std::string::npos;
			}
		}
		EXPECT_GT(second_attempts, 0);
		EXPECT_GT(opened, 0);
	});
}

TEST(GeneratedRoads, DISABLED_JoinEveryTownOrSayWhyNotOverManySeeds)
{
	run_isolated([] {
		for (const sint16 size : {64, 128, 256, 512}) {
			for (uint32 seed = 1; seed <= 24; seed++) {
				expect_towns_joined(size, seed);
			}
		}
	});
}

} // namespace
