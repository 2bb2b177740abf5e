// Reading the squares of the map: the runs of plain scenery that a save noted are read on several threads.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "obj/baum.h"
#include "obj/groundobj.h"
#include "utils/velthread.h"
#include "veldebug.h"
#include "velplan.h"
#include "velworld.h"
#include "velworld_notes.h"

namespace {

/// The most bytes copied for the threads and not yet read by them; a bound on memory whatever a note says.
constexpr size_t MOST_BYTES_AHEAD = size_t(64) << 20;

/// A run of plain scenery with its own copy of the bytes.
struct apart_run_t {
	sint64 first;
	uint32 squares;
	uint32 size;
	std::unique_ptr<char[]> bytes;
	scenery_reading_t left;
	std::string error;
};

/// The threads that read the runs, and the runs in the file's order.
class apart_reader_t {
public:
	apart_reader_t(karte_t *world, const loadsave_t &file, int threads) : world(world), threads(threads)
	{
		like.rd_open_memory(file, {});
	}

	~apart_reader_t()
	{
		stop();
		for (apart_run_t &run : runs) {
			for (obj_t *obj : run.left.discarded) {
				delete obj;
			}
		}
	}

	apart_reader_t(const apart_reader_t &) = delete;
	apart_reader_t &operator=(const apart_reader_t &) = delete;

	/// Waits while too many bytes are ahead of the threads; without threads, reads the run itself.
	void add(sint64 first, uint32 squares, std::unique_ptr<char[]> bytes, uint32 size)
	{
		if (!started) {
			start();
		}
		std::unique_lock lock(mutex);
		changed.wait(lock, [&] { return bytes_ahead == 0 || bytes_ahead + size <= MOST_BYTES_AHEAD; });
		runs.push_back({first, squares, size, std::move(bytes), {}, {}});
		bytes_ahead += size;
		if (workers.empty()) {
			next++;
			lock.unlock();
			read(runs.back());
			return;
		}
		changed.notify_all();
	}

	/// After all runs, also after the file failed: what the threads left is done in the file's order, and their
	/// first failure in that order goes to the file.
	bool finish(loadsave_t *file)
	{
		// The runs that no thread has taken yet are read here meanwhile.
		take_runs(false);
		stop();
		// Also after a failure: no tree stays on the map without a kind.
		for (apart_run_t &run : runs) {
			for (obj_t *obj : run.left.missing_kind) {
				// Drawn for scenery that was not placed too, as the reading on one thread draws for it.
				const bool kind = obj->get_typ() == obj_t::baum ? static_cast<baum_t *>(obj)->replace_missing_kind()
				                                                : static_cast<groundobj_t *>(obj)->replace_missing_kind();
				const bool placed = !obj->get_flag(obj_t::not_on_map);
				if (placed && (!kind || (obj->get_typ() == obj_t::groundobj && !static_cast<groundobj_t *>(obj)->get_desc()))) {
					delete obj;
				}
			}
			run.left.missing_kind.clear();
		}
		for (apart_run_t &run : runs) {
			if (!run.error.empty()) {
				file->report_corrupt("karte_t::load()", "%s", run.error.c_str());
				return false;
			}
		}
		return true;
	}

private:
	void start()
	{
		started = true;
		velthread_start(workers, threads, [this](int) { take_runs(true); }, "karte_t::load_squares()");
	}

	void stop()
	{
		{
			const std::lock_guard lock(mutex);
			stopping = true;
			changed.notify_all();
		}
		for (std::thread &worker : workers) {
			worker.join();
		}
		workers.clear();
	}

	/// Reads the runs in turn; until stopped, or until none is left.
	void take_runs(bool wait)
	{
		std::unique_lock lock(mutex);
		while (true) {
			if (wait) {
				changed.wait(lock, [&] { return next < runs.size() || stopping; });
			}
			if (next >= runs.size()) {
				return;
			}
			apart_run_t &run = runs[next++];
			lock.unlock();
			read(run);
			lock.lock();
		}
	}

	/// Only the run's own squares change; the stream refuses everything but plain scenery.
	void read(apart_run_t &run)
	{
		loadsave_t part;
		part.rd_open_memory(like, {run.bytes.get(), run.size});
		part.set_scenery_reading(&run.left);
		const sint16 columns = world->get_size().x;
		for (sint64 i = run.first; i < run.first + run.squares && !part.has_error(); i++) {
			const koord k(static_cast<sint16>(i % columns), static_cast<sint16>(i / columns));
			world->access_nocheck(k)->rdwr(&part, k);
		}
		if (!part.has_error() && part.get_read_offset() != run.size) {
			part.report_corrupt("karte_t::load()", "the squares at %lld do not fill their noted length",
			    static_cast<long long>(run.first));
		}
		if (const char *error = part.close()) {
			run.error = error;
		}
		run.bytes.reset();
		const std::lock_guard lock(mutex);
		bytes_ahead -= run.size;
		changed.notify_all();
	}

	karte_t *const world;
	const int threads;
	bool started = false;
	/// The form of the file's stream, which the threads' streams take.
	loadsave_t like;
	std::mutex mutex;
	std::condition_variable changed;
	/// A deque, so that a run keeps its place while others are added.
	std::deque<apart_run_t> runs;
	/// The first run that no thread has taken.
	size_t next = 0;
	size_t bytes_ahead = 0;
	bool stopping = false;
	std::vector<std::thread> workers;
};

/// A note that fits the squares from `first` on: whole rows, each run with squares and bounded lengths.
bool fits(const square_band_note_t &note, sint64 first, sint64 total, sint16 columns)
{
	sint64 squares = 0;
	for (const square_run_t &run : note.runs) {
		if (run.squares == 0 || (run.apart && run.bytes > MOST_BYTES_AHEAD)) {
			return false;
		}
		squares += run.squares;
	}
	return note.first_square == first && squares > 0 && first + squares <= total && squares % columns == 0;
}

/// False at a failure, which the file holds.
bool read_squares(karte_t *world, loadsave_t *file, apart_reader_t &apart)
{
	const koord size = world->get_size();
	const sint64 total = sint64(size.x) * size.y;
	const auto read_square = [world, file, size](sint64 i) {
		const koord k(static_cast<sint16>(i % size.x), static_cast<sint16>(i / size.x));
		world->access_nocheck(k)->rdwr(file, k);
	};
	for (sint64 i = 0; i < total;) {
		if (i % size.x != 0) {
			read_square(i++);
			if (file->has_error()) {
				return false;
			}
			continue;
		}
		if (i > 0 && file->is_eof()) {
			file->report_corrupt("karte_t::load()", "Savegame file mangled (too short)!");
			return false;
		}
		const std::optional<std::string> text = file->take_note();
		std::optional<square_band_note_t> note = text ? square_notes::decode(*text) : std::nullopt;
		if (note && !fits(*note, i, total, size.x)) {
			note.reset();
		}
		if (text && !note) {
			dbg->warning("karte_t::load_squares()", "ignoring a note that does not fit the squares at %lld",
			    static_cast<long long>(i));
		}
		if (!note) {
			read_square(i++);
			if (file->has_error()) {
				return false;
			}
			continue;
		}
		for (const square_run_t &run : note->runs) {
			const uint64 start = file->get_read_offset();
			if (run.apart) {
				auto bytes = std::make_unique_for_overwrite<char[]>(run.bytes);
				file->read(bytes.get(), run.bytes);
				if (file->has_error()) {
					return false;
				}
				apart.add(i, run.squares, std::move(bytes), run.bytes);
				i += run.squares;
				continue;
			}
			for (uint32 n = 0; n < run.squares && !file->has_error(); n++) {
				read_square(i++);
			}
			if (!file->has_error() && file->get_read_offset() - start != run.bytes) {
				file->report_corrupt("karte_t::load()", "the squares at %lld do not fill their noted length",
				    static_cast<long long>(i - run.squares));
			}
			if (file->has_error()) {
				return false;
			}
		}
	}
	return true;
}

} // namespace

bool karte_t::load_squares(loadsave_t *file)
{
	// On one thread the main thread reads the runs itself, in the same way.
	apart_reader_t apart(this, *file, env_t::num_threads > 1 ? std::min<int>(env_t::num_threads, 12) : 0);
	const bool read = read_squares(this, file, apart);
	return apart.finish(file) && read;
}

