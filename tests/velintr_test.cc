#include <gtest/gtest.h>

#include "velintr.h"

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
	ASSERT_TRUE(reduce_frame_time());
	EXPECT_EQ(get_frame_time(), 2487u / 16);
	set_frame_time(10);
	EXPECT_FALSE(reduce_frame_time());
	EXPECT_EQ(get_frame_time(), 10u);
	ASSERT_TRUE(increase_frame_time());
	set_frame_time(250); // 4000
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
