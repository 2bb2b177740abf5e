/*
 * Runs three threads through one barrier 500 times, checking that a count of zero is refused, that
 * each pass has one last comer and that no thread leaves before all have arrived.
 */
#include "utils/velthread.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

TEST(Barrier, ReleasesAllThreadsTogetherPassAfterPass)
{
	constexpr int THREADS = 3, PASSES = 500;
	velthread_barrier_t barrier;
	EXPECT_EQ(velthread_barrier_init(&barrier, nullptr, 0), -1);
	EXPECT_EQ(errno, EINVAL);
	ASSERT_EQ(velthread_barrier_init(&barrier, nullptr, THREADS), 0);

	std::atomic<int> arrivals = 0, last_comers = 0, released_early = 0;
	std::vector<std::jthread> threads;
	for (int i = 0; i < THREADS; i++) {
		threads.emplace_back([&] {
			for (int pass = 1; pass <= PASSES; pass++) {
				arrivals++;
				last_comers += velthread_barrier_wait(&barrier);
				// Faster threads may already count for the next pass, so more than pass * 3 is
				// fine; fewer is an early release.
				released_early += arrivals < pass * THREADS;
			}
		});
	}
	// Destroying the jthreads joins them, so the counters are final and nobody uses the barrier
	// when it is destroyed.
	threads.clear();
	EXPECT_EQ(released_early, 0);
	EXPECT_EQ(last_comers, PASSES);
	EXPECT_EQ(velthread_barrier_destroy(&barrier), 0);
}
