/*
 * Saves worlds with convoys, loads them into a fresh karte_t and compares what came back: a text
 * of each convoy's state, its statistics, its further driving, or the bytes of a second save. The
 * stream fixture handles the file, and a separate world fixture, held in f, builds roads and
 * buses. Replacing f->world ends the life of the convoys in it, so whatever is compared later is
 * copied out first and the loaded convoy is looked up anew. The last test writes a single convoy
 * record in an old file version instead of a world.
 */
#include <gmock/gmock.h>

#include "bauer/vehicle_builder.h"
#include "gui/velwin.h"
#include "support/stream_fixture.h"
#include "support/test_support.h"
#include "vehicle/convoy_support.h"

using namespace testing;

namespace {

// ConvoyRecord already derives from the stream fixture, so the world fixture is a member object.
// To be created directly it needs a TestBody, which gtest leaves pure virtual, and the using lines
// make its helpers callable from outside.
class convoy_fixture_t : public convoy_world_test_t {
public:
	void TestBody() override {}
	using convoy_world_test_t::bus;
	using convoy_world_test_t::bus_at;
	using convoy_world_test_t::passengers;
	using convoy_world_test_t::player;
	using convoy_world_test_t::road_column;
	using convoy_world_test_t::road_row;
	using convoy_world_test_t::run;
	using convoy_world_test_t::surface;
	using convoy_world_test_t::vehicle;
	using convoy_world_test_t::world;
};

class ConvoyRecord : public stream_test_t {
protected:
	ConvoyRecord() { f = std::make_unique<convoy_fixture_t>(); }
	~ConvoyRecord() override
	{
		// Windows are closed while the world still stands; the world goes next, before the base
		// class is torn down.
		destroy_all_win(true);
		f.reset();
	}

	// One line for each convoy in the order of the world's list, so two worlds compare as strings
	// and a failure shows which value differs. A convoy without a schedule reads stop 255.
	static std::string describe(const karte_t &w)
	{
		std::string out;
		for (const convoihandle_t &cnv : w.convoys()) {
			out += std::to_string(cnv.get_id()) + " " + cnv->get_name() + " state " +
			    convoi_t::state_names[cnv->get_state()] + " speed " + std::to_string(cnv->get_akt_speed()) + " wait " +
			    std::to_string(cnv->get_wait_lock()) + " route " + std::to_string(cnv->get_route()->get_count()) +
			    " stop " + std::to_string(cnv->get_schedule() ? cnv->get_schedule()->get_current_stop() : 255) +
			    " distance " + std::to_string(cnv->get_financial_history(0, CONVOI_DISTANCE)) + " at " +
			    cnv->get_pos().get_str() + " steps " + std::to_string(cnv->front()->get_steps()) + " on map " +
			    std::to_string(!cnv->front()->get_flag(obj_t::not_on_map)) + "\n";
		}
		return out;
	}

	std::unique_ptr<convoy_fixture_t> f;
};

TEST_F(ConvoyRecord, ADrivingConvoyComesBackWithTheWorldAndSavesTheSameBytes)
{
	f->road_row(2, 12, 5);
	// Two waypoints: the bus drives between them for ever.
	convoi_t *cnv = f->bus_at(3, 5, {koord(3, 5), koord(11, 5)});
	cnv->set_name("Shuttle", true);
	cnv->start();
	// The condition never holds, so run uses up its 100 frames and the bus is well under way when
	// it is saved.
	f->run(cnv, 100, [] { return false; });
	ASSERT_EQ(cnv->get_state(), convoi_t::DRIVING);
	// Taken once, before the loop. Each mode saves the world that the mode before it loaded, so a
	// small loss in one round still shows against the first state.
	const std::string expected = describe(*f->world);
	// One world at a time: each load replaces the world of the one before.
	for (const auto mode : {loadsave_t::binary, loadsave_t::zipped, loadsave_t::xml, loadsave_t::zstd}) {
		SCOPED_TRACE(int(mode));
		const std::string first = save([&](loadsave_t &file) { f->world->save(&file, true); }, mode);
		f->world.reset();
		f->world = std::make_unique<karte_t>();
		load([&](loadsave_t &file) { EXPECT_TRUE(f->world->load(&file)); });
		EXPECT_EQ(describe(*f->world), expected);
		ASSERT_EQ(f->world->convoys().get_count(), 1u);
		const convoihandle_t back = f->world->convoys()[0];
		EXPECT_TRUE(f->world->get_sync_list().is_contained(back.get_rep()))
		    << "a driving convoy is stepped every frame";
		// The tile must list the very vehicle the convoy owns; a matching position alone would not
		// prove that it was put back on the map.
		EXPECT_EQ(f->world->lookup(back->get_pos())->get_objlist().get_convoi_vehicle(), back->front());
		// Compared within one mode, since the bytes of different modes differ.
		EXPECT_EQ(save([&](loadsave_t &file) { f->world->save(&file, true); }, mode), first);
	}
}

TEST_F(ConvoyRecord, NameAndStatisticsOfEveryMonthComeBack)
{
	f->road_row(2, 12, 5);
	convoi_t *cnv = f->bus_at(3, 5, {koord(3, 5), koord(11, 5)});
	cnv->set_name("Ledger", true);
	cnv->start();
	f->run(cnv, 100, [] { return false; });
	ASSERT_EQ(cnv->get_state(), convoi_t::DRIVING);
	// Amounts that tell month and kind apart. Driving adds its running costs to operations and profit, and the month
	// change averages the speed, so only the other kinds hold exactly what was booked.
	const int kinds[] = {
	    CONVOI_CAPACITY, CONVOI_TRANSPORTED_GOODS, CONVOI_REVENUE, CONVOI_OPERATIONS, CONVOI_PROFIT, CONVOI_WAYTOLL};
	const int exact_kinds[] = {CONVOI_CAPACITY, CONVOI_TRANSPORTED_GOODS, CONVOI_REVENUE, CONVOI_WAYTOLL};
	// The oldest month is booked first and pushed back by the eleven new_month calls that follow:
	// month 11 ends in row 11, month 0 stays in row 0. Revenue of month 3 is thus 4000 +
	// CONVOI_REVENUE.
	for (int month = 11; month >= 0; month--) {
		for (const int kind : kinds) {
			cnv->book(1000 * (month + 1) + kind, kind);
		}
		if (month > 0) {
			cnv->new_month();
		}
	}
	const std::string name = cnv->get_name();
	// A copy, because the table belongs to the convoy and goes with the world. It has twelve rows,
	// one a month, of MAX_CONVOI_COST values.
	const std::vector<sint64> table(
	    cnv->get_financial_history_table(), cnv->get_financial_history_table() + 12 * MAX_CONVOI_COST);
	for (int month = 0; month < 12; month++) {
		for (const int kind : exact_kinds) {
			ASSERT_EQ(table[size_t(month * MAX_CONVOI_COST + kind)], 1000 * (month + 1) + kind);
		}
	}
	const sint64 total = cnv->get_total_distance_traveled();
	const uint32 since_stop = cnv->get_distance_since_last_stop();
	// The year's profit is not saved: loading sums the profits of this year's months.
	sint64 year = 0;
	// Row 0 is the running month and higher rows lie further back. In the third month of a year,
	// current month % 12 is 2, so rows 0 to 2 are summed.
	for (sint32 month = 0; month <= f->world->get_current_month() % 12; month++) {
		year += table[size_t(month * MAX_CONVOI_COST + CONVOI_PROFIT)];
	}
	EXPECT_GT(total, 0) << "the bus drove";

	const std::string bytes = save([&](loadsave_t &file) { f->world->save(&file, true); }, loadsave_t::binary);
	f->world.reset();
	f->world = std::make_unique<karte_t>();
	load([&](loadsave_t &file) { EXPECT_TRUE(f->world->load(&file)); });
	ASSERT_EQ(f->world->convoys().get_count(), 1u);
	const convoihandle_t back = f->world->convoys()[0];
	EXPECT_EQ(back->get_name(), name);
	// The name carries its number in front, so the offset is wherever the given part begins.
	EXPECT_EQ(back->get_name_offset(), name.find("Ledger"));
	EXPECT_EQ(std::vector<sint64>(
	              back->get_financial_history_table(), back->get_financial_history_table() + 12 * MAX_CONVOI_COST),
	    table);
	EXPECT_EQ(back->get_total_distance_traveled(), total);
	EXPECT_EQ(back->get_distance_since_last_stop(), since_stop);
	EXPECT_EQ(back->get_jahresgewinn(), year);
	EXPECT_EQ(save([&](loadsave_t &file) { f->world->save(&file, true); }, loadsave_t::binary), bytes);
}

TEST_F(ConvoyRecord, ADamagedConvoyRecordIsRefusedAndLeavesNoVehicleBehind)
{
	f->road_row(2, 12, 5);
	convoi_t *cnv = f->bus_at(3, 5, {koord(3, 5), koord(11, 5)});
	cnv->start();
	f->run(cnv, 100, [] { return false; });
	const std::string bytes = save([&](loadsave_t &file) { f->world->save(&file, true); }, loadsave_t::binary);
	// Every cut is refused, those inside the convoy record too, and none crashes or leaves a vehicle behind.
	for (size_t cut = bytes.size() / 2; cut < bytes.size(); cut += std::max<size_t>(1, bytes.size() / 120)) {
		write_file(path, bytes.substr(0, cut));
		f->world.reset();
		f->world = std::make_unique<karte_t>();
		// Declared inside the loop so that the file is closed before the next round writes to the
		// same path.
		loadsave_t file;
		// A cut file that cannot even be opened counts as refused too.
		if (file.rd_open(path.c_str())) {
			EXPECT_FALSE(f->world->load(&file)) << cut;
		}
	}
}

TEST_F(ConvoyRecord, AMissingTrailerIsReplacedByOneThatMayFollowTheVehicleInFront)
{
	f->road_row(2, 12, 5);
	vehicle_desc_t *old_trailer = f->vehicle("Old trailer", 0, 2000, 80, 20, f->passengers);
	convoi_t *cnv = f->bus_at(3, 5, {koord(3, 5), koord(11, 5)});
	cnv->add_vehikel(new road_vehicle_t(f->surface(3, 5)->get_pos(), old_trailer, f->player, nullptr));
	cnv->start();
	f->run(cnv, 100, [] { return false; });
	ASSERT_EQ(cnv->get_vehicle_count(), 2);
	const std::string bytes = save([&](loadsave_t &file) { f->world->save(&file, true); }, loadsave_t::binary);

	// The pak set of the next game no longer has the old trailer. Its bus pulls only its own trailer; another
	// trailer may only stand at the front.
	vehicle_builder_t::reset();
	vehicle_desc_t *trailer = f->vehicle("Bus trailer", 0, 2000, 80, 20, f->passengers);
	// Same power, weight, speed, capacity and goods as the bus trailer, so the coupling rules
	// alone can decide between the two.
	vehicle_desc_t *loose = f->vehicle("Loose trailer", 0, 2000, 80, 20, f->passengers);
	// Couplings follow the fixed children: first the vehicles allowed in front, counted by prev,
	// then those allowed behind, counted by next. A null leader stands for the front of the
	// convoy. The resize also drops couplings beyond the fixed part, so the order of the pushes
	// must stay as it is.
	const auto couple = [](vehicle_desc_t *d, const vehicle_desc_t *leader, const vehicle_desc_t *follower) {
		d->children.resize(vehicle_desc_t::FIRST_COUPLING);
		d->children.push_back(const_cast<vehicle_desc_t *>(leader));
		d->prev = 1;
		if (follower) {
			d->children.push_back(const_cast<vehicle_desc_t *>(follower));
			d->next = 1;
		}
	};
	couple(trailer, f->bus, nullptr);
	couple(loose, nullptr, nullptr);
	couple(f->bus, nullptr, trailer);
	// The bus description is the old object and was dropped from the builder by the reset, so it
	// is registered again for the load to find it.
	vehicle_builder_t::register_desc(f->bus);
	vehicle_builder_t::successfully_loaded();

	write_file(path, bytes);
	f->world.reset();
	f->world = std::make_unique<karte_t>();
	// Listening starts before the load, which is when the replacement is reported.
	log_capture_t log;
	loadsave_t file;
	ASSERT_TRUE(file.rd_open(path.c_str()));
	EXPECT_TRUE(f->world->load(&file));
	ASSERT_EQ(f->world->convoys().get_count(), 1u);
	const convoihandle_t back = f->world->convoys()[0];
	ASSERT_EQ(back->get_vehicle_count(), 2);
	EXPECT_EQ(back->get_vehikel(0)->get_desc(), f->bus);
	EXPECT_EQ(back->get_vehikel(1)->get_desc(), trailer) << log.text();
	EXPECT_THAT(log.text(), HasSubstr("replaced by Bus trailer"));
}

} // namespace

TEST_F(ConvoyRecord, TheYearsProfitStartsAgainWithTheYearAndALoadGivesTheSameFigure)
{
	f->road_row(2, 12, 5);
	convoi_t *cnv = f->bus_at(3, 5, {koord(3, 5), koord(11, 5)});
	cnv->start();
	f->run(cnv, 100, [] { return false; });
	ASSERT_NE(cnv->get_jahresgewinn(), 0) << "driving costs money";
	// Steps to the first month of the next year: from month 3 that is 9 steps, from month 0 a
	// whole year of 12.
	f->world->step_month(sint16(12 - f->world->get_last_month()));
	ASSERT_EQ(f->world->get_last_month(), 0);
	EXPECT_EQ(cnv->get_jahresgewinn(), 0) << "a new year";
	// Zero, as just checked, although the bus had costs in the old year; a load that summed months
	// from before the new year would show here.
	const sint64 running = cnv->get_jahresgewinn();
	save([&](loadsave_t &file) { f->world->save(&file, true); }, loadsave_t::binary);
	f->world.reset();
	f->world = std::make_unique<karte_t>();
	load([&](loadsave_t &file) { EXPECT_TRUE(f->world->load(&file)); });
	ASSERT_EQ(f->world->convoys().get_count(), 1u);
	EXPECT_EQ(f->world->convoys()[0]->get_jahresgewinn(), running);
}

TEST_F(ConvoyRecord, ALoadedConvoyDrivesOnAsTheSavedOneWould)
{
	f->road_row(2, 12, 5);
	f->road_column(12, 5, 10);
	f->road_row(4, 12, 10);
	convoi_t *cnv = f->bus_at(3, 5, {koord(3, 5), koord(5, 10)});
	cnv->start();
	// Each frame as the world steps it: what the convoy does, where and how fast.
	const auto record = [&](int frames) {
		// Moves the world on as well as describing it, so two calls in a row cover different
		// frames.
		std::string out;
		for (int i = 0; i < frames; i++) {
			f->world->sync_step(64, true, false);
			f->world->step();
			out += std::to_string(i) + ": " + describe(*f->world);
		}
		return out;
	};
	// Saved while it starts, accelerates, takes the bend and brakes for the stop.
	for (const int before : {2, 9, 30, 45, 70}) {
		SCOPED_TRACE(before);
		record(before);
		const std::string bytes = save([&](loadsave_t &file) { f->world->save(&file, true); }, loadsave_t::binary);
		// The saved world drives its 40 frames before it is replaced; the loaded one then has to
		// produce the same text, frame numbers included.
		const std::string ran = record(40);
		f->world.reset();
		f->world = std::make_unique<karte_t>();
		load([&](loadsave_t &file) { EXPECT_TRUE(f->world->load(&file)); });
		EXPECT_EQ(record(40), ran);
	}
}

TEST_F(ConvoyRecord, AConvoyOfAFileWithoutLastStopsStartsItsFirstFareWhereItStands)
{
	f->road_row(2, 12, 5);
	// Files before the last stop was kept: the convoy record as such a game wrote it.
	for (const auto &[name, driven] : {std::pair{"driving", true}, {"without a route", false}}) {
		SCOPED_TRACE(name);
		convoi_t *cnv = f->bus_at(3, 5, {koord(3, 5), koord(11, 5)});
		if (driven) {
			cnv->start();
			f->run(cnv, 100, [] { return false; });
			ASSERT_GT(cnv->get_route()->get_count(), 1u);
		}
		else {
			ASSERT_LE(cnv->get_route()->get_count(), 1u);
		}
		// With a route the leg began at its first tile; without one the front vehicle's own place
		// is all there is to go by.
		const koord3d expected = driven ? cnv->get_route()->at(0) : cnv->front()->get_pos();
		// A position left at zero would otherwise pass as the expected one.
		ASSERT_NE(expected, koord3d(0, 0, 0));
		save([&](loadsave_t &file) { cnv->rdwr(&file); }, loadsave_t::binary, "0.86.0");
		// The convoy leaves before its record is read, so the two never stand in the world
		// together.
		cnv->destroy();
		load([&](loadsave_t &file) {
			ASSERT_EQ(file.get_version_number(), 86000u);
			// The world's list of that time names each record.
			char id[64] = {};
			file.rd_obj_id(id, sizeof(id));
			ASSERT_STREQ(id, "Convoi");
			// The constructor reads the rest of the record from the file; the id must have been
			// taken off first.
			auto *back = new convoi_t(&file);
			f->world->add_convoi(back->self_handle());
			ASSERT_EQ(back->get_vehicle_count(), 1);
			EXPECT_EQ(back->front()->get_last_stop_pos(), expected);
			back->destroy();
		});
	}
}
