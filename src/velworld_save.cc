// Writing the squares of the map in bands of rows on several threads.
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "veldebug.h"
#include "velplan.h"
#include "velworld.h"

namespace {

/// Bands per thread: enough that a thread that was held up by the machine does not hold up the others for long.
constexpr int BANDS_PER_THREAD = 8;
/// How many bands the threads may write ahead of the one that goes into the file, per thread; a bound on memory.
constexpr int BANDS_AHEAD_PER_THREAD = 2;

/// The bands of a save: who writes which, and which are done.
struct square_bands_t {
	std::mutex mutex;
	std::condition_variable changed;
	/// The first band that nobody writes yet.
	int next = 0;
	/// The bands before this one are in the file.
	int appended = 0;
	std::vector<std::unique_ptr<loadsave_t>> parts;
	std::vector<char> done;
};

} // namespace

void karte_t::save_rows(loadsave_t *file, sint16 y_min, sint16 y_max)
{
	const sint32 last = sint32(y_max) * map_size.x;
	for (sint16 y = y_min; y < y_max; y++) {
		for (sint16 x = 0; x < map_size.x; x++) {
			const sint32 i = sint32(y) * map_size.x + x;
			planquadrat_t::prefetch_ahead(plan.get(), last, i, 1);
			plan[i].rdwr(file, koord(x, y));
		}
	}
}

void karte_t::save_squares(loadsave_t *file)
{
	const int threads = std::clamp<int>(env_t::num_threads, 1, 12);
	const int band_count = std::min<int>(map_size.y, threads * BANDS_PER_THREAD);
	if (threads == 1 || band_count < 2) {
		save_rows(file, 0, map_size.y);
		return;
	}
	const auto rows_of = [this, band_count](int band) {
		return std::pair{sint16(map_size.y * band / band_count), sint16(map_size.y * (band + 1) / band_count)};
	};
	// The square records only read the world, each changes its own square at most, and none depends on what was
	// written before it but the stream's form: the bands give the bytes of one walk. The main thread puts them into
	// the file in order and does nothing else meanwhile, so that nothing changes the world under them.
	loadsave_t like;
	like.wr_open_memory(*file);
	square_bands_t bands;
	bands.parts.resize(band_count);
	bands.done.resize(band_count);
	const int ahead = threads * BANDS_AHEAD_PER_THREAD;
	const auto write_bands = [&] {
		std::unique_lock lock(bands.mutex);
		while (true) {
			bands.changed.wait(lock, [&] { return bands.next >= band_count || bands.next < bands.appended + ahead; });
			if (bands.next >= band_count) {
				return;
			}
			const int band = bands.next++;
			lock.unlock();
			auto part = std::make_unique<loadsave_t>();
			part->wr_open_memory(like);
			const auto [y_min, y_max] = rows_of(band);
			save_rows(part.get(), y_min, y_max);
			lock.lock();
			bands.parts[band] = std::move(part);
			bands.done[band] = true;
			bands.changed.notify_all();
		}
	};
	// A band that no thread has taken when its turn comes is written straight into the file, so a thread that
	// cannot start costs only time.
	std::vector<std::thread> workers;
	for (int i = 0; i + 1 < threads; i++) {
		try {
			workers.emplace_back(write_bands);
		}
		catch (const std::system_error &) {
			dbg->warning("karte_t::save_squares()", "cannot multithread, error at thread #%i", i + 1);
			break;
		}
	}
	for (int band = 0; band < band_count; band++) {
		std::unique_lock lock(bands.mutex);
		if (bands.next == band) {
			bands.next++;
			lock.unlock();
			const auto [y_min, y_max] = rows_of(band);
			save_rows(file, y_min, y_max);
		}
		else {
			bands.changed.wait(lock, [&] { return bands.done[band] != 0; });
			std::unique_ptr<loadsave_t> part = std::move(bands.parts[band]);
			lock.unlock();
			file->append(*part);
		}
		lock.lock();
		bands.appended = band + 1;
		bands.changed.notify_all();
	}
	for (std::thread &worker : workers) {
		worker.join();
	}
}
