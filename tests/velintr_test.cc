/*
 * Checks the limits and steps of the frame time, the calls that must do nothing without a world,
 * and the texts made from a tick count. The frame time is global, so each case sets it before it
 * steps it. The last test needs a karte_t, which makes itself known as karte_t::world, and puts
 * env_t::show_month back when it is done.
 */
#include <gtest/gtest.h>
#include <string>

#include "dataobj/environment.h"
#include "velintr.h"
#include "velworld.h"

TEST(frame_time, is_kept_within_its_limits)
{
	struct {
		unsigned ms, expected;
	} const settings[] = {{5, 10}, {10, 10}, {11, 11}, {36, 36}, {250, 250}, {300, 250}};
	for (auto [ms, expected] : settings) {
		set_frame_time(ms);
		EXPECT_EQ(get_frame_time(), expected) << ms;
	}

	// In sixteenths of a millisecond: 2500 steps by 9, 2401 by 1, and 160 is the floor.
	set_frame_time(156); // 2496
	// One step takes 9 sixteenths from 2496 and leaves 2487, which reads as 155 ms because the
	// division drops the rest.
	ASSERT_TRUE(reduce_frame_time());
	EXPECT_EQ(get_frame_time(), 2487u / 16);
	set_frame_time(10);
	EXPECT_FALSE(reduce_frame_time());
	EXPECT_EQ(get_frame_time(), 10u);
	ASSERT_TRUE(increase_frame_time());
	set_frame_time(250); // 4000
	// From 4000, 80 steps of one sixteenth end at 4080, which is 255 ms. Stepping may thus go past
	// the 250 ms that set_frame_time accepts.
	for (int i = 0; i < 80; i++) {
		ASSERT_TRUE(increase_frame_time()) << i;
	}
	EXPECT_FALSE(increase_frame_time()) << "4080 is the ceiling";
	EXPECT_EQ(get_frame_time(), 255u);
}

TEST(frame_time, no_step_without_a_world_or_while_disabled)
{
	intr_set(nullptr, nullptr);
	interrupt_check("test");
	intr_disable();
	interrupt_check("test");
	EXPECT_STREQ(tick_to_string(0, false), "") << "no world, no time";
}

TEST(world_time, dates_and_short_times)
{
	karte_t world;
	ASSERT_EQ(karte_t::world, &world);
	const uint32 per_month = world.get_ticks_per_world_month();
	const uint8 show_month = env_t::show_month;

	env_t::show_month = 1;
	EXPECT_STREQ(tick_to_string(0, false), "now");
	// Half a month on, with three "days" a month: a day later, at noon rounded to the shown precision.
	const std::string later = tick_to_string(int(per_month / 2), false);
	EXPECT_EQ(later.rfind("+1 ", 0), 0u) << later;
	EXPECT_NE(later.find("12:00h"), std::string::npos) << later;

	env_t::show_month = 0;
	const std::string date = tick_to_string(0, true);
	EXPECT_NE(date.find(std::to_string(world.get_last_year())), std::string::npos) << date;
	EXPECT_EQ(date.find(':'), std::string::npos) << "no time of day in the plain date";

	env_t::show_month = 3;
	EXPECT_NE(std::string(tick_to_string(0, true)).find("12:00am"), std::string::npos) << tick_to_string(0, true);
	env_t::show_month = show_month;
}
