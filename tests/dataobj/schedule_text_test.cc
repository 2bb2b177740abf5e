/*
 * Checks the two forms in which a schedule is stored: the text of sprintf_schedule() and
 * sscanf_schedule(), and the record that rdwr() writes to and reads from a save file. The text
 * tests need no world, because filled_schedule_t sets entries directly and describe() prints a
 * schedule in a fixed form to compare with. The record tests save a copy of a known schedule, load
 * it into a fresh one and compare the two descriptions. Damaged input is covered for both forms:
 * it is refused, cut or repaired, and the current stop must end up as a usable index.
 */
#include <gmock/gmock.h>

#include <memory>
#include <string>

#include "dataobj/schedule.h"
#include "support/stream_fixture.h"
#include "support/test_support.h"
#include "utils/cbuffer_t.h"

using namespace testing;

namespace {

/// The entries, current stop and flags in the order of the text form, typed out independently of it.
std::string describe(const schedule_t &s)
{
	// The form is "stop/flags:" followed by nine numbers per entry. std::to_string() promotes the
	// byte fields to int, so a load of 50 reads "50" and not as a character.
	std::string text = std::to_string(s.get_current_stop()) + "/" + std::to_string(s.get_flags()) + ":";
	for (const schedule_entry_t &e : s.get_entries()) {
		text += " (" + std::to_string(e.pos.x) + " " + std::to_string(e.pos.y) + " " + std::to_string(e.pos.z) + " " +
		    std::to_string(e.minimum_loading) + " " + std::to_string(e.waiting_time_shift) + " " +
		    std::to_string(e.stop_flags) + " " + std::to_string(e.spacing) + " " + std::to_string(e.spacing_shift) +
		    " " + std::to_string(e.delay_tolerance) + ")";
	}
	return text;
}

// The defaults describe a plain stop without load, wait or flags that departs once a month, so a
// test spells out just what it cares about.
schedule_entry_t entry(koord3d pos, uint8 load = 0, sint8 shift = 0, uint8 flags = 0, uint16 spacing = 1,
    uint16 spacing_shift = 0, uint16 tolerance = 0)
{
	schedule_entry_t e;
	e.pos = pos;
	e.minimum_loading = load;
	e.waiting_time_shift = shift;
	e.stop_flags = flags;
	e.spacing = spacing;
	e.spacing_shift = spacing_shift;
	e.delay_tolerance = tolerance;
	return e;
}

/// A schedule with entries set directly, as a loaded one has them.
class filled_schedule_t : public truck_schedule_t {
public:
	// Going around append() avoids its check of the tile, so any position can be entered, even an
	// invalid one. The current stop and the flags are stored unchecked too, so a caller can
	// combine them freely.
	filled_schedule_t(std::initializer_list<schedule_entry_t> list, uint8 current, uint8 schedule_flags)
	{
		for (const schedule_entry_t &e : list) {
			entries.append(e);
		}
		current_stop = current;
		flags = schedule_flags;
	}
};

TEST(ScheduleText, ReadsWellFormedTexts)
{
	// The first number holds the current stop in its low byte and the flags in the next: 1025 = 4
	// * 256 + 1 gives stop 1 and flags 4. The second is the schedule type, 1 for trucks. Spaces, a
	// plus sign and stray characters before a separator are tolerated, and a tail starting with
	// byte 0x80 ends the reading without an error.
	const struct {
		const char *text;
		const char *read;
	} cases[] = {
	    {"0|1|", "0/0:"},
	    {"1|1|10,20,0,50,0,0,1,0,0|30,40,1,0,0,0,1,0,0|", "1/0: (10 20 0 50 0 0 1 0 0) (30 40 1 0 0 0 1 0 0)"},
	    {"1025|1|1,2,3,4,-5,6,7,8,9|4,4,4,0,0,0,1,0,0|", "1/4: (1 2 3 4 -5 6 7 8 9) (4 4 4 0 0 0 1 0 0)"},
	    {" +0|1|-3,-4,-2,255,127,255,65535,65535,65535|", "0/0: (-3 -4 -2 255 127 255 65535 65535 65535)"},
	    {"0|1|1 ,2x,3,4,5,6,7,8,9 |", "0/0: (1 2 3 4 5 6 7 8 9)"},
	    {"0|1|1,2,3,4,5,6,7,8,9|\x80trailing", "0/0: (1 2 3 4 5 6 7 8 9)"},
	    {"512|1|", "0/2:"},
	};
	for (const auto &[text, read] : cases) {
		truck_schedule_t s;
		EXPECT_TRUE(s.sscanf_schedule(text)) << text;
		EXPECT_EQ(describe(s), read) << text;
	}
}

TEST(ScheduleText, NumbersAreCutToTheirFieldsAndTheCurrentStopKeptAsRead)
{
	// Values wrap to the width of their field. As bytes, 300 becomes 44 and -1 becomes 255; as a
	// signed byte, 128 becomes -128; in 16 bits, 70000 becomes 4464. In the first number
	// everything above 16 bits is lost, so 66305 = 65536 + 3 * 256 + 1 gives stop 1 and flags 3.
	const struct {
		const char *text;
		const char *read;
		bool beyond; ///< the current stop names no entry
	} cases[] = {
	    {"0|1|1,2,3,256,0,0,1,0,0|", "0/0: (1 2 3 0 0 0 1 0 0)", false},
	    {"0|1|1,2,3,300,128,0,1,0,0|", "0/0: (1 2 3 44 -128 0 1 0 0)", false},
	    {"0|1|1,2,3,4,-129,-1,1,0,0|", "0/0: (1 2 3 4 127 255 1 0 0)", false},
	    {"0|1|1,2,3,4,5,6,7,8,65536|", "0/0: (1 2 3 4 5 6 7 8 0)", false},
	    {"0|1|70000,40000,200,4,5,6,-1,70000,9|", "0/0: (4464 -25536 -56 4 5 6 65535 4464 9)", false},
	    {"65536|1|", "0/0:", false},
	    {"66305|1|1,2,3,4,5,6,7,8,9|", "1/3: (1 2 3 4 5 6 7 8 9)", false},
	    {"-1|1|", "255/255:", true},
	    {"2|1|1,2,3,4,5,6,7,8,9|", "2/0: (1 2 3 4 5 6 7 8 9)", true},
	    {"1|1|", "1/0:", true},
	};
	for (const auto &[text, read, beyond] : cases) {
		truck_schedule_t s;
		EXPECT_TRUE(s.sscanf_schedule(text)) << text;
		EXPECT_EQ(describe(s), read) << text;
		// An index beyond the entries is kept as read, so the getters have to answer with the
		// dummy entry for it.
		if (beyond) {
			EXPECT_EQ(s.get_current_entry(), schedule_t::dummy_entry) << text;
			EXPECT_EQ(s.get_entry(s.get_current_stop()), schedule_t::dummy_entry) << text;
		}
		// Every editing step brings the index back among the entries.
		std::unique_ptr<schedule_t> copy(s.copy());
		// Taking the larger of count and 1 as the bound makes the same check work for an empty
		// schedule, where the index must be 0.
		EXPECT_LT(copy->get_current_stop(), std::max<int>(copy->get_count(), 1)) << text;
		s.cleanup();
		EXPECT_LT(s.get_current_stop(), std::max<int>(s.get_count(), 1)) << text;
	}
}

TEST(ScheduleText, AnyWaitingShiftItHoldsWaitsAtMostAMonth)
{
	// The schedule window offers 0 and 7 to 16; a text or a damaged file may hold any byte.
	const struct {
		sint8 shift;
		uint32 ticks;
	} cases[] = {{-128, 0}, {-1, 0}, {0, 0}, {1, 1u << 5}, {7, 1u << 11}, {16, 1u << 20}, {17, 1u << 20},
	    {49, 1u << 20}, {127, 1u << 20}};
	// For shifts 1 to 16 the wait is the month shifted right by 16 minus the value: with a month
	// of 1 << 20, shift 7 gives 1 << 11. Zero and negative shifts give no wait, and anything above
	// 16 is held at the whole month.
	for (const auto &[shift, ticks] : cases) {
		const schedule_entry_t e = entry({1, 2, 3}, 50, shift);
		EXPECT_EQ(e.max_waiting_ticks(1u << 20), ticks) << int(shift);
	}
}

TEST(ScheduleText, RefusesMalformedTexts)
{
	// Nine numbers must be followed by a bar. With eight the string counts as incomplete, while a
	// tenth number or a missing bar is reported as a bad termination. The oversized type shows up
	// in the message as the largest signed 32 bit value.
	const struct {
		const char *text;
		const char *log;
	} cases[] = {
	    {"", nullptr},
	    {"0", "incomplete entry termination!"},
	    {"0|1", "incomplete entry termination!"},
	    {"0|2|", "schedule has wrong type (2)! should have been 1."},
	    {"0|9999999999|", "schedule has wrong type (2147483647)! should have been 1."},
	    {"0|1|1,2,3,4,5,6,7,8|", "incomplete string!"},
	    {"0|1|1,2,3,4,5,6,7,8", "incomplete string!"},
	    {"0|1|1,2,3,4,5,6,7,8,9,10|", "incomplete entry termination!"},
	    {"0|1|1,2,3,4,5,6,7,8,9", "incomplete entry termination!"},
	    {"0|1|koord3d invalid,0,0,0,1,0,0|", "incomplete string!"},
	};
	for (const auto &[text, log_line] : cases) {
		truck_schedule_t s;
		log_capture_t log;
		EXPECT_FALSE(s.sscanf_schedule(text)) << text;
		if (log_line) {
			EXPECT_THAT(log.text(), AllOf(HasSubstr("schedule_t::sscanf_schedule()"), HasSubstr(log_line))) << text;
		}
		// A refused text may already have set the current stop before the error was found, so the
		// index is checked after a failure as well.
		EXPECT_LT(s.get_current_stop(), std::max<int>(s.get_count(), 1)) << "never left as an index: " << text;
	}
	truck_schedule_t s;
	EXPECT_FALSE(s.sscanf_schedule(nullptr));
}

TEST(ScheduleText, ATextNeverHoldsMoreThanTheEntriesFit)
{
	std::string text = "0|1|";
	for (int i = 0; i < 300; i++) {
		text += std::to_string(i) + ",1,0,0,0,0,1,0,0|";
	}
	truck_schedule_t s;
	log_capture_t log;
	EXPECT_FALSE(s.sscanf_schedule(text.c_str()));
	// The reader stops with an error at the 255th entry but keeps the 254 it has already taken.
	EXPECT_EQ(s.get_count(), schedule_t::MAX_ENTRIES);
	EXPECT_THAT(log.text(), HasSubstr("more than 254 entries"));
	// The x values count up from 0, so cutting the text where entry 254 begins leaves entries 0 to
	// 253, which are exactly 254. The same schedule object is read into again, and the count shows
	// that the earlier entries were replaced.
	text.resize(text.find("254,1,"));
	EXPECT_TRUE(s.sscanf_schedule(text.c_str())) << "254 entries fit";
	EXPECT_EQ(s.get_count(), 254);
}

TEST(ScheduleText, WritingAndReadingGiveBackTheSchedule)
{
	// The last case puts fields at the ends of their ranges, such as a shift of -128 and a spacing
	// of 65535, and has all three low flag bits set beside a current stop of 1.
	const filled_schedule_t cases[] = {
	    {{}, 0, 0},
	    {{entry({10, 20, 0}, 50), entry({30, 40, 1})}, 1, 0},
	    {{entry({-3, 7, -2}, 255, -128, 31, 65535, 1, 2), entry({0, 0, 0}, 0, 127, 0, 0, 65535, 65535)}, 1, 7},
	};
	for (const filled_schedule_t &original : cases) {
		cbuffer_t buf;
		original.sprintf_schedule(buf);
		truck_schedule_t back;
		EXPECT_TRUE(back.sscanf_schedule(buf.get_str())) << buf.get_str();
		EXPECT_EQ(describe(back), describe(original)) << buf.get_str();
	}
	cbuffer_t buf;
	cases[1].sprintf_schedule(buf);
	EXPECT_STREQ(buf.get_str(), "1|1|10,20,0,50,0,0,1,0,0|30,40,1,0,0,0,1,0,0|");

	// An invalid position is written as words in place of its three numbers, which leaves seven
	// fields where the reader wants nine. Such a schedule can be written but not read back.
	const filled_schedule_t invalid({entry(koord3d::invalid, 5)}, 0, 0);
	cbuffer_t text;
	invalid.sprintf_schedule(text);
	EXPECT_STREQ(text.get_str(), "0|1|koord3d invalid,5,0,0,1,0,0|");
	truck_schedule_t back;
	log_capture_t log;
	EXPECT_FALSE(back.sscanf_schedule(text.get_str()));
	EXPECT_THAT(log.text(), HasSubstr("incomplete string!"));
}

// The save() and load() helpers and the path of the file come from the base class. save() also
// returns the bytes written.
class ScheduleRecord : public stream_test_t {};

TEST_F(ScheduleRecord, ComesBackInEveryStreamMode)
{
	const filled_schedule_t original(
	    {entry({1, 2, 3}, 50, -3, 9, 4, 100, 12), entry({7, 8, 0}), entry({300, 2, -5}, 100, 0, 16, 2, 1, 1)}, 2,
	    schedule_t::SAME_DEPARTURE_TIME | schedule_t::FULL_LOAD_ACCELERATION);
	for (const loadsave_t::mode_t mode :
	    {loadsave_t::binary, loadsave_t::xml, loadsave_t::zipped, loadsave_t::xml_zipped, loadsave_t::bzip2,
	        loadsave_t::xml_bzip2, loadsave_t::zstd, loadsave_t::xml_zstd}) {
		filled_schedule_t to_save({}, 0, 0);
		// rdwr() serves both saving and loading and so cannot be called on the const original. A
		// fresh copy is saved in its place.
		to_save.copy_from(&original);
		save([&](loadsave_t &file) { to_save.rdwr(&file); }, mode);
		truck_schedule_t back;
		load([&](loadsave_t &file) { back.rdwr(&file); });
		EXPECT_EQ(describe(back), describe(original)) << mode;
		// A newly made schedule counts as being edited, so this shows that loading ends the
		// editing.
		EXPECT_TRUE(back.is_editing_finished()) << mode;
	}
}

TEST_F(ScheduleRecord, OlderFilesCarryLessAndRepairTheirIndex)
{
	const filled_schedule_t original({entry({1, 2, 3}, 50, -3, 9, 4, 100, 12), entry({7, 8, 0}, 20, 2, 4, 0)}, 1,
	    schedule_t::TEMPORARY | schedule_t::SAME_DEPARTURE_TIME | schedule_t::FULL_LOAD_ACCELERATION);
	// Going down the rows, each group of fields disappears below the version that introduced it:
	// first flag bit 4, then all flags with spacing, spacing shift and tolerance, then the stop
	// flags, and finally the waiting shift. Fields that are missing get the values of a new entry.
	// The spacing of 0 in the second entry is read as 1 even in the newest version.
	const struct {
		const char *version;
		const char *read;
	} cases[] = {
	    {"0.121.0.24", "1/7: (1 2 3 50 -3 9 4 100 12) (7 8 0 20 2 4 1 0 0)"},
	    {"0.120.1.23", "1/3: (1 2 3 50 -3 9 4 100 12) (7 8 0 20 2 4 1 0 0)"},
	    {"0.120.1.22", "1/0: (1 2 3 50 -3 9 1 0 0) (7 8 0 20 2 4 1 0 0)"},
	    {"0.120.1.21", "1/0: (1 2 3 50 -3 0 1 0 0) (7 8 0 20 2 0 1 0 0)"},
	    {"0.102.0", "1/0: (1 2 3 50 -3 0 1 0 0) (7 8 0 20 2 0 1 0 0)"},
	    {"0.101.0", "1/0: (1 2 3 50 -3 0 1 0 0) (7 8 0 20 2 0 1 0 0)"},
	    {"0.99.17", "1/0: (1 2 3 50 0 0 1 0 0) (7 8 0 20 0 0 1 0 0)"},
	    {"0.99.11", "1/0: (1 2 3 50 0 0 1 0 0) (7 8 0 20 0 0 1 0 0)"},
	    {"0.86.9", "1/0: (1 2 3 50 0 0 1 0 0) (7 8 0 20 0 0 1 0 0)"},
	};
	for (const auto &[version, read] : cases) {
		filled_schedule_t to_save({}, 0, 0);
		to_save.copy_from(&original);
		save([&](loadsave_t &file) { to_save.rdwr(&file); }, loadsave_t::binary, version);
		truck_schedule_t back;
		load([&](loadsave_t &file) { back.rdwr(&file); });
		EXPECT_EQ(describe(back), read) << version;
	}
}

TEST_F(ScheduleRecord, TheBytesOfARecord)
{
	const filled_schedule_t s({entry({1, 2, 3}, 50, -3, 9, 4, 5, 6)}, 0, 6);
	const std::string bytes = save([&](loadsave_t &file) {
		filled_schedule_t copy({}, 0, 0);
		copy.copy_from(&s);
		copy.rdwr(&file);
	});
	// The bytes are stop 0, count 1 and flags 6, then x and y in 16 bits with the low byte first
	// and the height in one byte. After that come load 50, shift -3 as 0xfd, stop flags 9 and
	// three 16 bit numbers. The explicit lengths are needed because the strings contain zero
	// bytes.
	const std::string current = std::string("\x00\x01\x06", 3) + std::string("\x01\x00\x02\x00\x03", 5) +
	    std::string("\x32\xfd\x09\x04\x00\x05\x00\x06\x00", 9);
	// The record stands at the end of the file, so its tail is compared. Without this check a file
	// that is too short would make the subtraction wrap around.
	ASSERT_GE(bytes.size(), current.size());
	EXPECT_EQ(bytes.substr(bytes.size() - current.size()), current);

	const std::string old = save(
	    [&](loadsave_t &file) {
		    filled_schedule_t copy({}, 0, 0);
		    copy.copy_from(&s);
		    copy.rdwr(&file);
	    },
	    loadsave_t::binary, "0.86.9");
	// The index and one less than the count as 32 bits, a position with its height in pixels, the load as 32 bits.
	const std::string typed = std::string("\x00\x00\x00\x00\x00\x00\x00\x00", 8) +
	    std::string("\x01\x00\x02\x00\x30\x00", 6) + std::string("\x32\x00\x00\x00", 4);
	ASSERT_GE(old.size(), typed.size());
	EXPECT_EQ(old.substr(old.size() - typed.size()), typed);
}

TEST_F(ScheduleRecord, ABrokenRecordIsRefusedOrRepaired)
{
	const filled_schedule_t s({entry({1, 2, 3}), entry({4, 5, 6})}, 1, 0);
	const struct {
		const char *version;
		uint8 current;
		// Added to the true count of two, while two entries are still written. A count of 1000002
		// must be reported as a file error, and -999998 must load without one. An index of 9 is
		// merely reset to 0.
		sint32 count_change;
		bool error;
		const char *log;
	} cases[] = {
	    {"0.121.0.24", 9, 0, false, "current_stop 9 >count 2 => current_stop = 0"},
	    {"0.101.0", 0, 1000000, true, "entries in a schedule"},
	    {"0.101.0", 0, -1000000, false, nullptr},
	};
	for (const auto &[version, current, count_change, error, log_line] : cases) {
		// Write the record by hand from its fields, so that any value can be given.
		save(
		    [&](loadsave_t &file) {
			    // The tag and the order of the fields have to follow what rdwr() reads for the
			    // version, or the test would fail on the layout and not on the bad value.
			    const xml_tag_t tag(&file, "fahrplan_t");
			    // Up to this version the index and the count take 32 bits and there are neither
			    // schedule flags nor stop flags. Later records use one byte for each of the two.
			    const bool old = file.get_version_number() <= 101000;
			    uint32 current32 = current;
			    uint8 current8 = current;
			    sint32 count = sint32(s.get_count()) + count_change;
			    uint8 count8 = uint8(count);
			    old ? file.rdwr_long(current32) : file.rdwr_byte(current8);
			    old ? file.rdwr_long(count) : file.rdwr_byte(count8);
			    uint8 flags = 0;
			    if (!old) {
				    file.rdwr_byte(flags);
			    }
			    for (uint8 i = 0; i < s.get_count(); i++) {
				    schedule_entry_t e = s.get_entry(i);
				    e.pos.rdwr(&file);
				    file.rdwr_byte(e.minimum_loading);
				    file.rdwr_byte(e.waiting_time_shift);
				    if (!old) {
					    file.rdwr(e.stop_flags, e.spacing, e.spacing_shift, e.delay_tolerance);
				    }
			    }
		    },
		    loadsave_t::binary, version);
		truck_schedule_t back;
		log_capture_t log;
		// The file is opened by hand because its error state has to be asked for after the record
		// has been read.
		loadsave_t file;
		ASSERT_TRUE(file.rd_open(path.c_str()));
		back.rdwr(&file);
		EXPECT_EQ(file.has_error(), error) << version << " " << count_change;
		EXPECT_LE(back.get_count(), schedule_t::MAX_ENTRIES);
		EXPECT_LT(back.get_current_stop(), std::max<int>(back.get_count(), 1));
		if (log_line) {
			EXPECT_THAT(log.text(), HasSubstr(log_line));
		}
	}
}

} // namespace
