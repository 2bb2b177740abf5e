// The file under a loadsave_t: its compression, its two buffers and the worker thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "dataobj/loadsave_codec.h"
#include "utils/atomic_file.h"
#include "velsys.h"

/// Lends the stream one buffer while the other one is filled or written out, by the worker if there is one.
class save_file_t {
public:
	save_file_t() = default;
	~save_file_t();

	/// Finds the compression by the first bytes.
	loadsave_t::file_error_t open_for_reading(const char *name);
	loadsave_t::file_error_t open_for_writing(const char *name, loadsave_t::mode_t mode, int level);
	loadsave_t::mode_t get_compression() const { return compression; }

	void set_threaded(bool on);
	bool is_threaded() const { return worker.joinable(); }

	/// The next piece of data; empty at the end and after an error.
	std::span<char> next_input();
	/// Takes back the lent buffer, which has `unused` bytes left, and lends an empty one.
	std::span<char> next_output(size_t unused);
	/// Ends the compressed stream and puts the file in its place. Without this it is discarded.
	void commit(size_t unused);

	/// In zstd: ends the frame after the lent buffer's bytes but `unused`, and puts a note between the frames as a
	/// skippable frame, which decoders pass over; lends an empty buffer. Other compressions have no room for notes.
	std::span<char> write_note(size_t unused, std::string_view note);
	/// As write_note(), and after the note a whole zstd frame of the pieces (of `piece_size` bytes but the last, of
	/// `last_size`): `frame` when it was compressed elsewhere, else compressed here, on the worker when threaded.
	std::span<char> write_band(size_t unused, std::string_view note, std::vector<char> frame,
	    std::vector<std::unique_ptr<char[]>> pieces, size_t piece_size, size_t last_size);
	int get_level() const { return level; }
	/// Pieces of `piece_size` bytes but the last, of `last_size`, as one zstd frame with a checksum at the level;
	/// empty after a failure.
	static std::vector<char> pack(const std::vector<std::unique_ptr<char[]>> &pieces, size_t piece_size,
	    size_t last_size, int level);
	/// The note that came before the decoded byte at `offset`, if one did; notes before it are dropped.
	std::optional<std::string> take_note(uint64 offset);

	/// Empty, or what the file system or the codec complained about. Not while threaded.
	const std::string &get_error() const { return error; }

private:
	static constexpr size_t BUFFER_SIZE = 1 << 20;
	/// How far to read ahead without a worker, when often only the header is wanted.
	static constexpr size_t SMALL_READ = 1 << 14;
	static constexpr size_t PACKED_SIZE = 1 << 16;
	using buffer_t = std::unique_ptr<char[]>;

	loadsave_t::file_error_t create_codec(int level);
	void read_packed();
	size_t decode(std::span<char> output);
	/// Between zstd frames: reads our note if one starts here. False at a failure, which sets the error.
	bool read_note();
	/// Makes at least `wanted` packed bytes unread, unless the file ends first.
	void top_up_packed(size_t wanted);
	void encode(std::span<char> input, bool last);

	/// Writes out `length` bytes of the spare buffer.
	void start_transfer(size_t length);
	void transfer(size_t length);
	void wait_for_transfer();
	void run_worker();
	/// Decodes buffers ahead of the reader, up to MOST_BUFFERS_AHEAD.
	void run_reader();
	buffer_t spare_buffer();

	buffer_t lent = std::make_unique_for_overwrite<char[]>(BUFFER_SIZE);
	size_t lent_size = 0;
	bool writing = false;
	int level = 0;
	/// Bytes were compressed since the last frame ended.
	bool frame_open = false;
	loadsave_t::mode_t compression = loadsave_t::binary;

	// Writing: these belong to the worker during a transfer.
	buffer_t spare = std::make_unique_for_overwrite<char[]>(BUFFER_SIZE);
	/// Written after the spare buffer's bytes, which end their frame, and the frame after the note.
	std::optional<std::string> job_note;
	std::vector<char> job_frame;
	std::vector<std::unique_ptr<char[]>> job_pieces;
	size_t job_piece_size = 0, job_last_size = 0;

	/// Reading: the decoded buffers that wait for the reader, in order, and those it gave back; under the mutex.
	/// Far enough ahead that the decoder works on while the world before the loaded one goes.
	static constexpr size_t MOST_BUFFERS_AHEAD = 32;
	struct filled_t {
		buffer_t buffer;
		size_t size = 0;
	};
	std::deque<filled_t> ahead;
	std::vector<buffer_t> spent;
	/// The decoder reached the end or an error.
	bool decoded_all = false;
	buffer_t packed = std::make_unique_for_overwrite<char[]>(PACKED_SIZE);
	std::span<char> packed_unread;
	/// Null between the streams of a file that holds several.
	std::unique_ptr<save_codec_t> codec;
	/// The decoder of the frame before, started again: a game in zstd has a frame for each band, and a decoder made
	/// anew for each takes its memory anew.
	std::unique_ptr<save_codec_t> idle_codec;
	/// What follows a complete stream may be another one, or padding that is ignored.
	bool maybe_padding = false;
	bool input_ended = false;
	/// The decoded bytes so far, where a note that is read belongs.
	uint64 decoded = 0;
	struct note_t {
		uint64 offset;
		std::string text;
	};
	/// Under the mutex: the worker reads them ahead of the stream that takes them.
	std::deque<note_t> notes;
	unique_file_t source;
	atomic_file_t target;
	std::string error;

	std::thread worker;
	std::mutex mutex;
	std::condition_variable changed;
	/// The length of the transfer in progress.
	std::optional<size_t> job;
	bool stopping = false;
};
