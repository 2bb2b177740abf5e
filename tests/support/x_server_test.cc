// The virtual X servers of the window tests: each test that runs beside others gets a display of its own, and keeps
// it while it lives even when its server ended, so that its clients can never reach another test's server.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>

#include "support/x_server.h"

namespace {

constexpr scr_size SIZE = {64, 48};

TEST(VirtualXServer, ADisplayStaysWithItsTestWhenItsServerEnds)
{
	x_server_t first(SIZE, 96), second(SIZE, 96);
	ASSERT_FALSE(first.get_display().empty());
	ASSERT_FALSE(second.get_display().empty());
	EXPECT_NE(first.get_display(), second.get_display());

	// The first server ends as a crashed one does, without taking its socket file away; the test that started it
	// still talks to that display.
	ASSERT_GT(first.get_process(), 0);
	ASSERT_EQ(kill(first.get_process(), SIGKILL), 0);
	// Waits for its end but leaves it to be reaped by its owner, so that its number cannot go to another process.
	siginfo_t ended{};
	ASSERT_EQ(waitid(P_PID, id_t(first.get_process()), &ended, WEXITED | WNOWAIT), 0);
	const x_server_t third(SIZE, 96);
	ASSERT_FALSE(third.get_display().empty());
	EXPECT_NE(third.get_display(), first.get_display());
	EXPECT_NE(third.get_display(), second.get_display());
}

} // namespace
