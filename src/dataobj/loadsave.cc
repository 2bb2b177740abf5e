/*
 * Moves the values of a saved game to or from a file or memory, in binary or XML form. Bytes pass
 * through a window from position to end; when it is used up, refill() fetches the next buffer of
 * the file or adds a piece of memory. Opening a file deals with its header first, which settles
 * version and form before any record. An error empties the window and makes refill() refuse, so
 * later reads yield zeros. close() commits a file written without error and collects the file's
 * own error.
 */
#include "dataobj/loadsave.h"

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdlib>

#include "dataobj/loadsave_file.h"
#include "utils/plainstring.h"
#include "utils/velstring.h"
#include "veldebug.h"
#include "velmem.h"

namespace {

constexpr const char *BINARY_MAGIC = "Velmardon ";
constexpr const char *XML_MAGIC = "<?xml version=\"1.0\"?>";
constexpr size_t MIN_HEADER = 11;
constexpr size_t MAX_HEADER = 255;
/// Up to this version the header names the container, where later ones have the edition and a '-'.
constexpr uint32 LAST_OLD_HEADER = 102002;
constexpr size_t MAX_PAK_NAME = 63;
constexpr const char *PATH_SEPARATORS = "/:\\";
/// A band of 1024 squares of a generated map takes some 40 KB a row.
constexpr size_t MEMORY_PIECE = 1 << 18;

// The cast matters where char is signed: bytes from 0x80 up would be negative there and count as
// control characters. The null that ends a string does count.
bool is_control(char c)
{
	return static_cast<uint8>(c) < ' ';
}

/// Consumes the digits at the start of the text. No digits are 0; too many are the largest value.
uint32 take_number(const char *&text)
{
	uint32 value = 0;
	const auto [rest, error] = std::from_chars(text, text + strlen(text), value);
	text = rest;
	return error == std::errc::result_out_of_range ? UINT32_MAX : value;
}

// "sets/pak/" gives "pak": the closing separator goes first, or nothing would follow the last one
// found.
std::string pak_name_of_folder(std::string_view path)
{
	// A folder's path ends in a separator; a name given without one ("settings only") is kept whole.
	if (!path.empty() && std::string_view(PATH_SEPARATORS).find(path.back()) != std::string_view::npos) {
		path.remove_suffix(1);
	}
	// No separator gives npos, and so an offset of 0.
	return std::string(path.substr(path.find_last_of(PATH_SEPARATORS) + 1, MAX_PAK_NAME));
}

bool leads_to_other_folder(const std::string &name)
{
	return name == "." || name.find("..") != name.npos || name.find_first_of(PATH_SEPARATORS) != name.npos;
}

} // namespace

loadsave_t::version_t loadsave_t::int_version(const char *text, std::string *pak_out)
{
	uint64 number = take_number(text);
	for (int part = 0; part < 2; part++) {
		text = strchr(text, '.');
		if (!text || !*++text) {
			return {};
		}
		number = number * 1000 + take_number(text);
	}
	// Three parts of up to UINT32_MAX add up to about 4.3e15, which 64 bits hold; the cap keeps a
	// huge version from wrapping to a small one.
	version_t version{static_cast<uint32>(std::min<uint64>(number, UINT32_MAX))};

	if (version.number <= LAST_OLD_HEADER) {
		text += strspn(text, ".0123456789");
		if (strstart(text, "bin") || strstart(text, "zip")) {
			text += 3;
		}
		else if (*text) {
			if (pak_out) {
				*pak_out = "(broken)";
			}
			return {};
		}
	}
	else {
		if (text[0] == '.' && text[1] >= '0' && text[1] <= '9') {
			version.edition = std::min<uint32>(take_number(++text), UINT8_MAX);
		}
		text += *text == '-';
	}

	if (pak_out) {
		pak_out->clear();
		while (version.number >= 99008 && pak_out->size() < MAX_PAK_NAME && !is_control(*text) && !(*text & 0x80)) {
			*pak_out += *text++;
		}
	}
	// These editions have the same records whatever their version text says.
	if (version.edition >= 14 && version.edition <= 17) {
		version.number = 120006;
	}
	return version;
}

loadsave_t::loadsave_t() = default;

namespace {

const char *error_reason(loadsave_t::file_error_t error)
{
	switch (error) {
	case loadsave_t::FILE_OK: return "no error";
	case loadsave_t::FILE_ERROR_OPEN: return "it cannot be opened";
	case loadsave_t::FILE_ERROR_SETUP: return "it is too short or its compression is unknown";
	case loadsave_t::FILE_ERROR_UNREADABLE: return "it cannot be read";
	case loadsave_t::FILE_ERROR_NO_VERSION: return "it is no saved game";
	case loadsave_t::FILE_ERROR_FUTURE_VERSION: return "it comes from a later version";
	case loadsave_t::FILE_ERROR_CORRUPT: return "it is damaged";
	case loadsave_t::FILE_ERROR_WRITE: return "it could not be written whole";
	}
	return "unknown error";
}

} // namespace

loadsave_t::~loadsave_t()
{
	// Closing comes first because it can itself raise the error to report, as when the last data
	// cannot be written.
	close();
	if (!has_error()) {
		return;
	}
	// A file that cannot be read is the file's fault, and its reader says so to the player; a game that cannot be
	// written loses what the player did.
	if (saving) {
		dbg->error("loadsave_t()", "%s was not saved: %s", filename.c_str(), error_reason(last_error));
	}
	else {
		dbg->warning("loadsave_t()", "%s was not read: %s", filename.c_str(), error_reason(last_error));
	}
}

void loadsave_t::reset(bool for_saving)
{
	// close() must see the old value of saving: it decides between committing a written file and
	// checking one that was read.
	close();
	saving = for_saving;
	mode = binary;
	version = {};
	company_form = COMPANIES_AS_NOW;
	last_error = FILE_OK;
	error_text.clear();
	pak_name.clear();
	file = std::make_unique<save_file_t>();
}

// The empty window sends later reads and writes to refill(), which refuses without a file. A file
// being written is dropped without a commit.
bool loadsave_t::fail_open(file_error_t error)
{
	last_error = error;
	file.reset();
	position = end = nullptr;
	return false;
}

bool loadsave_t::rd_open(const char *name)
{
	reset(false);
	filename = name ? name : "";
	if (const file_error_t error = file->open_for_reading(name)) {
		return fail_open(error);
	}
	mode = file->get_compression() == binary ? zipped : file->get_compression();

	const file_error_t error = read_header();
	// Checked ahead of the error, because pak_name stays set after a failed open as well.
	if (leads_to_other_folder(pak_name)) {
		dbg->warning("loadsave_t::rd_open()", "Ignoring the pak name \"%s\" of %s", pak_name.c_str(), name);
		pak_name = UNKNOWN_PAK;
	}
	if (error) {
		return fail_open(error);
	}
	if (pak_name.empty()) {
		pak_name = UNKNOWN_PAK;
	}
	filename = name;
	return true;
}

loadsave_t::file_error_t loadsave_t::read_header()
{
	std::string line = get_chars(MIN_HEADER);
	if (line.size() < MIN_HEADER) {
		return FILE_ERROR_SETUP;
	}
	// The XML magic is recognised the moment it is complete, which leaves what follows it to
	// read_xml_header(). A binary header runs on to a control character, such as its line feed, or
	// to 255 characters.
	while (line.size() < MAX_HEADER && line != XML_MAGIC) {
		const int c = get_char();
		if (c < ' ') {
			break;
		}
		line += static_cast<char>(c);
	}

	if (line == XML_MAGIC) {
		mode = static_cast<mode_t>(mode | xml);
		return read_xml_header();
	}
	if (const char *text = strstart(line.c_str(), BINARY_MAGIC)) {
		version = int_version(text, &pak_name);
	}
	return version.number != 0 ? FILE_OK : FILE_ERROR_NO_VERSION;
}

bool loadsave_t::wr_open(const char *name, mode_t new_mode, int level, const char *pak_path, const char *version_text)
{
	reset(true);
	filename = name ? name : "";
	mode = new_mode;
	version = int_version(version_text);
	// Tested before open_for_writing(), so a bad version text never gets as far as the file.
	if (version.number == 0) {
		return fail_open(FILE_ERROR_NO_VERSION);
	}
	if (const file_error_t error = file->open_for_writing(name, mode, level)) {
		return fail_open(error);
	}
	pak_name = pak_name_of_folder(pak_path);
	filename = name;
	write_header(version_text);
	return true;
}

// The binary line must suit int_version(): version 0.120.6 with pak name "pak" gives "Velmardon
// 0.120.6-pak", and 0.99.17 gives "Velmardon 0.99.17zippak".
void loadsave_t::write_header(const char *version_text)
{
	if (is_xml()) {
		write_xml_header(version_text);
		return;
	}
	// A control character would end the line early.
	pak_name.erase(std::ranges::find_if(pak_name, is_control), pak_name.end());
	write_text(format_string(
	    "%s%s%s%s\n", BINARY_MAGIC, version_text, version.number > LAST_OLD_HEADER ? "-" : "zip", pak_name.c_str()));
}

// Records in memory must have the form they would have in the stream they are meant for, so that
// append() can copy their bytes unchanged.
void loadsave_t::open_memory(const loadsave_t &like, bool for_saving)
{
	close();
	saving = for_saving;
	mode = like.mode;
	version = like.version;
	company_form = like.company_form;
	depth = like.depth;
	last_error = FILE_OK;
	error_text.clear();
	pak_name = like.pak_name;
	filename = like.filename;
	in_memory = true;
}

void loadsave_t::wr_open_memory(const loadsave_t &like)
{
	open_memory(like, true);
}

// Pieces before the last are full. Three pieces with 100 bytes in the last give 2 * 262144 + 100 =
// 524388.
size_t loadsave_t::get_memory_size() const
{
	return memory.empty() ? 0 : (memory.size() - 1) * MEMORY_PIECE + size_t(position - memory.back().get());
}

// The data are not copied and must outlive the reading. As refill() adds nothing to them, their
// end is the end of the stream.
void loadsave_t::rd_open_memory(const loadsave_t &like, std::span<const char> data)
{
	open_memory(like, false);
	errors_fatal = like.errors_fatal;
	// Read only: the stream never writes through it.
	piece_start = position = const_cast<char *>(data.data());
	end = position + data.size();
	read_before = 0;
}

bool loadsave_t::takes_notes() const
{
	return saving && file && !in_memory && mode == zstd;
}

void loadsave_t::write_note(std::string_view note)
{
	if (!takes_notes() || has_error()) {
		return;
	}
	// The file is told how much of its buffer is still unused, and hands back the buffer in which
	// writing goes on.
	const std::span<char> buffer = file->write_note(size_t(end - position), note);
	position = buffer.data();
	end = position + buffer.size();
}

int loadsave_t::get_level() const
{
	return file ? file->get_level() : 0;
}

std::vector<char> loadsave_t::pack_memory(int level) const
{
	return memory.empty() ? std::vector<char>()
	                      : save_file_t::pack(memory, MEMORY_PIECE, size_t(position - memory.back().get()), level);
}

// The ready frame is used only if part holds data, neither stream has an error and this one takes
// notes; otherwise append() copies the bytes or passes on the error.
void loadsave_t::append_band(std::string_view note, loadsave_t &part, std::vector<char> frame)
{
	if (part.has_error() || part.memory.empty() || !takes_notes() || has_error()) {
		append(part);
		return;
	}
	const size_t last_size = size_t(part.position - part.memory.back().get());
	const std::span<char> buffer = file->write_band(
	    size_t(end - position), note, std::move(frame), std::move(part.memory), MEMORY_PIECE, last_size);
	position = buffer.data();
	end = position + buffer.size();
	part.memory.clear();
	part.position = part.end = nullptr;
}

std::optional<std::string> loadsave_t::take_note()
{
	// The decoder has seen whatever came before the next byte once that byte is here.
	if (saving || !file || in_memory || peek_char() == END_OF_DATA) {
		return std::nullopt;
	}
	return file->take_note(get_read_offset());
}

void loadsave_t::append(loadsave_t &part)
{
	if (part.has_error()) {
		// As if this stream had met the error itself: it writes nothing more and will be discarded.
		if (!has_error()) {
			last_error = part.last_error;
			error_text = part.error_text;
			position = end;
		}
	}
	else {
		for (size_t i = 0; i < part.memory.size(); i++) {
			const char *piece = part.memory[i].get();
			write(piece, i + 1 < part.memory.size() ? MEMORY_PIECE : size_t(part.position - piece));
		}
	}
	part.memory.clear();
	part.position = part.end = nullptr;
}

// Can be called again, as the destructor does: without a file it only returns the stored error
// text. Null is also the result after fail_open(), where last_error alone tells of the failure.
const char *loadsave_t::close()
{
	if (in_memory) {
		in_memory = false;
		memory.clear();
		position = end = nullptr;
	}
	piece_start = nullptr;
	read_before = 0;
	if (file) {
		if (!saving) {
			peek_char(); // lets the decoder check its trailer when all data was read
		}
		else if (!has_error()) {
			if (is_xml()) {
				write_text(format_string("\n</%s>\n", ROOT_TAG));
			}
			if (mode & bzip2) {
				write("", 1);
			}
			file->commit(end - position);
		}

		file->set_threaded(false);
		if (!file->get_error().empty()) {
			last_error = saving ? FILE_ERROR_WRITE : FILE_ERROR_CORRUPT;
			error_text = file->get_error();
		}
		file.reset();
		position = end = nullptr;
	}
	return error_text.empty() ? nullptr : error_text.c_str();
}

void loadsave_t::set_buffered(bool on)
{
	if (file) {
		file->set_threaded(on);
	}
}

bool loadsave_t::is_buffered() const
{
	return file && file->is_threaded();
}

void loadsave_t::report_corrupt(const char *who, const char *format, ...)
{
	if (has_error()) {
		return;
	}
	va_list args;
	va_start(args, format);
	error_text = vformat_string(format, args);
	va_end(args);

	last_error = FILE_ERROR_CORRUPT;
	// Reading cannot go on in the middle of a bad record: the empty window leads to refill(),
	// which refuses from now on.
	position = end;
	if (errors_fatal) {
		dbg->fatal(who, "%s", error_text.c_str());
	}
	if (quiet) {
		dbg->message(who, "%s: %s", filename.c_str(), error_text.c_str());
	}
	else {
		dbg->error(who, "%s: %s", filename.c_str(), error_text.c_str());
	}
}

bool loadsave_t::refill()
{
	if (in_memory && !saving) {
		return false;
	}
	if (in_memory && !has_error()) {
		memory.push_back(std::make_unique_for_overwrite<char[]>(MEMORY_PIECE));
		position = memory.back().get();
		end = position + MEMORY_PIECE;
		return true;
	}
	if (!file || has_error()) {
		return false;
	}
	const std::span<char> buffer = saving ? file->next_output(0) : file->next_input();
	// Sums the sizes of the buffers already used up: after buffers of 1000 and 500 bytes the third
	// starts at 1500.
	read_before += uint64(end - piece_start);
	piece_start = position = buffer.data();
	end = position + buffer.size();
	return position != end;
}

size_t loadsave_t::read_across_buffers(char *data, size_t length)
{
	size_t done = 0;
	while (done < length && !saving && (position != end || refill())) {
		const size_t count = std::min<size_t>(length - done, end - position);
		memcpy(data + done, position, count);
		position += count;
		done += count;
	}
	// With 3 bytes left for a double of 8, all 8 are set to zero, so the caller does not see half
	// a value; the result is still 3.
	if (done < length) {
		memset(data, 0, length);
		report_corrupt("loadsave_t::read", "savegame corrupt, not enough data");
	}
	return done;
}

size_t loadsave_t::write_across_buffers(const char *data, size_t length)
{
	size_t done = 0;
	while (done < length && saving && (position != end || refill())) {
		const size_t count = std::min<size_t>(length - done, end - position);
		position = std::copy_n(data + done, count, position);
		done += count;
	}
	return done;
}

std::string loadsave_t::get_chars(size_t count)
{
	std::string text;
	while (text.size() < count && peek_char() != END_OF_DATA) {
		text += *position++;
	}
	return text;
}

void loadsave_t::rdwr_double(double &value)
{
	if (is_xml()) {
		rdwr_xml_double(value);
	}
	else if (saving) {
		write(&value, sizeof(value));
	}
	else {
		read(&value, sizeof(value));
	}
}

void loadsave_t::rdwr_bool(bool &value)
{
	if (is_xml()) {
		rdwr_xml_bool(value);
	}
	else if (saving) {
		write(value ? "1" : "0", 1);
	}
	else {
		char digit;
		read(&digit, 1);
		// Anything but '1' is false, including the zero byte that a failed read leaves.
		value = digit == '1';
	}
}

void loadsave_t::write_string_unusual(std::string_view text)
{
	if (is_xml()) {
		write_xml_string(text);
		return;
	}
	if (text.size() > MAX_BINARY_STRING) {
		dbg->warning("loadsave_t::rdwr_str()", "string of %zu bytes cut to %zu", text.size(), MAX_BINARY_STRING);
	}
	uint16 length = std::min(text.size(), MAX_BINARY_STRING);
	rdwr_short(length);
	write(text.data(), length);
}

std::string loadsave_t::read_string(size_t max_length)
{
	std::string text;
	if (is_xml()) {
		text = read_xml_string(max_length);
	}
	else {
		uint16 length = 0;
		rdwr_short(length);
		// No early return is needed: the report empties the window, the read below then fills the
		// text with zeros, and the clear at the end makes it empty.
		if (length > max_length) {
			report_corrupt(
			    "loadsave_t::rdwr_str()", "string longer (%i) than allowed size (%zu)", length, max_length + 1);
		}
		text.resize(length);
		read(text.data(), length);
	}
	if (has_error()) {
		text.clear();
	}
	return text;
}

// Replaces the caller's text: the old one must be null or come from malloc(), as free() gets it,
// and the new one is the caller's to free. An empty string is stored as null.
void loadsave_t::read_str(const char *&text)
{
	const std::string stored = read_string();
	free(const_cast<char *>(text));
	const size_t size = stored.size() + 1;
	text = stored.empty() ? nullptr : static_cast<char *>(memcpy(xmalloc(size), stored.c_str(), size));
}

void loadsave_t::rdwr_str(plainstring &text)
{
	if (saving) {
		write_string(text.c_str() ? text.c_str() : "");
	}
	else {
		text = read_string().c_str();
	}
}

void loadsave_t::rdwr_str(std::string &text)
{
	if (saving) {
		write_string(text);
	}
	else if (is_xml()) {
		text = read_string();
	}
	else {
		// In place: every ground of a map reads its text, which is nearly always empty.
		uint16 length = 0;
		rdwr_short(length);
		text.resize(length);
		read(text.data(), length);
		if (has_error()) {
			text.clear();
		}
	}
}

void loadsave_t::rdwr_str(char *buffer, size_t size)
{
	if (saving) {
		write_string({buffer, std::find(buffer, buffer + size, '\0')});
	}
	else if (is_xml()) {
		tstrncpy(buffer, read_string(size - 1).c_str(), size);
	}
	else {
		// Straight into the caller's buffer: the trees of a map read millions of names.
		uint16 length = 0;
		rdwr_short(length);
		// One byte is kept for the null: a buffer of 64 takes at most 63 characters. The error
		// raised here is caught by the test below.
		if (length >= size) {
			report_corrupt("loadsave_t::rdwr_str()", "string longer (%i) than allowed size (%zu)", length, size);
		}
		if (has_error() || size == 0) {
			if (size > 0) {
				buffer[0] = '\0';
			}
			return;
		}
		read(buffer, length);
		buffer[has_error() ? 0 : length] = '\0';
	}
}

// Binary files hold the id in a signed byte, XML files in 16 bits, so ids beyond -128 to 127 do
// not survive the binary form.
void loadsave_t::wr_obj_id_unusual(sint16 id)
{
	if (!saving) {
		dbg->fatal("loadsave_t::wr_obj_id()", "must be only called during saving!");
	}
	if (is_xml()) {
		write_xml_number(id, "id");
	}
	else {
		rdwr_as<sint8>(id);
	}
}

sint16 loadsave_t::rd_obj_id_unusual()
{
	if (saving) {
		dbg->fatal("loadsave_t::rd_obj_id()", "must be only called during reading!");
	}
	sint16 id = 0;
	if (is_xml()) {
		id = static_cast<sint16>(read_xml_number("id", 16));
	}
	else {
		rdwr_as<sint8>(id);
	}
	// A failed read leaves a 0, which could be taken for an id; -1 replaces it.
	return has_error() ? -1 : id;
}

// The line feed ends the marker in binary form, so the name must not contain one; rd_obj_id()
// reads up to it.
void loadsave_t::wr_obj_id(const char *name)
{
	if (!saving) {
		return;
	}
	if (is_xml()) {
		write_xml_marker(name);
	}
	else {
		write_text(name);
		write_text("\n");
	}
}

void loadsave_t::rd_obj_id(char *buffer, size_t size)
{
	if (saving) {
		return;
	}
	std::string name;
	if (is_xml()) {
		name = read_xml_marker();
	}
	else {
		char c;
		while (read(&c, 1) == 1 && c != '\n') {
			name += c;
			// A buffer of 8 takes 7 characters and the null, so the eighth character ends the loop
			// and is reported below.
			if (name.size() >= size) {
				break;
			}
		}
	}
	if (name.size() >= size && !has_error()) {
		report_corrupt("loadsave_t::rd_obj_id()", "marker longer than %zu characters", size - 1);
	}
	tstrncpy(buffer, has_error() ? "" : name.c_str(), size);
}
