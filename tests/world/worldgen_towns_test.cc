// The towns of a generated map with the default pak set: their sizes against the median asked for, their streets
// left open to grow, the roads that join them, and a player's road dragged from a town street to the next town.
#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "obj/gebaeude.h"
#include "descriptor/reader/obj_reader.h"
#include "player/finance.h"
#include "player/velplayer.h"
#include "support/pak_support.h"
#include "support/town_roads.h"
#include "utils/velrandom.h"
#include "velcity.h"
#include "velintr.h"
#include "veltool.h"
#include "veltool_way.h"
#include "velworld.h"

using namespace testing;

namespace {

constexpr sint16 MAP = 256;

/// A new map of the default size and town count, made from one generator state.
std::unique_ptr<karte_t> generated_world(sint32 median, uint32 seed)
{
	static const bool loaded = [] {
		env_t::num_threads = 4;
		env_t::show_money_message = 0;
		std::string error;
		return obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", "") && obj_reader_t::finish_loading() &&
		    stadt_t::cityrules_parse(VELU_PROGRAM_DIR "velpak64/config/cityrules.tab", error) &&
		    (tool_t::init_menu(), true);
	}();
	EXPECT_TRUE(loaded);
	settings_t sets = env_t::default_settings;
	sets.size_x = sets.size_y = MAP;
	sets.map_number = seed;
	sets.mean_citizen_count = median;
	sets.factory_count = 0;
	setvelrand(seed, 0);
	auto world = std::make_unique<karte_t>();
	world->init(&sets, nullptr);
	intr_disable();
	return world;
}

koord3d hall_road(const karte_t &world, const stadt_t *city)
{
	const grund_t *gr = world.lookup_kartenboden(city->get_townhall_road());
	return gr && gr->hat_weg(road_wt) ? gr->get_pos() : koord3d::invalid;
}

TEST(GeneratedTowns, GrowToTheMedianAsked)
{
	run_isolated([] {
		for (const sint32 median : {1600, 600}) {
			SCOPED_TRACE(median);
			const auto world = generated_world(median, 7);
			std::vector<sint32> sizes;
			for (const stadt_t *city : world->get_cities()) {
				sizes.push_back(city->get_einwohner());
			}
			ASSERT_GE(sizes.size(), 12u);
			std::sort(sizes.begin(), sizes.end());
			const sint32 middle = (sizes[(sizes.size() - 1) / 2] + sizes[sizes.size() / 2]) / 2;
			EXPECT_GT(middle, median * 6 / 10);
			EXPECT_LT(middle, median * 16 / 10);
			EXPECT_LE(sizes.back(), median * 9) << "the long tail is held";
		}
	});
}

TEST(GeneratedTowns, AreJoinedByRoadAndAPlayersDragFromAStreetEndReachesTheNextTown)
{
	run_isolated([] {
		const auto world = generated_world(1600, 7);
		const auto &cities = world->get_cities();
		ASSERT_GE(cities.get_count(), 12u);

		// Street ends can grow on: hardly a house stands in front of a town's dead end.
		int ends = 0, closed = 0;
		for (const weg_t *way : weg_t::get_alle_wege()) {
			const ribi_t::ribi r = way->get_ribi_unmasked();
			if (way->get_waytype() != road_wt || way->get_owner() || !ribi_t::is_single(r)) {
				continue;
			}
			ends++;
			// A town hall or a monument stands at the end of its own road.
			const grund_t *ahead = world->lookup_kartenboden(way->get_pos().get_2d() - koord::from_ribi[r]);
			const auto *house = ahead ? static_cast<const gebaeude_t *>(ahead->suche_obj(obj_t::gebaeude)) : nullptr;
			closed += house && house->is_city_building();
		}
		EXPECT_GT(ends, 0);
		// A house of several tiles may still reach over a street's end.
		EXPECT_LE(closed * 5, ends) << closed << " of " << ends << " street ends are closed in by houses";

		// Most towns share one road network, and the two nearest towns are joined.
		networks_t network = road_networks(*world);
		std::map<int, uint32> towns_in;
		uint32 nearest_a = 0, nearest_b = 1, best = 1u << 30;
		for (uint32 i = 0; i < cities.get_count(); i++) {
			const koord3d a = hall_road(*world, cities[i]);
			ASSERT_NE(a, koord3d::invalid) << "town " << i;
			towns_in[network[a]]++;
			for (uint32 j = i + 1; j < cities.get_count(); j++) {
				const uint32 d = koord_distance(a.get_2d(), cities[j]->get_townhall_road());
				if (d < best) {
					best = d;
					nearest_a = i;
					nearest_b = j;
				}
			}
		}
		uint32 largest = 0;
		for (const auto &[id, count] : towns_in) {
			largest = std::max(largest, count);
		}
		EXPECT_GE(largest * 4, cities.get_count() * 3) << "towns in the largest road network";
		EXPECT_EQ(network[hall_road(*world, cities[nearest_a])], network[hall_road(*world, cities[nearest_b])])
		    << "the two nearest towns";

		// A company's road from the street end of one of them nearest to the other, dragged to its hall road.
		player_t *company = world->get_player(0);
		const stadt_t *to = cities[nearest_b];
		const int home = network[hall_road(*world, cities[nearest_a])];
		const weg_t *from = nullptr;
		for (const weg_t *way : weg_t::get_alle_wege()) {
			if (way->get_waytype() == road_wt && !way->get_owner() && ribi_t::is_single(way->get_ribi_unmasked()) &&
			    network[way->get_pos()] == home &&
			    (!from ||
			        koord_distance(way->get_pos().get_2d(), to->get_pos()) <
			            koord_distance(from->get_pos().get_2d(), to->get_pos()))) {
				from = way;
			}
		}
		ASSERT_NE(from, nullptr);
		const koord3d start = from->get_pos(), end = hall_road(*world, to);
		tool_build_way_t tool;
		tool.default_param = "road";
		ASSERT_TRUE(tool.init(company));
		bool suspended = false;
		const sint64 before = company->get_finance()->get_account_balance();
		EXPECT_THAT(world->call_work(&tool, company, start, suspended), AnyOf(IsNull(), StrEq("")));
		EXPECT_EQ(world->call_work(&tool, company, end, suspended), nullptr)
		    << "from " << start.x << "," << start.y << " to " << end.x << "," << end.y;
		network = road_networks(*world);
		EXPECT_EQ(network[start], network[end]) << "the drag joined the street end to the town";
		EXPECT_LE(company->get_finance()->get_account_balance(), before);
	});
}

} // namespace
