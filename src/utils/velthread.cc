/*
 * Provides a reusable barrier and starts numbered worker threads. The last thread to arrive resets
 * the count, raises the generation and wakes the others, which sleep until the generation differs
 * from the one they saw.
 */
#include "utils/velthread.h"

#include <cerrno>
#include <system_error>

#include "veldebug.h"

int velthread_barrier_init(velthread_barrier_t *barrier, const int *, unsigned count)
{
	if (count == 0) {
		errno = EINVAL;
		return -1;
	}
	barrier->count = count;
	barrier->arrived = 0;
	return 0;
}

int velthread_barrier_destroy(velthread_barrier_t *barrier)
{
	barrier->count = 0;
	return 0;
}

int velthread_barrier_wait(velthread_barrier_t *barrier)
{
	std::unique_lock lock(barrier->mutex);
	if (++barrier->arrived >= barrier->count) {
		barrier->arrived = 0;
		barrier->generation++;
		barrier->released.notify_all();
		return 1;
	}
	const uint32 generation = barrier->generation;
	barrier->released.wait(lock, [&] { return barrier->generation != generation; });
	return 0;
}

int velthread_start(std::vector<std::thread> &workers, int count, const std::function<void(int)> &body, const char *who)
{
	for (int i = 0; i < count; i++) {
		try {
			workers.emplace_back(body, i);
		}
		catch (const std::system_error &) {
			dbg->warning(who, "cannot multithread, error at thread #%i", i + 1);
			// Threads 0 to i - 1 are already running and stay in workers, so the caller still has
			// to join them.
			return i;
		}
	}
	return count;
}
