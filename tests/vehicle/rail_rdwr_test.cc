#include <gmock/gmock.h>

#include "gui/velwin.h"
#include "support/stream_fixture.h"
#include "vehicle/rail_support.h"

using namespace testing;

namespace {

class rail_fixture_t : public rail_world_test_t {
public:
	void TestBody() override {}
	using rail_world_test_t::coach;
	using rail_world_test_t::engine;
	using rail_world_test_t::holder;
	using rail_world_test_t::run;
	using rail_world_test_t::signal_at;
	using rail_world_test_t::block;
	using rail_world_test_t::longblock;
	using rail_world_test_t::surface;
	using rail_world_test_t::track_row;
	using rail_world_test_t::vehicle;
	using goods_world_test_t::passengers;
	using rail_world_test_t::train_at;
	using rail_world_test_t::world;
};

class RailRecord : public stream_test_t {
protected:
	RailRecord() { f = std::make_unique<rail_fixture_t>(); }
	~RailRecord() override
	{
		destroy_all_win(true);
		// The signal kinds a test registered belong to the fixture.
		f->world.reset();
		roadsign_t::reset();
		f.reset();
	}

	/// Each convoy's state, place and vehicles, and the tiles of row 5 it holds; the states of row 5's signals.
	std::string describe() const
	{
		std::string out;
		for (const convoihandle_t &cnv : f->world->convoys()) {
			out += std::to_string(cnv.get_id()) + " " + convoi_t::state_names[cnv->get_state()] + " at " +
			    cnv->get_pos().get_str() + " vehicles";
			for (uint8 i = 0; i < cnv->get_vehicle_count(); i++) {
				const vehicle_t *v = cnv->get_vehikel(i);
				out += " " + std::to_string(v->get_typ()) + "@" + v->get_pos().get_str() + "/" +
				    std::to_string(v->get_steps());
			}
			out += " next stop " + std::to_string(cnv->get_next_stop_index()) + " holds";
			for (sint16 x = 1; x <= 14; x++) {
				if (f->holder(x, 5) == cnv.get_id()) {
					out += " " + std::to_string(x);
				}
			}
			out += "\n";
		}
		std::string signals;
		for (sint16 x = 1; x <= 14; x++) {
			if (const auto *sig = static_cast<const signal_t *>(f->surface(x, 5)->suche_obj(obj_t::signal))) {
				signals += " " + std::to_string(x) + ":" + std::to_string(sig->get_state());
			}
		}
		return signals.empty() ? out : out + "signals" + signals + "\n";
	}

	/// Saves and loads the world three times in each mode: every loaded world is described as the first. The
	/// world's own tick bookkeeping differs between a running world and a loaded one, so the bytes are compared
	/// from the first loaded world on.
	void expect_loads_as_saved(std::initializer_list<loadsave_t::mode_t> modes)
	{
		const std::string expected = describe();
		for (const auto mode : modes) {
			SCOPED_TRACE(int(mode));
			std::string previous;
			for (int round = 0; round < 3; round++) {
				const std::string bytes = save([&](loadsave_t &file) { f->world->save(&file, true); }, mode);
				if (round == 2) {
					EXPECT_TRUE(bytes == previous) << "a loaded train saves the bytes it was read from";
				}
				previous = bytes;
				f->world.reset();
				f->world = std::make_unique<karte_t>();
				load([&](loadsave_t &file) { EXPECT_TRUE(f->world->load(&file)); });
				EXPECT_EQ(describe(), expected);
			}
		}
	}

	std::unique_ptr<rail_fixture_t> f;
};

TEST_F(RailRecord, ADrivingTrainComesBackWithItsReservationAndSavesTheSameBytes)
{
	f->track_row(1, 14, 5);
	// Two waypoints: the train shuttles between them for ever.
	convoi_t *cnv = f->train_at(3, 5, {koord(3, 5), koord(13, 5)}, {f->engine, f->coach, f->coach});
	cnv->start();
	f->run({cnv}, 100, [] { return false; });
	ASSERT_EQ(cnv->get_state(), convoi_t::DRIVING);
	const std::string expected = describe();
	// From the last vehicle to the route's end.
	ASSERT_THAT(expected, HasSubstr("67@7,5,-1/47 next stop 65531 holds 7 8 9 10 11 12 13"));
	expect_loads_as_saved({loadsave_t::binary, loadsave_t::xml, loadsave_t::zstd});
	// The loaded train drives on to its waypoint and back without losing a tile of its reservation.
	ASSERT_EQ(f->world->convoys().get_count(), 1u);
	convoi_t *back = f->world->convoys()[0].get_rep();
	const int frames = f->run({back}, 6000, [&] { return back->front()->get_pos().x == 13; });
	EXPECT_GE(frames, 0) << convoi_t::state_names[back->get_state()];
}

TEST_F(RailRecord, ATrainBeforeALongBlockSignalThatReservedToTheNextSignalKeepsItsBlockAndTheGreenSignal)
{
	f->track_row(1, 14, 5);
	// Known by name, so that a load finds their kinds again.
	for (const roadsign_desc_t *kind : {f->longblock, f->block}) {
		roadsign_t::register_desc(const_cast<roadsign_desc_t *>(kind));
	}
	f->signal_at(7, 5, ribi_t::east, f->longblock);
	f->signal_at(10, 5, ribi_t::east, f->block);
	convoi_t *cnv = f->train_at(3, 5, {koord(3, 5), koord(13, 5)});
	cnv->start();
	// The long-block signal has reserved its block up to the next signal, which it records, while the train is
	// still on the block before it, which it does not.
	const int frames = f->run({cnv}, 4000, [&] { return !cnv->get_reserved_tiles().empty(); });
	ASSERT_GE(frames, 0) << convoi_t::state_names[cnv->get_state()];
	ASSERT_EQ(cnv->get_state(), convoi_t::DRIVING);
	ASSERT_LT(cnv->front()->get_pos().x, 7);
	const std::string expected = describe();
	ASSERT_THAT(expected, HasSubstr("holds 3 4 5 6 7 8 9 10\n"));
	ASSERT_THAT(expected, EndsWith("signals 7:" + std::to_string(signal_t::green) + " 10:0\n"));
	expect_loads_as_saved({loadsave_t::binary, loadsave_t::xml});
}

TEST_F(RailRecord, AVehicleOfAKindNoLongerInThePakSetIsReplaced)
{
	f->track_row(1, 14, 5);
	const vehicle_desc_t *gone = f->vehicle("Gone", track_wt, 0, 15000, 100, 30, f->passengers);
	convoi_t *cnv = f->train_at(3, 5, {koord(3, 5), koord(13, 5)}, {f->engine, f->coach, gone});
	cnv->start();
	f->run({cnv}, 100, [] { return false; });
	const std::string bytes = save([&](loadsave_t &file) { f->world->save(&file, true); }, loadsave_t::binary);
	f->world.reset();
	vehicle_builder_t::reset();
	vehicle_builder_t::register_desc(f->engine);
	vehicle_builder_t::register_desc(f->coach);
	vehicle_builder_t::successfully_loaded();
	f->world = std::make_unique<karte_t>();
	write_file(path, bytes);
	loadsave_t file;
	ASSERT_TRUE(file.rd_open(path.c_str()));
	ASSERT_TRUE(f->world->load(&file));
	ASSERT_EQ(f->world->convoys().get_count(), 1u);
	const convoihandle_t back = f->world->convoys()[0];
	ASSERT_EQ(back->get_vehicle_count(), 3);
	// Its record names passengers, as the coach before it carries: that coach is taken again, and the empty
	// packet that only named the goods is dropped.
	EXPECT_EQ(back->get_vehikel(2)->get_desc(), f->coach);
	EXPECT_TRUE(back->get_vehikel(2)->get_cargo().empty());
	EXPECT_EQ(back->get_vehikel(1)->get_desc(), f->coach);
}

TEST_F(RailRecord, EveryCutThroughATrainsRecordIsRefused)
{
	f->track_row(1, 14, 5);
	convoi_t *cnv = f->train_at(3, 5, {koord(3, 5), koord(13, 5)}, {f->engine, f->coach, f->coach});
	cnv->start();
	f->run({cnv}, 100, [] { return false; });
	const std::string bytes = save([&](loadsave_t &file) { f->world->save(&file, true); }, loadsave_t::binary);
	// The vehicles' records follow the convoy's route and name; the cuts cover them and the reservation fields.
	const size_t engine = bytes.find("Engine");
	ASSERT_NE(engine, std::string::npos);
	const size_t from = engine > 200 ? engine - 200 : 0, to = std::min(bytes.size(), engine + 700);
	for (size_t cut = from; cut < to; cut += 13) {
		write_file(path, bytes.substr(0, cut));
		f->world.reset();
		f->world = std::make_unique<karte_t>();
		loadsave_t file;
		if (file.rd_open(path.c_str())) {
			EXPECT_FALSE(f->world->load(&file)) << cut;
		}
	}
}

} // namespace
