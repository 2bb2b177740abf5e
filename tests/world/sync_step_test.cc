/*
 * Drives the clock of a world by hand, without a window, and compares what moved with numbers
 * worked out beforehand. A recording object writes its id to a log when it is stepped and the
 * negative id when it dies, so the log shows both the order of stepping and the moment of
 * deletion. The world tests mostly call the synchronous step first, which advances the ticks, and
 * then the larger step, which looks at how far they have come. Several tests change settings that
 * belong to the whole process, such as zoom, acceleration and the quit flag, and put them back
 * before they end.
 */
#include <gmock/gmock.h>

#include "display/velgraph16.h"
#include "display/viewport.h"
#include "music/music.h"
#include "sound/sound.h"
#include "support/flat_world.h"
#include "support/test_support.h"
#include "utils/velrandom.h"
#include "velintr.h"
#include "velsound.h"
#include "velsys.h"
#include "world/world_support.h"

using namespace testing;

namespace {

/// Records its steps and answers what it is told; may change its list while being stepped.
struct stepper_t : sync_steppable {
	stepper_t(std::vector<int> &log, int id, sync_result answer = SYNC_OK) : log(log), id(id), answer(answer) {}
	~stepper_t() override
	{
		// An object that the list deletes calls remove from within the list's own step, so the
		// list has to tolerate this for the object it is just deleting. Without a list the
		// destructor only writes to the log.
		if (list) {
			list->remove(this);
		}
		// Ids have to be positive, or a death could not be told from a step.
		log.push_back(-id);
	}

	// The answer is fixed when the object is made: SYNC_OK keeps it in the list, SYNC_REMOVE takes
	// it out alive, and SYNC_DELETE makes the list delete it.
	sync_result sync_step(uint32) override
	{
		log.push_back(id);
		return answer;
	}

	std::vector<int> &log;
	int id;
	sync_result answer;
	// Null for objects with another owner; their destructors then leave the list alone.
	karte_t::sync_list_t *list = nullptr;
};

class SyncListTest : public ::testing::Test {
protected:
	// The fixture owns the object and the list gets a bare pointer, so an object that answers
	// SYNC_REMOVE stays alive. The returned pointer stays valid while further objects are made,
	// since the vector moves its unique_ptrs and not what they point to.
	stepper_t *make(int id, sync_steppable::sync_result answer = sync_steppable::SYNC_OK)
	{
		owned.push_back(std::make_unique<stepper_t>(log, id, answer));
		list.add(owned.back().get());
		return owned.back().get();
	}

	/// For objects that the list deletes itself.
	stepper_t *make_deleted(int id)
	{
		auto *obj = new stepper_t(log, id, sync_steppable::SYNC_DELETE);
		obj->list = &list;
		list.add(obj);
		return obj;
	}

	// Members die in reverse order, so the log has to stand before the owned objects, whose
	// destructors still write to it.
	std::vector<int> log;
	karte_t::sync_list_t list;
	std::vector<std::unique_ptr<stepper_t>> owned;
};

// The leaver is also the last object here, so nothing can fill its slot, and the second step must
// find the list empty.
TEST_F(SyncListTest, AnObjectThatLeavesAListOfOne)
{
	make(1, sync_steppable::SYNC_REMOVE);
	list.sync_step(10);
	EXPECT_THAT(log, ElementsAre(1));
	EXPECT_EQ(list.get_count(), 0);
	list.sync_step(10);
	EXPECT_THAT(log, ElementsAre(1));
}

TEST_F(SyncListTest, TheLastFillsTheGapAndWaitsForTheNextStep)
{
	make(1);
	make_deleted(2);
	make(3);
	make(4);
	list.sync_step(10);
	// 2 is deleted (its destructor's remove does nothing), 4 moves into its slot and is not stepped.
	EXPECT_THAT(log, ElementsAre(1, 2, -2, 3));
	EXPECT_EQ(list.get_count(), 3);
	log.clear();
	list.sync_step(10);
	// The slots now hold 1, 4, 3: filling the gap changes the order for the following steps as
	// well.
	EXPECT_THAT(log, ElementsAre(1, 4, 3));
}

TEST_F(SyncListTest, RemovalOutsideAStep)
{
	stepper_t *a = make(1);
	stepper_t *b = make(2);
	make(3);
	list.remove(b);
	EXPECT_FALSE(list.is_contained(b));
	EXPECT_TRUE(list.is_contained(a));
	// The stranger gets a log declared before it, which still exists when its destructor writes
	// -9.
	std::vector<int> other_log;
	stepper_t stranger(other_log, 9);
	list.remove(&stranger);
	EXPECT_EQ(list.get_count(), 2);
	list.sync_step(1);
	EXPECT_THAT(log, ElementsAre(1, 3)) << "the others keep their order";
	list.clear();
	EXPECT_EQ(list.get_count(), 0);
}

// Objects 1, 3 and 5 leave. In the first step 6 takes the slot of 1 and 5 that of 3, which leaves
// 6, 2, 5, 4. In the second step 5 leaves and 4 takes its slot unstepped, so the third one runs 6,
// 2, 4.
TEST_F(SyncListTest, ManyLeaveInOneStep)
{
	for (int i = 1; i <= 6; i++) {
		make(i, i % 2 ? sync_steppable::SYNC_REMOVE : sync_steppable::SYNC_OK);
	}
	list.sync_step(1);
	// Each leaver's slot takes the last object, which waits for the next step: 5 and 6 are not stepped.
	EXPECT_THAT(log, ElementsAre(1, 2, 3, 4));
	EXPECT_EQ(list.get_count(), 4);
	log.clear();
	list.sync_step(1);
	EXPECT_THAT(log, ElementsAre(6, 2, 5));
	log.clear();
	list.sync_step(1);
	EXPECT_THAT(log, ElementsAre(6, 2, 4));
}

TEST(SyncListDeath, AddingWhileSteppingStops)
{
	struct adder_t : sync_steppable {
		karte_t::sync_list_t *list;
		sync_result sync_step(uint32) override
		{
			list->add(this);
			return SYNC_OK;
		}
	};
	// The statement runs in a child process, which may die without ending the test. The text has
	// to turn up in what the child writes to its error output.
	EXPECT_DEATH(
	    {
		    karte_t::sync_list_t list;
		    adder_t adder;
		    adder.list = &list;
		    list.add(&adder);
		    list.sync_step(1);
	    },
	    "sync_step_running");
}

TEST(SyncListDeath, RemovingAnotherWhileSteppingStops)
{
	struct remover_t : sync_steppable {
		karte_t::sync_list_t *list;
		sync_steppable *other;
		sync_result sync_step(uint32) override
		{
			list->remove(other);
			return SYNC_OK;
		}
	};
	struct idle_t : sync_steppable {
		sync_result sync_step(uint32) override { return SYNC_OK; }
	};
	// The remover asks for an object other than itself while the list is running. The same call
	// passes when it comes from the destructor of the object that the list is deleting, as in the
	// test of the filled gap.
	EXPECT_DEATH(
	    {
		    karte_t::sync_list_t list;
		    idle_t idle;
		    remover_t remover;
		    remover.list = &list;
		    remover.other = &idle;
		    list.add(&remover);
		    list.add(&idle);
		    list.sync_step(1);
	    },
	    "currently_deleting");
}

TEST(WorldDeath, ScheduleChangesAreNotCountedWhileInteractive)
{
	EXPECT_DEATH(
	    {
		    karte_t world;
		    set_random_mode(INTERACTIVE_RANDOM);
		    world.set_schedule_counter();
	    },
	    "INTERACTIVE_RANDOM");
	// The random mode was set in the child process only, so the same call counts here.
	karte_t world;
	world.set_schedule_counter();
	EXPECT_EQ(world.get_schedule_counter(), 1);
}

class StepTest : public world_test_t {
protected:
	StepTest() : world_test_t(100, 100) {}
};

TEST_F(StepTest, TooLargeAFrameIsCut)
{
	log_capture_t log;
	const uint32 before = world->get_ticks();
	world->sync_step(20000, true, false);
	EXPECT_EQ(world->get_ticks(), before + 10000);
	EXPECT_THAT(log.text(), HasSubstr("delta_t too large: 20000"));
	world->sync_step(0, false, true);
	EXPECT_EQ(world->get_ticks(), before + 10000) << "drawing alone does not move the clock";
}

// The objects are added in the reverse of the expected order, so the log shows the order of the
// lists and not that of the calls.
TEST_F(StepTest, SyncStepRunsTheListsInOrder)
{
	std::vector<int> log;
	stepper_t building(log, 1), smoke(log, 2), mover(log, 3);
	world->get_sync_list().add(&mover);
	world->get_sync_eyecandy().add(&smoke);
	world->get_sync_buildings().add(&building);
	world->sync_step(10, true, false);
	EXPECT_THAT(log, ElementsAre(1, 2, 3));
	// The recorders live on the stack and do not take themselves out, while the world lives on in
	// the fixture. The lists must be emptied before the recorders go, or they would keep dangling
	// pointers.
	world->get_sync_list().clear();
	world->get_sync_eyecandy().clear();
	world->get_sync_buildings().clear();
}

TEST_F(StepTest, AFrameOfMoreThan10000TicksEndsTheStepEarly)
{
	log_capture_t log;
	world->set_fast_forward(false);
	ASSERT_EQ(world->get_step_mode(), karte_t::NORMAL);
	world->step();
	const sint32 steps = world->get_steps();
	// Neither frame exceeds the 10000 ticks at which a single one is cut, but together they put
	// 10001 ticks between two steps, which is what the step refuses.
	world->sync_step(10000, true, false);
	world->sync_step(1, true, false);
	const uint32 now = dr_time();
	world->step();
	EXPECT_EQ(world->get_steps(), steps) << "nothing was stepped";
	EXPECT_THAT(log.text(), HasSubstr("delta_t (10001) out of bounds!"));
	// The next attempt is due within 10 ms, with the time that the test itself took added. The
	// difference is unsigned, so a time before now would wrap round to a huge number and fail as
	// well.
	EXPECT_LE(world->get_next_step_time() - now, 10u + (dr_time() - now));
	world->step();
	EXPECT_EQ(world->get_steps(), steps + 1);
}

TEST_F(StepTest, NormalStepsComeEvery200ms)
{
	world->step();
	const uint32 before = dr_time();
	world->step();
	const uint32 after = dr_time();
	EXPECT_GE(world->get_next_step_time(), before + 200);
	EXPECT_LE(world->get_next_step_time(), after + 200);
}

/// Counts the grounds whose images were computed for the snow line.
struct snow_probe_t {
	static int count_rechecked(karte_t &world)
	{
		int n = 0;
		for (sint16 y = 0; y < world.get_size().y; y++) {
			for (sint16 x = 0; x < world.get_size().x; x++) {
				if (world.lookup_surface(koord(x, y))->get_flag(grund_t::dirty)) {
					n++;
				}
			}
		}
		return n;
	}

	// The flags stay set once an image is computed, so they have to be cleared before a count can
	// say anything about later steps.
	static void clear(karte_t &world)
	{
		for (sint16 y = 0; y < world.get_size().y; y++) {
			for (sint16 x = 0; x < world.get_size().x; x++) {
				world.lookup_surface(koord(x, y))->clear_flag(grund_t::dirty);
			}
		}
	}
};

TEST_F(StepTest, SnowLineAndSeasonFollowTheMonth)
{
	settings_t &s = world->get_settings();
	// The line falls from summer to winter by the percentage of snow, in whole numbers. With a
	// range of 4 heights, 99 percent gives 4 * 99 / 100 = 3.
	const sint32 summer = s.climate_borders[arctic_climate] + 1, winter = s.winter_snowline;
	// January at the start: 99 percent snow.
	world->recalc_season_snowline(false);
	EXPECT_EQ(world->get_season(), 2);
	EXPECT_EQ(world->get_snowline(), summer - (summer - winter) * 99 / 100);
	// Half-way through January: half-way between 99 and 95.
	world->sync_step(10000, true, false);
	// A longer frame would be cut at 10000 ticks, so the half month is passed in pieces. For a
	// half of 25000 ticks they would be 10000, 10000 and 5000.
	for (uint32 t = 10000; t < world->get_ticks_per_world_month() / 2; t += 10000) {
		world->sync_step(std::min<uint32>(10000, world->get_ticks_per_world_month() / 2 - t), true, false);
	}
	world->recalc_season_snowline(false);
	EXPECT_EQ(world->get_snowline(), summer - (summer - winter) * 97 / 100);
	// Half-way through July, between no snow and August's 5 percent.
	world->step_month(6);
	EXPECT_EQ(world->get_last_month(), 6);
	world->recalc_season_snowline(false);
	EXPECT_EQ(world->get_season(), 0);
	// Half of August's 5 percent is 2 in whole numbers.
	EXPECT_EQ(world->get_snowline(), summer - (summer - winter) * 2 / 100);
}

TEST(StepSeasons, MonthsShorterThan4096TicksKeepTheShareOfTheirStart)
{
	// Months of 2^10 ticks are shorter than the 4096 ticks that the share is counted in.
	settings_t sets = env_t::default_settings;
	sets.size_x = sets.size_y = 4;
	sets.bits_per_month = 10;
	karte_t world;
	world.init(&sets, flat_grid(sets).data());
	const sint32 summer = sets.climate_borders[arctic_climate] + 1, winter = sets.winter_snowline;
	// This is half of the month of 1024 ticks, at which a long month would have come down to 97
	// percent.
	world.sync_step(512, true, false);
	world.recalc_season_snowline(false);
	// (512 / 4096) * (95 - 99) is 0 in whole numbers: still 99 percent.
	EXPECT_EQ(world.get_snowline(), summer - (summer - winter) * 99 / 100);
}

TEST(StepSeasons, RecheckCoversSmallMapsInOneStepAndLargeOnesIn16)
{
	// On the large map 1024 * 1024 squares in 16 steps make 65536 a step; the small one has only
	// 10000 in all.
	for (const auto &[size, steps] : {std::pair<sint16, int>{100, 1}, {1024, 16}}) {
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = size;
		karte_t world;
		world.init(&sets, flat_grid(sets).data());
		world.sync_step(1, true, false);
		world.step();
		// A new snow line: the step that notices it asks the following ones to recompute every image.
		world.get_settings().winter_snowline -= 3;
		world.sync_step(1, true, false);
		world.step();
		snow_probe_t::clear(world);
		int rounds = 0;
		const int squares = size * size;
		// The limit of 40 rounds ends the loop if some square is never recomputed; the count below
		// then fails.
		while (snow_probe_t::count_rechecked(world) < squares && rounds < 40) {
			world.sync_step(1, true, false);
			world.step();
			rounds++;
		}
		EXPECT_EQ(snow_probe_t::count_rechecked(world), squares);
		EXPECT_EQ(rounds, steps) << size;
	}
}

class LoopTest : public world_test_t {};

// A multiplier of 16 is the normal speed. In fast forward the same calls read and write
// env_t::max_acceleration instead, which outlives the world and is therefore restored.
TEST_F(LoopTest, SpeedControls)
{
	EXPECT_EQ(world->get_time_multiplier(), 16);
	for (int i = 0; i < 20; i++) {
		world->change_time_multiplier(-1);
	}
	EXPECT_EQ(world->get_time_multiplier(), 1) << "never below 1";
	world->change_time_multiplier(15);

	world->set_pause(true);
	EXPECT_TRUE(world->is_paused());
	EXPECT_FALSE(intr_is_enabled());
	world->change_time_multiplier(1);
	EXPECT_FALSE(world->is_paused()) << "changing the speed unpauses";
	EXPECT_EQ(world->get_time_multiplier(), 17);
	world->change_time_multiplier(-1);

	world->set_fast_forward(true);
	EXPECT_TRUE(world->is_fast_forward());
	const sint16 acceleration = env_t::max_acceleration;
	EXPECT_EQ(world->get_time_multiplier(), acceleration);
	// This lands exactly on 3, and the next call downwards must leave it there.
	world->change_time_multiplier(-(acceleration - 3));
	EXPECT_EQ(env_t::max_acceleration, 3);
	world->change_time_multiplier(-1);
	EXPECT_EQ(env_t::max_acceleration, 3);
	env_t::max_acceleration = acceleration;
	world->set_fast_forward(false);
	EXPECT_EQ(world->get_step_mode(), karte_t::NORMAL);
	world->set_pause(false);
	EXPECT_EQ(world->get_step_mode(), karte_t::NORMAL) << "resuming an unpaused game changes nothing";
}

TEST_F(LoopTest, TheMonthLimitEndsTheLoopAtOnce)
{
	// The loop sets this flag for the whole process, so it is cleared before the call and again
	// for the tests that follow.
	env_t::quit_velmardon = false;
	EXPECT_FALSE(world->interactive(world->get_current_month()));
	EXPECT_TRUE(env_t::quit_velmardon);
	env_t::quit_velmardon = false;
}

TEST_F(LoopTest, FastForwardRunsTheClockToTheMonthLimit)
{
	settings_t sets = env_t::default_settings;
	sets.size_x = sets.size_y = 8;
	// Months of 2^12 = 4096 ticks on a tiny map let the loop reach its limit quickly.
	sets.bits_per_month = 12;
	world->init(&sets, flat_grid(sets).data());
	world->set_fast_forward(true);
	const sint32 month = world->get_current_month();
	world->interactive(month + 1);
	EXPECT_EQ(world->get_current_month(), month + 1);
	EXPECT_GT(world->get_steps(), 0);
	env_t::quit_velmardon = false;
}

TEST_F(LoopTest, WhenATrackHasEndedTheRunningGameStartsTheNextOne)
{
	// The driver has to be chosen before the sound is initialised.
	const scoped_env_t driver("SDL_AUDIODRIVER", "dummy");
	if (!dr_init_sound() || !dr_init_midi()) {
		GTEST_SKIP() << "no audio device";
	}
	temp_dir_t dir;
	// One note each.
	const std::string midi = std::string("MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\x0C", 22) +
	    std::string("\0\x90\x3C\x60\x60\x80\x3C\0\0\xFF\x2F\0", 12);
	dir.write("music/a.mid", midi);
	dir.write("music/b.mid", midi);
	// Each track is a line with its path and one with its title, so a.mid is track 0 and b.mid is
	// track 1. With shuffling off, 1 must follow 0.
	dir.write("music/music.tab", "music/a.mid\nFirst\nmusic/b.mid\nSecond\n");
	ASSERT_TRUE(midi_init(dir.path().c_str()));
	sound_set_shuffle_midi(false);
	env_t::mute_midi = true;
	midi_set_mute(false);
	ASSERT_EQ(get_current_midi(), 0);
	// As if the first track had come to its end.
	midi_stop();
	ASSERT_LT(dr_midi_pos(), 0);

	env_t::quit_velmardon = false;
	// The limit is already reached, so the loop ends at once, yet this call is enough to notice
	// the ended track.
	world->interactive(world->get_current_month());
	EXPECT_EQ(get_current_midi(), 1);
	EXPECT_EQ(dr_midi_pos(), 0) << "the second track plays";
	midi_set_mute(true);
	close_midi();
	env_t::quit_velmardon = false;
}

TEST_F(LoopTest, AViewThatTheLoopZoomsAfterAStallKnowsItsNewTileSize)
{
	world->reset_timer();
	ASSERT_EQ(world->get_step_mode(), karte_t::NORMAL);
	set_zoom_factor(ZOOM_NEUTRAL);
	viewport_t *view = world->get_viewport();
	view->metrics_updated();
	ASSERT_LE(tile_raster_width, 31) << "small enough for the loop to zoom in";
	const sint16 before = tile_raster_width;
	// More than five seconds without a pass of the loop.
	world->reset_interaction();
	dr_sleep(5100);
	world->sync_step(0, false, true);
	ASSERT_GT(tile_raster_width, before) << "the loop zoomed in";
	const koord offset = view->get_viewport_ij_offset();
	// The offset depends on the tile size. If the loop had zoomed without telling the viewport,
	// this call would move the offset now.
	view->metrics_updated();
	EXPECT_EQ(view->get_viewport_ij_offset(), offset) << "the viewport was told of the new tile size";
	set_zoom_factor(ZOOM_NEUTRAL);
}

TEST_F(LoopTest, StepYearMovesTheCalendarOnly)
{
	const sint32 month = world->get_current_month(), year = world->get_last_year();
	const uint32 ticks = world->get_ticks();
	world->step_year();
	EXPECT_EQ(world->get_current_month(), month + 12);
	EXPECT_EQ(world->get_last_year(), year + 1);
	// The current month counts on across the years, while the last month stays within 0 to 11.
	EXPECT_EQ(world->get_last_month(), month % 12);
	EXPECT_EQ(world->get_ticks(), ticks);
	EXPECT_EQ(koord::locality_factor, world->get_settings().get_locality_factor(sint16(year + 1)));
	world->step_month(3);
	EXPECT_EQ(world->get_current_month(), month + 15);
}

TEST(FramePacing, FrameTimeLimits)
{
	const struct {
		uint32 set, want;
	} cases[] = {{5, 10}, {10, 10}, {11, 11}, {36, 36}, {250, 250}, {300, 250}};
	for (const auto &[set, want] : cases) {
		set_frame_time(set);
		EXPECT_EQ(get_frame_time(), want) << set;
	}
	set_frame_time(10);
	EXPECT_FALSE(reduce_frame_time());
	set_frame_time(250);
	// Setting a frame time is cut to 10 to 250, but raising it step by step may go on to 255
	// before it answers false.
	for (int i = 0; i < 80; i++) {
		increase_frame_time();
	}
	EXPECT_FALSE(increase_frame_time());
	EXPECT_EQ(get_frame_time(), 255);
}

} // namespace

namespace {

class FramePacingTest : public world_test_t {};

TEST_F(FramePacingTest, ASyncStepRunsOnceAFrameHasPassed)
{
	set_frame_time(100);
	intr_set(world.get(), nullptr);
	const uint32 ticks = world->get_ticks();
	// Moving the last time back stands in for waiting: 50 ms are less than the frame of 100 ms,
	// 150 ms are more.
	intr_set_last_time(dr_time() - 50);
	interrupt_check("test");
	EXPECT_EQ(world->get_ticks(), ticks) << "half a frame";

	intr_set_last_time(dr_time() - 150);
	interrupt_check("test");
	const uint32 stepped = world->get_ticks() - ticks;
	// Real time goes on during the test, so the ticks have a lower bound and a generous upper one
	// instead of an exact value.
	EXPECT_GE(stepped, 150u);
	EXPECT_LT(stepped, 1000u);

	intr_disable();
	intr_set_last_time(dr_time() - 500);
	interrupt_check("test");
	EXPECT_EQ(world->get_ticks(), ticks + stepped) << "switched off";

	// At four times the speed the clock runs four times as far.
	intr_enable();
	// 16 + 48 = 64 is four times the normal 16, so 200 ms give at least 800 ticks.
	world->change_time_multiplier(48);
	const uint32 before = world->get_ticks();
	intr_set_last_time(dr_time() - 200);
	interrupt_check("test");
	EXPECT_GE(world->get_ticks() - before, 800u);
	// The interrupt was given a bare pointer to this world, which goes with the fixture.
	intr_disable();
}

} // namespace
