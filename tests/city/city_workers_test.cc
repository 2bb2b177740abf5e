// Factories of the default pak set ask their worker cities for passengers and mail: the cities' factory sets take
// the demand shares, send people there and back, and a growing city asks the factory builder for new industry.
#include <gmock/gmock.h>

#include <cstring>
#include <filesystem>

#include "bauer/fabrikbauer.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velcolor.h"
#include "display/velgraph16.h"
#include "obj/gebaeude.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "utils/velrandom.h"
#include "velcity.h"
#include "velfab.h"
#include "velmesg.h"
#include "velworld.h"

using namespace testing;

namespace {

void load_pakset()
{
	env_t::show_money_message = 0;
	load_default_pakset_with_cityrules();
}

// Expects the pak set to be loaded, as the city road is looked up by name. Cities, factories and
// attractions are set to zero so that a test meets just those it places itself. The seed is set
// after init, so each map starts from the same random state.
std::unique_ptr<karte_t> flat_map(sint16 size)
{
	settings_t sets = env_t::default_settings;
	sets.size_x = sets.size_y = size;
	sets.city_count = sets.factory_count = sets.tourist_attractions = 0;
	sets.climate_borders[mediterran_climate] = sets.climate_borders[tropic_climate];
	auto world = std::make_unique<karte_t>();
	world->init(&sets, flat_grid(sets).data());
	world->set_city_road(way_builder_t::get_desc("city_road"));
	setvelrand(5, 0);
	return world;
}

// The world takes the city over, so callers keep the pointer without deleting it. The city is
// added before finish_rd runs.
stadt_t *found(karte_t *world, koord pos, sint32 citizens)
{
	auto *city = new stadt_t(world->get_public_player(), pos, citizens);
	world->add_city(city);
	city->finish_rd();
	return city;
}

// An unknown kind is reported here and gives null, so callers assert on the result before they use
// it. ASSERT cannot be used, since the function returns a value.
fabrik_t *build(karte_t *world, const char *kind, koord k)
{
	const factory_desc_t *desc = factory_builder_t::get_desc(kind);
	EXPECT_NE(desc, nullptr) << kind;
	return desc ? factory_builder_t::build_factory(
	                  nullptr, desc, -1, 0, world->lookup_surface(k)->get_pos(), world->get_public_player())
	            : nullptr;
}

/// A city's share of a demand split by inhabitants and distance, worked out by hand from the rule.
sint64 share(const fabrik_t *fab, const std::vector<stadt_t *> &cities, uint32 i, sint64 demand)
{
	// Each city gets a weight that grows with its inhabitants and falls with distance, and the
	// demand is split in proportion. The sum is done in 64 bits and independently of the factory's
	// own code, so that the two can be compared.
	const sint64 l = koord::locality_factor;
	std::vector<sint64> weights;
	sint64 sum = 0;
	for (const stadt_t *city : cities) {
		const koord lo = city->get_linksoben(), ur = city->get_rechtsunten();
		// Each corner is halved on its own before adding, which can round down twice: corners 5
		// and 7 give 2 + 3 = 5, not 6.
		const sint64 cx = lo.x / 2 + ur.x / 2, cy = lo.y / 2 + ur.y / 2;
		const sint64 dx = std::abs(fab->get_pos().x - cx), dy = std::abs(fab->get_pos().y - cy);
		// Straight steps count 1 and diagonal ones 181/128, about 1.41. For dx 10 and dy 8 that is
		// 2 straight steps plus (8 * 181 + 64) >> 7 = 11, so 13.
		const sint64 d = std::max(dx, dy) - std::min(dx, dy) + ((std::min(dx, dy) * 181 + 64) >> 7);
		const sint64 n = city->get_einwohner();
		// Distances below 4 count as 4, and the added 1 keeps an inhabited city from a weight of
		// zero. With a factor of 20, 300 inhabitants weigh 46546 at distance 13 and 26034 at
		// distance 39.
		weights.push_back(n <= 0 ? 0 : n * l * 256 / (l + std::max<sint64>(d, 4)) + 1);
		sum += weights.back();
	}
	// Adding half the sum rounds to the nearest whole number: of a demand of 1000, weights 46546
	// and 26034 take 641 and 359. Without inhabitants the sum is zero, and the early 0 avoids
	// dividing by it.
	return sum == 0 ? 0 : (weights[i] * demand + sum / 2) / sum;
}

ISOLATED_TEST(CityWorkers, AFactorySharesItsDemandAmongItsWorkerCitiesAndLeavesThem)
{
	load_pakset();
	auto world = flat_map(96);
	// A short distance weighting, so that the nearer city takes the larger share.
	koord::locality_factor = 20;
	stadt_t *near = found(world.get(), koord(20, 20), 300);
	stadt_t *far = found(world.get(), koord(60, 50), 300);
	ASSERT_GT(near->get_einwohner(), 0);

	// Both rounds use the same two cities and the same site, which works because each round
	// removes its factory at the end and checks that the sets are empty again.
	for (const auto &[enforce, what] : {std::pair{true, "split"}, std::pair{false, "full demand everywhere"}}) {
		SCOPED_TRACE(what);
		world->get_settings().factory_enforce_demand = enforce;
		fabrik_t *fab = build(world.get(), "goods_factory", koord(30, 28));
		ASSERT_NE(fab, nullptr);
		ASSERT_THAT(fab->get_target_cities(), ElementsAre(near, far)) << "nearest city first";
		// The city sets hold demand with four fractional bits, so a scaled demand of 10 appears
		// there as 160.
		const sint64 pax = sint64(fab->get_scaled_pax_demand()) << 4, mail = sint64(fab->get_scaled_mail_demand()) << 4;
		ASSERT_GT(pax, 0);
		const std::vector<stadt_t *> cities{near, far};
		sint64 pax_sum = 0;
		for (uint32 i = 0; i < 2; i++) {
			const auto *p = cities[i]->get_factories_pax().get_entry(fab);
			const auto *m = cities[i]->get_factories_mail().get_entry(fab);
			ASSERT_NE(p, nullptr);
			ASSERT_NE(m, nullptr);
			EXPECT_EQ(p->demand, enforce ? share(fab, cities, i, pax) : pax);
			EXPECT_EQ(m->demand, enforce ? share(fab, cities, i, mail) : mail);
			// This is the sole factory on the map, so the set's total must equal its one entry.
			EXPECT_EQ(cities[i]->get_factories_pax().total_demand, p->demand);
			pax_sum += p->demand;
		}
		if (enforce) {
			EXPECT_GT(near->get_factories_pax().get_entry(fab)->demand, far->get_factories_pax().get_entry(fab)->demand);
			// Each of the two shares is rounded by at most a half, so their sum can miss the
			// demand by 1.
			EXPECT_NEAR(double(pax_sum), double(pax), 1.0) << "the shares add up to the demand";
		}

		// The last city left gets the whole demand; a city taken off keeps no trace of the factory.
		fab->remove_target_city(far);
		EXPECT_EQ(far->get_factories_pax().get_entry(fab), nullptr);
		EXPECT_EQ(far->get_factories_pax().total_demand, 0);
		EXPECT_EQ(near->get_factories_pax().get_entry(fab)->demand, pax);
		// Linked again so that removing the factory has to clear both cities, not just the near
		// one.
		fab->add_target_city(far);

		ASSERT_TRUE(world->rem_fab(fab));
		for (stadt_t *city : cities) {
			EXPECT_TRUE(city->get_factories_pax().entries.empty());
			EXPECT_TRUE(city->get_factories_mail().entries.empty());
			EXPECT_EQ(city->get_factories_pax().total_demand, 0);
		}
	}
}

ISOLATED_TEST(CityWorkers, WorkersTravelToTheFactoryAndBackAndTheFactoryCountsThem)
{
	load_pakset();
	auto world = flat_map(64);
	settings_t &sets = world->get_settings();
	sets.factory_enforce_demand = false;
	sets.factory_worker_percentage = 100;
	sets.random_pedestrians = false;
	stadt_t *city = found(world.get(), koord(20, 20), 200);
	fabrik_t *fab = build(world.get(), "goods_factory", koord(34, 30));
	ASSERT_NE(fab, nullptr);
	ASSERT_EQ(city->get_factories_pax().get_entry(fab) != nullptr, true);
	// Passengers are generated from what remains of the demand, so this must run after the factory
	// is linked and before the loop below.
	city->step(0); // the generation ratio after the change of the set
	ASSERT_GT(city->get_factories_pax().total_remaining, 0);
	for (const gebaeude_t *gb : city->get_buildings()) {
		// Level 25 gives 31 >> 2 = 7 and passes, level 26 gives 8 and fails. Larger groups would
		// be split and upset the count of trips.
		ASSERT_LE((gb->get_tile()->building->level + 6) >> 2, 7) << "every trip is one packet";
	}

	// The city is driven directly and the world is not stepped, so no month ends and the factory's
	// figures stay in row 0.
	for (int i = 0; i < 200; i++) {
		city->step_passagiere();
	}
	// Without stops every worker walks nowhere, but the trip there and the return trip both count as generated.
	const sint64 sent = city->get_factories_pax().total_generated;
	ASSERT_GT(sent, 0);
	// With 30 workers sent, the factory must show 60: 30 on the way there and 30 on the way back.
	EXPECT_EQ(fab->get_stat(0, FAB_STAT_PAX_GENERATED), 2 * sent);
	EXPECT_EQ(fab->get_stat(0, FAB_STAT_PAX_DEPARTED), 0) << "no stop, no departure";
	// One part goes out and three come back, so 10 sent make at least 40.
	EXPECT_GE(fab->get_stat(0, FAB_STAT_MAIL_GENERATED), 4 * city->get_factories_mail().total_generated)
	    << "mail comes back threefold";
}

ISOLATED_TEST(CityWorkers, AGrowingCityAsksForNewIndustryAtItsThresholds)
{
	load_pakset();
	auto world = flat_map(128);
	stadt_t *city = found(world.get(), koord(40, 40), 1);
	city->change_size(1000, true);
	// Read after the growth, since the thresholds below are built from the population reached.
	const sint32 p = city->get_population();
	ASSERT_GT(p, 1);
	settings_t &sets = world->get_settings();
	// The pak set's only end consumer stands in the city, diagonally next to a road: a street along its south edge.
	const koord lo = city->get_linksoben(), ur = city->get_rechtsunten();
	way_builder_t builder(world->get_public_player());
	builder.init_builder(way_builder_t::strasse, way_builder_t::get_desc("city_road"));
	// The street runs past the city's limits by four tiles on either side: limits of 35 and 45 in
	// x give a street from 31 to 49.
	builder.calc_route(world->lookup_surface(koord(sint16(lo.x - 4), ur.y))->get_pos(),
	    world->lookup_surface(koord(sint16(ur.x + 4), ur.y))->get_pos());
	ASSERT_GT(builder.get_count(), 2u);
	builder.build();
	struct case_t {
		uint32 every;
		bool new_town;
		bool builds;
		const char *what;
	};
	// For a population of 1200 the thresholds are 0, 1200, 1201 and 1200. Growth is off at 0, 1201
	// does not divide 1200, and the same 1200 builds or not depending on the new town flag alone.
	// The number of factories is read afresh in each round.
	for (const auto &[every, new_town, builds, what] : {
	         case_t{0, false, false, "no industry growth"},
	         case_t{uint32(p), true, false, "a new town never asks"},
	         case_t{uint32(p) + 1, false, false, "not a multiple"},
	         case_t{uint32(p), false, true, "the first threshold"},
	     }) {
		SCOPED_TRACE(what);
		sets.industry_increase_every = every;
		const uint32 before = world->get_fab_list().get_count();
		city->check_bau_factory(new_town);
		if (builds) {
			EXPECT_GT(world->get_fab_list().get_count(), before) << "the factory builder placed a chain";
			ASSERT_FALSE(world->get_message()->get_list().empty());
			const message_t::node *news = world->get_message()->get_list().front();
			EXPECT_THAT(news->msg, AnyOf(StartsWith("New factory chain"), StartsWith("Factory chain extended")));
			EXPECT_EQ(news->color, color_idx_to_rgb(209)) << "in the colour of the city's news";
		}
		else {
			EXPECT_EQ(world->get_fab_list().get_count(), before);
		}
	}
}

ISOLATED_TEST(CityWorkers, AnEndConsumerCountsTheInputsItNeedsAndThoseItHasInStock)
{
	load_pakset();
	auto world = flat_map(64);
	stadt_t *city = found(world.get(), koord(20, 20), 300);
	fabrik_t *store = build(world.get(), "department_store", koord(26, 24));
	fabrik_t *farm = build(world.get(), "grain_farm", koord(40, 40));
	ASSERT_NE(store, nullptr);
	ASSERT_NE(farm, nullptr);
	ASSERT_NE(city->get_factories_pax().get_entry(store), nullptr);
	// The builder may have linked a supplier already; the farm is added just when it has not, so
	// the store has one either way.
	if (store->get_suppliers().empty()) {
		store->add_supplier(farm->get_pos().get_2d());
	}
	ASSERT_TRUE(store->get_lieferziele().empty()) << "an end consumer";
	ASSERT_EQ(store->get_input().get_count(), 2u);
	// Grain in stock, no goods: one of its two inputs counts as received.
	for (ware_production_t &in : store->get_input()) {
		// Stock has ten fractional bits, so 50 units are stored as 51200. The other input is set
		// to exactly zero, or it would count as received too.
		in.stock = strcmp(in.type->get_name(), "Grain") == 0 ? sint32(50) << 10 : 0;
	}
	const auto needed = [&] { return city->get_finance_history_month(0, stadt_t::HIST_GOODS_NEEDED); };
	// Stops at the first growth step that books a need. The limit of 5000 frames keeps a city that
	// does not grow from hanging the test, and the ASSERT after it catches that case.
	for (int frame = 0; frame < 5000 && needed() == 0; frame++) {
		world->sync_step(64, true, false);
		world->step();
	}
	ASSERT_GT(needed(), 0) << "a growth step went by";
	EXPECT_EQ(needed() % 2, 0) << "two inputs a step";
	// One of two inputs is in stock, so received is half of needed: 1 of 2 after one step, 2 of 4
	// after two.
	EXPECT_EQ(city->get_finance_history_month(0, stadt_t::HIST_GOODS_RECEIVED) * 2, needed());
}

ISOLATED_TEST(CityWorkers, AGameOfTheBuildsThatKeptNoWorkerCitiesLinksThemWhenLoaded)
{
	load_pakset();
	auto world = flat_map(64);
	stadt_t *west = found(world.get(), koord(12, 16), 200);
	stadt_t *east = found(world.get(), koord(50, 44), 200);
	fabrik_t *fab = build(world.get(), "goods_factory", koord(34, 30));
	ASSERT_NE(fab, nullptr);
	// The links must exist before saving; otherwise finding them after the load would say nothing
	// about how they came back.
	ASSERT_THAT(fab->get_target_cities(), UnorderedElementsAre(west, east));

	const std::string folder = VELU_PROGRAM_DIR "../city_workers/";
	std::filesystem::create_directories(folder);
	const std::string path = folder + "before_worker_links.sve";
	{
		loadsave_t file;
		// The old version makes the writer use that game's record layout; 0.99.13 is the number
		// 99013. The file is closed at the end of this block, before it is read.
		ASSERT_TRUE(file.wr_open(path.c_str(), loadsave_t::binary, 0, "velpak64/", "0.99.13"));
		ASSERT_EQ(file.get_version_number(), 99013u);
		world->save(&file, true);
		ASSERT_EQ(file.close(), nullptr);
	}
	// Loading replaces the cities and factories, so west, east and fab are not used from here on;
	// everything is fetched again from the world.
	ASSERT_TRUE(world->load(path.c_str())) << world->get_load_error();
	ASSERT_EQ(world->get_fab_list().get_count(), 1u);
	ASSERT_EQ(world->get_cities().get_count(), 2u);
	const fabrik_t *loaded = world->get_fab_list().front();
	EXPECT_THAT(loaded->get_target_cities(), UnorderedElementsAre(world->get_cities()[0], world->get_cities()[1]));
	for (stadt_t *city : world->get_cities()) {
		SCOPED_TRACE(city->get_name());
		const auto *pax = city->get_factories_pax().get_entry(loaded);
		ASSERT_NE(pax, nullptr) << "the city sends its workers to the factory";
		EXPECT_GT(pax->demand, 0);
		EXPECT_NE(city->get_factories_mail().get_entry(loaded), nullptr);
	}
}

} // namespace
