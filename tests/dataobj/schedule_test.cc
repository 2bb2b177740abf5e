/*
 * Checks schedules against a small world of real tiles: which tiles a kind accepts as a stop, how
 * editing moves the current stop, how two schedules compare, and how stops are named. The
 * factories in all_kinds() run the same steps over eight kinds, while ScheduleTest supplies 16 by
 * 16 land. Its helpers lay road in row 1 on demand, so a list of x values such as {1, 2, 3} stands
 * for a road schedule, and xs_of() turns a schedule back into such a list. Stations and depots
 * must stand on their tiles before the calls that depend on them.
 */
#include <gmock/gmock.h>

#include <functional>
#include <memory>

#include "boden/wasser.h"
#include "dataobj/schedule.h"
#include "gui/velwin.h"
#include "player/velplayer.h"
#include "support/test_support.h"
#include "utils/cbuffer_t.h"
#include "velhalt.h"
#include "velplan.h"
#include "ways/way_support.h"

using namespace testing;

namespace {

using make_schedule_t = std::function<schedule_t *()>;

/// Every kind, by the number it answers.
const std::vector<make_schedule_t> &all_kinds()
{
	// The order matters: the factory at index i makes the schedule whose get_type() is i + 1, and
	// the tables below pick kinds by this index. The caller owns what a factory returns.
	static const std::vector<make_schedule_t> kinds = {
	    [] { return new truck_schedule_t(); },
	    [] { return new train_schedule_t(); },
	    [] { return new ship_schedule_t(); },
	    [] { return new airplane_schedule_t(); },
	    [] { return new monorail_schedule_t(); },
	    [] { return new tram_schedule_t(); },
	    [] { return new maglev_schedule_t(); },
	    [] { return new narrowgauge_schedule_t(); },
	};
	return kinds;
}

class ScheduleTest : public way_world_test_t {
protected:
	// The base class is constructed first, so the world exists by the time surface(0, 0) is asked
	// for its height.
	ScheduleTest() : way_world_test_t(16, 16), z0(surface(0, 0)->get_hoehe()) {}
	// Refused stops open windows, so they are closed here, before the base class is destroyed, and
	// do not carry over into the window counts of a later test.
	~ScheduleTest() override { destroy_all_win(true); }

	/// The height of the flat land.
	const sint8 z0;

	/// A road tile at (x, 1) for an entry.
	const grund_t *road_tile(sint16 x)
	{
		// The road is laid on the first request for an x and reused afterwards, so a schedule may
		// name the same tile repeatedly. The x must lie within the 16 tiles of the land.
		if (!surface(x, 1)->get_weg(road_wt)) {
			build(x, 1, road, ribi_t::eastwest);
		}
		return surface(x, 1);
	}

	/// A road schedule stopping at (x, 1) for each x.
	void fill(schedule_t &s, std::initializer_list<sint16> xs)
	{
		for (const sint16 x : xs) {
			// ASSERT_TRUE returns from the enclosing function, which therefore has to be void. It
			// ends fill() but not the test that called it.
			ASSERT_TRUE(s.append(road_tile(x))) << x;
		}
	}

	static std::vector<sint16> xs_of(const schedule_t &s)
	{
		std::vector<sint16> xs;
		for (const schedule_entry_t &e : s.get_entries()) {
			xs.push_back(e.pos.x);
		}
		return xs;
	}

	// Makes one bus stop covering the road tiles at all the given x, so entries on different tiles
	// can belong to the same station. Without an owner argument the station belongs to nobody.
	halthandle_t station_at(std::initializer_list<sint16> xs, player_t *owner = nullptr)
	{
		const halthandle_t halt = haltestelle_t::create(owner, haltestelle_t::busstop);
		for (const sint16 x : xs) {
			halt->add_grund(const_cast<grund_t *>(road_tile(x)));
		}
		return halt;
	}

	/// A depot object of the way type on the ground, found by its object type.
	void put_depot(grund_t *gr, obj_t::typ type, waytype_t wt)
	{
		auto *depot = new test_obj_t(type, 0, 0, wt);
		// The object gets its position before it is added, so that it already agrees with the tile
		// holding it.
		depot->set_pos(gr->get_pos());
		gr->obj_add(depot);
	}
};

TEST_F(ScheduleTest, EachKindAnswersItsNumbersAndCopiesItself)
{
	// Row i belongs to factory i. Type and way type are separate numbers: type 4 has way type 16,
	// and types 6 and 7 have way types 7 and 6. Types 2 and 6 share one message.
	const struct {
		int type;
		waytype_t wt;
		const char *message;
	} expected[] = {
	    {1, waytype_t(1), "Autohalt muss auf\nStrasse liegen!\n"},
	    {2, waytype_t(2), "Zughalt muss auf\nSchiene liegen!\n"},
	    {3, waytype_t(3), "Schiffhalt muss im\nWasser liegen!\n"},
	    {4, waytype_t(16), "Flugzeughalt muss auf\nRunway liegen!\n"},
	    {5, waytype_t(5), "Monorailhalt muss auf\nMonorail liegen!\n"},
	    {6, waytype_t(7), "Zughalt muss auf\nSchiene liegen!\n"},
	    {7, waytype_t(6), "Maglevhalt muss auf\nMaglevschiene liegen!\n"},
	    {8, waytype_t(8), "On narrowgauge track only!\n"},
	};
	for (size_t i = 0; i < std::size(expected); i++) {
		const auto &[type, wt, message] = expected[i];
		std::unique_ptr<schedule_t> s(all_kinds()[i]());
		EXPECT_EQ(s->get_type(), type);
		EXPECT_EQ(s->get_waytype(), wt) << type;
		EXPECT_STREQ(s->get_error_msg(), message);
		EXPECT_FALSE(s->is_editing_finished()) << "a new schedule is being edited";
	}
}

TEST_F(ScheduleTest, ACopyIsIndependentAndOfTheSameKind)
{
	tram_schedule_t s;
	build(2, 2, tram, ribi_t::northsouth);
	build(3, 2, track, ribi_t::northsouth);
	ASSERT_TRUE(s.append(surface(2, 2), 40, 3, schedule_entry_t::NO_LOAD));
	ASSERT_TRUE(s.append(surface(3, 2)));
	// The stop can be set to 1 because two entries exist by now; set_current_stop() clamps to the
	// last entry.
	s.set_current_stop(1);
	s.set_flags(schedule_t::TEMPORARY | schedule_t::FULL_LOAD_ACCELERATION);
	s.finish_editing();
	std::unique_ptr<schedule_t> c(s.copy());
	EXPECT_EQ(c->get_type(), schedule_t::tram_schedule);
	EXPECT_TRUE(dynamic_cast<train_schedule_t *>(c.get())) << "trams are trains";
	ASSERT_EQ(c->get_count(), s.get_count());
	for (uint8 i = 0; i < s.get_count(); i++) {
		EXPECT_EQ(c->get_entry(i), s.get_entry(i)) << int(i);
	}
	EXPECT_EQ(c->get_current_stop(), 1);
	EXPECT_EQ(c->get_flags(), schedule_t::TEMPORARY | schedule_t::FULL_LOAD_ACCELERATION);
	EXPECT_TRUE(c->is_editing_finished());
	// Changing the load in the copy to 99 must leave 40 in the original, which shows that the
	// entries are not shared.
	c->access_entry(0).minimum_loading = 99;
	EXPECT_EQ(s.get_entry(0).minimum_loading, 40);
	EXPECT_EQ(s.get_entry(0).spacing, 1) << "a new entry departs once a month";
	EXPECT_EQ(s.get_entry(0).waiting_time_shift, 3);
}

TEST_F(ScheduleTest, WhereEachKindMayStop)
{
	build(1, 3, road, ribi_t::eastwest);
	build(2, 3, track, ribi_t::eastwest);
	build(3, 3, tram, ribi_t::eastwest);
	build(4, 3, canal, ribi_t::eastwest);
	world->access(koord(5, 3))->kartenboden_setzen(new wasser_t(koord3d(5, 3, 0)), false);
	haltestelle_t::create(nullptr, haltestelle_t::airstop)->add_grund(surface(7, 3));
	build(8, 3, road, ribi_t::eastwest);
	put_depot(surface(8, 3), obj_t::bahndepot, track_wt);
	build(9, 3, road, ribi_t::eastwest);
	put_depot(surface(9, 3), obj_t::strassendepot, road_wt);

	// Tram track is track of the tram kind. Columns: road, track, tram on its own, canal, open water, plain land,
	// station without way, road with a rail depot, road with a road depot.
	const struct {
		// An index into all_kinds(), thus one less than the type. In the answers, a rail depot on
		// a road tile rules out trucks while a road depot does not. The air kind takes the first
		// six columns, even plain land, but neither the bare station nor a depot tile. Kinds 4, 6
		// and 7 get zeros throughout, as no way of theirs is built here.
		int kind;
		const char *allowed;
	} cases[] = {
	    {0, "100000001"},
	    {1, "011000000"},
	    {2, "000110000"},
	    {3, "111111000"},
	    {4, "000000000"},
	    {5, "011000000"},
	    {6, "000000000"},
	    {7, "000000000"},
	};
	const sint16 columns[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
	for (const auto &[kind, allowed] : cases) {
		std::unique_ptr<schedule_t> s(all_kinds()[kind]());
		std::string answers;
		for (const sint16 x : columns) {
			// Collecting one digit per column lets a single comparison show the whole row when it
			// fails.
			answers += s->is_stop_allowed(surface(x, 3)) ? '1' : '0';
		}
		EXPECT_EQ(answers, allowed) << "kind " << s->get_type();
	}
}

TEST_F(ScheduleTest, ARefusedStopLeavesTheScheduleAsItWasAndSaysWhy)
{
	truck_schedule_t s;
	fill(s, {1});
	build(2, 4, track, ribi_t::eastwest);
	log_capture_t log;
	// Windows are counted relative to this value: the two refusals for the track tile add two, and
	// the two refusals for a full schedule add two more.
	const int windows = win_get_open_count();
	EXPECT_FALSE(s.append(surface(2, 4)));
	EXPECT_FALSE(s.insert(surface(2, 4)));
	EXPECT_EQ(win_get_open_count(), windows + 2);
	EXPECT_THAT(log.text(), HasSubstr("forbidden stop at 2,4," + std::to_string(z0)));
	EXPECT_EQ(s.get_count(), 1);

	while (s.get_count() < schedule_t::MAX_ENTRIES) {
		// Entry k lands at x = k % 8 + 1, for example k = 7 at 8 and k = 8 at 1 again, so
		// neighbouring entries differ while eight tiles are enough for 254 entries.
		ASSERT_TRUE(s.append(road_tile(sint16(s.get_count() % 8 + 1))));
	}
	// Road at x = 3 is a valid stop for a truck, so the refusal can come just from the number of
	// entries.
	EXPECT_FALSE(s.append(road_tile(3))) << "the 255th stop";
	EXPECT_FALSE(s.insert(road_tile(3)));
	EXPECT_EQ(s.get_count(), 254);
	EXPECT_EQ(win_get_open_count(), windows + 4);
}

TEST_F(ScheduleTest, InsertKeepsTheCurrentEntryCurrentAndRemoveClamps)
{
	truck_schedule_t s;
	fill(s, {1, 2, 3, 4});
	s.set_current_stop(2);
	// The new entry goes in before the current one. Index 2 named x = 3; with 9 now at index 2 the
	// current index must rise to 3 to go on naming x = 3.
	ASSERT_TRUE(s.insert(road_tile(9)));
	EXPECT_THAT(xs_of(s), ElementsAre(1, 2, 9, 3, 4));
	EXPECT_EQ(s.get_current_stop(), 3);
	EXPECT_EQ(s.get_current_entry().pos.x, 3);

	s.set_current_stop(200);
	EXPECT_EQ(s.get_current_stop(), 4) << "clamped to the last entry";
	// Removing the last entry, x = 4 at index 4, leaves four entries, so the current stop is
	// pulled back to 3.
	EXPECT_TRUE(s.remove());
	EXPECT_THAT(xs_of(s), ElementsAre(1, 2, 9, 3));
	EXPECT_EQ(s.get_current_stop(), 3);
	// remove() returns false once nothing is left, which ends the loop. An empty schedule then
	// answers with dummy_entry for both the current and the next entry.
	while (s.remove()) {
	}
	EXPECT_TRUE(s.empty());
	EXPECT_EQ(s.get_current_stop(), 0);
	EXPECT_EQ(s.get_current_entry(), schedule_t::dummy_entry);
	EXPECT_EQ(s.get_next_entry(), schedule_t::dummy_entry);
	EXPECT_EQ(schedule_t::dummy_entry.pos, koord3d::invalid);
	EXPECT_EQ(schedule_t::dummy_entry.spacing, 1);

	fill(s, {5});
	EXPECT_TRUE(s.insert(road_tile(6))) << "inserting into a schedule of one";
	EXPECT_THAT(xs_of(s), ElementsAre(6, 5));
	EXPECT_EQ(s.get_current_stop(), 1);
	EXPECT_EQ(s.get_next_entry().pos.x, 6) << "the next entry wraps to the first";
}

TEST_F(ScheduleTest, CleanupRemovesRepeatsAndInvalidPositions)
{
	const struct {
		std::vector<sint16> entries; ///< -1 for the invalid position
		uint8 current;
		std::vector<sint16> left;
		// The x of the current entry after the cleanup, so the check follows the stop and not its
		// index. It is -1 for an emptied schedule, whose dummy entry has the invalid position.
		sint16 current_after;
	} cases[] = {
	    {{1, 2, 2, 1}, 3, {2, 1}, 1},
	    {{1, 2, 2, 1}, 0, {2, 1}, 2},
	    {{1, -1, 2, 3}, 3, {1, 2, 3}, 3},
	    {{4, 4, 4}, 2, {4}, 4},
	    {{1, 2, 3}, 1, {1, 2, 3}, 2},
	    {{-1}, 0, {}, -1},
	    {{5}, 0, {5}, 5},
	};
	// The schedule is treated as a ring: in {1, 2, 2, 1} the first 1 repeats the last one and is
	// dropped along with one 2. If the dropped 1 was current, the 2 after it becomes current; if
	// the last 1 was current, it stays so at its lower index.
	for (const auto &[list, current, left, current_after] : cases) {
		truck_schedule_t s;
		for (const sint16 x : list) {
			if (x < 0) {
				// append() needs a tile, and an invalid position has none. A valid stop is
				// therefore appended first and its position overwritten afterwards.
				ASSERT_TRUE(s.append(road_tile(7)));
				s.access_entry(s.get_count() - 1).pos = koord3d::invalid;
			}
			else {
				ASSERT_TRUE(s.append(road_tile(x)));
			}
		}
		s.set_current_stop(current);
		s.cleanup();
		EXPECT_EQ(xs_of(s), left) << ::testing::PrintToString(list);
		EXPECT_EQ(s.get_current_entry().pos.x, current_after) << ::testing::PrintToString(list);
	}
}

TEST_F(ScheduleTest, AReturnWayRunsBackToTheSecondStop)
{
	const struct {
		uint8 count;
		uint8 after;
	} cases[] = {{2, 2}, {3, 4}, {4, 6}, {126, 250}, {127, 127}};
	// A schedule of n stops grows to 2n - 2, since neither the last nor the first stop is
	// repeated: 3 becomes 4 and 126 becomes 250. At 127 stops the schedule is left as it is.
	for (const auto &[count, after] : cases) {
		truck_schedule_t s;
		for (uint8 i = 0; i < count; i++) {
			ASSERT_TRUE(s.append(road_tile(sint16(i % 12 + 1))));
			// The tiles repeat after twelve entries, so a distinct load per entry is what proves
			// that the right one was mirrored.
			s.access_entry(i).minimum_loading = i;
		}
		s.add_return_way();
		ASSERT_EQ(s.get_count(), after) << int(count);
		for (uint8 i = count; i < after; i++) {
			// Entry i mirrors entry 2n - 2 - i: with n = 4, entry 4 equals entry 2 and entry 5
			// equals entry 1. The sum is worked out as int and then cut back to the index type.
			EXPECT_EQ(s.get_entry(i), s.get_entry(uint8(2 * count - 2 - i))) << int(count) << " at " << int(i);
		}
	}
	truck_schedule_t s;
	fill(s, {1, 2, 3, 4});
	s.add_return_way();
	EXPECT_THAT(xs_of(s), ElementsAre(1, 2, 3, 4, 3, 2));
}

TEST_F(ScheduleTest, MatchingSkipsDepotsAndSimilarComparesStations)
{
	build(5, 1, road, ribi_t::eastwest);
	put_depot(surface(5, 1), obj_t::strassendepot, road_wt);
	const struct {
		std::vector<sint16> a, b;
		bool matches;
	} cases[] = {
	    {{1, 5, 2}, {1, 2}, true},
	    {{1, 2}, {1, 5, 2}, true},
	    {{5, 1, 2}, {1, 2}, true},
	    {{1, 2}, {2, 1}, false},
	    {{1, 2}, {1, 2, 3}, false},
	    {{1, 2, 3}, {1, 2, 3}, true},
	    {{}, {}, false},
	    {{1}, {}, false},
	};
	// Depot entries at x = 5 are passed over on either side, but order and length still count. Two
	// separate empty schedules do not match, although a schedule matches itself even when empty.
	for (const auto &[a, b, matches] : cases) {
		truck_schedule_t sa, sb;
		for (const sint16 x : a) {
			ASSERT_TRUE(sa.append(road_tile(x)));
		}
		for (const sint16 x : b) {
			ASSERT_TRUE(sb.append(road_tile(x)));
		}
		EXPECT_EQ(sa.matches(world.get(), &sb), matches) << PrintToString(a) << " " << PrintToString(b);
	}
	truck_schedule_t s;
	EXPECT_FALSE(s.matches(world.get(), nullptr));
	EXPECT_TRUE(s.matches(world.get(), &s)) << "itself, even empty";

	// The public player's stations serve everyone; one without owner serves no company.
	player_t *first = world->get_player(0), *other = world->get_player(1);
	ASSERT_TRUE(other->is_public_service());
	station_at({1, 2}, first);
	station_at({3}, first);
	station_at({4}, other);
	station_at({6});
	const struct {
		std::vector<sint16> a, b;
		bool similar;
	} sets[] = {
	    {{1, 3}, {3, 2}, true},
	    {{1, 3, 1}, {3, 1}, true},
	    {{1, 3}, {1}, false},
	    {{1, 6}, {1, 7}, true},
	    {{1, 4}, {1}, false},
	};
	// Here order, repeats and the exact tile do not matter, just the set of stations. Tiles 1 and
	// 2 share a station, so {1, 3} is similar to {3, 2}. Tiles 6 and 7 both give the first player
	// no station, whereas the public one at 4 counts and makes {1, 4} differ from {1}.
	for (const auto &[a, b, similar] : sets) {
		truck_schedule_t sa, sb;
		for (const sint16 x : a) {
			ASSERT_TRUE(sa.append(road_tile(x)));
		}
		for (const sint16 x : b) {
			ASSERT_TRUE(sb.append(road_tile(x)));
		}
		EXPECT_EQ(sa.similar(&sb, first), similar) << PrintToString(a) << " " << PrintToString(b);
	}
	EXPECT_FALSE(s.similar(nullptr, first));
}

TEST_F(ScheduleTest, TheNextStationComesAfterTheCurrentEntry)
{
	const halthandle_t a = station_at({1}), b = station_at({3, 4});
	truck_schedule_t s;
	fill(s, {1, 2, 3, 4});
	s.set_current_stop(0);
	// The second argument is a station to pass over. The search starts behind the current entry,
	// skips tiles without a station and wraps around at the end.
	EXPECT_EQ(s.get_next_halt(nullptr, a), b) << "the waypoint at 2 has none";
	s.set_current_stop(1);
	EXPECT_EQ(s.get_next_halt(nullptr, b), a) << "past the other tile of b, round to the first";
	s.set_current_stop(2);
	EXPECT_EQ(s.get_next_halt(nullptr, halthandle_t()), b) << "its other tile";
	truck_schedule_t single;
	fill(single, {1});
	EXPECT_FALSE(single.get_next_halt(nullptr, halthandle_t()).is_bound()) << "the current entry is not looked at";
}

TEST_F(ScheduleTest, EditingAllEntriesAndRotating)
{
	truck_schedule_t s;
	fill(s, {1, 2});
	s.set_spacing_for_all(12);
	s.set_spacing_shift_for_all(30);
	s.set_delay_tolerance_for_all(7);
	for (const schedule_entry_t &e : s.get_entries()) {
		EXPECT_EQ(e.spacing, 12);
		EXPECT_EQ(e.spacing_shift, 30);
		EXPECT_EQ(e.delay_tolerance, 7);
	}
	s.rotate90(15);
	// A position (x, y) turns into (15 - y, x) with its height unchanged, so (1, 1) becomes (14,
	// 1) and (2, 1) becomes (14, 2).
	EXPECT_EQ(s.get_entry(0).pos, koord3d(14, 1, z0));
	EXPECT_EQ(s.get_entry(1).pos, koord3d(14, 2, z0));
}

TEST_F(ScheduleTest, StopNames)
{
	const halthandle_t halt = station_at({2});
	surface(2, 1)->set_text("Market Square");
	build(4, 1, road, ribi_t::eastwest);
	put_depot(surface(4, 1), obj_t::strassendepot, road_wt);
	schedule_entry_t coupling_stop;
	coupling_stop.pos = koord3d(2, 1, z0);
	coupling_stop.stop_flags = schedule_entry_t::TRY_COUPLING;
	coupling_stop.minimum_loading = 50;
	schedule_entry_t timed = coupling_stop;
	timed.stop_flags = schedule_entry_t::WAIT_FOR_TIME;
	timed.spacing = 4;
	schedule_entry_t depot, waypoint, nowhere;
	depot.pos = koord3d(4, 1, z0);
	waypoint.pos = koord3d(6, 6, z0);
	nowhere.pos = koord3d(40, 40, z0);
	const std::string at = "," + std::to_string(z0) + ")";
	const struct {
		const schedule_entry_t &entry;
		// Zero or less asks for the long form with load or spacing and coordinates. A positive
		// limit gives the short form and covers the prefix and the dots too: with 10, "[#] " takes
		// four characters, "Mar" three and the dots three.
		int max_chars;
		std::string text;
	} cases[] = {
	    {coupling_stop, 0, "[#] 50% Market Square (2,1" + at},
	    {coupling_stop, 20, "[#] Market Square"},
	    {coupling_stop, 10, "[#] Mar..."},
	    {timed, 0, "4T Market Square (2,1" + at},
	    {depot, 0, "Depot (4,1" + at},
	    {waypoint, 8, "Wegpunkt"},
	    {waypoint, 5, "We..."},
	    {nowhere, -1, "Invalid coordinate (40,40" + at},
	};
	for (const auto &[entry, max_chars, text] : cases) {
		cbuffer_t buf;
		schedule_t::gimme_stop_name(buf, world.get(), nullptr, entry, max_chars);
		EXPECT_EQ(buf.get_str(), text) << max_chars;
	}
	EXPECT_TRUE(halt.is_bound());
}

} // namespace
