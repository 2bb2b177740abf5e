#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "veltypes.h"

/// A reusable meeting point for a fixed number of threads.
struct velthread_barrier_t {
	std::mutex mutex;
	std::condition_variable released;
	uint32 arrived = 0;
	uint32 count = 0;
	uint32 generation = 0;
};

/// 0, or -1 with errno EINVAL for a count of 0. The attributes are ignored.
int velthread_barrier_init(velthread_barrier_t *barrier, const int *attributes, unsigned count);
int velthread_barrier_destroy(velthread_barrier_t *barrier);
/// Blocks until all threads have arrived. 1 for the thread that came last, 0 for the others.
int velthread_barrier_wait(velthread_barrier_t *barrier);

/// Starts body(i) on threads of their own for i from 0 to count - 1 and adds them to workers, until one cannot
/// start: that one is logged for who, and what it and the rest would have done is left to the caller. The number
/// started.
int velthread_start(std::vector<std::thread> &workers, int count, const std::function<void(int)> &body, const char *who);
