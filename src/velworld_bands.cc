// The map-band loop: a world function over the whole map, one horizontal band per thread.
#include <algorithm>
#include <atomic>
#include <memory>
#include <semaphore>
#include <thread>
#include <vector>

#include "dataobj/environment.h"
#include "utils/velrandom.h"
#include "utils/velthread.h"
#include "veldebug.h"
#include "velworld.h"

namespace {

struct band_t {
	sint16 y_min, y_max;
	std::counting_semaphore<> *wait_for = nullptr, *post_to = nullptr;
};

} // namespace

void karte_t::world_xy_loop(xy_loop_func function, uint8 flags)
{
	if (!plan) {
		return;
	}
	set_random_mode(INTERACTIVE_RANDOM);
	const bool synchronous = flags & SYNCHRONOUS;
	const sint16 columns = static_cast<sint16>(map_size.x + ((flags & GRIDPOINTS) ? 1 : 0));
	const sint16 rows = static_cast<sint16>(map_size.y + ((flags & GRIDPOINTS) ? 1 : 0));
	const int n = std::clamp<int>(env_t::num_threads, 1, 12);
	const sint16 block =
	    (flags & WHOLE_ROWS) && !synchronous ? columns : static_cast<sint16>(std::max(1, std::min(columns / n, 64)));

	if ((flags & (WHOLE_ROWS | STRIPES | TAKEN_STRIPES)) == (WHOLE_ROWS | STRIPES | TAKEN_STRIPES) && !synchronous) {
		world_stripes_loop(function, columns, rows, n);
		clear_random_mode(INTERACTIVE_RANDOM);
		return;
	}
	std::vector<std::unique_ptr<std::counting_semaphore<>>> semaphores;
	std::vector<band_t> bands(n);
	const auto band_start = [&](int i) {
		const int y = rows * i / n;
		return static_cast<sint16>(i < n && (flags & STRIPES) ? y - y % STRIPE_ROWS : y);
	};
	for (int i = 0; i < n; i++) {
		bands[i].y_min = band_start(i);
		bands[i].y_max = band_start(i + 1);
	}
	if (synchronous) {
		for (int i = 0; i + 1 < n; i++) {
			semaphores.push_back(std::make_unique<std::counting_semaphore<>>(0));
			bands[i].post_to = semaphores.back().get();
			bands[i + 1].wait_for = semaphores.back().get();
		}
	}
	const auto run_band = [this, function, columns, block](const band_t &band) {
		for (sint16 x = 0; x < columns; x = static_cast<sint16>(std::min<int>(x + block, columns))) {
			if (band.wait_for) {
				band.wait_for->acquire();
			}
			(this->*function)(x, static_cast<sint16>(std::min<int>(x + block, columns)), band.y_min, band.y_max);
			if (band.post_to) {
				band.post_to->release();
			}
		}
	};
	// The threads live for one loop; a band whose thread cannot start runs here afterwards, in order.
	std::vector<std::thread> workers;
	const int started =
	    velthread_start(workers, n - 1, [&](int i) { run_band(bands[i]); }, "karte_t::world_xy_loop()");
	for (int i = started; i < n; i++) {
		run_band(bands[i]);
	}
	for (std::thread &worker : workers) {
		worker.join();
	}
	clear_random_mode(INTERACTIVE_RANDOM);
}

void karte_t::world_stripes_loop(xy_loop_func function, sint16 columns, sint16 rows, int threads)
{
	// About four groups for each thread.
	const int group = STRIPE_ROWS * std::max(1, rows / (STRIPE_ROWS * threads * 4));
	std::atomic<int> next_row = 0;
	const auto take_groups = [&] {
		for (int y = next_row.fetch_add(group); y < rows; y = next_row.fetch_add(group)) {
			(this->*function)(0, columns, sint16(y), sint16(std::min(y + group, int(rows))));
		}
	};
	// What a thread that cannot start would have taken goes to the others and to this one.
	std::vector<std::thread> workers;
	velthread_start(workers, threads - 1, [&](int) { take_groups(); }, "karte_t::world_stripes_loop()");
	take_groups();
	for (std::thread &worker : workers) {
		worker.join();
	}
}
