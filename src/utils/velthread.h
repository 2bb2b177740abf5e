#pragma once

#include <condition_variable>
#include <mutex>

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
