// Measuring the heap of what a benchmark builds.
#pragma once

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>

#include "tpl/freelist.h"
#include "velmem.h"

/// Bytes in use on the heap; large blocks are mapped apart from it, and both count, as do the map's own mappings as
/// far as its pool has made chunks of them.
inline size_t heap_in_use()
{
	const struct mallinfo2 info = mallinfo2();
	return info.uordblks + info.hblkhd + pages_in_use() - freelist_t::map_pool_reserve();
}

/// What measure() answers, in a child process of its own, negative when the child failed. The node allocator keeps
/// the nodes of a world that is gone for the next, so a world made after another would seem to cost nothing: each
/// measurement starts from the parent's heap, and the benchmarks that measure come before any that build a world.
template <class F>
double in_fresh_process(F measure)
{
	int channel[2];
	if (pipe(channel) != 0) {
		return -1;
	}
	const pid_t child = fork();
	if (child == 0) {
		close(channel[0]);
		const double result = measure();
		const bool written = write(channel[1], &result, sizeof(result)) == sizeof(result);
		_exit(written ? 0 : 1);
	}
	close(channel[1]);
	double result = -1;
	if (child < 0 || read(channel[0], &result, sizeof(result)) != sizeof(result)) {
		result = -1;
	}
	close(channel[0]);
	int status = 0;
	if (child > 0) {
		waitpid(child, &status, 0);
	}
	return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? result : -1;
}
