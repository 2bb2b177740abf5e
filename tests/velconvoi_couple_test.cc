/*
 * Puts two trains on a small rail world and checks when they join into a chain, how the chain
 * drives and parts, and how it comes back from a saved game. In the tests, the first train runs to
 * the shared stop with WAIT_FOR_COUPLING until it is LOADING, and the second then follows with
 * TRY_COUPLING. The leader's get_coupling_convoi() holds the follower's handle, and the direction
 * in which the waiting train will leave decides which of the two leads. The worlds own a
 * couple_fixture_t that holds the map, so convoy pointers are good only until that world is
 * replaced, and after a load the convoys are found again by id.
 */
#include <gmock/gmock.h>

#include "bauer/hausbauer.h"
#include "descriptor/building_desc.h"
#include "gui/velwin.h"
#include "obj/gebaeude.h"
#include "support/stream_fixture.h"
#include "vehicle/rail_support.h"

using namespace testing;

namespace {

// Used as a plain helper object, not as a fixture that gtest runs: the worlds below create it with
// make_unique and reach it through a pointer. The using lines make the inherited names public so
// that code outside the class can call them. gtest does not call SetUp or TearDown on such an
// object, so just its constructor and destructor do work.
class couple_fixture_t : public rail_world_test_t {
public:
	// testing::Test declares TestBody pure virtual. Without this empty body the class would be
	// abstract and make_unique could not create it.
	void TestBody() override {}
	using goods_world_test_t::none;
	using rail_world_test_t::block;
	using rail_world_test_t::choose;
	using rail_world_test_t::coach;
	using rail_world_test_t::engine;
	using rail_world_test_t::holder;
	using rail_world_test_t::player;
	using rail_world_test_t::rail_stop;
	using rail_world_test_t::run;
	using rail_world_test_t::signal_at;
	using rail_world_test_t::surface;
	using rail_world_test_t::track_on;
	using rail_world_test_t::track_row;
	using rail_world_test_t::track_tile;
	using rail_world_test_t::train_at;
	using rail_world_test_t::vehicle;
	using rail_world_test_t::world;
};

/// Track along row 5 with a station on (8, 5) and (9, 5); a waypoint at (13, 5) behind it.
class ConvoyCoupling : public stream_test_t {
protected:
	ConvoyCoupling() { build_world(); }
	~ConvoyCoupling() override
	{
		// Windows are closed while the world still exists. The world then goes before the building
		// registry is reset, which needs the explicit f.reset(), because members are otherwise
		// destroyed after this body has run.
		destroy_all_win(true);
		f.reset();
		hausbauer_t::reset();
	}

	// Kept apart from the constructor because the load test calls it again for its second case,
	// after it has dropped the first world and reset the registry.
	void build_world()
	{
		f = std::make_unique<couple_fixture_t>();
		f->track_row(1, 14, 5);
		f->rail_stop({koord(8, 5), koord(9, 5)}, "Halt");
		// The station's building is named as the pak set would name it, so that its tiles, and so the station,
		// outlive a load.
		const auto *building = static_cast<const gebaeude_t *>(f->surface(8, 5)->suche_obj(obj_t::gebaeude));
		// The tile hands the description out as const, and the cast lets the test put a name into
		// it. The description gets a bare pointer to stop_name, so that member has to live as long
		// as the description is in use.
		auto *desc = const_cast<building_desc_t *>(building->get_tile()->building);
		stop_name.text = "CoupleTrainStop";
		desc->children[0] = &stop_name;
		hausbauer_t::register_desc(desc);
	}

	/// A train from (x, 5) to the station, where its entry has the coupling mode, then to the given place.
	convoi_t *train(sint16 x, uint8 mode, koord then, std::vector<const vehicle_desc_t *> kinds)
	{
		convoi_t *cnv = f->train_at(x, 5, {koord(8, 5), then}, kinds);
		// Entry 0 is the station and entry 1 the place after it. The assignment replaces the whole
		// flag set of the entry, and it comes before start() so that the first trip already runs
		// under the mode.
		cnv->get_schedule()->access_entry(0).stop_flags = mode;
		cnv->start();
		return cnv;
	}

	/// The waiting train at the station, and the one that arrives and couples to it.
	std::pair<convoi_t *, convoi_t *> coupled_pair()
	{
		// The waiting train starts at x 6 and the arriving one at x 2, on the same track and
		// behind it, so both come in from the west. Both go on to (13, 5); the test of parting
		// schedules changes just that second place, and there the trains do not couple.
		convoi_t *waiting = train(6, schedule_entry_t::WAIT_FOR_COUPLING, koord(13, 5), {f->engine});
		f->run({waiting}, 3000, [&] { return waiting->get_state() == convoi_t::LOADING; });
		convoi_t *arriving = train(2, schedule_entry_t::TRY_COUPLING, koord(13, 5), {f->engine, f->coach});
		// Stopped right after the coupling, before the stop work of the next world step lets the chain leave.
		for (int frame = 0; frame < 4000 && !waiting->get_coupling_convoi().is_bound(); frame++) {
			waiting->sync_step(64);
			arriving->sync_step(64);
			// The handle is tested again here because the two sync_step calls may just have
			// coupled the trains. The loop condition alone would notice it one world step too
			// late.
			if (!waiting->get_coupling_convoi().is_bound()) {
				f->world->step();
			}
		}
		// If the trains did not couple within the frame limit, the pair comes back unbound, so
		// callers assert the binding before they use it.
		return {waiting, arriving};
	}

	text_desc_t stop_name;
	std::unique_ptr<couple_fixture_t> f;
};

TEST_F(ConvoyCoupling, TheArrivingTrainCouplesBehindTheWaitingOneAndTheChainDrivesAsOne)
{
	auto [waiting, arriving] = coupled_pair();
	ASSERT_EQ(waiting->get_coupling_convoi().get_rep(), arriving) << convoi_t::state_names[arriving->get_state()];
	EXPECT_EQ(arriving->get_state(), convoi_t::COUPLED_LOADING);
	// Only the chain's ends carry the leading and last flags.
	EXPECT_TRUE(waiting->front()->is_leading());
	EXPECT_FALSE(waiting->back()->is_last());
	EXPECT_FALSE(arriving->front()->is_leading());
	EXPECT_TRUE(arriving->back()->is_last());
	// Three vehicles of 8 units give 24. A vehicle of 8 units takes 128 of the 256 steps of a
	// tile, so a tile holds 16 units and the chain needs two tiles, where the leader's engine
	// alone would need one.
	EXPECT_EQ(waiting->get_entire_convoy_length(), 24u);
	EXPECT_EQ(waiting->get_tile_length(true), 2);
	// The chain leaves together: the follower keeps one vehicle length behind the leader's last vehicle.
	const auto driven = [](const convoi_t *c) {
		return std::pair(c->get_total_distance_traveled(), c->get_financial_history(0, CONVOI_OPERATIONS));
	};
	// The trains started from different tiles, so their totals already differ when they couple.
	// Just the growth from here on can be compared between the two.
	const auto leader_before = driven(waiting), follower_before = driven(arriving);
	const int frames = f->run({waiting, arriving}, 6000, [&] { return waiting->front()->get_pos().x == 13; });
	ASSERT_GE(frames, 0) << convoi_t::state_names[waiting->get_state()];
	// Each convoy of the chain books its own tiles and running costs.
	EXPECT_EQ(driven(arriving).first - follower_before.first, driven(waiting).first - leader_before.first);
	// Rules out that the equality above holds merely because neither convoy moved.
	EXPECT_GT(driven(waiting).first, leader_before.first);
	// Costs are booked as negative amounts, so a convoy that pays for running ends with a lower
	// figure than before.
	EXPECT_LT(driven(arriving).second, follower_before.second) << "the follower's running costs";
	EXPECT_EQ(arriving->get_state(), convoi_t::COUPLED);
	EXPECT_EQ(arriving->get_akt_speed(), waiting->get_akt_speed());
	// Place along the row in steps, 256 to a tile, which works because the chain drives east and
	// steps grow with x. With the leader at x 13 and step 0, that is 3328, the follower's front
	// belongs near 3200, which is x 12 and step 128. The check allows 16 steps either way.
	const sint32 leader_x = waiting->front()->get_pos().x * 256 + waiting->front()->get_steps();
	const sint32 follower_x = arriving->front()->get_pos().x * 256 + arriving->front()->get_steps();
	EXPECT_NEAR(leader_x - follower_x, 128, 16);
}

TEST_F(ConvoyCoupling, SchedulesThatPartAfterTheStationNeverCouple)
{
	convoi_t *waiting = train(6, schedule_entry_t::WAIT_FOR_COUPLING, koord(13, 5), {f->engine});
	f->run({waiting}, 3000, [&] { return waiting->get_state() == convoi_t::LOADING; });
	convoi_t *arriving = train(2, schedule_entry_t::TRY_COUPLING, koord(12, 5), {f->engine, f->coach});
	// The refusal is checked directly first. The condition of the next run is always false, so the
	// trains then drive for the full 1500 frames and get the chance to couple on the way.
	EXPECT_FALSE(arriving->can_start_coupling(waiting));
	f->run({waiting, arriving}, 1500, [] { return false; });
	EXPECT_FALSE(waiting->get_coupling_convoi().is_bound());
	EXPECT_FALSE(arriving->get_coupling_convoi().is_bound());
}

TEST_F(ConvoyCoupling, UncouplingAtTheStopLeavesTheFollowerLoadingAndLeading)
{
	auto [waiting, arriving] = coupled_pair();
	ASSERT_TRUE(waiting->get_coupling_convoi().is_bound());
	// The returned handle names the train that was let go. It changes from COUPLED_LOADING to
	// LOADING, and the flags at the cut are set again, as both trains now have two ends of their
	// own. A second call finds no follower and returns an unbound handle.
	EXPECT_EQ(waiting->uncouple_convoi().get_rep(), arriving);
	EXPECT_EQ(arriving->get_state(), convoi_t::LOADING);
	EXPECT_TRUE(arriving->front()->is_leading());
	EXPECT_TRUE(waiting->back()->is_last());
	EXPECT_FALSE(waiting->uncouple_convoi().is_bound());
}

TEST_F(ConvoyCoupling, ADrivingChainComesBackFromASavedGameAsAChain)
{
	auto [waiting, arriving] = coupled_pair();
	ASSERT_TRUE(waiting->get_coupling_convoi().is_bound());
	// x 11 lies past the platform, which ends at x 9, and before the waypoint at x 13, so the game
	// is saved while the chain is on open track.
	f->run({waiting, arriving}, 3000, [&] { return waiting->front()->get_pos().x == 11; });
	ASSERT_EQ(waiting->get_state(), convoi_t::DRIVING);
	ASSERT_EQ(arriving->get_state(), convoi_t::COUPLED);
	// The convoy pointers die with the old world, while the ids are written to the game and find
	// the same convoys after the load.
	const uint16 leader = waiting->self_handle().get_id(), follower = arriving->self_handle().get_id();
	const std::string bytes = save([&](loadsave_t &file) { f->world->save(&file, true); }, loadsave_t::binary);
	// The old world is destroyed first. With the assignment alone, make_unique would build the new
	// world while the old one was still alive.
	f->world.reset();
	f->world = std::make_unique<karte_t>();
	write_file(path, bytes);
	loadsave_t file;
	ASSERT_TRUE(file.rd_open(path.c_str()));
	ASSERT_TRUE(f->world->load(&file));
	convoi_t *front = nullptr, *back = nullptr;
	for (const convoihandle_t &c : f->world->convoys()) {
		(c.get_id() == leader ? front : back) = c.get_rep();
	}
	// The loop puts a convoy that is not the leader into back, so both pointers are set only if
	// both trains came back. The id check that follows proves that back is the follower.
	ASSERT_TRUE(front && back);
	ASSERT_EQ(front->get_coupling_convoi().get_id(), follower);
	EXPECT_EQ(front->get_state(), convoi_t::DRIVING);
	EXPECT_EQ(back->get_state(), convoi_t::COUPLED);
	EXPECT_TRUE(front->front()->is_leading());
	EXPECT_FALSE(back->front()->is_leading());
	EXPECT_FALSE(front->back()->is_last());
	EXPECT_TRUE(back->back()->is_last());
	// Driven by the leader alone, the follower keeps its place behind it up to the waypoint.
	const int frames = f->run({front, back}, 6000, [&] { return front->front()->get_pos().x == 13; });
	ASSERT_GE(frames, 0) << convoi_t::state_names[front->get_state()];
	EXPECT_EQ(front->get_coupling_convoi().get_rep(), back);
	const sint32 leader_x = front->front()->get_pos().x * 256 + front->front()->get_steps();
	const sint32 follower_x = back->front()->get_pos().x * 256 + back->front()->get_steps();
	EXPECT_NEAR(leader_x - follower_x, 128, 16);
}

TEST_F(ConvoyCoupling, ATrainMeetingItsPartnerHeadOnTakesItAlongBackTheWayItCame)
{
	// The partner came from the east and leaves westward, toward the arriving train.
	convoi_t *waiting = train(13, schedule_entry_t::WAIT_FOR_COUPLING, koord(2, 5), {f->engine});
	f->run({waiting}, 3000, [&] { return waiting->get_state() == convoi_t::LOADING; });
	ASSERT_EQ(waiting->get_state(), convoi_t::LOADING);
	ASSERT_EQ(waiting->front()->get_pos().x, 8);
	// Coming from the east, the partner runs through x 9 and stops with its front on x 8, and its
	// next stop at x 2 lies further west. The arriving train comes from that side, so it will
	// lead, and the binding is awaited on arriving, not on waiting as in coupled_pair().
	EXPECT_EQ(waiting->get_coupling_heading(), ribi_t::west);
	convoi_t *arriving = train(3, schedule_entry_t::TRY_COUPLING, koord(2, 5), {f->engine, f->coach});
	const int frames = f->run({waiting, arriving}, 4000, [&] { return arriving->get_coupling_convoi().is_bound(); });
	ASSERT_GE(frames, 0) << convoi_t::state_names[arriving->get_state()] << " at "
	                     << arriving->front()->get_pos().get_str();
	ASSERT_EQ(arriving->get_coupling_convoi().get_rep(), waiting);
	bool lost = false;
	const int back = f->run({waiting, arriving}, 6000, [&] {
		// Remembers NO_ROUTE once it has been seen and ends the run at once, so a state that lasts
		// a single frame still fails the test.
		lost = lost || arriving->get_state() == convoi_t::NO_ROUTE;
		return lost || arriving->front()->get_pos().x == 2;
	});
	ASSERT_GE(back, 0) << convoi_t::state_names[arriving->get_state()] << " at "
	                   << arriving->front()->get_pos().get_str();
	EXPECT_FALSE(lost);
	EXPECT_EQ(arriving->get_coupling_convoi().get_rep(), waiting);
	const koord3d tail = arriving->back()->get_pos(), next = waiting->front()->get_pos();
	EXPECT_LE(std::abs(tail.x - next.x), 1) << tail.get_str() << " " << next.get_str();
	// The chain is 24 units long, one and a half tiles. With its front on x 2 its tail stands on x
	// 3 or 4, so from x 5 on the track must have been released.
	for (sint16 x = 5; x <= 13; x++) {
		EXPECT_EQ(f->holder(x, 5), 0) << "nothing is held behind the chain at x " << x;
	}
}

TEST_F(ConvoyCoupling, ATrainWaitingForCouplingStillWaitsAfterLoadingAndTakesItsPartner)
{
	struct load_case {
		const char *name;
		/// The arriving train is saved too, driving up to its partner with its coupling point found.
		bool arriving_saved;
	};
	const load_case cases[] = {
	    {"the partner arrives after the load", false},
	    {"the partner was driving up to it", true},
	};
	for (const auto &[name, arriving_saved] : cases) {
		SCOPED_TRACE(name);
		// The first case uses the world from the constructor. Each round ends with f empty, so the
		// next one starts from a new world with the station's description registered again.
		if (!f) {
			build_world();
		}
		convoi_t *waiting = train(6, schedule_entry_t::WAIT_FOR_COUPLING, koord(13, 5), {f->engine});
		f->run({waiting}, 3000, [&] { return waiting->get_state() == convoi_t::LOADING; });
		// Twenty more frames give the train time to leave if it were not held back. It must still
		// be LOADING, which shows that the wait for a partner keeps it there.
		f->run({waiting}, 20, [] { return false; });
		ASSERT_EQ(waiting->get_state(), convoi_t::LOADING);
		ASSERT_TRUE(waiting->is_waiting_for_coupling());
		const ribi_t::ribi heading = waiting->get_coupling_heading();
		EXPECT_EQ(heading, ribi_t::east) << "it leaves toward the waypoint";
		const koord3d at = waiting->front()->get_pos();
		const uint16 waiting_id = waiting->self_handle().get_id();
		uint16 point = convoi_t::INVALID_INDEX;
		if (arriving_saved) {
			convoi_t *arriving = train(2, schedule_entry_t::TRY_COUPLING, koord(13, 5), {f->engine, f->coach});
			// Stops in the window between finding the coupling point and coupling: the arriving
			// train still drives and the partner is not yet bound. The index is kept to compare it
			// with the loaded one.
			f->run({waiting, arriving}, 3000,
			    [&] { return arriving->get_coupling_point_index() != convoi_t::INVALID_INDEX; });
			ASSERT_EQ(arriving->get_state(), convoi_t::DRIVING);
			ASSERT_FALSE(waiting->get_coupling_convoi().is_bound());
			point = arriving->get_coupling_point_index();
			ASSERT_NE(point, convoi_t::INVALID_INDEX);
		}
		const std::string bytes = save([&](loadsave_t &file) { f->world->save(&file, true); }, loadsave_t::binary);
		f->world.reset();
		f->world = std::make_unique<karte_t>();
		write_file(path, bytes);
		loadsave_t file;
		ASSERT_TRUE(file.rd_open(path.c_str()));
		ASSERT_TRUE(f->world->load(&file));
		// The fixture's player belonged to the world that was just destroyed. It has to be fetched
		// again before get_halt() and train() use it below.
		f->player = f->world->get_player(0);
		ASSERT_EQ(f->world->convoys().get_count(), arriving_saved ? 2u : 1u);
		convoi_t *loaded = nullptr, *arriving = nullptr;
		for (const convoihandle_t &c : f->world->convoys()) {
			(c.get_id() == waiting_id ? loaded : arriving) = c.get_rep();
		}
		ASSERT_TRUE(loaded);
		EXPECT_TRUE(haltestelle_t::get_halt(at, f->player).is_bound()) << "the station came back with its tiles";
		EXPECT_EQ(loaded->get_state(), convoi_t::LOADING);
		EXPECT_TRUE(loaded->is_waiting_for_coupling());
		EXPECT_FALSE(loaded->get_coupling_done());
		EXPECT_EQ(loaded->get_coupling_heading(), heading);
		EXPECT_EQ(loaded->front()->get_pos(), at);
		EXPECT_EQ(f->holder(at.x, at.y), loaded->self_handle().get_id()) << "its track is held again";
		// Set if the arriving train was in the saved game, in which case its coupling point must
		// be unchanged. Otherwise the partner is created now, in the loaded world, and has to find
		// the waiting train there.
		if (arriving) {
			EXPECT_EQ(arriving->get_coupling_point_index(), point);
		}
		else {
			arriving = train(2, schedule_entry_t::TRY_COUPLING, koord(13, 5), {f->engine, f->coach});
		}
		const int frames = f->run({loaded, arriving}, 4000, [&] { return loaded->get_coupling_convoi().is_bound(); });
		ASSERT_GE(frames, 0) << convoi_t::state_names[arriving->get_state()] << " at "
		                     << arriving->front()->get_pos().get_str();
		EXPECT_EQ(loaded->get_coupling_convoi().get_rep(), arriving);
		EXPECT_EQ(arriving->get_state(), convoi_t::COUPLED_LOADING);
		// Same order as in the destructor, which later repeats these calls harmlessly on an empty
		// f.
		destroy_all_win(true);
		f.reset();
		hausbauer_t::reset();
	}
}

/// Who waits at the station behind the signal.
enum class partner_kind { none, same_company, other_company, tram };

/// Track along row 5, a block signal on (5, 5) and a station on (8, 5) and (9, 5) that the public player owns, so
/// that every company stops there.
struct signal_world_t {
	signal_world_t()
	{
		f->track_row(1, 14, 5);
		f->signal_at(5, 5, ribi_t::east, f->block);
		// rail_stop() builds for the fixture's current player, so the public player is swapped in
		// for the station and the own player is put back afterwards. train() below swaps in the
		// same way to choose a train's owner.
		player_t *own = f->player;
		f->player = f->world->get_public_player();
		f->rail_stop({koord(8, 5), koord(9, 5)}, "Halt");
		f->player = own;
	}

	convoi_t *train(player_t *owner, sint16 x, uint8 mode, std::vector<const vehicle_desc_t *> kinds)
	{
		player_t *own = f->player;
		f->player = owner;
		convoi_t *cnv = f->train_at(x, 5, {koord(8, 5), koord(13, 5)}, kinds);
		f->player = own;
		cnv->get_schedule()->access_entry(0).stop_flags = mode;
		cnv->start();
		return cnv;
	}

	// The initializer runs before the constructor body, so f is ready when the track is laid.
	std::unique_ptr<couple_fixture_t> f = std::make_unique<couple_fixture_t>();
};

TEST(CouplingBehindASignal, ATrainRunsPastTheBlockEndUpToItsPartnerOnlyWhenItMayCouple)
{
	struct signal_case {
		const char *name;
		partner_kind partner;
		bool couples;
		/// Where the arriving train's front ends: at the signal, or on the platform.
		sint16 front_x;
	};
	// The signal stands on x 5 and the platform ends at x 9. A partner that may not couple keeps
	// the train at the signal. One that may lets it run up close behind, and as a vehicle takes
	// half a tile, both engines fit on x 9.
	const signal_case cases[] = {
	    {"a partner of the same company", partner_kind::same_company, true, 9},
	    {"no partner: it stops at the platform", partner_kind::none, false, 9},
	    {"a partner of another company", partner_kind::other_company, false, 5},
	    {"a partner on another kind of way", partner_kind::tram, false, 5},
	};
	for (const auto &[name, kind, couples, front_x] : cases) {
		SCOPED_TRACE(name);
		signal_world_t w;
		couple_fixture_t &f = *w.f;
		const vehicle_desc_t *tram = f.vehicle("Tram", tram_wt, 1000, 40000, 100, 0, f.none);
		convoi_t *partner = nullptr;
		if (kind != partner_kind::none) {
			player_t *owner = kind == partner_kind::other_company ? f.world->get_public_player() : f.player;
			partner = w.train(owner, 6, schedule_entry_t::WAIT_FOR_COUPLING,
			    {kind == partner_kind::tram ? tram : static_cast<const vehicle_desc_t *>(f.engine)});
			f.run({partner}, 3000, [&] { return partner->get_state() == convoi_t::LOADING; });
			ASSERT_EQ(partner->get_state(), convoi_t::LOADING);
		}
		convoi_t *arriving = w.train(f.player, 2, schedule_entry_t::TRY_COUPLING, {f.engine, f.coach});
		std::vector<convoi_t *> all{arriving};
		if (partner) {
			all.push_back(partner);
		}
		bool coupled = false;
		// Stopped at the coupling, before the next stop work lets the chain leave.
		for (int frame = 0; frame < 4000 && !coupled; frame++) {
			for (convoi_t *c : all) {
				c->sync_step(64);
			}
			coupled = partner && partner->get_coupling_convoi().get_rep() == arriving;
			// Without a partner the loop runs on to its last frame. World steps stop once the
			// train is LOADING, so that it still stands on the platform when it is checked and has
			// not left for x 13.
			if (!coupled && !(kind == partner_kind::none && arriving->get_state() == convoi_t::LOADING)) {
				f.world->step();
			}
		}
		EXPECT_EQ(coupled, couples) << convoi_t::state_names[arriving->get_state()];
		EXPECT_EQ(arriving->front()->get_pos().x, front_x);
		if (couples) {
			EXPECT_EQ(arriving->get_state(), convoi_t::COUPLED_LOADING);
			// The coupling point is given up once the trains have joined.
			EXPECT_EQ(arriving->get_coupling_point_index(), convoi_t::INVALID_INDEX);
		}
		else if (partner) {
			EXPECT_TRUE(arriving->front()->is_stuck()) << "held at the red signal";
			EXPECT_EQ(partner->get_state(), convoi_t::LOADING);
		}
		else {
			EXPECT_EQ(arriving->get_state(), convoi_t::LOADING);
		}
	}
}

/// A main line that splits at x = 9 into two platforms of station C, y = 5 and y = 6 from x 10 to 12, behind a
/// choose signal on (7, 5). The partner waits on y = 6, where the choose signal sent it while y = 5 was held.
struct choose_world_t {
	choose_world_t()
	{
		f->track_row(1, 12, 5);
		f->track_tile(9, 5, ribi_t::south);
		// (9, 6) is laid twice, to the north here and to the east below, which makes it the curve
		// from the switch on (9, 5) into the lower platform.
		f->track_tile(9, 6, ribi_t::north);
		f->track_row(10, 12, 6);
		f->track_tile(9, 6, ribi_t::east);
		f->track_tile(10, 6, ribi_t::west);
		f->rail_stop({koord(8, 5)}, "A");
		// Both platforms belong to one station. The schedules name (12, 5), and the choose signal
		// may send a train to (12, 6) instead because it is the same stop.
		f->rail_stop({koord(10, 5), koord(11, 5), koord(12, 5), koord(10, 6), koord(11, 6), koord(12, 6)}, "C");
		f->signal_at(7, 5, ribi_t::east, f->choose);
	}

	convoi_t *train(sint16 x, uint8 mode)
	{
		convoi_t *cnv = f->train_at(x, 5, {koord(12, 5), koord(8, 5)}, {f->engine, f->coach});
		cnv->get_schedule()->access_entry(0).stop_flags = mode;
		cnv->start();
		return cnv;
	}

	/// The waiting partner on (12, 6), its front at the buffer.
	convoi_t *partner(std::vector<const vehicle_desc_t *> kinds)
	{
		// A convoy without vehicles that exists just to hold (12, 5) while the partner drives in,
		// which makes the choose signal pick y = 6. The tile is released before the convoy is
		// destroyed, so the upper platform is free for the train under test.
		auto *other = new convoi_t(f->player);
		f->track_on(12, 5)->reserve(other->self_handle(), ribi_t::none);
		convoi_t *p = f->train_at(4, 5, {koord(12, 5), koord(8, 5)}, kinds);
		p->get_schedule()->access_entry(0).stop_flags = schedule_entry_t::WAIT_FOR_COUPLING;
		p->start();
		f->run({p}, 8000, [&] { return p->get_state() == convoi_t::LOADING; });
		f->track_on(12, 5)->unreserve(other->self_handle());
		other->destroy();
		return p;
	}

	std::unique_ptr<couple_fixture_t> f = std::make_unique<couple_fixture_t>();
};

TEST(CouplingByAChooseSignal, ATrainThatTriesCouplingIsSentToItsPartnersPlatformAndTheChainDrivesBackOut)
{
	struct choose_case {
		const char *name;
		uint8 mode;
		bool long_partner;
		/// Where the arriving train's front stops: on the partner's tile, or on the one before.
		koord end;
		bool couples;
	};
	// A single engine fills half of (12, 6), so the arriving front still fits on that tile. An
	// engine with a coach is 16 units long and fills the tile, so the arriving front stops on (11,
	// 6).
	const choose_case cases[] = {
	    {"a train that tries coupling", schedule_entry_t::TRY_COUPLING, false, koord(12, 6), true},
	    {"a partner a tile long", schedule_entry_t::TRY_COUPLING, true, koord(11, 6), true},
	    {"an ordinary train takes the free platform", 0, false, koord(12, 5), false},
	};
	for (const auto &[name, mode, long_partner, end, couples] : cases) {
		SCOPED_TRACE(name);
		choose_world_t w;
		convoi_t *partner = long_partner ? w.partner({w.f->engine, w.f->coach}) : w.partner({w.f->engine});
		ASSERT_EQ(partner->get_state(), convoi_t::LOADING);
		ASSERT_EQ(partner->front()->get_pos(), w.f->surface(12, 6)->get_pos());
		EXPECT_EQ(partner->get_coupling_heading(), ribi_t::west) << "it leaves the dead end westward";
		convoi_t *cnv = w.train(3, mode);
		const auto together = [&] {
			// Accepts either train as the leader, so the run also ends if the wrong one leads. The
			// assertion after the run then tells which it was.
			return cnv->get_coupling_convoi().get_rep() == partner || partner->get_coupling_convoi().get_rep() == cnv;
		};
		bool coupled = false;
		const int frames = w.f->run({cnv, partner}, 8000, [&] {
			coupled = coupled || together();
			// For a train that does not couple, the run ends when it has stopped at x 12, on
			// either platform.
			return coupled || (cnv->get_state() != convoi_t::DRIVING && cnv->front()->get_pos().x == 12);
		});
		ASSERT_GE(frames, 0) << convoi_t::state_names[cnv->get_state()] << " at " << cnv->front()->get_pos().get_str();
		EXPECT_EQ(coupled, couples);
		EXPECT_EQ(cnv->front()->get_pos().get_2d(), end);
		if (!coupled) {
			continue;
		}
		// The partner waits to leave westward, so the arriving train leads and the chain drives back out of the
		// dead end as one train, over the tiles it stands on.
		ASSERT_EQ(cnv->get_coupling_convoi().get_rep(), partner);
		bool lost = false, jumped = false;
		const int out = w.f->run({cnv, partner}, 8000, [&] {
			lost = lost || cnv->get_state() == convoi_t::NO_ROUTE;
			// No vehicle of the chain is ever placed east of where the partner's front stood.
			for (const convoi_t *c : {cnv, partner}) {
				for (uint8 i = 0; i < c->get_vehicle_count(); i++) {
					// x 12 is the last tile of both platforms, so a vehicle beyond it would have
					// left the track when the chain turned round.
					jumped = jumped || c->get_vehikel(i)->get_pos().x > 12;
				}
			}
			return lost || cnv->front()->get_pos().get_2d() == koord(8, 5);
		});
		ASSERT_GE(out, 0) << convoi_t::state_names[cnv->get_state()] << " at " << cnv->front()->get_pos().get_str();
		EXPECT_FALSE(lost);
		EXPECT_FALSE(jumped);
		EXPECT_EQ(cnv->get_coupling_convoi().get_rep(), partner);
		// The follower moved with the chain and kept one vehicle's length behind the leader's last vehicle.
		const koord3d tail = cnv->back()->get_pos(), next = partner->front()->get_pos();
		// Distances in x and y are added because the chain passes the curve at x 9, where
		// neighbouring vehicles may stand on different rows. The sum is 0 on the same tile and 1
		// on adjoining tiles.
		EXPECT_LE(std::abs(tail.x - next.x) + std::abs(tail.y - next.y), 1) << tail.get_str() << " " << next.get_str();
		w.f->run({cnv, partner}, 8000, [&] { return cnv->front()->get_pos().get_2d() != koord(8, 5); });
		for (sint16 x = 10; x <= 12; x++) {
			EXPECT_EQ(w.f->holder(x, 6), 0) << "the branch is free again at x " << x;
		}
	}
}

} // namespace
