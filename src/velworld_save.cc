// Writing the squares of the map in bands of rows on several threads.
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "utils/velthread.h"
#include "veldebug.h"
#include "velplan.h"
#include "velworld.h"
#include "velworld_notes.h"

namespace {

/// A band is as many rows as hold about this many squares: enough bands that a thread that was held up by the
/// machine does not hold up the others for long, and the same bands, and so the same file, on any number of threads.
constexpr sint32 BAND_SQUARES = 16384;
/// How many bands the threads may write ahead of the one that goes into the file, per thread; a bound on memory.
constexpr int BANDS_AHEAD_PER_THREAD = 2;
/// Shorter runs of plain scenery are read with their neighbours: a thread's share of work should outweigh passing it.
constexpr uint32 SHORTEST_APART_RUN = 128;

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
	/// The runs of each band, for its note, and the band compressed as a frame of its own.
	std::vector<std::vector<square_run_t>> runs;
	std::vector<std::vector<char>> packed;
};

void add_square(std::vector<square_run_t> &runs, uint32 bytes, bool apart)
{
	if (!runs.empty() && runs.back().apart == apart) {
		runs.back().squares++;
		runs.back().bytes += bytes;
	}
	else {
		runs.push_back({1, bytes, apart});
	}
}

/// Short runs of scenery join the runs around them.
std::vector<square_run_t> joined_runs(const std::vector<square_run_t> &runs)
{
	std::vector<square_run_t> joined;
	for (square_run_t run : runs) {
		run.apart &= run.squares >= SHORTEST_APART_RUN;
		if (!joined.empty() && joined.back().apart == run.apart) {
			joined.back().squares += run.squares;
			joined.back().bytes += run.bytes;
		}
		else {
			joined.push_back(run);
		}
	}
	return joined;
}

} // namespace

void karte_t::save_rows(loadsave_t *file, sint16 y_min, sint16 y_max, std::vector<square_run_t> *runs)
{
	const sint32 last = sint32(y_max) * map_size.x;
	for (sint16 y = y_min; y < y_max; y++) {
		for (sint16 x = 0; x < map_size.x; x++) {
			const sint32 i = sint32(y) * map_size.x + x;
			planquadrat_t::prefetch_ahead(plan.get(), last, i, 1);
			if (!runs) {
				plan[i].rdwr(file, koord(x, y));
				continue;
			}
			const size_t before = file->get_memory_size();
			plan[i].rdwr(file, koord(x, y));
			add_square(*runs, static_cast<uint32>(file->get_memory_size() - before), plan[i].is_plain_scenery());
		}
	}
	if (runs) {
		*runs = joined_runs(*runs);
	}
}

void karte_t::save_squares(loadsave_t *file)
{
	const int threads = std::clamp<int>(env_t::num_threads, 1, 12);
	const sint32 band_rows = std::max<sint32>(1, BAND_SQUARES / map_size.x);
	const int band_count = static_cast<int>((map_size.y + band_rows - 1) / band_rows);
	// In zstd each band comes with a note of its runs, so every band goes through memory, on one thread too.
	const bool noted = file->takes_notes();
	if ((threads == 1 && !noted) || band_count < 2) {
		save_rows(file, 0, map_size.y, nullptr);
		return;
	}
	const auto rows_of = [this, band_rows](int band) {
		return std::pair{sint16(band * band_rows), sint16(std::min<sint32>(map_size.y, (band + 1) * band_rows))};
	};
	// The square records only read the world, each changes its own square at most, and none depends on what was
	// written before it but the stream's form: the bands give the bytes of one walk. The main thread puts them into
	// the file in order and does nothing else meanwhile, so that nothing changes the world under them.
	loadsave_t like;
	like.wr_open_memory(*file);
	square_bands_t bands;
	bands.parts.resize(band_count);
	bands.done.resize(band_count);
	bands.runs.resize(band_count);
	bands.packed.resize(band_count);
	// Each band of a noted file is a zstd frame of its own, which the thread that wrote it compresses.
	const int level = file->get_level();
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
			save_rows(part.get(), y_min, y_max, noted ? &bands.runs[band] : nullptr);
			std::vector<char> packed = noted && !part->has_error() ? part->pack_memory(level) : std::vector<char>();
			lock.lock();
			bands.packed[band] = std::move(packed);
			bands.parts[band] = std::move(part);
			bands.done[band] = true;
			bands.changed.notify_all();
		}
	};
	// A band that no thread has taken when its turn comes is written straight into the file, so a thread that
	// cannot start costs only time.
	std::vector<std::thread> workers;
	velthread_start(workers, threads - 1, [&](int) { write_bands(); }, "karte_t::save_squares()");
	for (int band = 0; band < band_count; band++) {
		std::unique_lock lock(bands.mutex);
		const auto [y_min, y_max] = rows_of(band);
		if (bands.next == band && !noted) {
			bands.next++;
			lock.unlock();
			save_rows(file, y_min, y_max, nullptr);
		}
		else {
			std::unique_ptr<loadsave_t> part;
			if (bands.next == band) {
				bands.next++;
				lock.unlock();
				part = std::make_unique<loadsave_t>();
				part->wr_open_memory(like);
				save_rows(part.get(), y_min, y_max, &bands.runs[band]);
			}
			else {
				bands.changed.wait(lock, [&] { return bands.done[band] != 0; });
				part = std::move(bands.parts[band]);
				lock.unlock();
			}
			// A band this thread wrote is compressed on the file's worker meanwhile, to the same bytes.
			if (noted) {
				file->append_band(square_notes::encode({uint32(sint32(y_min) * map_size.x), bands.runs[band]}), *part,
				    std::move(bands.packed[band]));
			}
			else {
				file->append(*part);
			}
		}
		lock.lock();
		bands.appended = band + 1;
		bands.changed.notify_all();
	}
	for (std::thread &worker : workers) {
		worker.join();
	}
}
