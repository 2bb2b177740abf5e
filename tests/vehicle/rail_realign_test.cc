/*
 * Saves a world whose one train stands across a bend, loads the bytes into a fresh world and
 * compares where the vehicles stand and which track is held. Loaded under the multiplier it was
 * saved with, the train must come back unchanged; loaded under 1024 it must have moved, yet stay
 * in order, evenly spaced and able to drive on. save_and_load() destroys the old world, so a test
 * has to fetch the convoy again afterwards.
 */
#include <gmock/gmock.h>

#include "dataobj/environment.h"
#include "gui/velwin.h"
#include "support/stream_fixture.h"
#include "vehicle/rail_support.h"

using namespace testing;

namespace {

// Lets another fixture own the rail world as an ordinary member: the empty TestBody() makes the
// class concrete, and the using lines make the protected helpers public.
class curve_fixture_t : public rail_world_test_t {
public:
	void TestBody() override {}
	using rail_world_test_t::coach;
	using rail_world_test_t::engine;
	using rail_world_test_t::holder;
	using rail_world_test_t::run;
	using rail_world_test_t::track_column;
	using rail_world_test_t::track_row;
	using rail_world_test_t::track_tile;
	using rail_world_test_t::train_at;
	using rail_world_test_t::world;
};

/// Track east along row 5 to (6, 5), where it bends south down to (6, 12): a train waiting on the bend.
class RailCurveRecord : public stream_test_t {
protected:
	RailCurveRecord()
	{
		f = std::make_unique<curve_fixture_t>();
		f->track_row(1, 5, 5);
		// track_row() left its end tile (5, 5) open to the west only, so this call adds east; (6,
		// 6) gets its north side the same way.
		f->track_tile(5, 5, ribi_t::east);
		f->track_tile(6, 5, ribi_t::west | ribi_t::south);
		f->track_column(6, 6, 12);
		f->track_tile(6, 6, ribi_t::north);
	}
	~RailCurveRecord() override
	{
		// The multiplier is static and outlives the fixture, so it is set here whatever value the
		// loaded world used.
		vehicle_base_t::set_diagonal_multiplier(724, 724);
		destroy_all_win(true);
		f.reset();
	}

	convoi_t *train_on_the_bend()
	{
		convoi_t *cnv = f->train_at(2, 5, {koord(2, 5), koord(6, 12)}, {f->engine, f->coach, f->coach});
		cnv->start();
		// Vehicles are half a tile, 128 steps, apart: with the front 128 steps into (6, 6) the
		// second is near that tile's start and the third still on the bend.
		f->run({cnv}, 3000,
		    [&] { return cnv->front()->get_pos().get_2d() == koord(6, 6) && cnv->front()->get_steps() >= 128; });
		return cnv;
	}

	/// Place, step and heading of each vehicle, and the tiles of the track the train holds.
	std::string describe() const
	{
		std::string out;
		for (const convoihandle_t &cnv : f->world->convoys()) {
			for (uint8 i = 0; i < cnv->get_vehicle_count(); i++) {
				const vehicle_t *v = cnv->get_vehikel(i);
				out += v->get_pos().get_2d().get_str() + std::string("/") + std::to_string(v->get_steps()) + "/" +
				    std::to_string(v->get_direction()) + " ";
			}
			out += "holds";
			for (const koord k : {koord(4, 5), koord(5, 5), koord(6, 5), koord(6, 6), koord(6, 7)}) {
				if (f->holder(k.x, k.y) == cnv.get_id()) {
					out += " " + std::string(k.get_str());
				}
			}
		}
		return out;
	}

	void save_and_load(uint16 multiplier_of_loaded_world)
	{
		const std::string bytes = save([&](loadsave_t &file) { f->world->save(&file, true); }, loadsave_t::binary);
		f->world.reset();
		f->world = std::make_unique<karte_t>();
		// A loaded game's settings start from the defaults, whose multiplier the vehicles are converted to.
		const uint16 kept = env_t::default_settings.diagonal_multiplier;
		env_t::default_settings.diagonal_multiplier = multiplier_of_loaded_world;
		write_file(path, bytes);
		loadsave_t file;
		ASSERT_TRUE(file.rd_open(path.c_str()));
		const bool loaded = f->world->load(&file);
		// Restored before the result is asserted, so that a failed load does not leave the changed
		// default to later tests.
		env_t::default_settings.diagonal_multiplier = kept;
		ASSERT_TRUE(loaded);
		ASSERT_EQ(f->world->convoys().get_count(), 1u);
	}

	std::unique_ptr<curve_fixture_t> f;
};

TEST_F(RailCurveRecord, ATrainOnABendStandsWhereItWasSaved)
{
	convoi_t *cnv = train_on_the_bend();
	ASSERT_EQ(cnv->front()->get_pos().get_2d(), koord(6, 6));
	const std::string before = describe();
	// The last coach still stands on the bend, heading diagonally.
	ASSERT_THAT(before, HasSubstr("6,5/"));
	const convoi_t::states state = cnv->get_state();
	save_and_load(vehicle_base_t::diagonal_multiplier);
	EXPECT_EQ(describe(), before);
	convoi_t *back = f->world->convoys()[0].get_rep();
	EXPECT_EQ(back->get_state(), state);
	const int frames = f->run({back}, 6000, [&] { return back->front()->get_pos().get_2d() == koord(6, 12); });
	EXPECT_GE(frames, 0) << convoi_t::state_names[back->get_state()];
}

TEST_F(RailCurveRecord, UnderAnotherDiagonalMultiplierTheTrainIsPutBackInLine)
{
	train_on_the_bend();
	const std::string before = describe();
	save_and_load(1024);
	EXPECT_NE(describe(), before);
	convoi_t *back = f->world->convoys()[0].get_rep();
	// Every vehicle stands on the route again, the front first, each on a tile the train holds.
	const route_t *r = back->get_route();
	// Larger than any index on this short route, so the front passes the first comparison; equal
	// indices are allowed because two half-tile vehicles can share a tile.
	uint32 previous = 0xFFFF;
	for (uint8 i = 0; i < back->get_vehicle_count(); i++) {
		const vehicle_t *v = back->get_vehikel(i);
		uint32 at = 0;
		while (at < r->get_count() && r->at(at) != v->get_pos()) {
			at++;
		}
		ASSERT_LT(at, r->get_count()) << int(i);
		EXPECT_LE(at, previous) << int(i);
		previous = at;
		EXPECT_EQ(f->holder(v->get_pos().x, v->get_pos().y), back->self_handle().get_id()) << int(i);
	}
	// Half a tile (128 steps) between neighbours, a diagonal tile now being 128 steps long.
	const sint32 diagonal_steps = 130560 / 1024 + 1;
	for (uint8 i = 1; i < back->get_vehicle_count(); i++) {
		const vehicle_t *ahead = back->get_vehikel(i - 1), *v = back->get_vehikel(i);
		// Steps count from each tile's start, so across a boundary the rear vehicle's tile length
		// is added: 20 - 148 = -128 on straight track, plus 256 gives 128. The signed casts let
		// the difference go below zero.
		sint32 gap = sint32(ahead->get_steps()) - sint32(v->get_steps());
		if (ahead->get_pos() != v->get_pos()) {
			const bool diagonal = !ribi_t::is_straight(v->get_direction());
			gap += diagonal ? diagonal_steps : 256;
		}
		EXPECT_NEAR(gap, 128, 15) << int(i) << " " << describe();
	}
	EXPECT_TRUE(back->front()->is_leading());
	EXPECT_TRUE(back->back()->is_last());
	const int frames = f->run({back}, 6000, [&] { return back->front()->get_pos().get_2d() == koord(6, 12); });
	EXPECT_GE(frames, 0) << convoi_t::state_names[back->get_state()];
}

} // namespace
