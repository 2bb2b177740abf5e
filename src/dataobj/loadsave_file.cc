/*
 * Moves the bytes of a saved file between buffers lent to the caller and the disk, through a
 * save_codec_t. When reading, decode() turns packed bytes from `source` into the buffers that
 * next_input() lends out. When writing, the filled `lent` buffer is swapped with `spare`, and
 * transfer() encodes that into `target`. set_threaded() moves this work to a worker: `mutex`
 * guards the queues, the notes and the job, while the codec and the packed buffer belong to the
 * thread that is converting. commit() must come last, as it ends the compressed stream.
 */
#include "dataobj/loadsave_file.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <zstd.h>

namespace {

constexpr std::string_view GZIP_MAGIC = "\x1F\x8B";
constexpr std::string_view BZIP2_MAGIC = "BZ";
/// Unlike the others, this is our own and not part of the compressed stream.
constexpr std::string_view ZSTD_MARKER = "ZD";
/// The skippable frame of zstd that holds our notes; decoders pass over it. Frame number 6 of the sixteen.
constexpr uint32 NOTE_FRAME_MAGIC = 0x184D2A56;
// The frame number and the length of the content, four bytes each, both little-endian.
constexpr size_t NOTE_FRAME_HEAD = 8;
/// Larger frames of this number are passed over unread; a damaged length costs no memory.
constexpr uint32 LONGEST_NOTE = 1 << 20;
/// Notes not taken are dropped beyond this many.
constexpr size_t MOST_NOTES_WAITING = 4096;

uint32 little_endian_u32(const char *bytes)
{
	uint32 value;
	memcpy(&value, bytes, sizeof(value));
	return value;
}

} // namespace

// The worker uses the members of this object, and destroying a std::thread that was not joined
// ends the program.
save_file_t::~save_file_t()
{
	set_threaded(false);
}

loadsave_t::file_error_t save_file_t::open_for_reading(const char *name)
{
	source.reset(dr_fopen(name, "rb"));
	if (!source) {
		return loadsave_t::FILE_ERROR_OPEN;
	}
	read_packed();
	if (!error.empty()) {
		return loadsave_t::FILE_ERROR_UNREADABLE;
	}

	const std::string_view start(packed_unread.data(), packed_unread.size());
	if (start.starts_with(ZSTD_MARKER)) {
		compression = loadsave_t::zstd;
		// The decoder must not see our marker. The gzip and bzip2 magics stay, since they belong
		// to the stream that it reads.
		packed_unread = packed_unread.subspan(ZSTD_MARKER.size());
	}
	else if (start.starts_with(BZIP2_MAGIC)) {
		compression = loadsave_t::bzip2;
	}
	else if (start.starts_with(GZIP_MAGIC)) {
		compression = loadsave_t::zipped;
	}
	return create_codec(0);
}

loadsave_t::file_error_t save_file_t::open_for_writing(const char *name, loadsave_t::mode_t mode, int level)
{
	writing = true;
	this->level = level;
	compression = static_cast<loadsave_t::mode_t>(mode & ~loadsave_t::xml);
	// Comes before the target is opened, so a codec that cannot start leaves the disk alone.
	// `writing` must be set by now, as create_codec() takes the direction from it.
	if (const loadsave_t::file_error_t result = create_codec(level)) {
		return result;
	}
	if (!target.open(name)) {
		return loadsave_t::FILE_ERROR_OPEN;
	}
	if (compression == loadsave_t::zstd) {
		target.write(ZSTD_MARKER.data(), ZSTD_MARKER.size());
	}
	return loadsave_t::FILE_OK;
}

loadsave_t::file_error_t save_file_t::create_codec(int level)
{
	codec = save_codec_t::create(compression, writing, level);
	return codec ? loadsave_t::FILE_OK : loadsave_t::FILE_ERROR_SETUP;
}

// Lends the next decoded bytes; an empty span means the end or an error. Buffers that the worker
// left in `ahead` go first even after it was stopped, so switching threads keeps the order of the
// data.
std::span<char> save_file_t::next_input()
{
	filled_t next;
	{
		std::unique_lock lock(mutex);
		changed.wait(lock, [this] { return !ahead.empty() || decoded_all || !is_threaded(); });
		if (!ahead.empty()) {
			next = std::move(ahead.front());
			ahead.pop_front();
		}
		// The span given out by the previous call ends here, because its buffer may now be filled
		// again. The worker may be waiting for the place that became free in `ahead`.
		spent.push_back(std::move(lent));
		changed.notify_all();
	}
	if (!next.buffer) {
		// Without the worker only a little: often only the header is wanted.
		next.buffer = spare_buffer();
		next.size = decode({next.buffer.get(), SMALL_READ});
	}
	lent = std::move(next.buffer);
	lent_size = next.size;
	return {lent.get(), lent_size};
}

save_file_t::buffer_t save_file_t::spare_buffer()
{
	const std::lock_guard lock(mutex);
	if (spent.empty()) {
		return std::make_unique_for_overwrite<char[]>(BUFFER_SIZE);
	}
	buffer_t buffer = std::move(spent.back());
	spent.pop_back();
	return buffer;
}

// Takes back the lent buffer, whose last `unused` bytes were not filled, and lends the other one.
// The wait comes before the swap because the worker may still be encoding from `spare`.
std::span<char> save_file_t::next_output(size_t unused)
{
	wait_for_transfer();
	std::swap(lent, spare);
	start_transfer(lent_size - unused);
	lent_size = BUFFER_SIZE;
	return {lent.get(), lent_size};
}

void save_file_t::commit(size_t unused)
{
	// Joining lets the worker finish its pending job, so the rest of the data follows it and
	// `error` can be read without the lock.
	set_threaded(false);
	encode({lent.get(), lent_size - unused}, true);
	if (error.empty()) {
		if (const int failure = target.commit()) {
			error = strerror(failure);
		}
	}
}

std::span<char> save_file_t::write_note(size_t unused, std::string_view note)
{
	if (compression != loadsave_t::zstd || note.size() > LONGEST_NOTE) {
		// Without a note the caller goes on in the same buffer, at the place it had reached.
		return {lent.get() + lent_size - unused, unused};
	}
	wait_for_transfer();
	std::swap(lent, spare);
	job_note = note;
	start_transfer(lent_size - unused);
	lent_size = BUFFER_SIZE;
	return {lent.get(), lent_size};
}

std::span<char> save_file_t::write_band(size_t unused, std::string_view note, std::vector<char> frame,
    std::vector<std::unique_ptr<char[]>> pieces, size_t piece_size, size_t last_size)
{
	if (compression != loadsave_t::zstd || note.size() > LONGEST_NOTE) {
		return {lent.get() + lent_size - unused, unused};
	}
	// The previous job may still be reading the job fields, so they may change only after it has
	// ended.
	wait_for_transfer();
	if (frame.empty()) {
		job_pieces = std::move(pieces);
		job_piece_size = piece_size;
		job_last_size = last_size;
	}
	else {
		job_frame = std::move(frame);
	}
	return write_note(unused, note);
}

std::vector<char> save_file_t::pack(
    const std::vector<std::unique_ptr<char[]>> &pieces, size_t piece_size, size_t last_size, int level)
{
	// Only the last piece may be partly filled: three pieces of 1000 bytes with 200 in the last
	// make 2 * 1000 + 200 = 2200.
	const size_t size = pieces.empty() ? 0 : (pieces.size() - 1) * piece_size + last_size;
	// The file's own codec, so that a band's frame is made as the file makes its others.
	const std::unique_ptr<save_codec_t> codec = save_codec_t::create(loadsave_t::zstd, true, level);
	std::vector<char> frame(ZSTD_compressBound(size));
	std::span<char> room(frame);
	save_codec_t::result_t result = codec && !pieces.empty() ? save_codec_t::MORE : save_codec_t::FAILED;
	for (size_t i = 0; i < pieces.size() && result == save_codec_t::MORE; i++) {
		const bool last = i + 1 == pieces.size();
		std::span<char> input(pieces[i].get(), last ? last_size : piece_size);
		// The bound leaves room for all of it: a step ends only when the input is taken and, at the end, flushed.
		do {
			result = codec->step(input, room, last);
		} while (result == save_codec_t::MORE && (last || !input.empty()));
	}
	// Cuts the frame to the bytes produced. An empty result means failure, since even a frame
	// without content has a header.
	frame.resize(result == save_codec_t::FINISHED ? frame.size() - room.size() : 0);
	return frame;
}

// Offsets count decoded bytes. Notes before the offset are dropped, a later one stays queued, and
// of several at the same offset each call gives the next. The lock is needed because the worker
// adds notes while it decodes ahead.
std::optional<std::string> save_file_t::take_note(uint64 offset)
{
	const std::lock_guard lock(mutex);
	while (!notes.empty() && notes.front().offset < offset) {
		notes.pop_front();
	}
	if (notes.empty() || notes.front().offset != offset) {
		return std::nullopt;
	}
	std::string text = std::move(notes.front().text);
	notes.pop_front();
	return text;
}

// Makes a frame head that straddles two reads contiguous: with 3 bytes left and 8 wanted, the 3
// move to the front and the file is read in behind them. Near the end of the file fewer than
// `wanted` may remain.
void save_file_t::top_up_packed(size_t wanted)
{
	if (packed_unread.size() >= wanted) {
		return;
	}
	const size_t kept = packed_unread.size();
	memmove(packed.get(), packed_unread.data(), kept);
	const size_t added = fread(packed.get() + kept, 1, PACKED_SIZE - kept, source.get());
	if (ferror(source.get())) {
		error = std::generic_category().message(errno);
	}
	packed_unread = {packed.get(), kept + added};
}

// Takes all notes that stand at the current place, which must lie between two frames. False means
// an error; a frame of another kind, or the end of the file, is left for decode().
bool save_file_t::read_note()
{
	while (true) {
		top_up_packed(NOTE_FRAME_HEAD);
		if (packed_unread.size() < NOTE_FRAME_HEAD || little_endian_u32(packed_unread.data()) != NOTE_FRAME_MAGIC) {
			return error.empty();
		}
		const uint32 length = little_endian_u32(packed_unread.data() + sizeof(uint32));
		if (length > LONGEST_NOTE) {
			// The decoder passes over it as over any skippable frame.
			return true;
		}
		packed_unread = packed_unread.subspan(NOTE_FRAME_HEAD);
		std::string text;
		text.reserve(length);
		while (text.size() < length) {
			if (packed_unread.empty()) {
				read_packed();
				if (packed_unread.empty()) {
					if (error.empty()) {
						error = "unexpected end of file";
					}
					return false;
				}
			}
			const size_t count = std::min<size_t>(length - text.size(), packed_unread.size());
			text.append(packed_unread.data(), count);
			packed_unread = packed_unread.subspan(count);
		}
		const std::lock_guard lock(mutex);
		if (notes.size() < MOST_NOTES_WAITING) {
			// `decoded` is the number of bytes given out before this note, the same count that
			// take_note() is asked with.
			notes.push_back({decoded, std::move(text)});
		}
	}
}

void save_file_t::read_packed()
{
	packed_unread = {packed.get(), fread(packed.get(), 1, PACKED_SIZE, source.get())};
	if (ferror(source.get())) {
		error = std::generic_category().message(errno);
	}
}

size_t save_file_t::decode(std::span<char> output)
{
	const size_t wanted = output.size();
	while (!output.empty() && !input_ended && error.empty()) {
		if (packed_unread.empty()) {
			read_packed();
		}
		// Without a codec the data stands between two frames, the one place where a note can
		// begin.
		if (!codec && compression == loadsave_t::zstd && !read_note()) {
			input_ended = true;
			break;
		}
		const bool exhausted = packed_unread.empty();
		if (!codec && !exhausted && idle_codec) {
			codec = std::move(idle_codec);
		}
		// When no stream is open, the end of the input is the regular end of the data and sets no
		// error.
		if (!codec && (exhausted || create_codec(0) != loadsave_t::FILE_OK)) {
			input_ended = true;
			break;
		}

		const size_t room = output.size();
		const save_codec_t::result_t result = codec->step(packed_unread, output, exhausted);
		const bool produced = output.size() < room;
		decoded += room - output.size();
		// Once a stream has given output, a failure in it is damage. Before that, what follows a
		// finished stream may be mere filling, which ends the data without an error.
		maybe_padding &= !produced;
		if (result == save_codec_t::FINISHED) {
			if (codec->restart()) {
				idle_codec = std::move(codec);
			}
			// Further input gets a codec again on the next round, so streams that follow one
			// another read as one.
			codec.reset();
			maybe_padding = true;
		}
		else if (result == save_codec_t::FAILED || (exhausted && !produced)) {
			input_ended = true;
			if (!maybe_padding && error.empty()) {
				error = result == save_codec_t::FAILED ? codec->get_error() : "unexpected end of file";
			}
		}
	}
	return wanted - output.size();
}

void save_file_t::encode(std::span<char> input, bool last)
{
	// Remembers whether the encoder has taken bytes into a frame that is not ended yet; transfer()
	// needs this when a note comes with an empty buffer.
	frame_open = !last && (frame_open || !input.empty());
	// Without `last` this ends once the input is taken. With it, even empty input is stepped until
	// the codec has flushed everything and reports FINISHED.
	while (error.empty() && (last || !input.empty())) {
		std::span<char> room(packed.get(), PACKED_SIZE);
		const save_codec_t::result_t result = codec->step(input, room, last);
		target.write(packed.get(), PACKED_SIZE - room.size());
		if (result == save_codec_t::FAILED) {
			error = codec->get_error();
		}
		else if (result == save_codec_t::FINISHED) {
			break;
		}
	}
}

// Runs without the lock, on the worker or the caller: `spare` and the job fields belong to the job
// until it is done. With a note the order in the file is the end of the open frame, the note, then
// the band's frame.
void save_file_t::transfer(size_t length)
{
	if (!job_note) {
		encode({spare.get(), length}, false);
		return;
	}
	if (!job_pieces.empty()) {
		job_frame = pack(job_pieces, job_piece_size, job_last_size, level);
		job_pieces.clear();
		if (job_frame.empty() && error.empty()) {
			error = "cannot compress";
		}
	}
	// The frame ends before the note, and the next bytes begin another; no empty frame between two notes.
	if (length > 0 || frame_open) {
		encode({spare.get(), length}, true);
	}
	char head[NOTE_FRAME_HEAD];
	const uint32 magic = NOTE_FRAME_MAGIC, note_length = static_cast<uint32>(job_note->size());
	memcpy(head, &magic, sizeof(magic));
	memcpy(head + sizeof(magic), &note_length, sizeof(note_length));
	if (error.empty()) {
		target.write(head, sizeof(head));
		target.write(job_note->data(), job_note->size());
		if (!job_frame.empty()) {
			target.write(job_frame.data(), job_frame.size());
		}
	}
	job_note.reset();
	job_frame = {};
}

void save_file_t::start_transfer(size_t length)
{
	if (!is_threaded()) {
		transfer(length);
		return;
	}
	const std::lock_guard lock(mutex);
	// A length of 0 is a job too, for a note may come when the buffer is empty.
	job = length;
	changed.notify_all();
}

void save_file_t::wait_for_transfer()
{
	std::unique_lock lock(mutex);
	changed.wait(lock, [this] { return !job; });
}

void save_file_t::run_reader()
{
	std::unique_lock lock(mutex);
	while (true) {
		// The limit on `ahead` bounds the memory used when the caller reads more slowly than the
		// worker decodes.
		changed.wait(lock, [this] { return stopping || (!decoded_all && ahead.size() < MOST_BUFFERS_AHEAD); });
		if (stopping) {
			return;
		}
		// spare_buffer() and read_note() lock the same mutex, and the caller can take finished
		// buffers meanwhile.
		lock.unlock();
		buffer_t buffer = spare_buffer();
		const size_t size = decode({buffer.get(), BUFFER_SIZE});
		lock.lock();
		// Only the end or an error leaves a buffer short.
		decoded_all = size < BUFFER_SIZE;
		ahead.push_back({std::move(buffer), size});
		changed.notify_all();
	}
}

void save_file_t::run_worker()
{
	std::unique_lock lock(mutex);
	while (true) {
		changed.wait(lock, [this] { return job || stopping; });
		// A pending job goes before `stopping`, so no bytes handed over are lost.
		if (!job) {
			return;
		}
		const size_t length = *job;
		lock.unlock();
		transfer(length);
		lock.lock();
		// Cleared only after the transfer, so that wait_for_transfer() also waits for a job that
		// is under way.
		job.reset();
		changed.notify_all();
	}
}

void save_file_t::set_threaded(bool on)
{
	if (on == is_threaded()) {
		return;
	}
	if (!on) {
		{
			const std::lock_guard lock(mutex);
			stopping = true;
			changed.notify_all();
		}
		worker.join();
		return;
	}

	// Still true from an earlier stop, it would end the new worker at once.
	stopping = false;
	try {
		worker = std::thread(writing ? &save_file_t::run_worker : &save_file_t::run_reader, this);
	} catch (const std::system_error &) {
		return; // Saving slowly beats not saving.
	}
}
