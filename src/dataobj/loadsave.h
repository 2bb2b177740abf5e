#pragma once

#include <bit>
#include <concepts>
#include <cstring>
#include <memory>
#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "veltypes.h"

class obj_t;
class plainstring;
class save_file_t;

/// What a stream that reads squares on a thread of its own leaves to the main thread, in the file's order: only
/// plain grounds with trees may come there, and nothing that another thread may see happens while it reads.
struct scenery_reading_t {
	/// Trees and ground objects whose kind the pak set lacks; the main thread gives them one or takes them away.
	std::vector<obj_t *> missing_kind;
	/// Objects not placed, to delete.
	std::vector<obj_t *> discarded;
};

static_assert(std::endian::native == std::endian::little, "Values are stored as their bytes in memory");

/// The stream through which every persistent record is read and written, in binary or as xml, compressed or not.
///
/// A written file takes the place of an existing one only when close() succeeds. When reading, the first malformed
/// or missing value is recorded (see has_error()); from then on every value reads as zero, false or empty.
class loadsave_t {
public:
	/// The xml bit and at most one compression.
	enum mode_t : sint32 {
		binary = 0,
		xml = 2,
		zipped = 4,
		xml_zipped = xml | zipped,
		bzip2 = 8,
		xml_bzip2 = xml | bzip2,
		zstd = 16,
		xml_zstd = xml | zstd
	};

	enum file_error_t : sint32 {
		FILE_OK,
		FILE_ERROR_OPEN,
		FILE_ERROR_SETUP, ///< no encoder or decoder, or too little data for a header
		FILE_ERROR_UNREADABLE,
		FILE_ERROR_NO_VERSION, ///< not one of our files
		FILE_ERROR_FUTURE_VERSION,
		FILE_ERROR_CORRUPT,
		FILE_ERROR_WRITE
	};

	struct version_t {
		/// major * 1000000 + minor * 1000 + patch; 0 for a text that is no version.
		uint32 number = 0;
		uint8 edition = 0;
		bool operator==(const version_t &) const = default;
	};

	static constexpr const char *UNKNOWN_PAK = "(unknown)";
	/// The element around all records of an xml file.
	static constexpr const char *ROOT_TAG = "Velmardon";
	/// The largest magnitude of money (in hundredths) or of an amount of goods that a saved game can hold: far
	/// beyond any game, and small enough that sums of a few hundred such values stay inside 64 bits.
	static constexpr sint64 MAX_AMOUNT = sint64(1) << 52;
	static constexpr bool is_possible_amount(sint64 value) { return value >= -MAX_AMOUNT && value <= MAX_AMOUNT; }

	static inline mode_t save_mode = bzip2, autosave_mode = zipped;
	static inline sint32 save_level = 6, autosave_level = 1;

	/// Parses a version text, which may be followed by a pak name.
	static version_t int_version(const char *text, std::string *pak_out = nullptr);

	loadsave_t();
	/// Closes the stream and logs its error, if any.
	~loadsave_t();
	loadsave_t(const loadsave_t &) = delete;
	loadsave_t &operator=(const loadsave_t &) = delete;

	bool rd_open(const char *name);
	/// The pak name is the last component of pak_path without its final character, the trailing separator.
	bool wr_open(const char *name, mode_t mode, int level, const char *pak_path, const char *version_text);
	/// Null, or what went wrong since the stream was opened. The text lasts until it is opened again.
	const char *close();

	/// A stream that keeps what is written in memory, for records that are written apart from `like` (on another
	/// thread) and then handed to it by append(). They get the same bytes as in `like`: its xml, version and depth.
	void wr_open_memory(const loadsave_t &like);
	/// Writes what a stream of wr_open_memory() holds, and empties it. Its error becomes this stream's.
	void append(loadsave_t &part);
	/// The bytes written into memory so far.
	size_t get_memory_size() const;
	/// Reads `data`, which must outlive the stream, with the form of `like`.
	void rd_open_memory(const loadsave_t &like, std::span<const char> data);

	/// Whether write_note() keeps its notes: zstd files in the binary form.
	bool takes_notes() const;
	/// A note between the bytes written so far and the next ones, which readers of the data never see; the
	/// stream that reads the file gets it with take_note() at that place.
	void write_note(std::string_view note);
	/// The compression level of a file being written.
	int get_level() const;
	/// What a stream of wr_open_memory() holds, as one zstd frame at the level; the same bytes on any thread.
	std::vector<char> pack_memory(int level) const;
	/// Writes the note, and after it `part`, which must follow what was written so far, as a zstd frame of its own:
	/// `frame` when it is its pack_memory(), else compressed by the file, on its worker when it has one. `part` is
	/// emptied; its error becomes this stream's.
	void append_band(std::string_view note, loadsave_t &part, std::vector<char> frame = {});
	/// The note written at the current place of the data, if there is one.
	std::optional<std::string> take_note();
	/// How many bytes of the data were read.
	uint64 get_read_offset() const { return read_before + uint64(position - piece_start); }

	/// Set on a stream that reads squares on a thread of its own.
	void set_scenery_reading(scenery_reading_t *reading) { scenery_reading = reading; }
	scenery_reading_t *get_scenery_reading() const { return scenery_reading; }

	/// Moves compression and file access of an open stream to a worker thread, or back. The bytes are the same.
	void set_buffered(bool on);
	bool is_buffered() const;

	/// For games, whose loading cannot be undone halfway: bad data in a record ends the program.
	void set_errors_fatal(bool on) { errors_fatal = on; }
	/// While a reader tries a file in several forms, a record that does not read is no error yet.
	void set_quiet(bool on) { quiet = on; }
	/// Records that the data makes no sense. A stream that is being written will be discarded.
	[[gnu::cold, gnu::format(printf, 3, 4)]] void report_corrupt(const char *who, const char *format, ...);
	bool has_error() const { return last_error != FILE_OK; }
	/// What report_corrupt() or the file recorded; empty without an error.
	const std::string &get_error_text() const { return error_text; }
	file_error_t get_last_error() const { return last_error; }

	bool is_saving() const { return saving; }
	bool is_loading() const { return !saving; }
	bool is_xml() const { return mode & xml; }
	/// An uncompressed file that is being read reports itself as zipped.
	mode_t get_mode() const { return mode; }
	uint32 get_version_number() const { return version.number; }
	uint8 get_edition_number() const { return version.edition; }
	/// The forms in which the builds before the version text 0.121.0.25 wrote the records of companies, newest first:
	/// that text and older ones stood for several of them, and a file does not say which it holds.
	enum company_form_t : uint8 {
		COMPANIES_AS_NOW,
		/// A freight computer player has only the fields that every computer player has.
		FREIGHT_AI_AS_ANY_AI,
		/// So has a scripted computer player.
		SCRIPTED_AI_AS_ANY_AI,
		/// Every computer player has the record of a company of a person.
		AI_AS_PERSON,
		/// And no company has its line management.
		COMPANIES_WITHOUT_LINES,
		OLDEST_COMPANY_FORM = COMPANIES_WITHOUT_LINES
	};
	/// The form of the company records that the stream reads or writes; an opened stream has the present one.
	void set_company_form(company_form_t form) { company_form = form; }
	company_form_t get_company_form() const { return company_form; }
	/// Whether the file's version is one of those that the older company forms were written under.
	bool may_hold_older_company_forms() const
	{
		return version.number < 121000 || (version.number == 121000 && version.edition < 25);
	}

	/// After rd_open() a name that is safe to use as a folder, or UNKNOWN_PAK.
	const char *get_pak_name() const { return pak_name.c_str(); }
	const std::string &get_filename() const { return filename; }

	/// Whether a stream that is being read has nothing more to give.
	bool is_eof() { return !saving && peek_char() == END_OF_DATA; }

	/// Raw bytes. A short read is an error and gives only zeros.
	size_t read(void *data, size_t length)
	{
		if (length >= size_t(end - position)) [[unlikely]] {
			return read_across_buffers(static_cast<char *>(data), length);
		}
		memcpy(data, position, length);
		position += length;
		return length;
	}

	/// For records read in one piece: the next `length` bytes of a binary stream being read, when they lie whole in
	/// its current buffer, else null (xml, writing, the end of a buffer or of the data). Nothing is consumed.
	const char *peek(size_t length) const
	{
		return !saving && !is_xml() && length < size_t(end - position) ? position : nullptr;
	}
	/// Consumes bytes that peek() gave, or takes those that were written into room().
	void skip(size_t length) { position += length; }
	/// For records written in one piece: the place of the next `length` bytes of a binary stream being written, when
	/// they fit in its current buffer, else null. Nothing counts as written before skip().
	char *room(size_t length) const
	{
		return saving && !is_xml() && length < size_t(end - position) ? position : nullptr;
	}

	size_t write(const void *data, size_t length)
	{
		if (length >= size_t(end - position)) [[unlikely]] {
			return write_across_buffers(static_cast<const char *>(data), length);
		}
		memcpy(position, data, length);
		position += length;
		return length;
	}

	void rdwr_byte(sint8 &value) { rdwr_integer(value, "i8"); }
	void rdwr_byte(uint8 &value) { rdwr_integer(value, "i8"); }
	void rdwr_short(sint16 &value) { rdwr_integer(value, "i16"); }
	void rdwr_short(uint16 &value) { rdwr_integer(value, "i16"); }
	void rdwr_long(sint32 &value) { rdwr_integer(value, "i32"); }
	void rdwr_long(uint32 &value) { rdwr_integer(value, "i32"); }
	void rdwr_longlong(sint64 &value) { rdwr_integer(value, "i64"); }
	/// Xml keeps three decimals.
	void rdwr_double(double &value);
	void rdwr_bool(bool &value);

	// Texts. Null is written as the empty text, and the binary modes keep 32767 bytes.

	/// Reading calls free() on the old text and gives one from malloc(), or null for the empty text.
	void rdwr_str(const char *&text)
	{
		if (saving) {
			write_string(text ? text : "");
		}
		else {
			read_str(text);
		}
	}
	/// Reading never gives null.
	void rdwr_str(plainstring &text);
	void rdwr_str(std::string &text);
	/// A stored text that does not fit is an error.
	void rdwr_str(char *buffer, size_t size);

	/// Each argument in turn, with the primitive for its type. Arrays go element by element.
	template <class... value_t>
	void rdwr(value_t &...values)
	{
		// Written binary, a group of numbers needs one check of the room left, not one each.
		constexpr bool raw = ((std::is_integral_v<value_t> && !std::is_same_v<value_t, bool>) && ...);
		if constexpr (raw && sizeof...(values) > 1) {
			if (saving && !is_xml() && (sizeof(value_t) + ...) < size_t(end - position)) {
				char *at = position;
				((memcpy(at, &values, sizeof(values)), at += sizeof(values)), ...);
				position = at;
				return;
			}
		}
		(rdwr_value(values), ...);
	}

	/// A value that is stored as another type than it has in memory.
	template <class stored_t, class value_t>
	void rdwr_as(value_t &value)
	{
		auto stored = static_cast<stored_t>(value);
		rdwr(stored);
		if (is_loading()) {
			value = static_cast<value_t>(stored);
		}
	}

	/// An obsolete value: written as given, ignored when read.
	template <class value_t>
	void rdwr_placeholder(value_t value = {})
	{
		rdwr(value);
	}

	// Named blocks, which only exist in xml. See xml_tag_t.

	void start_tag(const char *name)
	{
		if (is_xml()) {
			rdwr_xml_tag(name, false);
		}
	}

	void end_tag(const char *name)
	{
		if (is_xml()) {
			rdwr_xml_tag(name, true);
		}
	}

	/// Object type numbers. After an error the result is -1, which ends every list of objects.
	void wr_obj_id(sint16 id)
	{
		if (!saving || is_xml()) [[unlikely]] {
			wr_obj_id_unusual(id);
			return;
		}
		const sint8 stored = static_cast<sint8>(id);
		write(&stored, sizeof(stored));
	}
	sint16 rd_obj_id()
	{
		if (saving || is_xml()) [[unlikely]] {
			return rd_obj_id_unusual();
		}
		sint8 id = 0;
		read(&id, sizeof(id));
		return has_error() ? -1 : id;
	}
	/// Marker names of old files. Each does nothing in the other direction.
	void wr_obj_id(const char *name);
	void rd_obj_id(char *buffer, size_t size);

private:
	static constexpr int END_OF_DATA = -1;
	static constexpr size_t MAX_BINARY_STRING = 32767;

	template <std::integral value_t>
	void rdwr_integer(value_t &value, const char *element)
	{
		if (is_xml()) [[unlikely]] {
			if (saving) {
				write_xml_number(value, element);
			}
			else {
				value = static_cast<value_t>(read_xml_number(element, sizeof(value_t) * 8));
			}
		}
		else if (saving) {
			write(&value, sizeof(value));
		}
		else {
			read(&value, sizeof(value));
		}
	}

	/// wr_obj_id() and rd_obj_id() in xml, or called in the wrong direction.
	void wr_obj_id_unusual(sint16 id);
	sint16 rd_obj_id_unusual();

	void rdwr_value(bool &value) { rdwr_bool(value); }
	void rdwr_value(sint8 &value) { rdwr_byte(value); }
	void rdwr_value(uint8 &value) { rdwr_byte(value); }
	void rdwr_value(sint16 &value) { rdwr_short(value); }
	void rdwr_value(uint16 &value) { rdwr_short(value); }
	void rdwr_value(sint32 &value) { rdwr_long(value); }
	void rdwr_value(uint32 &value) { rdwr_long(value); }
	void rdwr_value(sint64 &value) { rdwr_longlong(value); }
	void rdwr_value(double &value) { rdwr_double(value); }
	void rdwr_value(plainstring &text) { rdwr_str(text); }
	void rdwr_value(std::string &text) { rdwr_str(text); }

	template <std::ranges::range array_t>
	void rdwr_value(array_t &values)
	{
		for (auto &value : values) {
			rdwr_value(value);
		}
	}

	void reset(bool for_saving);
	bool fail_open(file_error_t error);
	file_error_t read_header();
	void write_header(const char *version_text);

	bool refill();
	size_t read_across_buffers(char *data, size_t length);
	size_t write_across_buffers(const char *data, size_t length);
	void write_text(std::string_view text) { write(text.data(), text.size()); }
	int peek_char() { return position != end || refill() ? static_cast<uint8>(*position) : END_OF_DATA; }
	int get_char() { return position != end || refill() ? static_cast<uint8>(*position++) : END_OF_DATA; }
	/// Fewer characters at the end of the data, which is no error.
	std::string get_chars(size_t count);

	void write_string(std::string_view text)
	{
		// The walk over a map writes millions of short names and empty texts: one check and two copies each.
		if (!is_xml() && text.size() <= MAX_BINARY_STRING && text.size() + 2 < size_t(end - position)) [[likely]] {
			const uint16 length = static_cast<uint16>(text.size());
			memcpy(position, &length, sizeof(length));
			memcpy(position + sizeof(length), text.data(), text.size());
			position += sizeof(length) + text.size();
			return;
		}
		write_string_unusual(text);
	}
	/// In xml, cut, or across buffers.
	void write_string_unusual(std::string_view text);
	void read_str(const char *&text);
	std::string read_string(size_t max_length = SIZE_MAX);

	// loadsave_xml.cc
	file_error_t read_xml_header();
	void write_xml_header(const char *version_text);
	void write_xml_number(sint64 value, const char *element);
	/// A number of `bits` bits, as signed or unsigned: the element names only the width.
	sint64 read_xml_number(const char *element, int bits = 64);
	void rdwr_xml_double(double &value);
	void rdwr_xml_bool(bool &value);
	void rdwr_xml_tag(const char *name, bool closing);
	void write_xml_string(std::string_view text);
	std::string read_xml_string(size_t max_length);
	void write_xml_marker(const char *name);
	std::string read_xml_marker();
	void write_indentation(int limit);
	bool skip_past(char delimiter);
	void skip_within(char delimiter, const char *who, const char *element);
	void expect(std::string_view text, const char *who, const char *before, const char *after);
	bool read_until(std::string_view terminator, size_t max_length, std::string &text);

	/// The unread data, or the free space, of the file's current buffer.
	char *position = nullptr;
	char *end = nullptr;
	mode_t mode = binary;
	bool saving = false;
	bool errors_fatal = false;
	bool quiet = false;
	version_t version;
	company_form_t company_form = COMPANIES_AS_NOW;
	int depth = 0;
	file_error_t last_error = FILE_OK;
	std::string error_text;
	std::string pak_name;
	std::string filename;
	std::unique_ptr<save_file_t> file;
	/// What both streams in memory take of `like`.
	void open_memory(const loadsave_t &like, bool for_saving);
	/// The full pieces of a stream of wr_open_memory(), and the one being written.
	std::vector<std::unique_ptr<char[]>> memory;
	bool in_memory = false;
	/// The start of the piece that is read now, and the length of the pieces before it.
	char *piece_start = nullptr;
	uint64 read_before = 0;
	scenery_reading_t *scenery_reading = nullptr;
};

/// A named block of a record that lasts as long as this object.
class xml_tag_t {
public:
	xml_tag_t(loadsave_t *file, const char *name) : file(file), name(name) { file->start_tag(name); }
	~xml_tag_t() { file->end_tag(name); }
	xml_tag_t(const xml_tag_t &) = delete;
	xml_tag_t &operator=(const xml_tag_t &) = delete;

private:
	loadsave_t *file;
	const char *name;
};
