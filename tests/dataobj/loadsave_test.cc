/*
 * Saves records through loadsave_t and loads them again, as binary and as xml, plain and packed
 * with gzip, bzip2 and zstd. A record is a callable that serves both directions, because the rdwr
 * calls write or read depending on how the file was opened. The parameterised tests run once for
 * each container and compare with the standard tools, switch the worker on and off, and cut or
 * damage the bytes. The others cover versions, headers, texts, numbers, errors, the replacing of
 * files and geometry records. After a first error, further reads must give neutral values until
 * close() reports that error.
 */
#include "dataobj/loadsave.h"

#include <array>
#include <csignal>
#include <filesystem>
#include <random>
#include <sys/resource.h>

#include "dataobj/environment.h"
#include "support/stream_fixture.h"
#include "velversion.h"

using namespace testing;
using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

using Loadsave = stream_test_t;
using LoadsaveDeathTest = stream_test_t;

// The line that opens a binary file. Its length matters where data is placed against the edge of a
// buffer, because it takes up room in the first one.
const std::string HEADER = "Velmardon " SAVEGAME_VERSION "-pak\n";
constexpr size_t MIB = 1 << 20;

/// One value for each primitive.
struct sample_t {
	// These defaults are also the neutral values that reads give after an error, so a failed load
	// of the whole sample must equal sample_t().
	sint8 i8 = 0;
	uint8 u8 = 0;
	sint16 i16 = 0;
	uint16 u16 = 0;
	sint32 i32 = 0;
	uint32 u32 = 0;
	sint64 i64 = 0;
	bool yes = false, no = false;
	std::string text;

	bool operator==(const sample_t &) const = default;

	// The order of the values here is their order in the file. The tag needs a name: it closes its
	// element when it goes out of scope, and an unnamed temporary would close it before the
	// values.
	void operator()(loadsave_t &file)
	{
		const xml_tag_t tag(&file, "sample");
		file.rdwr(i8, u8, i16, u16, i32, u32, i64, yes, no, text);
	}
};

// Each number has its highest bit set, so a mistake in sign or width shows: 200 taken as a signed
// byte would be -56. In the bytes below, numbers stand lowest byte first, a bool is the character
// 1 or 0, and the text follows its length in two bytes.
const sample_t SAMPLE{-2, 200, -3, 0xFEDC, -4, 0xF1020304, INT64_MIN + 1, true, false, "abc"};
const std::string SAMPLE_BYTES = "\xFE\xC8\xFD\xFF\xDC\xFE\xFC\xFF\xFF\xFF\x04\x03\x02\xF1\x01\0\0\0\0\0\0\x80"
                                 "10\x03\0abc"s;
// Element names tell the width but not the sign: both -2 and 200 stand in i8, and 0xFEDC is
// written as 65244 in i16.
const std::string SAMPLE_XML = R"(<?xml version="1.0"?>
<Velmardon version=")" SAVEGAME_VERSION R"(" pak="pak">
 <sample>
  <i8>-2</i8>
  <i8>200</i8>
  <i16>-3</i16>
  <i16>65244</i16>
  <i32>-4</i32>
  <i32>4043440900</i32>
  <i64>-9223372036854775807</i64>
  <bool>true</bool>
  <bool>false</bool>
  <![CDATA[abc]]>
 </sample>

</Velmardon>
)";

// The generator starts from its default seed, so each call gives the same bytes and failures
// repeat. With 64 possible values a byte carries about 6 bits, so the data shrinks a little when
// packed but stays large.
std::string noise(size_t size)
{
	std::minstd_rand random;
	std::string bytes(size, 0);
	std::ranges::generate(bytes, [&] { return random() % 64; });
	return bytes;
}

// A default directory_iterator marks the end, so this counts every entry, including links and
// temporary files left behind.
size_t count_files(const temp_dir_t &dir)
{
	return std::distance(fs::directory_iterator(dir.path()), {});
}

// An empty tool means a plain file. The marker is what stands in front of the packed stream; the
// standard tools do not know it, so the tests take it off before unpacking and put it in front
// after packing.
struct container_t {
	loadsave_t::mode_t mode;
	const char *tool;
	std::string marker;
};

class LoadsaveModes : public stream_test_t, public WithParamInterface<container_t> {
protected:
	const loadsave_t::mode_t mode = GetParam().mode;
	const std::string tool = GetParam().tool;
	// Uses mode, so it has to be declared after it: members are initialised in the order of their
	// declaration.
	const std::string plain = mode & loadsave_t::xml ? SAMPLE_XML : HEADER + SAMPLE_BYTES;

	// Without a tool this runs cat and ignores the options, so plain files pass through unchanged
	// and the tests need no special case for them. Each call overwrites the same input file.
	std::string run_tool(const std::string &options, const std::string &input)
	{
		const std::string command = tool.empty() ? "cat" : tool + " " + options;
		const command_result_t result = run_command(command + " < " + dir.write("tool_input", input));
		EXPECT_EQ(result.status, 0) << command;
		return result.output;
	}
};

// Test names may hold only letters, digits and underscores, so the number of the mode serves as
// the name.
INSTANTIATE_TEST_SUITE_P(All, LoadsaveModes,
    Values(container_t{loadsave_t::binary, "", ""}, container_t{loadsave_t::xml, "", ""},
        container_t{loadsave_t::zipped, "gzip", ""}, container_t{loadsave_t::xml_zipped, "gzip", ""},
        container_t{loadsave_t::bzip2, "bzip2", ""}, container_t{loadsave_t::xml_bzip2, "bzip2", ""},
        container_t{loadsave_t::zstd, "zstd", "ZD"}, container_t{loadsave_t::xml_zstd, "zstd", "ZD"}),
    [](const auto &info) { return "mode" + std::to_string(info.param.mode); });

TEST_P(LoadsaveModes, WritesWhatTheStandardToolsUnpack)
{
	const std::string bytes = save(SAMPLE, mode);
	ASSERT_THAT(bytes, StartsWith(GetParam().marker));
	const std::string packed = bytes.substr(GetParam().marker.size());
	// The output is not needed: run_tool() itself expects status 0, which the tool gives only if
	// the stream is intact.
	run_tool("-t", packed);
	// In the bzip2 modes one zero byte follows the content. The suffix s keeps it, since a plain
	// "\0" would turn into an empty string.
	EXPECT_EQ(run_tool("-dc", packed), plain + (mode & loadsave_t::bzip2 ? "\0"s : ""));
}

TEST_P(LoadsaveModes, ReadsWhatTheStandardToolsPack)
{
	const std::string whole = run_tool("-c", plain);
	// Packed streams may follow one another and unpack to the joined text, so the reader has to go
	// on when the first one ends. The marker stands only once, before both.
	const std::string two_streams = run_tool("-c", plain.substr(0, 30)) + run_tool("-c", plain.substr(30));
	for (const std::string &packed : {whole, two_streams}) {
		write_file(path, GetParam().marker + packed);
		sample_t sample;
		load([&](loadsave_t &file) {
			// A plain file is reported with the zipped bit added to its mode.
			EXPECT_EQ(file.get_mode(), tool.empty() ? mode | loadsave_t::zipped : mode);
			// 0.121.0 becomes 0 * 1000000 + 121 * 1000 + 0.
			EXPECT_EQ(file.get_version_number(), 121000u);
			EXPECT_EQ(file.get_edition_number(), loadsave_t::int_version(SAVEGAME_VERSION).edition);
			EXPECT_STREQ(file.get_pak_name(), "pak");
			EXPECT_FALSE(file.is_eof());
			sample(file);
		});
		EXPECT_EQ(sample, SAMPLE);
	}
}

TEST_P(LoadsaveModes, TheWorkerChangesNoByteWheneverItRuns)
{
	// Long enough to cross two edges of a buffer of 1 MiB and leave a rest.
	const std::string data = noise(2 * MIB + 12345);
	// Bit n of the schedule: the worker runs during the n-th piece.
	const auto in_pieces = [&](std::string &bytes, int schedule) {
		return [&bytes, schedule](loadsave_t &file) {
			size_t done = 0;
			int piece = 0;
			// In binary the first two pieces fill the first buffer exactly, counting the header;
			// the third starts the next one with a single byte, the fourth is longer than a whole
			// buffer, and SIZE_MAX is cut to whatever is left.
			for (const size_t length : {size_t{5}, MIB - HEADER.size() - 5, size_t{1}, MIB + 1000, SIZE_MAX}) {
				// The shift binds tighter than the &, so this takes the bit of the current piece
				// and then counts on. With 0b01010 the second and fourth piece are buffered and
				// the others are not, which switches the worker between all pieces.
				const bool buffered = schedule >> piece++ & 1;
				file.set_buffered(buffered);
				EXPECT_EQ(file.is_buffered(), buffered);
				const size_t count = std::min(length, bytes.size() - done);
				done += file.is_saving() ? file.write(&bytes[done], count) : file.read(&bytes[done], count);
			}
			EXPECT_EQ(done, bytes.size());
		};
	};

	std::string bytes = data;
	const std::string unbuffered = save(in_pieces(bytes, 0), mode);
	for (const int schedule : {0b11111, 0b01010}) {
		bytes = data;
		// Compared inside EXPECT_TRUE so that a failure does not print megabytes of data.
		EXPECT_TRUE(save(in_pieces(bytes, schedule), mode) == unbuffered);
		bytes.assign(data.size(), 0);
		load([&](loadsave_t &file) {
			char line_end;
			// In xml the root tag is followed by a line end that raw reads would take for data.
			// The bool serves as the count: one byte in xml, none in binary.
			file.read(&line_end, file.is_xml());
			in_pieces(bytes, schedule)(file);
		});
		EXPECT_TRUE(bytes == data);
	}
}

TEST_P(LoadsaveModes, NotesComeBackAtTheirPlaceInZstdAndChangeNoByte)
{
	const std::string data = noise(2 * MIB + 999);
	// Two notes at one place, one at the start and one across the edge of the buffers.
	const std::vector<size_t> places = {0, 100, 100, MIB + 7, data.size() - 1};
	const auto record = [&](std::string &bytes, bool noted, bool buffered, std::vector<std::string> *notes) {
		return [&bytes, noted, buffered, notes, &places](loadsave_t &file) {
			file.set_buffered(buffered);
			char line_end;
			file.read(&line_end, file.is_xml() && !file.is_saving());
			size_t done = 0;
			for (size_t i = 0; i < places.size(); i++) {
				// May be 0, at the first place and at the second of the two equal ones; such a
				// read or write moves nothing.
				const size_t count = places[i] - done;
				done += file.is_saving() ? file.write(&bytes[done], count) : file.read(&bytes[done], count);
				if (noted) {
					file.write_note("note " + std::to_string(i));
				}
				// Notes are asked for at the place where they were written, until none is left,
				// because several can stand there.
				while (notes && !file.is_saving()) {
					const std::optional<std::string> note = file.take_note();
					if (!note) {
						break;
					}
					notes->push_back(*note);
				}
			}
			const size_t count = bytes.size() - done;
			done += file.is_saving() ? file.write(&bytes[done], count) : file.read(&bytes[done], count);
			EXPECT_EQ(done, bytes.size());
		};
	};

	std::string bytes = data;
	const std::string plain_file = save(record(bytes, false, false, nullptr), mode);
	const std::vector<std::string> all_notes = {"note 0", "note 1", "note 2", "note 3", "note 4"};
	for (const bool buffered : {false, true}) {
		const std::string noted_file = save(record(bytes, true, buffered, nullptr), mode);
		// Plain zstd is the one mode that stores notes; in the others, xml in zstd included,
		// write_note() must leave the file as it would be without them.
		if (mode == loadsave_t::zstd) {
			EXPECT_NE(noted_file.find("note 3"), std::string::npos);
			// The packed bytes may differ, as a note ends a frame, so the unpacked contents are
			// compared. substr(2) takes off the marker, and the tool passes over the notes by
			// itself.
			EXPECT_TRUE(run_tool("-dc", noted_file.substr(2)) == run_tool("-dc", plain_file.substr(2)));
		}
		else {
			EXPECT_TRUE(noted_file == plain_file);
		}
		std::vector<std::string> notes;
		bytes.assign(data.size(), 0);
		load(record(bytes, false, buffered, &notes));
		EXPECT_TRUE(bytes == data);
		EXPECT_EQ(notes, mode == loadsave_t::zstd ? all_notes : std::vector<std::string>{}) << buffered;
		// The load filled the string with what it read; the next round must save the known data
		// again.
		bytes = data;
	}
}

TEST_F(Loadsave, AZstdNoteThatIsCutOffIsAnErrorAndOtherSkippableFramesArePassedOver)
{
	const std::string data = noise(5000);
	const auto record = [&](std::string &bytes, bool noted) {
		return [&bytes, noted](loadsave_t &file) {
			if (file.is_saving()) {
				file.write(bytes.data(), 1000);
				if (noted) {
					file.write_note("a note");
				}
				file.write(bytes.data() + 1000, bytes.size() - 1000);
			}
			else {
				file.read(bytes.data(), bytes.size());
			}
		};
	};
	std::string bytes = data;
	const std::string noted = save(record(bytes, true), loadsave_t::zstd);
	// The magic number 0x184D2A56, lowest byte first. Zstd reserves 0x184D2A50 to 0x184D2A5F for
	// frames that a decoder skips.
	const size_t note_at = noted.find("\x56\x2A\x4D\x18"s);
	ASSERT_NE(note_at, std::string::npos);
	// 4 bytes of magic, 4 bytes of length and the 6 letters of "a note".
	const size_t note_end = note_at + 8 + 6;
	ASSERT_EQ(noted.substr(note_at + 8, 6), "a note");

	// From one byte of the note up to all but its last. A cut at note_at itself is left out,
	// because there the file ends between two frames.
	for (size_t length = note_at + 1; length < note_end; length++) {
		write_file(path, noted.substr(0, length));
		loadsave_t file;
		ASSERT_TRUE(file.rd_open(path.c_str()));
		bytes.assign(data.size(), 0);
		record(bytes, false)(file);
		file.close();
		// The error must still be known after close().
		EXPECT_TRUE(file.has_error()) << length;
	}

	// Copies both numbers as they lie in memory, which is the order of the format only on a
	// machine that stores the lowest byte first.
	const auto frame = [](uint32 magic, const std::string &payload) {
		const uint32 length = uint32(payload.size());
		return std::string(reinterpret_cast<const char *>(&magic), 4) +
		       std::string(reinterpret_cast<const char *>(&length), 4) + payload;
	};
	// A note longer than any we write, and skippable frames of other numbers, between and after the frames.
	for (const std::string &inserted :
	    {frame(0x184D2A56, std::string(2 * MIB, 'n')), frame(0x184D2A50, "other"), frame(0x184D2A5F, "")}) {
		// Places the extra frame before the note, right after it and at the end of the file.
		for (const size_t at : {note_at, note_end, noted.size()}) {
			write_file(path, noted.substr(0, at) + inserted + noted.substr(at));
			bytes.assign(data.size(), 0);
			std::optional<std::string> note;
			load([&](loadsave_t &file) {
				file.read(bytes.data(), 1000);
				note = file.take_note();
				file.read(bytes.data() + 1000, bytes.size() - 1000);
			});
			EXPECT_TRUE(bytes == data) << at;
			// Only the real note may come back: neither the frame of 2 MiB, although it has the
			// number of a note, nor those with other numbers.
			EXPECT_EQ(note, "a note") << at;
		}
	}
}

TEST_F(Loadsave, EveryFrameOfAZstdFileIsDecodedAndCheckedAsTheFirst)
{
	// A note ends a frame: three frames of a sample each, read by the decoder of the frame before.
	const auto record = [](std::array<sample_t, 3> &samples) {
		return [&samples](loadsave_t &file) {
			for (size_t i = 0; i < samples.size(); i++) {
				// Written before the second and the third sample, so the file holds three packed
				// frames. When loading, the notes are not asked for and must not disturb the
				// samples.
				if (i > 0 && file.is_saving()) {
					file.write_note("next");
				}
				samples[i](file);
			}
		};
	};
	std::array<sample_t, 3> samples;
	samples.fill(SAMPLE);
	const std::string bytes = save(record(samples), loadsave_t::zstd);
	// Notes are stored unpacked, so the text can be found in the file and marks where the second
	// frame begins.
	const size_t second = bytes.find("next");
	ASSERT_NE(second, std::string::npos);
	ASSERT_NE(bytes.find("next", second + 4), std::string::npos);
	size_t errors_behind_the_first = 0;
	for (size_t i = 0; i <= bytes.size(); i++) {
		// Every truncation and every damaged byte: an error, or all three samples whole behind the checksums.
		for (const bool cut : {true, false}) {
			// A cut may have any length up to the whole file, but there is no byte at index size()
			// to damage.
			if (!cut && i == bytes.size()) {
				continue;
			}
			std::string damaged = cut ? bytes.substr(0, i) : bytes;
			if (!cut) {
				// Flips three bits, so the byte is certain to change.
				damaged[i] ^= 0x15;
			}
			write_file(path, damaged);
			loadsave_t file;
			std::array<sample_t, 3> loaded;
			bool failed = !file.rd_open(path.c_str());
			if (!failed) {
				file.set_buffered(i % 2);
				record(loaded)(file);
				// Ends the record as a real load does: a cut behind the last sample, such as in
				// its checksum, has to be noticed too.
				file.end_tag(loadsave_t::ROOT_TAG);
				failed = file.close() != nullptr;
			}
			EXPECT_TRUE(failed || loaded == samples) << i << (cut ? " cut" : " damaged");
			EXPECT_TRUE(failed || !cut || i == bytes.size()) << i << " cut";
			// Counts the errors that lie behind the first note, so the test cannot pass by finding
			// damage in the first frame alone.
			errors_behind_the_first += failed && i > second;
		}
	}
	EXPECT_GT(errors_behind_the_first, 0u);
	// The last file written was the cut at full length, so this loads the undamaged bytes.
	load(record(samples));
	EXPECT_TRUE(std::ranges::all_of(samples, [](const sample_t &sample) { return sample == SAMPLE; }));
}

TEST_P(LoadsaveModes, GroupsAndTextsCrossTheEdgeOfABuffer)
{
	const std::string long_text(40000, 'x');
	// In binary the filler leaves this much room in the first buffer for a group of three numbers (7 bytes), texts
	// of 2 + 5, 2 + 3 and 2 bytes and one cut to 32767 bytes: each one fits, fills the buffer exactly or crosses.
	for (const size_t room : std::initializer_list<size_t>{0, 1, 2, 6, 7, 8, 13, 14, 15, 17, 18, 40}) {
		// With room 7 the group of three numbers fills the buffer exactly, with 6 it is one byte
		// too long and with 8 it leaves one byte free. 14 does the same for the end of "birch",
		// which takes 7 more bytes.
		const std::string filler(MIB - HEADER.size() - room, 'f');
		sint16 a = -2;
		uint8 b = 200;
		sint32 c = 0x01020304;
		std::string name = "birch", empty, cut = long_text;
		const char *heap = "oak";
		plainstring none;
		const std::string bytes = save(
		    [&](loadsave_t &file) {
			    // Half of the rooms are written with the worker and read without it, the other
			    // half the other way round.
			    file.set_buffered(room % 2);
			    file.write(filler.data(), filler.size());
			    file.rdwr(a, b, c);
			    file.rdwr_str(name);
			    file.rdwr_str(heap);
			    file.rdwr_str(none);
			    file.rdwr_str(cut);
			    file.rdwr(c, a);
		    },
		    mode);

		if (!(mode & loadsave_t::xml)) {
			const std::string packed = bytes.substr(GetParam().marker.size());
			// -2 is FE FF and 200 is C8, each text follows its length, and an unset plainstring is
			// written as length 0. The long text has the length FF 7F, which is 32767, and the
			// numbers behind it show that the cut leaves nothing over.
			const std::string values = "\xFE\xFF\xC8\x04\x03\x02\x01"
			                           "\x05\0birch\x03\0oak\0\0\xFF\x7F"s +
			                           long_text.substr(0, 32767) + "\x04\x03\x02\x01\xFE\xFF";
			EXPECT_TRUE(run_tool("-dc", packed) == HEADER + filler + values + (mode & loadsave_t::bzip2 ? "\0"s : ""))
			    << room;
		}

		std::string read_filler(filler.size(), 0);
		sint16 a2 = 0, a3 = 0;
		uint8 b2 = 0;
		sint32 c2 = 0, c3 = 0;
		std::string name2, empty2 = "?", cut2;
		const char *heap2 = nullptr;
		load([&](loadsave_t &file) {
			file.set_buffered(room % 2 == 0);
			char line_end;
			file.read(&line_end, file.is_xml());
			file.read(read_filler.data(), read_filler.size());
			file.rdwr(a2, b2, c2);
			file.rdwr_str(name2);
			file.rdwr_str(heap2);
			file.rdwr_str(empty2);
			file.rdwr_str(cut2);
			file.rdwr(c3, a3);
		});
		EXPECT_TRUE(read_filler == filler) << room;
		EXPECT_EQ(std::tuple(a2, b2, c2, c3, a3), std::tuple(a, b, c, c, a)) << room;
		EXPECT_EQ(name2, "birch");
		EXPECT_STREQ(heap2, "oak");
		EXPECT_EQ(empty2, "");
		// The two-byte length limits texts in binary; xml ends a text by its tag and keeps all
		// 40000 characters.
		EXPECT_EQ(cut2, mode & loadsave_t::xml ? long_text : long_text.substr(0, 32767)) << room;
		// Reading through a const char * leaves a heap copy with the caller, who has to give it
		// back with free().
		free(const_cast<char *>(heap2));
	}
}

TEST_P(LoadsaveModes, EveryTruncationIsNoticed)
{
	const std::string bytes = save(SAMPLE, mode);
	// Only the final line end of plain xml is dispensable.
	for (size_t length = 0; length < bytes.size() - (mode == loadsave_t::xml); length++) {
		write_file(path, bytes.substr(0, length));
		loadsave_t file;
		// A cut within the header may already make rd_open() fail. Both ways must end with an
		// error, which is checked after the block.
		if (file.rd_open(path.c_str())) {
			file.set_buffered(length % 2);
			sample_t()(file);
			file.end_tag(loadsave_t::ROOT_TAG);
			// close() returns the text of the error, or null if there was none.
			EXPECT_NE(file.close(), nullptr) << length;
		}
		EXPECT_TRUE(file.has_error()) << length;
	}
}

/// The number of values in which the samples differ.
int differences(const sample_t &a, const sample_t &b)
{
	// Each comparison counts as 0 or 1.
	return (a.i8 != b.i8) + (a.u8 != b.u8) + (a.i16 != b.i16) + (a.u16 != b.u16) + (a.i32 != b.i32) + (a.u32 != b.u32) +
	    (a.i64 != b.i64) + (a.yes != b.yes) + (a.no != b.no) + (a.text != b.text);
}

TEST_P(LoadsaveModes, ADamagedByteIsAnErrorOrChangesOneValueOrNoneBehindAChecksum)
{
	const std::string bytes = save(SAMPLE, mode);
	size_t errors = 0;
	for (size_t i = 0; i < bytes.size(); i++) {
		std::string damaged = bytes;
		damaged[i] ^= 0x15;
		write_file(path, damaged);
		loadsave_t file;
		sample_t sample;
		if (!file.rd_open(path.c_str())) {
			errors++;
			continue;
		}
		sample(file);
		if (file.close()) {
			// Damage that stops the load is the good outcome. The other branches are about damage
			// that passes unnoticed.
			errors++;
		}
		else if (tool.empty()) {
			// Plain files have no checksum. A changed byte may therefore spoil the value it
			// belongs to, but must not shift the ones behind it.
			EXPECT_LE(differences(sample, SAMPLE), 1) << i;
		}
		else {
			// Packed files carry a checksum, so a load without an error must give the exact
			// values; the damaged byte then lies where it does not matter.
			EXPECT_EQ(sample, SAMPLE) << i;
		}
	}
	EXPECT_GT(errors, 0u);
}

TEST_F(Loadsave, ParsesVersionTexts)
{
	// A version is major * 1000000 + minor * 1000 + patch with the edition kept apart, so 1.2.3
	// becomes 1002003. 4295.1.0 would be 4295001000, more than 32 bits hold, and stays at
	// UINT32_MAX. Texts with fewer than three numbers give version 0, and a name ends at a control
	// character such as the tab.
	const struct {
		const char *text;
		loadsave_t::version_t version;
		const char *pak;
	} cases[] = {
	    {"0.121.0.24-testpak", {121000, 24}, "testpak"},
	    {"1.2.3-a\tb", {1002003, 0}, "a"},
	    {"0.121.0.16", {120006, 16}, ""},
	    {"0.102.2zippak64", {102002, 0}, "pak64"},
	    {"0.99.7.1binpak64", {99007, 0}, ""},
	    {"0.102.2-pak64", {}, "(broken)"},
	    {"4295.1.0", {UINT32_MAX, 0}, ""},
	    {"0.121.", {}, ""},
	    {"0.121", {}, ""},
	    {"", {}, ""},
	};
	for (const auto &c : cases) {
		std::string pak;
		EXPECT_EQ(loadsave_t::int_version(c.text, &pak), c.version) << c.text;
		EXPECT_EQ(pak, c.pak) << c.text;
	}
}

TEST_F(Loadsave, ChecksHeaders)
{
	const std::string xml = "<?xml version=\"1.0\"?>\n<Velmardon version=";
	// Names with a path separator or "..", even one hidden in a character reference, are replaced
	// by "(unknown)", because a pak name must not lead to another folder; the file itself still
	// opens. An entity that is not known, such as &d;, is kept as text.
	const struct {
		std::string content;
		int error;
		const char *pak = "";
	} cases[] = {
	    {"Velmardon 0.122.0\n", 0, "(unknown)"},
	    {"Velmardon 0.121.0-../evil\n", 0, "(unknown)"},
	    {"Velmardon 0.121.0-..\n", 0, "(unknown)"},
	    {"Velmardon 0.121.0-/etc\n", 0, "(unknown)"},
	    {"Velmardon 0.121.0-a\\b\n", 0, "(unknown)"},
	    {xml + "\"0.121.0\" pak=\"a&#x2F;b\">", 0, "(unknown)"},
	    {xml + "\"0.121.0\" pak=\"r&d; 1.0\">", 0, "r&d; 1.0"},
	    {"Velmardon ", 2},
	    {"ZD, but not really", 2},
	    {"BZ, but not really", 2},
	    {"Velmardon version\n", 4},
	    {"Some other file\n", 4},
	    {"<?xml version=\"1.0\"?>\n<html lang=\"en\">", 4},
	    {xml + "\"0.121.1\" pak=\"new\">", 5, "new"},
	};
	// One object serves all cases, so each open also has to clear the error and the pak name that
	// the last one left.
	loadsave_t file;
	// Nothing has been written at this path yet.
	EXPECT_FALSE(file.rd_open(path.c_str()));
	EXPECT_EQ(file.get_last_error(), 1);
	EXPECT_FALSE(file.rd_open(dir.path().c_str()));
	for (const auto &c : cases) {
		write_file(path, c.content);
		EXPECT_EQ(file.rd_open(path.c_str()), c.error == 0) << c.content;
		EXPECT_EQ(file.get_last_error(), c.error) << c.content;
		EXPECT_STREQ(file.get_pak_name(), c.pak) << c.content;
	}
}

TEST_F(Loadsave, PakNamesSurviveTheHeader)
{
	// The name is the last part of the folder without its slash. In binary it ends at a line
	// break, since the header is a single line, and it is cut to 63 characters. Xml can escape
	// quotes, line breaks and bytes that are not valid text, so there the name survives whole.
	const struct {
		std::string folder, name;
		loadsave_t::mode_t mode = loadsave_t::binary;
		const char *version = SAVEGAME_VERSION;
	} cases[] = {
	    {"c:\\games/pak64/", "pak64"},
	    {"settings only", "settings only"},
	    {"", "(unknown)"},
	    {"two\nlines/", "two"},
	    {std::string(100, 'p'), std::string(63, 'p')},
	    {std::string(100, 'p') + "/", std::string(63, 'p')},
	    {"64/", "64", loadsave_t::binary, "0.102.2"},
	    {"<\"a\" &amp; \n\x01\xFC ü>/", "<\"a\" &amp; \n\x01\xFC ü>", loadsave_t::xml},
	};
	for (const auto &c : cases) {
		loadsave_t file;
		ASSERT_TRUE(file.wr_open(path.c_str(), c.mode, 0, c.folder.c_str(), c.version));
		file.close();
		load([&](loadsave_t &file) { EXPECT_EQ(file.get_pak_name(), c.name); });
		EXPECT_TRUE(c.mode != loadsave_t::xml || is_well_formed(path));
	}
}

TEST_F(Loadsave, EveryTextSurvivesXmlAndLeavesItWellFormed)
{
	// "]]>" would end a CDATA section early, a carriage return is changed by xml parsers, and the
	// odd bytes are a surrogate, a noncharacter, an overlong form, a code point above 0x10FFFF and
	// a sequence that breaks off. All of them must come back byte for byte.
	std::vector<std::string> texts = {"", "]]>", "a]]>]]>b]]", "]", "<![CDATA[&#x41;", "line\r\n\tend ", "ü€😀\uE001",
	    "\xED\xA0\x80 \xEF\xBF\xBF \xC0\x80 \xF4\x90\x80\x80 \xE2\x82", std::string(40000, 'x'), ""};
	for (int byte = 0; byte < 256; byte++) {
		// The last text, empty so far, grows to hold each byte value once, zero included.
		texts.back() += static_cast<char>(byte);
	}
	// Valid characters, even of four bytes, are written as they are and not escaped.
	EXPECT_THAT(save([&](loadsave_t &file) { file.rdwr(texts); }, loadsave_t::xml), HasSubstr("[ü€😀\uE001]"));
	EXPECT_TRUE(is_well_formed(path));

	// Filled beforehand, so an empty text only passes if the load really overwrites the old one.
	std::vector<std::string> loaded(texts.size(), "old");
	load([&](loadsave_t &file) { file.rdwr(loaded); });
	EXPECT_EQ(loaded, texts);
}

TEST_F(Loadsave, StringFormsDifferInWhatEmptyMeans)
{
	for (const auto mode : {loadsave_t::binary, loadsave_t::xml}) {
		const std::string long_text(40000, 'x');
		save(
		    [&](loadsave_t &file) {
			    // A null pointer is saved like an empty text; what comes back depends on the type
			    // that reads it.
			    for (const char *text : {"heap", "", static_cast<const char *>(nullptr), "123", long_text.c_str()}) {
				    file.rdwr_str(text);
			    }
		    },
		    mode);
		load([&](loadsave_t &file) {
			const char *heap = nullptr;
			file.rdwr_str(heap);
			EXPECT_STREQ(heap, "heap");
			file.rdwr_str(heap);
			// Through a const char * an empty text gives null, whereas the plainstring below gives
			// "" for the text saved from a null pointer.
			EXPECT_EQ(heap, nullptr);
			plainstring owned;
			file.rdwr_str(owned);
			EXPECT_STREQ(owned, "");
			// Three characters and the closing zero fill the buffer exactly.
			char buffer[4];
			file.rdwr_str(buffer, sizeof(buffer));
			EXPECT_STREQ(buffer, "123");
			file.rdwr_str(owned);
			EXPECT_EQ(strlen(owned), mode == loadsave_t::xml ? 40000u : 32767u);
		});
	}
}

TEST_F(Loadsave, DoublesAndObjectIds)
{
	for (const auto mode : {loadsave_t::binary, loadsave_t::xml}) {
		const bool xml = mode == loadsave_t::xml;
		double values[] = {1.2, -1.2};
		const std::string bytes = save(
		    [&](loadsave_t &file) {
			    file.rdwr(values);
			    file.wr_obj_id(255);
			    file.wr_obj_id("Bahn \"A\"");
		    },
		    mode);
		// Binary writes the number as a single byte and ends the text with a line break. Xml puts
		// the text in an attribute and the double in thousandths.
		EXPECT_THAT(bytes,
		    HasSubstr(xml ? " <d1000>-1199</d1000>\n <id>255</id>\n <id=\"Bahn "
		                  : "\xFF"
		                    "Bahn \"A\"\n"));
		load([&](loadsave_t &file) {
			file.rdwr(values);
			// Binary keeps a double exactly. Xml gives thousandths plus 0.000000001: -1199 comes
			// back as -1.199 + 0.000000001 = -1.198999999.
			EXPECT_THAT(values, ElementsAre(DoubleEq(xml ? 1.200000001 : 1.2), DoubleEq(xml ? -1.198999999 : -1.2)));
			// The byte 0xFF is read back as a signed number in binary, while xml has the digits
			// 255.
			EXPECT_EQ(file.rd_obj_id(), xml ? 255 : -1);
			char name[9];
			file.rd_obj_id(name, sizeof(name));
			EXPECT_STREQ(name, "Bahn \"A\"");
		});
	}
}

TEST_F(Loadsave, ReadsLenientXml)
{
	// The blank ends the number before it has begun, so " 5" gives 0; in the second one the signs
	// are passed over and the blank ends the number before "apples". -1 wraps to 255 in a uint8, a
	// bool other than "true" is false, and texts in <string> are accepted beside CDATA.
	write_xml("<i32> 5</i32><i32>-+7 apples</i32><i8>-1</i8><bool>nope</bool><string>older form</string></Velmardon>");
	load([](loadsave_t &file) {
		sint32 blank = 1, seven = 0;
		uint8 wrapped = 0;
		bool flag = true;
		char text[11];
		file.rdwr(blank, seven, wrapped, flag);
		file.rdwr_str(text, sizeof(text));
		EXPECT_EQ(
		    std::tuple(blank, seven, wrapped, flag, std::string(text)), std::tuple(0, 7, 255, false, "older form"));
	});
}

TEST_F(Loadsave, XmlNumbersFitTheWidthOfTheirElement)
{
	// The type of the second argument chooses the element that is read. The pair returns whether
	// there was an error and the value, widened for comparison.
	const auto read = [&](const std::string &xml, auto value) {
		write_xml(xml);
		loadsave_t file;
		EXPECT_TRUE(file.rd_open(path.c_str()));
		file.rdwr(value);
		return std::pair{file.has_error(), sint64(value)};
	};
	// An element takes both the signed and the unsigned range of its width, as its name does not
	// tell the sign: i8 goes from -128 to 255, and 255 stored in a sint8 is -1. One step beyond
	// either end is an error and gives 0.
	const struct {
		std::string number;
		bool fits;
		sint64 value;
	} bytes[] = {{"-128", true, -128}, {"255", true, -1}, {"256", false, 0}, {"-129", false, 0}},
	  shorts[] = {{"65535", true, -1}, {"-32768", true, -32768}, {"65536", false, 0}, {"-32769", false, 0}},
	  longs[] = {{"4294967295", true, -1}, {"4294967296", false, 0}, {"-2147483649", false, 0}},
	  longlongs[] = {{"-9223372036854775808", true, INT64_MIN}, {"18446744073709551615", true, -1},
	      {"18446744073709551616", false, 0}, {"-9223372036854775809", false, 0},
	      {"99999999999999999999999", false, 0}};
	for (const auto &[number, fits, value] : bytes) {
		EXPECT_EQ(read("<i8>" + number + "</i8>", sint8()), std::pair(!fits, value)) << number;
	}
	for (const auto &[number, fits, value] : shorts) {
		EXPECT_EQ(read("<i16>" + number + "</i16>", sint16()), std::pair(!fits, value)) << number;
	}
	for (const auto &[number, fits, value] : longs) {
		EXPECT_EQ(read("<i32>" + number + "</i32>", sint32()), std::pair(!fits, value)) << number;
	}
	for (const auto &[number, fits, value] : longlongs) {
		EXPECT_EQ(read("<i64>" + number + "</i64>", sint64()), std::pair(!fits, value)) << number;
	}
	write_xml("<id>70000</id>");
	loadsave_t file;
	ASSERT_TRUE(file.rd_open(path.c_str()));
	EXPECT_EQ(file.rd_obj_id(), -1);
	EXPECT_STREQ(file.close(), "type id, number too large");
}

TEST_F(Loadsave, TheFirstErrorIsKeptAndMakesAllValuesNeutral)
{
	const record_t number = [](loadsave_t &file) { file.rdwr_placeholder<sint32>(); };
	const record_t flag = [](loadsave_t &file) { file.rdwr_placeholder<bool>(); };
	// The buffer holds "old" at first, so the check fails if an error leaves it untouched instead
	// of emptying it.
	const record_t marker = [](loadsave_t &file) {
		char name[4] = "old";
		file.rd_obj_id(name, sizeof(name));
		EXPECT_STREQ(name, "");
	};
	const record_t text = [](loadsave_t &file) {
		char buffer[4] = "old";
		file.rdwr_str(buffer, sizeof(buffer));
		EXPECT_STREQ(buffer, "");
	};
	// Buffers of 4 hold 3 characters and the closing zero, so a text of 4 is too long. In
	// "\4\0001234" the escape \000 takes three digits, which keeps the following 1 a character: a
	// length of 4, then the text "1234". The sample bytes behind some entries make sure that the
	// error is not just the end of the file.
	const struct {
		std::string content;
		record_t record;
		const char *error;
		bool xml = true;
	} cases[] = {
	    {"", number, "Reached end of file while trying to read <i32>"},
	    {"<i16>1</i16>", number, R"(expected "<i32>", got "<i16>")"},
	    {"<i32>1x</i32>", number, "type i32, found x in number!"},
	    {"<i32>1<i32>", number, "missing '/' (not closing tag)"},
	    {"<i32>1</i64>", number, R"(expected "</i32>", got "</i64>")"},
	    {"<i8>1</i8>", flag, R"(expected "<bool>", got "<i8>1<")"},
	    {"<bool>true</book>", flag, R"(expected "</bool>", got "</book>")"},
	    {"<![CDATA[1234]]>", text, "string too long (exceeded 4 characters)"},
	    {"<string>1234</string>", text, "string too long (exceeded 4 characters)"},
	    {"<string>12", text, "Reached end of file while trying to read <string>"},
	    {"<i32>-2147483649</i32>", number, "type i32, number too small"},
	    {"<i32>12345678901</i32>", number, "type i32, number too large"},
	    {"<id=\"abcd\">", marker, "marker longer than 3 characters"},
	    {"abcd\n"s + SAMPLE_BYTES, marker, "marker longer than 3 characters", false},
	    {"<![CDATA[1]]>&what;<![CDATA[]]>", text, R"(expected str "<![CDATA[", got "&what")"},
	    {"<other>", [](loadsave_t &file) { file.start_tag("koord"); }, R"(expected "koord", got "other")"},
	    {"\4\0001234"s + SAMPLE_BYTES, text, "string longer (4) than allowed size (4)", false},
	    {"123", number, "savegame corrupt, not enough data", false},
	};
	for (const auto &c : cases) {
		c.xml ? write_xml(c.content) : write_file(path, HEADER + c.content);
		const log_capture_t log;
		{
			loadsave_t file;
			ASSERT_TRUE(file.rd_open(path.c_str()));
			c.record(file);
			// is_eof() also turns true on an error, so a loop that reads until the end stops.
			EXPECT_TRUE(file.has_error() && file.is_eof());
			sample_t sample = SAMPLE;
			sample(file);
			// The sample was full before, so each value must have been reset and not merely left
			// alone.
			EXPECT_EQ(sample, sample_t());
			EXPECT_EQ(file.rd_obj_id(), -1);
			// The failed reads since then must not have replaced the first message.
			EXPECT_STREQ(file.close(), c.error);
		}
		// Read after the inner block, when the file has been closed and destroyed, so the message
		// about the damaged file is in the log by now.
		EXPECT_THAT(log.text(), AllOf(HasSubstr(c.error), HasSubstr("was not read: it is damaged")));
	}
}

// Googletest runs suites whose names end in DeathTest before the others.
TEST_F(LoadsaveDeathTest, BadGamesAndMisuseAreFatal)
{
	write_file(path, HEADER);
	loadsave_t file;
	ASSERT_TRUE(file.rd_open(path.c_str()));
	// From here on a read error stops the program instead of being kept for close().
	file.set_errors_fatal(true);
	EXPECT_FATAL(file.rdwr_placeholder<sint32>(), "savegame corrupt, not enough data");
	EXPECT_FATAL(file.wr_obj_id(1), "must be only called during saving!");
	ASSERT_TRUE(file.wr_open(path.c_str(), loadsave_t::binary, 0, "pak/", SAVEGAME_VERSION));
	EXPECT_FATAL(file.rd_obj_id(), "must be only called during reading!");
}

TEST_F(Loadsave, ReplacesTheOldFileOnlyWhenClosed)
{
	write_file(path, "old");
	const fs::perms owner_only = fs::perms::owner_read | fs::perms::owner_write;
	fs::permissions(path, owner_only);
	// The save below goes through this link: the file it points to must be replaced, and the link
	// must stay.
	fs::create_symlink(path, dir.path("link"));
	const std::string data = noise(2 * MIB);

	loadsave_t file, other;
	{
		// The relative names are only right within this block. Writing and closing happen after
		// the old working directory is back, so the paths must have been settled when the files
		// were opened.
		const scoped_chdir_t in_dir(dir.path());
		ASSERT_TRUE(file.wr_open("link", loadsave_t::binary, 0, "pak/", SAVEGAME_VERSION));
		ASSERT_TRUE(other.wr_open("other", loadsave_t::binary, 0, "pak/", SAVEGAME_VERSION));
	}
	file.write(data.data(), data.size());
	// Even after 2 MiB of writes the old content is still in place, because the new one appears
	// under this name only at close().
	EXPECT_EQ(read_file(path), "old");
	EXPECT_STREQ(file.close(), nullptr);
	EXPECT_STREQ(other.close(), nullptr);
	EXPECT_TRUE(read_file(path) == HEADER + data);
	EXPECT_EQ(read_file(dir.path("other")), HEADER);
	EXPECT_EQ(fs::status(path).permissions(), owner_only);
	// The file, the link and "other"; a temporary file left over would make it four.
	EXPECT_EQ(count_files(dir), 3u);
}

TEST_F(Loadsave, AFailedWriteKeepsTheOldFileAndLeavesNothingBehind)
{
	write_file(path, "old");
	loadsave_t file;
	// The four refusals are a folder that does not exist, a directory in place of a file, a mode
	// that is not known and a text that is not a version.
	EXPECT_FALSE(file.wr_open(dir.path("no/folder").c_str(), loadsave_t::zstd, 1, "pak/", SAVEGAME_VERSION));
	EXPECT_FALSE(file.wr_open(dir.path().c_str(), loadsave_t::xml, 1, "pak/", SAVEGAME_VERSION));
	EXPECT_FALSE(file.wr_open(path.c_str(), loadsave_t::mode_t(12), 1, "pak/", SAVEGAME_VERSION));
	EXPECT_FALSE(file.wr_open(path.c_str(), loadsave_t::xml, 1, "pak/", "no version"));

	ASSERT_TRUE(file.wr_open(path.c_str(), loadsave_t::xml, 1, "pak/", SAVEGAME_VERSION));
	// An error reported while writing makes close() return it and leave the old file alone.
	file.report_corrupt("test", "nonsense");
	EXPECT_STREQ(file.close(), "nonsense");

	// The first size only fails when the file is flushed.
	for (const size_t size : {size_t{1000}, 3 * MIB}) {
		rlimit unlimited;
		getrlimit(RLIMIT_FSIZE, &unlimited);
		const rlimit full_disk{100, unlimited.rlim_max};
		// Going beyond the size limit raises SIGXFSZ, which ends the process by default. Ignored,
		// it lets the write fail with EFBIG, much as on a full disk.
		const auto handler = signal(SIGXFSZ, SIG_IGN);
		setrlimit(RLIMIT_FSIZE, &full_disk);
		const bool opened = file.wr_open(path.c_str(), loadsave_t::zstd, 1, "pak/", SAVEGAME_VERSION);
		file.set_buffered(true);
		// The temporary string lives only until the end of this statement, so write() has to copy
		// the bytes before it returns, even with the worker on.
		file.write(noise(size).data(), size);
		const char *error = file.close();
		// The limit applies to the whole process, so it is lifted before the checks, whose
		// messages may go to a file too. The signal is restored only after that.
		setrlimit(RLIMIT_FSIZE, &unlimited);
		signal(SIGXFSZ, handler);

		EXPECT_TRUE(opened);
		EXPECT_STREQ(error, strerror(EFBIG));
		EXPECT_EQ(file.get_last_error(), loadsave_t::FILE_ERROR_WRITE);
	}
	EXPECT_EQ(read_file(path), "old");
	EXPECT_EQ(count_files(dir), 1u);
}

TEST_F(Loadsave, GeometryRecords)
{
	koord tile(1, -2);
	koord3d position(3, 4, -5);
	scr_coord point(70000, 7);
	scr_size size(8, 9);
	const record_t record = [&](loadsave_t &file) {
		tile.rdwr(&file);
		position.rdwr(&file);
		point.rdwr(&file);
		size.rdwr(&file);
	};
	// The type is named only where it changes. Map positions take 16 bits and their height 8,
	// while screen positions take 32, which 70000 needs.
	EXPECT_EQ(list_values(save(record, loadsave_t::xml)), "i16 1 -2 3 4 i8 -5 i32 70000 7 8 9 ");
	// The record refers to these variables, so they are cleared to make sure that the load fills
	// them.
	tile = {}, position = {}, point = {}, size = {};
	load(record);
	EXPECT_TRUE(tile == koord(1, -2) && position == koord3d(3, 4, -5) && point.x == 70000 && size == scr_size(8, 9));

	env_t::pak_height_conversion_factor = 2;
	// Up to 0.112.6 a stored height is multiplied by the factor set above, so 3 becomes 6; from
	// 0.112.7 on it is taken as it is. Files of 0.99.4 hold the height in two bytes, where 37
	// becomes 4 and -1 stays -1.
	const struct {
		std::string file;
		sint8 z;
	} old_files[] = {
	    {"Velmardon 0.99.4\n\1\0\1\0\x25\0"s, 4},
	    {"Velmardon 0.99.4\n\xFF\xFF\1\0\xFF\xFF"s, -1},
	    {"Velmardon 0.112.6\n\1\0\1\0\3"s, 6},
	    {"Velmardon 0.112.7\n\1\0\1\0\3"s, 3},
	};
	for (const auto &old : old_files) {
		write_file(path, old.file);
		load([&](loadsave_t &file) { position.rdwr(&file); });
		EXPECT_EQ(position.z, old.z);
	}
}

} // namespace
