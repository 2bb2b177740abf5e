#include <gmock/gmock.h>

#include "gui/velwin.h"
#include "support/stream_fixture.h"
#include "vehicle/rail_support.h"

using namespace testing;

namespace {

class couple_fixture_t : public rail_world_test_t {
public:
	void TestBody() override {}
	using rail_world_test_t::coach;
	using rail_world_test_t::engine;
	using rail_world_test_t::rail_stop;
	using rail_world_test_t::run;
	using rail_world_test_t::track_row;
	using rail_world_test_t::train_at;
	using rail_world_test_t::world;
};

/// Track along row 5 with a station on (8, 5) and (9, 5); a waypoint at (13, 5) behind it.
class ConvoyCoupling : public stream_test_t {
protected:
	ConvoyCoupling()
	{
		f = std::make_unique<couple_fixture_t>();
		f->track_row(1, 14, 5);
		f->rail_stop({koord(8, 5), koord(9, 5)}, "Halt");
	}
	~ConvoyCoupling() override
	{
		destroy_all_win(true);
		f.reset();
	}

	/// A train from (x, 5) to the station, where its entry has the coupling mode, then to the given place.
	convoi_t *train(sint16 x, uint8 mode, koord then, std::vector<const vehicle_desc_t *> kinds)
	{
		convoi_t *cnv = f->train_at(x, 5, {koord(8, 5), then}, kinds);
		cnv->get_schedule()->access_entry(0).stop_flags = mode;
		cnv->start();
		return cnv;
	}

	/// The waiting train at the station, and the one that arrives and couples to it.
	std::pair<convoi_t *, convoi_t *> coupled_pair()
	{
		convoi_t *waiting = train(6, schedule_entry_t::WAIT_FOR_COUPLING, koord(13, 5), {f->engine});
		f->run({waiting}, 3000, [&] { return waiting->get_state() == convoi_t::LOADING; });
		convoi_t *arriving = train(2, schedule_entry_t::TRY_COUPLING, koord(13, 5), {f->engine, f->coach});
		// Stopped right after the coupling, before the stop work of the next world step lets the chain leave.
		for (int frame = 0; frame < 4000 && !waiting->get_coupling_convoi().is_bound(); frame++) {
			waiting->sync_step(64);
			arriving->sync_step(64);
			if (!waiting->get_coupling_convoi().is_bound()) {
				f->world->step();
			}
		}
		return {waiting, arriving};
	}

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
	EXPECT_EQ(waiting->get_entire_convoy_length(), 24u);
	EXPECT_EQ(waiting->get_tile_length(true), 2);
	// The chain leaves together: the follower keeps one vehicle length behind the leader's last vehicle.
	const int frames = f->run({waiting, arriving}, 6000, [&] { return waiting->front()->get_pos().x == 13; });
	ASSERT_GE(frames, 0) << convoi_t::state_names[waiting->get_state()];
	EXPECT_EQ(arriving->get_state(), convoi_t::COUPLED);
	EXPECT_EQ(arriving->get_akt_speed(), waiting->get_akt_speed());
	const sint32 leader_x = waiting->front()->get_pos().x * 256 + waiting->front()->get_steps();
	const sint32 follower_x = arriving->front()->get_pos().x * 256 + arriving->front()->get_steps();
	EXPECT_NEAR(leader_x - follower_x, 128, 16);
}

TEST_F(ConvoyCoupling, SchedulesThatPartAfterTheStationNeverCouple)
{
	convoi_t *waiting = train(6, schedule_entry_t::WAIT_FOR_COUPLING, koord(13, 5), {f->engine});
	f->run({waiting}, 3000, [&] { return waiting->get_state() == convoi_t::LOADING; });
	convoi_t *arriving = train(2, schedule_entry_t::TRY_COUPLING, koord(12, 5), {f->engine, f->coach});
	EXPECT_FALSE(arriving->can_start_coupling(waiting));
	f->run({waiting, arriving}, 1500, [] { return false; });
	EXPECT_FALSE(waiting->get_coupling_convoi().is_bound());
	EXPECT_FALSE(arriving->get_coupling_convoi().is_bound());
}

TEST_F(ConvoyCoupling, UncouplingAtTheStopLeavesTheFollowerLoadingAndLeading)
{
	auto [waiting, arriving] = coupled_pair();
	ASSERT_TRUE(waiting->get_coupling_convoi().is_bound());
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
	f->run({waiting, arriving}, 3000, [&] { return waiting->front()->get_pos().x == 11; });
	ASSERT_EQ(waiting->get_state(), convoi_t::DRIVING);
	ASSERT_EQ(arriving->get_state(), convoi_t::COUPLED);
	const uint16 leader = waiting->self_handle().get_id(), follower = arriving->self_handle().get_id();
	const std::string bytes = save([&](loadsave_t &file) { f->world->save(&file, true); }, loadsave_t::binary);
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

} // namespace
