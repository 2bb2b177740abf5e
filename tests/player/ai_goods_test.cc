// The freight computer player on a flat map with a coal mine and its consumer: the link it picks, the road, stops
// and trucks it builds, the coal that arrives, its record saved in the middle of a plan, its money limits, and its
// answers to the world's events.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bauer/fabrikbauer.h"
#include "bauer/goods_manager.h"
#include "bauer/hausbauer.h"
#include "bauer/map_picture.h"
#include "bauer/vehicle_builder.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/schedule.h"
#include "descriptor/building_desc.h"
#include "descriptor/factory_desc.h"
#include "descriptor/vehicle_desc.h"
#include "player/ai_fixture.h"
#include "player/ai_goods.h"
#include "player/finance.h"
#include "support/display_fixture.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "utils/velrandom.h"
#include "veldebug.h"
#include "velconvoi.h"
#include "velfab.h"
#include "velhalt.h"
#include "velline.h"
#include "vellinemgmt.h"
#include "velversion.h"
#include "velworld.h"

namespace {

// The slot also decides what the player may build: in slot 2 the tests expect road and ship
// transport but no rail, so the rail test asks for slot 3 instead.
constexpr uint8 GOODS_SLOT = 2;
// Sizes in tiles. The height grid holds tile corners, one more each way, so it has 37 x 21 entries
// and the loops over it run up to and including W and H.
constexpr sint16 W = 36, H = 20;
// Both places lie in row 9, so the straight link between them has level land all the way. The
// record test also uses them to find the factories again after loading.
const koord MINE_AT(6, 9), MILL_AT(27, 9);

/// A coal mine and, 21 squares east, a steel mill turned into a plain coal consumer (its iron ore and steel
/// slots taken away), on level land; the mill is the end of a chain with one missing link. A freight player is
/// started in the slot as the player list starts one.
struct mine_and_mill_t {
	/// With sea_from, the corners from that x on lie below the sea.
	explicit mine_and_mill_t(sint64 money = 0, uint8 slot = GOODS_SLOT, koord mill_at = MILL_AT,
	    koord mine_at = MINE_AT, sint16 sea_from = W + 1)
	{
		// This must come first, as the factory descriptions changed below exist only once the pak
		// set is loaded.
		load_pakset_once();
		// The description is shared by every steel mill in the process and the change outlasts
		// this fixture. A second fixture in the same process just writes the same counts again.
		auto *mill_kind = const_cast<factory_desc_t *>(factory_builder_t::get_desc("steel_mill"));
		// One input slot is left, the coal, which is why the tests can read what arrives from
		// get_input()[0].
		mill_kind->supplier_count = 1;
		mill_kind->product_count = 0;
		settings_t sets = env_t::default_settings;
		sets.size_x = W;
		sets.size_y = H;
		// With nothing generated, the two factories placed below are the only industry, and their
		// link is the only one the player can pick.
		sets.city_count = sets.factory_count = sets.tourist_attractions = 0;
		sets.use_timeline = 0;
		// A month is 2^18 = 262144 ticks; at 64 ticks a frame that is 4096 frames, the number the
		// tests run for a month.
		sets.bits_per_month = 18;
		// Zero keeps the default starting money, so a company that starts with nothing cannot be
		// asked for this way.
		if (money) {
			sets.starting_money = money;
		}
		sets.climate_borders[mediterran_climate] = sets.climate_borders[tropic_climate];
		world = std::make_unique<karte_t>();
		std::vector<sint8> grid = flat_grid(sets);
		for (sint16 y = 0; y <= H; y++) {
			// With the default sea_from of 37 this loop never runs, since x ends at 36. With 22,
			// corners 22 to 36 sink to the groundwater level, and tile 21, whose western corners
			// stay up, becomes the sloping shore.
			for (sint16 x = sea_from; x <= W; x++) {
				grid[size_t(x + y * (W + 1))] = sint8(sets.groundwater);
			}
		}
		world->init(&sets, grid.data());
		world->set_city_road(way_builder_t::get_desc("city_road"));
		// Set after the map is made, so that whatever init drew, the factories and the player's
		// decisions start from the same random state in each test.
		setvelrand(7, 0);
		mine = place("coal_mine", mine_at);
		mill = place("steel_mill", mill_at);
		// Factories placed one by one are not connected by themselves. Both ends must know the
		// link: the mine its customer, the mill its supplier.
		mine->add_lieferziel(mill->get_pos().get_2d());
		mill->add_supplier(mine->get_pos().get_2d());
		// The 2 here is the kind of player, not the slot; the player's get_ai_id() gives it back.
		// The factories are in place by now, so the first plan already finds them.
		world->call_change_player_tool(1, slot, 2, false);
		// The parameter hides the member, hence the this->. ai() and run() read the member, so
		// they must not be used in the constructor before this line when another slot was passed.
		this->slot = slot;
	}

	// Builds a factory of the given kind at full descriptor productivity and enters it in the
	// world. The fixture keeps the returned pointer but never deletes the factory.
	fabrik_t *place(const char *kind, koord k) const
	{
		const factory_desc_t *desc = factory_builder_t::get_desc(kind);
		// Only the mine that mine_at_sea_t moves into the water takes this branch; factories on
		// land are constructed directly below.
		if (desc->placement == factory_desc_t::water) {
			// As the game builds one, with the public station where ships load.
			return factory_builder_t::build_factory(nullptr, desc, desc->productivity, 0,
			    world->lookup_kartenboden(k)->get_pos(), world->get_public_player());
		}
		auto *fab =
		    new fabrik_t(world->lookup_kartenboden(k)->get_pos(), world->get_public_player(), desc, desc->productivity);
		fab->build(0, false, false);
		world->add_fab(fab);
		return fab;
	}

	// The cast is unchecked. It holds because the constructor starts a freight player in this
	// slot; an empty slot gives null, so callers that may lose the company must look first.
	ai_goods_t *ai() const { return static_cast<ai_goods_t *>(world->get_player(slot)); }

	// Plays frames of 64 ms and stops early when the company is gone, so that a test fails on its
	// own checks and not on a missing player.
	void run(int frames) const
	{
		for (int i = 0; i < frames && world->get_player(slot); i++) {
			world->sync_step(64, true, false);
			world->step();
		}
	}

	// The state is read before each frame, so a player already there costs no frame, and once more
	// at the end, so a state reached in the last frame counts. A state entered and left within one
	// frame is not seen. The player must exist.
	bool run_until_state(sint32 state, int bound) const
	{
		for (int i = 0; i < bound && ai()->get_state() != state; i++) {
			run(1);
		}
		return ai()->get_state() == state;
	}

	/// Frames until the player has a truck line, within the bound.
	void build_link(int bound = 6000) const
	{
		// Any line ends the loop, whatever its type. Running out of frames is not reported, so
		// callers check lines() themselves. The default 6000 frames are about a month and a half.
		for (int i = 0; i < bound && lines().empty(); i++) {
			run(1);
		}
	}

	// Filters the list of all stops by owner, so a station of the public player, such as the one
	// at a factory in the water, is left out.
	std::vector<halthandle_t> stops() const
	{
		std::vector<halthandle_t> out;
		for (const halthandle_t &h : haltestelle_t::alle_haltestellen) {
			if (h->get_owner() == ai()) {
				out.push_back(h);
			}
		}
		return out;
	}

	// Type 0 asks for lines of every type: the sea tests find both the ship line and the truck
	// line in this list.
	std::vector<linehandle_t> lines() const
	{
		vector_tpl<linehandle_t> all;
		ai()->get_line_management().get_lines(0, &all);
		return {all.begin(), all.end()};
	}

	// Returns a copy of the handles, which stays usable while the world runs on. The convoys
	// behind them may go in the meantime, so a handle kept over frames needs is_bound() before
	// use.
	std::vector<convoihandle_t> convoys() const
	{
		std::vector<convoihandle_t> out;
		for (const convoihandle_t &c : world->convoys()) {
			if (c->get_owner() == ai()) {
				out.push_back(c);
			}
		}
		return out;
	}

	/// Whether a road vehicle can drive between the two tiles over roads that exist.
	bool road_joins(koord a, koord b) const
	{
		// The way builder only plans here and nothing is built. Existing roads are kept and cost
		// nothing, so a total of 0 means that no tile of the route would have to be built; the
		// count of at least 2 rules out a search that found no route.
		way_builder_t probe(world->get_public_player());
		probe.init_builder(way_builder_t::strasse, way_builder_t::get_desc("road"));
		probe.set_keep_existing_faster_ways(true);
		probe.calc_route(world->lookup_kartenboden(a)->get_pos(), world->lookup_kartenboden(b)->get_pos());
		return probe.get_count() >= 2 && probe.calc_costs() == 0;
	}

	std::unique_ptr<karte_t> world;
	// Plain pointers into the world. Loading a game replaces the factories, after which these must
	// be set anew, as the record test does.
	fabrik_t *mine = nullptr, *mill = nullptr;
	uint8 slot = GOODS_SLOT;
};

// For the tests that draw a picture of the map and need a display of a known size; the others use
// plain TEST.
class FreightPlayer : public display_test_t {
protected:
	FreightPlayer() : display_test_t({640, 480}) {}
};

// Follows one link from choice to income: the plan first, then what was built for it, then months
// of service, and the map last.
TEST_F(FreightPlayer, PicksTheMissingLinkBuildsATruckLineAndDeliversCoal)
{
	run_isolated([] {
		mine_and_mill_t f;
		ai_goods_t *ai = f.ai();
		ASSERT_NE(ai, nullptr);
		ASSERT_TRUE(ai->is_active());
		EXPECT_EQ(ai->get_ai_id(), 2);
		EXPECT_EQ(ai->get_factory_tree_missing_count(f.mill), 1) << "one link without transport";
		EXPECT_EQ(ai->get_factory_tree_missing_count(f.mine), 0);

		// In this state the link is chosen but nothing is built, so the plan can be checked and
		// the balance read before the first expense.
		ASSERT_TRUE(f.run_until_state(ai_goods_t::NR_CHOOSE_TRANSPORT, 2000));
		EXPECT_EQ(ai->get_root_factory(), f.mill);
		EXPECT_EQ(ai->get_start_factory(), f.mine);
		EXPECT_EQ(ai->get_target_factory(), f.mill);
		EXPECT_EQ(ai->get_freight(), goods_manager_t::get_info("Coal"));

		const sint64 money = ai->get_finance()->get_account_balance();
		f.build_link();
		ASSERT_EQ(f.lines().size(), 1u) << "state " << ai->get_state();
		EXPECT_LT(ai->get_finance()->get_account_balance(), money) << "the building was paid for";
		ASSERT_NE(ai->get_road_vehicle(), nullptr);
		EXPECT_EQ(ai->get_road_vehicle()->get_freight_type(), goods_manager_t::get_info("Coal"));

		const std::vector<halthandle_t> stops = f.stops();
		ASSERT_EQ(stops.size(), 2u);
		// Each sum runs over both stops, so 1 means that exactly one of the two has the factory in
		// its catchment.
		int serving_mine = 0, serving_mill = 0;
		for (const halthandle_t &h : stops) {
			serving_mine += h->get_fab_list().is_contained(f.mine);
			serving_mill += h->get_fab_list().is_contained(f.mill);
		}
		EXPECT_EQ(serving_mine, 1) << "one stop reaches the mine";
		EXPECT_EQ(serving_mill, 1) << "and one the mill";
		EXPECT_TRUE(f.road_joins(stops[0]->get_basis_pos(), stops[1]->get_basis_pos())) << "a road joins the stops";

		const linehandle_t line = f.lines()[0];
		EXPECT_EQ(line->get_linetype(), velline_t::truckline);
		ASSERT_EQ(line->get_schedule()->get_count(), 2u);
		const std::vector<convoihandle_t> trucks = f.convoys();
		ASSERT_GE(trucks.size(), 2u) << "at least two trucks";
		for (const convoihandle_t &c : trucks) {
			EXPECT_EQ(c->get_line(), line);
			EXPECT_GT(c->front()->get_desc()->get_capacity(), 0);
		}

		// Months of service: coal reaches the mill and the trucks earn.
		sint64 received = 0;
		// Ends with the first month that brings coal, so the ten months are a limit and not the
		// usual length.
		for (int month = 0; month < 10 && received == 0; month++) {
			f.run(4096);
			// Index 0 is the running month and 1 the last one. Both are added because the month
			// may have turned just after the delivery, which moves the figure from 0 to 1.
			received = f.mill->get_input()[0].get_stat(0, GOODS_STAT_RECEIVED) +
			    f.mill->get_input()[0].get_stat(1, GOODS_STAT_RECEIVED);
		}
		EXPECT_GT(received, 0) << "coal arrives at the mill";
		EXPECT_GT(ai->get_finance()->get_history_veh_year(TT_ROAD, 0, ATV_REVENUE_GOOD), 0) << "and earns money";

		// The map: the stops, the road and the trucks between the mine and the mill.
		const map_picture_t picture(f.world.get(), W, H, koord3d(W / 2, H / 2, 0));
		map_picture_t::save(VELU_PROGRAM_DIR "../test/ai_goods/");
		const koord s0 = stops[0]->get_basis_pos();
		// The stop is compared with a tile of the same column in the last row, 19, ten rows away
		// from the factories, where the land is plain.
		EXPECT_GT(picture.differing(s0, koord(s0.x, sint16(H - 1))), 40) << "the stop shows on the map";
	});
}

// Saves in one world and loads in another. What is compared later is copied out as plain values,
// since the first world and its player are gone by then.
TEST(FreightPlayerRecord, SavedInTheMiddleOfItsPlanItGoesOnAfterLoading)
{
	run_isolated([] {
		const std::string file = VELU_PROGRAM_DIR "../test/ai_goods_mid_plan.sve";
		std::filesystem::create_directories(VELU_PROGRAM_DIR "../test");
		sint32 state = 0, delay = 0, trucks = 0;
		koord start, end;
		std::string vehicle;
		{
			mine_and_mill_t f;
			// By this state the places are reserved and the truck is chosen, but no line exists:
			// the record has the most to carry over.
			ASSERT_TRUE(f.run_until_state(ai_goods_t::NR_BUILD_ROAD_ROUTE, 3000));
			ASSERT_TRUE(f.lines().empty());
			ai_goods_t *ai = f.ai();
			// The blocked pair is the link turned round, mill to mine. It gives the saved list an
			// entry without blocking the link that must still be built after loading.
			ai->block_connection(f.mill, f.mine, goods_manager_t::get_info("Coal"));
			state = ai->get_state();
			// Kept as a distance from the current step, because the step counter itself need not
			// be the same in the loaded world.
			delay = ai->get_next_construction_step() - f.world->get_steps();
			start = ai->get_start_place();
			end = ai->get_end_place();
			trucks = ai->get_road_car_count();
			vehicle = ai->get_road_vehicle()->get_name();
			EXPECT_NE(f.world->lookup_kartenboden(start)->suche_obj(obj_t::zeiger), nullptr) << "the place is reserved";
			ASSERT_TRUE(f.world->save(file.c_str(), false, SAVEGAME_VERSION, true));
		}
		// The new fixture supplies only a world to load into; its own player and factories are
		// replaced by those of the file. The player is therefore fetched after load(), not before.
		mine_and_mill_t f;
		ASSERT_TRUE(f.world->load(file.c_str())) << "a game saved with the ground markers of a plan loads";
		ai_goods_t *ai = f.ai();
		ASSERT_NE(ai, nullptr);
		ASSERT_EQ(ai->get_ai_id(), 2);
		EXPECT_EQ(ai->get_state(), state);
		EXPECT_EQ(ai->get_next_construction_step() - f.world->get_steps(), delay);
		EXPECT_EQ(ai->get_start_place(), start);
		EXPECT_EQ(ai->get_end_place(), end);
		EXPECT_EQ(ai->get_road_car_count(), trucks);
		ASSERT_NE(ai->get_road_vehicle(), nullptr);
		EXPECT_EQ(std::string(ai->get_road_vehicle()->get_name()), vehicle);
		// Looked up by position, because f.mine and f.mill still point to the factories from
		// before the load.
		fabrik_t *mine = fabrik_t::get_fab(MINE_AT), *mill = fabrik_t::get_fab(MILL_AT);
		EXPECT_EQ(ai->get_start_factory(), mine);
		EXPECT_EQ(ai->get_target_factory(), mill);
		EXPECT_EQ(ai->get_root_factory(), mill);
		ASSERT_EQ(ai->get_blocked_connections().get_count(), 1u);
		EXPECT_TRUE(ai->is_forbidden(mill, mine, goods_manager_t::get_info("Coal")));
		EXPECT_TRUE(ai->is_active());
		f.mine = mine;
		f.mill = mill;
		f.build_link();
		ASSERT_EQ(f.lines().size(), 1u) << "the plan goes on: state " << ai->get_state();
		EXPECT_EQ(f.stops().size(), 2u);
		EXPECT_FALSE(f.convoys().empty());
	});
}

TEST(FreightPlayerMoney, BuildsOnlyWithMoneyItHasAndWhenItComes)
{
	// Starting money in hundredths: too little for the road and its stops, until money comes; plenty.
	for (const auto &[money, builds] : {std::pair<sint64, bool>{100, false}, {200000000, true}}) {
		// The bindings are captured by copy under their own names, as a lambda in C++17 cannot
		// capture structured bindings directly.
		run_isolated([money = money, builds = builds] {
			mine_and_mill_t f(money);
			f.build_link();
			EXPECT_EQ(!f.lines().empty(), builds) << money;
			if (!builds) {
				EXPECT_TRUE(f.stops().empty());
				EXPECT_TRUE(f.convoys().empty());
				// The balance must match to the last hundredth: building a stop and tearing it
				// down again would already show here.
				EXPECT_EQ(f.ai()->get_finance()->get_account_balance(), money) << "nothing was spent";
				EXPECT_FALSE(f.ai()->is_forbidden(f.mine, f.mill, goods_manager_t::get_info("Coal")))
				    << "the link it cannot pay yet is not given up";
				// Blocked, the link would wait for the turn of the year, long after the money came.
				player_t::book_construction_costs(f.ai(), 200000000, koord(1, 1));
				// Both runs together last at most 12000 frames, not quite three months, so the
				// link must be built because the money came and not because a block ran out.
				f.build_link();
				EXPECT_FALSE(f.lines().empty()) << "the money has come: the link is built";
			}
			EXPECT_GE(f.ai()->get_finance()->get_netwealth(), 0);
		});
	}
}

// The two cases stop at different hurdles. With 100, nothing is spent and the player is above an
// eighth of its start, but cannot pay for the link. With 200000000, spending 190000000 leaves
// 10000000, below the eighth of 25000000, and it does not plan at all.
TEST(FreightPlayerMoney, ItsLogSaysWhyItBuildsNothing)
{
	// Starting money and what was spent of it, in hundredths, and what the log says.
	const struct {
		sint64 money, spent;
		const char *why;
	} cases[] = {{100, 0, "for stops and a truck"}, {200000000, 190000000, "less than an eighth of the starting money"}};
	const std::string folder = VELU_PROGRAM_DIR "../freight_player_money_log/";
	std::filesystem::create_directories(folder);
	int n = 0;
	for (const auto &[money, spent, why] : cases) {
		// Each case writes its own log, so the text looked for cannot come from the other one.
		const std::string log = folder + "case" + std::to_string(n++) + ".log";
		run_isolated([&, money = money, spent = spent] {
			// The logging is given a pointer to this value, so it must outlive the call; static
			// keeps it for the rest of the process.
			static uint8 verbosity = 3;
			init_logging(log.c_str(), true, true, "freight player money", nullptr, &verbosity);
			mine_and_mill_t f(money);
			// A negative amount is an expense and a positive one is income, as in the test above.
			// For the first case this books 0.
			player_t::book_construction_costs(f.ai(), -spent, koord(1, 1));
			f.build_link();
			EXPECT_TRUE(f.lines().empty());
		});
		// Read only after the isolated run has ended, when the log is complete.
		EXPECT_NE(read_file(log).find(why), std::string::npos) << why;
	}
}

TEST(FreightPlayerEvents, BlockedLinksAgeAwayThreeAYear)
{
	// Blocked links at the turn of the year, and those left.
	for (const auto &[before, after] : {std::pair{4u, 1u}, {2u, 0u}, {3u, 0u}}) {
		// Four blocks lose three and keep one; two or three leave the list empty, so taking three
		// must stop at the end of a shorter list.
		run_isolated([before = before, after = after] {
			mine_and_mill_t f;
			ai_goods_t *ai = f.ai();
			const goods_desc_t *coal = goods_manager_t::get_info("Coal");
			for (uint32 i = 0; i < before; i++) {
				// The last block is mill to mill and those before it mine to mill. Equal blocks
				// are counted one by one, and the different last one shows that the oldest go
				// first.
				ai->block_connection(i + 1 == before ? f.mill : f.mine, f.mill, coal);
			}
			// Called directly, so the test need not play a whole year.
			ai->new_year();
			ASSERT_EQ(ai->get_blocked_connections().get_count(), after);
			if (after) {
				EXPECT_TRUE(ai->is_forbidden(f.mill, f.mill, coal)) << "the newest stays";
			}
		});
	}
}

TEST(FreightPlayerEvents, ARemovedFactoryLeavesThePlanAndTheBlockedLinks)
{
	// The state when the factory goes, and the state after.
	for (const auto &[now, then] : {std::pair{ai_goods_t::NR_FIND_CONNECTION, ai_goods_t::NR_INIT},
	         {ai_goods_t::NR_CHOOSE_TRANSPORT, ai_goods_t::NR_INIT},
	         {ai_goods_t::NR_BUILD_ROAD_ROUTE, ai_goods_t::NR_BUILD_CLEAN_UP},
	         {ai_goods_t::NR_BUILD_RAIL_ROUTE, ai_goods_t::NR_BUILD_CLEAN_UP},
	         {ai_goods_t::NR_ROAD_BUILT, ai_goods_t::NR_CHECK_CONVOYS},
	         {ai_goods_t::NR_BUILD_CLEAN_UP, ai_goods_t::NR_BUILD_CLEAN_UP}}) {
		run_isolated([now = now, then = then] {
			mine_and_mill_t f;
			ai_goods_t *ai = f.ai();
			// The plan is reached by playing, so that start, target and root are really set before
			// the state is forced below.
			ASSERT_TRUE(f.run_until_state(ai_goods_t::NR_CHOOSE_TRANSPORT, 2000));
			ai->block_connection(f.mine, f.mill, goods_manager_t::get_info("Coal"));
			ai->block_connection(f.mill, f.mill, goods_manager_t::get_info("Coal"));
			// Forces the state under test. Before building has begun the plan simply starts over;
			// during a route it goes to the clean-up; once the road is built the convoys are
			// looked after next.
			ai->set_state(now);
			// Only the notice is given and the mine stays in the world, so f.mine is still valid
			// in the checks that follow.
			ai->notify_factory(ai_goods_t::notify_delete, f.mine);
			EXPECT_EQ(ai->get_state(), then);
			EXPECT_EQ(ai->get_start_factory(), nullptr);
			// The mill still stands, yet it is dropped too: a plan that lost one end is given up
			// as a whole.
			EXPECT_EQ(ai->get_target_factory(), nullptr);
			EXPECT_EQ(ai->get_root_factory(), nullptr);
			ASSERT_EQ(ai->get_blocked_connections().get_count(), 1u) << "only the link without the mine stays";
			EXPECT_TRUE(ai->is_forbidden(f.mill, f.mill, goods_manager_t::get_info("Coal")));
		});
	}
}

// Below an eighth of its starting money the player only looks after its convoys; what its vehicles are worth counts
// as money.
TEST(FreightPlayerEvents, ItsVehiclesCountTowardsTheMoneyItNeedsToPlan)
{
	for (const auto &[what, fleet, plans] :
	    {std::tuple{"a fleet worth the starting money", true, true}, {"no fleet", false, false}}) {
		SCOPED_TRACE(what);
		run_isolated([fleet = fleet, plans = plans] {
			mine_and_mill_t f;
			finance_t *finance = f.ai()->get_finance();
			const sint64 floor = finance->get_starting_money() / 8;
			// Books the difference that brings the balance to one hundredth below the limit,
			// whatever the account held before.
			finance->book_account(floor - 1 - finance->get_account_balance());
			if (fleet) {
				// Adds vehicles worth the full starting money to the assets. The balance stays
				// under the limit, but balance and vehicles together are far above it.
				finance->update_assets(finance->get_starting_money(), road_wt);
			}
			// Without a fleet the player must not reach the state in any of the 2000 frames, so
			// that case always runs the full bound.
			EXPECT_EQ(f.run_until_state(ai_goods_t::NR_CHOOSE_TRANSPORT, 2000), plans);
		});
	}
}

TEST(FreightPlayerEvents, SwitchingOffGivesTheLinkUpAndAirStaysOff)
{
	run_isolated([] {
		mine_and_mill_t f;
		ai_goods_t *ai = f.ai();
		EXPECT_TRUE(ai->has_road_transport());
		EXPECT_FALSE(ai->has_rail_transport()) << "slot 2 builds no rail";
		EXPECT_TRUE(ai->has_ship_transport());
		ai->set_air_transport(true);
		EXPECT_FALSE(ai->has_air_transport());
		ASSERT_TRUE(f.run_until_state(ai_goods_t::NR_CHOOSE_TRANSPORT, 2000));
		// Switched off after the choice and before the building, so there is a link to give up and
		// nothing on the map to remove.
		ai->set_active(false);
		EXPECT_FALSE(ai->is_active());
		EXPECT_EQ(ai->get_state(), ai_goods_t::NR_INIT);
		EXPECT_EQ(ai->get_start_factory(), nullptr);
		EXPECT_EQ(ai->get_target_factory(), nullptr);
		EXPECT_EQ(ai->get_root_factory(), f.mill) << "the chain stays chosen";
		f.run(500);
		EXPECT_EQ(ai->get_state(), ai_goods_t::NR_INIT) << "an inactive player does nothing";
		EXPECT_TRUE(f.stops().empty());
	});
}

// Only the player is rotated, not the map, so the places are compared with the formula and not
// with tiles.
TEST(FreightPlayerEvents, RotationTurnsTheReservedPlaces)
{
	run_isolated([] {
		mine_and_mill_t f;
		ai_goods_t *ai = f.ai();
		ASSERT_TRUE(f.run_until_state(ai_goods_t::NR_BUILD_ROAD_ROUTE, 3000));
		const koord start = ai->get_start_place(), end = ai->get_end_place();
		const sint16 y_size = sint16(f.world->get_size().y - 1);
		ai->rotate90(y_size);
		// A quarter turn takes (x, y) to (y_size - y, x). With y_size = 19 the mine's place (6, 9)
		// would become (10, 6).
		EXPECT_EQ(ai->get_start_place(), koord(sint16(y_size - start.y), start.x));
		EXPECT_EQ(ai->get_end_place(), koord(sint16(y_size - end.y), end.x));
		// The unset place is turned like the others, so it comes out as (19, 0) and does not stay
		// (0, 0).
		EXPECT_EQ(ai->get_harbour_pos(), koord(sint16(y_size - 0), 0)) << "the harbour place of a new plan, (0,0)";
	});
}

TEST(FreightPlayerBuilding, TheNeighbourhoodHoldsEachTileOnce)
{
	// The tiles at the start, the distance, the count after and the first tile.
	const struct {
		std::vector<koord> tiles;
		uint16 distance;
		uint32 count;
	} cases[] = {
	    {{koord(5, 5)}, 1, 9},
	    {{koord(5, 5), koord(6, 5)}, 1, 12},
	    {{koord(5, 5)}, 2, 25},
	    {{koord(5, 5)}, 0, 1},
	};
	// One tile at distance 1 grows to 3 x 3 = 9. Two neighbours give 9 each with 6 shared, so 12.
	// Distance 2 gives 5 x 5 = 25, and distance 0 adds nothing.
	for (const auto &[tiles, distance, count] : cases) {
		vector_tpl<koord> list;
		for (const koord k : tiles) {
			list.append(k);
		}
		add_neighbourhood(list, distance);
		EXPECT_EQ(list.get_count(), count) << distance;
		EXPECT_EQ(list[0], tiles[0]) << "the given tile stays first";
		// Compares each pair once, which shows that overlapping surroundings add no tile twice.
		for (uint32 i = 0; i < list.get_count(); i++) {
			for (uint32 j = i + 1; j < list.get_count(); j++) {
				EXPECT_NE(list[i], list[j]);
			}
			// One column more is allowed in x because the second start tile of one case lies at x
			// = 6; both start tiles share y = 5.
			EXPECT_LE(std::abs(list[i].x - 5), distance + 1);
			EXPECT_LE(std::abs(list[i].y - 5), sint32(distance));
		}
	}
}

TEST(FreightPlayerRail, FromSlotThreeItLaysTrackBuildsStationsAndATrainThatCarriesCoal)
{
	run_isolated([] {
		mine_and_mill_t f(0, 3);
		ai_goods_t *ai = f.ai();
		ASSERT_TRUE(ai->has_rail_transport());
		// Waits for a convoy, not for a line: the train gets none, so build_link() would run to
		// its bound.
		for (int i = 0; i < 6000 && f.convoys().empty(); i++) {
			f.run(1);
		}
		const std::vector<convoihandle_t> trains = f.convoys();
		ASSERT_EQ(trains.size(), 1u) << "state " << ai->get_state();
		const convoihandle_t train = trains[0];
		ASSERT_NE(ai->get_rail_engine(), nullptr);
		ASSERT_NE(ai->get_rail_wagon(), nullptr);
		EXPECT_EQ(train->front()->get_desc(), ai->get_rail_engine());
		EXPECT_EQ(train->front()->get_desc()->get_waytype(), track_wt);
		// The engine and the wagons. With the smallest train checked below, 3 wagons, that makes 4
		// vehicles.
		EXPECT_EQ(train->get_vehicle_count(), 1 + ai->get_rail_car_count());
		EXPECT_GE(ai->get_rail_car_count(), 3);
		EXPECT_EQ(ai->get_rail_car_count() % 2, 1) << "an odd number of wagons";
		EXPECT_FALSE(train->get_line().is_bound()) << "trains run on their own schedule";
		ASSERT_EQ(train->get_schedule()->get_count(), 2u);
		// At its first stop the train waits for a full load.
		EXPECT_EQ(train->get_schedule()->get_entry(0).minimum_loading, 100);

		const std::vector<halthandle_t> stations = f.stops();
		ASSERT_EQ(stations.size(), 2u);
		int serving_mine = 0, serving_mill = 0;
		for (const halthandle_t &h : stations) {
			// The station type is a set of bits, as one station can serve several kinds of
			// transport.
			EXPECT_TRUE(h->get_station_type() & haltestelle_t::railstation);
			EXPECT_GE(h->get_tiles().get_count(), 2u) << "a station as long as the train";
			serving_mine += h->get_fab_list().is_contained(f.mine);
			serving_mill += h->get_fab_list().is_contained(f.mill);
		}
		EXPECT_EQ(serving_mine, 1);
		EXPECT_EQ(serving_mill, 1);
		// The player chooses the engine, so the overhead line is checked only when that engine
		// needs one.
		if (ai->get_rail_engine()->engine_type == vehicle_desc_t::electric) {
			const grund_t *gr = f.world->lookup_kartenboden(ai->get_start_place());
			EXPECT_NE(gr->get_wayobj(track_wt), nullptr) << "an electric train gets its overhead line";
		}

		sint64 received = 0;
		for (int month = 0; month < 12 && received == 0; month++) {
			f.run(4096);
			received = f.mill->get_input()[0].get_stat(0, GOODS_STAT_RECEIVED) +
			    f.mill->get_input()[0].get_stat(1, GOODS_STAT_RECEIVED);
		}
		EXPECT_GT(received, 0) << "coal arrives by train";
		EXPECT_GT(ai->get_finance()->get_history_veh_year(TT_RAILWAY, 0, ATV_REVENUE_GOOD), 0) << "and earns money";
	});
}

namespace {

// The mine lies well inside the sea, which starts at corner 22, and the mill well inland, so a
// link needs a ship part and a land part.
const koord SEA_MINE_AT(28, 9), INLAND_MILL_AT(8, 9);

/// The coal mine made a site in the sea, as an oil rig is, east of a shore that runs north to south at x = 21.
struct mine_at_sea_t : mine_and_mill_t {
	// as_sea_site() is an argument of the base constructor, so it has changed the mine's
	// description before the base places the mine. Called later, it would find a mine already
	// built on land rules.
	mine_at_sea_t() : mine_and_mill_t(as_sea_site(), GOODS_SLOT, INLAND_MILL_AT, SEA_MINE_AT, 22) {}

	static sint64 as_sea_site()
	{
		// The base constructor loads the pak set too late for this change; its own call then
		// returns at once.
		load_pakset_once();
		auto *mine = const_cast<factory_desc_t *>(factory_builder_t::get_desc("coal_mine"));
		// Sends place() down its branch for water factories.
		mine->placement = factory_desc_t::water;
		// Its station takes in goods as a rig's does.
		const_cast<building_desc_t *>(mine->get_building())->enables |= building_desc_t::ENABLES_FREIGHT;
		// As the base constructor's money argument, 0 means the default starting money.
		return 0;
	}

	std::vector<linehandle_t> lines_of(velline_t::linetype type) const
	{
		std::vector<linehandle_t> out;
		for (const linehandle_t &line : lines()) {
			if (line->get_linetype() == type) {
				out.push_back(line);
			}
		}
		return out;
	}

	// Tests the dock bit alone, so a dock that also has a truck stop in its station is counted.
	std::vector<halthandle_t> docks() const
	{
		std::vector<halthandle_t> out;
		for (const halthandle_t &h : stops()) {
			if (h->get_station_type() & haltestelle_t::dock) {
				out.push_back(h);
			}
		}
		return out;
	}
};

} // namespace

TEST_F(FreightPlayer, AMineAtSeaGetsADockShipsAndTrucksThatBringItsCoalToTheMill)
{
	run_isolated([] {
		const mine_at_sea_t f;
		ai_goods_t *ai = f.ai();
		// Waits for the truck line in particular, since build_link() would already end at a ship
		// line.
		for (int i = 0; i < 8000 && f.lines_of(velline_t::truckline).empty(); i++) {
			f.run(1);
		}
		ASSERT_EQ(f.lines_of(velline_t::shipline).size(), 1u) << "state " << ai->get_state();
		ASSERT_EQ(f.docks().size(), 1u);
		const halthandle_t dock = f.docks()[0];
		const linehandle_t ships = f.lines_of(velline_t::shipline)[0];
		ASSERT_GE(ships->count_convoys(), 1u);
		EXPECT_EQ(ships->get_convoy(0)->front()->get_desc()->get_waytype(), water_wt);
		const schedule_t *sailing = ships->get_schedule();
		ASSERT_EQ(sailing->get_count(), 2u);
		EXPECT_TRUE(f.world->lookup(sailing->get_entry(0).pos)->is_water());
		// The schedule names a water tile and not the dock itself; that tile must belong to the
		// dock's station or nothing could be unloaded there.
		EXPECT_EQ(haltestelle_t::get_halt(sailing->get_entry(0).pos, ai), dock) << "the ships unload at the dock";
		EXPECT_EQ(sailing->get_entry(0).minimum_loading, 0);
		EXPECT_EQ(sailing->get_entry(1).pos.get_2d(), SEA_MINE_AT) << "and load at the mine";
		// Ships wait at the mine until they are full, and at the dock, with 0, they leave again
		// without waiting for cargo.
		EXPECT_EQ(sailing->get_entry(1).minimum_loading, 100);

		// The land part starts on the tile behind the dock, in the dock's station, and ends at the mill.
		ASSERT_EQ(f.lines_of(velline_t::truckline).size(), 1u);
		const schedule_t *driving = f.lines_of(velline_t::truckline)[0]->get_schedule();
		ASSERT_EQ(driving->get_count(), 2u);
		EXPECT_EQ(driving->get_entry(0).pos.get_2d(), koord(20, 9));
		// Ships and trucks must use the same station, as the coal changes from one to the other
		// there.
		EXPECT_EQ(haltestelle_t::get_halt(driving->get_entry(0).pos, ai), dock);
		const halthandle_t at_mill = haltestelle_t::get_halt(driving->get_entry(1).pos, ai);
		ASSERT_TRUE(at_mill.is_bound());
		EXPECT_TRUE(at_mill->get_fab_list().is_contained(f.mill));
		EXPECT_TRUE(f.road_joins(koord(20, 9), driving->get_entry(1).pos.get_2d()));

		sint64 received = 0;
		for (int month = 0; month < 12 && received == 0; month++) {
			f.run(4096);
			received = f.mill->get_input()[0].get_stat(0, GOODS_STAT_RECEIVED) +
			    f.mill->get_input()[0].get_stat(1, GOODS_STAT_RECEIVED);
		}
		EXPECT_GT(received, 0) << "coal comes ashore by ship and reaches the mill by truck";
		EXPECT_GT(ai->get_finance()->get_history_veh_year(TT_SHIP, 0, ATV_REVENUE_GOOD), 0) << "the ships earn";
		// Checked again after the months of service, when the player has had time to plan anew.
		EXPECT_EQ(f.docks().size(), 1u) << "the link is not built again";

		const map_picture_t picture(f.world.get(), W, H, koord3d(W / 2, H / 2, 0));
		map_picture_t::save(VELU_PROGRAM_DIR "../test/ai_goods/ships/");
		// Both tiles lie on the shore at x = 21 and have the same slope, so the difference comes
		// from the dock.
		EXPECT_GT(picture.differing(koord(21, 9), koord(21, 16)), 40) << "the dock stands out from the plain shore";
	});
}

TEST(FreightPlayerShips, WithoutMoneyForAShipItBuildsNoDockAndNoLine)
{
	run_isolated([] {
		const mine_at_sea_t f;
		ai_goods_t *ai = f.ai();
		// The state before the dock is built, where the money can still be changed in time.
		ASSERT_TRUE(f.run_until_state(ai_goods_t::NR_BUILD_WATER_ROUTE, 4000)) << "state " << ai->get_state();
		const sint64 dock =
		    hausbauer_t::get_random_station(building_desc_t::harbour, water_wt, 0, building_desc_t::ENABLES_FREIGHT)
		        ->get_price(f.world->get_settings());
		const sint64 ship = vehicle_builder_t::get_info("cargo_ship")->get_price();
		// Net wealth less balance is what the other assets are worth. Taking it off the balance
		// makes the net wealth itself dock plus half a ship, so the sum falls short by either
		// measure.
		finance_t *finance = ai->get_finance();
		// Enough for the dock and half a ship.
		finance->set_account_balance(dock + ship / 2 - (finance->get_netwealth() - finance->get_account_balance()));
		const sint64 before = finance->get_account_balance();
		for (int i = 0; i < 200 && ai->get_state() == ai_goods_t::NR_BUILD_WATER_ROUTE; i++) {
			f.run(1);
		}
		ASSERT_NE(ai->get_state(), ai_goods_t::NR_BUILD_WATER_ROUTE);
		EXPECT_TRUE(f.lines_of(velline_t::shipline).empty()) << "no line without ships";
		EXPECT_TRUE(f.docks().empty()) << "no dock that no ship serves";
		// An unchanged balance shows that no dock was built and then removed at a cost.
		EXPECT_EQ(finance->get_account_balance(), before);
	});
}

TEST(FreightPlayerConvoys, OnlyAnOldConvoyThatCarriedNothingAndEarnedNothingIsRetired)
{
	// Months since purchase, profit and goods booked this month, and whether the convoy goes.
	for (const auto &[age, profit, carried, retired] :
	    {std::tuple{8, 0, 0, true}, {6, 0, 0, false}, {8, 100000, 10, false}, {8, 0, 10, false}}) {
		run_isolated([age = age, profit = profit, carried = carried, retired = retired] {
			mine_and_mill_t f;
			f.build_link();
			// The convoys are about to be checked but have not been yet, so the figures booked
			// below are what that check sees.
			ASSERT_TRUE(f.run_until_state(ai_goods_t::NR_CHECK_CONVOYS, 100));
			const std::vector<convoihandle_t> trucks = f.convoys();
			ASSERT_GE(trucks.size(), 2u);
			// A retired convoy may stay in the list for a while, so those already marked for
			// destruction are not counted.
			const auto running = [&] {
				size_t n = 0;
				for (const convoihandle_t &c : f.convoys()) {
					n += c->get_state() != convoi_t::SELF_DESTRUCT;
				}
				return n;
			};
			// Every truck young and busy but the one under test.
			for (const convoihandle_t &c : trucks) {
				c->book(1000, CONVOI_TRANSPORTED_GOODS);
				c->book(1000000, CONVOI_PROFIT);
			}
			const convoihandle_t test = trucks.back();
			// Takes back what the loop booked, so the truck under test starts from its own figures
			// before the values of the case are added.
			test->book(-1000, CONVOI_TRANSPORTED_GOODS);
			test->book(-1000000, CONVOI_PROFIT);
			test->book(carried, CONVOI_TRANSPORTED_GOODS);
			test->book(profit, CONVOI_PROFIT);
			// Moves the purchase back in time. Of the idle trucks the one of 8 months must go and
			// the one of 6 must stay, so the age limit lies between them.
			test->front()->set_purchase_month(f.world->get_current_month() - age);
			const size_t before = running();
			// Back at the start of the cycle the check of the convoys is complete.
			ASSERT_TRUE(f.run_until_state(ai_goods_t::NR_INIT, 2000));
			EXPECT_EQ(running(), retired ? before - 1 : before) << age << " months, profit " << profit;
			EXPECT_EQ(f.lines().size(), 1u) << "the line keeps its other trucks";
		});
	}
}

TEST(FreightPlayerConvoys, NearFactoriesGetStopsThatServeOneEachAndNoTruckWaitsLongBehindOneThatLoads)
{
	run_isolated([] {
		// Two squares between the mine and the mill: their catchments overlap.
		mine_and_mill_t f(0, GOODS_SLOT, koord(MINE_AT.x + 4, MINE_AT.y));
		f.build_link();
		ASSERT_EQ(f.lines().size(), 1u) << "state " << f.ai()->get_state();
		const std::vector<halthandle_t> stops = f.stops();
		ASSERT_EQ(stops.size(), 2u);
		for (const halthandle_t &h : stops) {
			const bool mine = h->get_fab_list().is_contained(f.mine), mill = h->get_fab_list().is_contained(f.mill);
			// Two bools that differ: the stop serves one of the factories and not both or neither.
			EXPECT_NE(mine, mill) << "the stop at " << h->get_basis_pos().get_str() << " serves one factory";
		}
		EXPECT_GE(koord_distance(stops[0]->get_basis_pos(), stops[1]->get_basis_pos()), 3u);
		ASSERT_GE(f.convoys().size(), 2u);

		// The mine stops: the truck at the loading stop never fills. Over three months no truck may stand longer
		// than ten days waiting to drive on.
		f.run(f.world->get_ticks_per_world_month() / 64 / 2);
		f.mine->set_base_production(0);
		// 4096 frames over 30 days, rounded down to 136.
		const int frames_per_day = int(f.world->get_ticks_per_world_month() / 64 / 30);
		// Trucks are followed by their place in the list. The size is fixed here, and the loop
		// below ignores trucks beyond it.
		std::vector<int> waited(f.convoys().size(), 0), longest(f.convoys().size(), 0);
		for (int frame = 0; frame < 90 * frames_per_day; frame++) {
			f.run(1);
			const std::vector<convoihandle_t> trucks = f.convoys();
			for (size_t i = 0; i < trucks.size() && i < waited.size(); i++) {
				const sint32 state = trucks[i]->get_state();
				const bool waits = state == convoi_t::WAITING_FOR_CLEARANCE ||
				    state == convoi_t::WAITING_FOR_CLEARANCE_ONE_MONTH ||
				    state == convoi_t::WAITING_FOR_CLEARANCE_TWO_MONTHS;
				// Any frame in which the truck does not wait sets the count back to 0, so longest
				// holds the longest unbroken wait and not the sum.
				waited[i] = waits ? waited[i] + 1 : 0;
				longest[i] = std::max(longest[i], waited[i]);
			}
		}
		for (size_t i = 0; i < longest.size(); i++) {
			// Ten days are 1360 frames, out of the 12240 that were played.
			EXPECT_LT(longest[i], 10 * frames_per_day)
			    << "truck " << i << " waited " << longest[i] / frames_per_day << " days behind another";
		}
	});
}

TEST(FreightPlayerConvoys, ALinkWhoseTrucksCarriedNothingIsRetiredAndNotBuiltAgainAtOnce)
{
	run_isolated([] {
		mine_and_mill_t f;
		f.build_link();
		ASSERT_EQ(f.lines().size(), 1u);
		// Stopped as soon as the line exists, so the trucks find hardly anything to carry and grow
		// old without earning.
		f.mine->set_base_production(0);
		const uint32 month = f.world->get_ticks_per_world_month() / 64;
		// Fourteen months leave room for the trucks to pass the age at which idle ones are
		// retired; the loop ends as soon as the last is gone.
		for (uint32 i = 0; i < 14 * month && !f.convoys().empty(); i++) {
			f.run(1);
		}
		ASSERT_TRUE(f.convoys().empty()) << "the trucks that carry nothing are retired";
		// Without this block the player would pick the same link again, as the mine and the mill
		// still stand unconnected.
		EXPECT_TRUE(f.ai()->is_forbidden(f.mine, f.mill, goods_manager_t::get_info("Coal")));
		f.run(int(3 * month));
		EXPECT_TRUE(f.lines().empty()) << "the same link is not built again months later";
		EXPECT_TRUE(f.convoys().empty());
	});
}

TEST(FreightPlayerConvoys, AConvoyWithoutRouteOfTheComputerPlayerDestroysItself)
{
	run_isolated([] {
		mine_and_mill_t f;
		f.build_link();
		const std::vector<convoihandle_t> trucks = f.convoys();
		ASSERT_FALSE(trucks.empty());
		const convoihandle_t cnv = trucks[0];
		// The result tells whether the player dealt with the convoy: false while it drives, true
		// once it has no route.
		EXPECT_FALSE(f.ai()->report_vehicle_problem(cnv, koord3d(1, 1, 0))) << "a convoy that drives is left alone";
		cnv->set_state(convoi_t::NO_ROUTE);
		EXPECT_TRUE(f.ai()->report_vehicle_problem(cnv, koord3d(1, 1, 0)));
		// The handle is tested first, since a convoy already destroyed can no longer be asked for
		// its state.
		EXPECT_TRUE(!cnv.is_bound() || cnv->get_state() == convoi_t::SELF_DESTRUCT);
	});
}

// Whether the convoy goes must not depend on the company a machine plays: in a network game every machine decides
// alike, and only a single-player game keeps the convoy of the company the player has taken over.
TEST(FreightPlayerConvoys, AConvoyWithoutRouteGoesOnEveryMachineOfANetworkGame)
{
	const struct {
		bool network, played_here, destroyed;
	} cases[] = {
	    {false, false, true},
	    {false, true, false},
	    {true, false, true},
	    {true, true, true},
	};
	for (const auto &[network, played_here, destroyed] : cases) {
		SCOPED_TRACE(testing::Message() << "network " << network << ", played here " << played_here);
		run_isolated([network, played_here, destroyed] {
			mine_and_mill_t f;
			f.build_link();
			const std::vector<convoihandle_t> trucks = f.convoys();
			ASSERT_FALSE(trucks.empty());
			const convoihandle_t cnv = trucks[0];
			if (played_here) {
				// Done only after the trucks exist, so the player builds its link as a computer
				// player in each case.
				f.world->switch_active_player(f.slot, true);
				ASSERT_EQ(f.world->get_active_player(), f.ai());
			}
			cnv->set_state(convoi_t::NO_ROUTE);
			// The switch is global, so it is on only for the one call that is tested and the rest
			// of the run stays a local game.
			env_t::networkmode = network;
			f.ai()->report_vehicle_problem(cnv, koord3d(1, 1, 0));
			env_t::networkmode = false;
			EXPECT_EQ(!cnv.is_bound() || cnv->get_state() == convoi_t::SELF_DESTRUCT, destroyed);
		});
	}
}

TEST(FreightPlayerEvents, AFactoryTheWorldRemovesInTheMiddleOfAPlanIsDroppedBeforeUse)
{
	run_isolated([] {
		mine_and_mill_t f;
		ai_goods_t *ai = f.ai();
		ASSERT_TRUE(f.run_until_state(ai_goods_t::NR_BUILD_ROAD_ROUTE, 3000));
		ai->block_connection(f.mine, f.mill, goods_manager_t::get_info("Coal"));
		// Unlike the test that only gives the notice, this removes the mine itself, so f.mine must
		// not be used from here on.
		ASSERT_TRUE(f.world->rem_fab(f.mine));
		// Enough frames for the player to take up its plan again and come upon the factory that is
		// gone.
		f.run(400);
		EXPECT_EQ(ai->get_start_factory(), nullptr);
		EXPECT_TRUE(ai->get_blocked_connections().empty());
		EXPECT_TRUE(f.lines().empty()) << "nothing is built for a link that went";
	});
}

// The plan carries what the supplier makes less what it already delivered last month, which its output counts in
// whole goods: a mine that shipped all it makes gets the fewest trucks.
TEST(FreightPlayerPlan, WhatTheSupplierDeliveredLastMonthIsTakenOffWhatTheTrucksCarry)
{
	run_isolated([] {
		// The trucks planned for a mine that delivered so much last month; -1 when no road plan comes.
		const auto trucks_for = [](sint64 delivered) {
			// Each call builds its own world from the same random state, so the two plans differ
			// only in what the mine delivered.
			mine_and_mill_t f;
			// High production at both ends, so the mill's demand does not hide the difference in
			// supply.
			f.mine->set_base_production(2000);
			f.mill->set_base_production(2000);
			// Index 1 is last month. The plan must come before the figures move on, and the bound
			// of 3000 frames is shorter than a month of 4096.
			f.mine->get_output()[0].statistics[1][GOODS_STAT_RECEIVED] = delivered;
			return f.run_until_state(ai_goods_t::NR_BUILD_ROAD_ROUTE, 3000) ? f.ai()->get_road_car_count() : -1;
		};
		const sint32 unserved = trucks_for(0), served = trucks_for(1 << 20);
		EXPECT_GT(unserved, served) << "a mine that delivers nothing yet gets more trucks";
		// This also fails when no plan came, as that would give -1, which the comparison above
		// would let pass.
		EXPECT_EQ(served, 2) << "one that ships all it makes the fewest";
	});
}

TEST(FreightPlayerGeneratedWorld, OnAGeneratedMapWithIndustryItConnectsALinkThatDeliversAndEarns)
{
	run_isolated([] {
		load_pakset_once();
		settings_t sets = env_t::default_settings;
		sets.size_x = 128;
		sets.size_y = 128;
		sets.city_count = 3;
		sets.factory_count = 10;
		sets.tourist_attractions = 0;
		sets.use_timeline = 0;
		sets.bits_per_month = 18;
		sets.climate_borders[mediterran_climate] = sets.climate_borders[tropic_climate];
		// Set before init here, unlike in the fixture, because init is given no heights and
		// generates the map from this state.
		setvelrand(11, 0);
		auto world = std::make_unique<karte_t>();
		world->init(&sets, nullptr);
		world->call_change_player_tool(1, GOODS_SLOT, 2, false);
		auto *ai = static_cast<ai_goods_t *>(world->get_player(GOODS_SLOT));
		ASSERT_NE(ai, nullptr);
		const auto run = [&](int frames) {
			for (int i = 0; i < frames && world->get_player(GOODS_SLOT); i++) {
				world->sync_step(64, true, false);
				world->step();
			}
		};
		// Stops right when the truck line stands, while the player still holds the factories and
		// goods of that plan.
		for (int i = 0; i < 20000 && ai->get_state() != ai_goods_t::NR_ROAD_BUILT; i++) {
			run(1);
		}
		ASSERT_EQ(ai->get_state(), ai_goods_t::NR_ROAD_BUILT) << "a truck line is built";
		// Kept in locals, because the player moves on to other links in the months that follow.
		const fabrik_t *consumer = ai->get_target_factory();
		const goods_desc_t *goods = ai->get_freight();
		ASSERT_NE(consumer, nullptr);
		EXPECT_NE(ai->get_start_factory(), nullptr);
		// The consumer is whichever the player chose and may take several goods, so only the
		// inputs of the planned kind are added up.
		const auto received = [&] {
			sint64 sum = 0;
			for (const ware_production_t &in : consumer->get_input()) {
				if (in.type == goods) {
					sum += in.get_stat(0, GOODS_STAT_RECEIVED) + in.get_stat(1, GOODS_STAT_RECEIVED);
				}
			}
			return sum;
		};
		for (int month = 0; month < 12 && received() == 0; month++) {
			run(4096);
		}
		EXPECT_GT(received(), 0) << goods->get_name() << " arrives at " << consumer->get_name();
		// Four more months, so that trucks have time to bring in revenue before the finances are
		// read.
		run(4 * 4096);
		EXPECT_GT(ai->get_finance()->get_history_veh_year(TT_ROAD, 0, ATV_REVENUE_GOOD), 0);
		EXPECT_GE(ai->get_finance()->get_netwealth(), 0);
	});
}

} // namespace
