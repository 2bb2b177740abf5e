// The save record of schedules.
#include "dataobj/loadsave.h"
#include "dataobj/schedule.h"
#include "veldebug.h"

namespace {

// Serves both reading and writing, so the order of the calls is the file format. Fields that an
// older file lacks keep the value the entry came with, which on loading is the default.
void rdwr_entry(loadsave_t *file, schedule_entry_t &entry)
{
	entry.pos.rdwr(file);
	if (file->get_version_number() <= 99011) {
		file->rdwr_as<uint32>(entry.minimum_loading);
		return;
	}
	file->rdwr_byte(entry.minimum_loading);
	if (file->get_version_number() >= 99018) {
		file->rdwr_byte(entry.waiting_time_shift);
	}
	if (file->get_edition_number() >= 22) {
		file->rdwr_byte(entry.stop_flags);
	}
	if (file->get_edition_number() >= 23) {
		file->rdwr(entry.spacing, entry.spacing_shift, entry.delay_tolerance);
	}
}

} // namespace

void schedule_t::rdwr(loadsave_t *file)
{
	const xml_tag_t tag(file, "fahrplan_t");
	// sscanf_schedule() may have left the index beyond the end; the file gets a valid one.
	if (file->is_saving()) {
		current_stop = clamped(current_stop);
	}
	const uint32 version = file->get_version_number();
	sint32 count = get_count();
	if (version <= 101000) {
		file->rdwr_as<uint32>(current_stop);
		if (version <= 86009) {
			// These files store one less than the number of entries.
			sint32 stored = count - 1;
			file->rdwr_long(stored);
			// The guard avoids an overflow; the huge count is then rejected below. A stored -1
			// means no entries.
			count = stored == INT32_MAX ? stored : stored + 1;
		}
		else {
			file->rdwr_long(count);
		}
		count = std::max<sint32>(count, 0);
	}
	else {
		file->rdwr_byte(current_stop);
		file->rdwr_as<uint8>(count);
	}

	const uint8 edition = file->get_edition_number();
	// Edition 23 holds two flags as separate bools; from 24 on the whole byte is stored, with
	// FULL_LOAD_ACCELERATION.
	if (edition == 23) {
		bool temporary = flags & TEMPORARY, same_time = flags & SAME_DEPARTURE_TIME;
		file->rdwr(temporary, same_time);
		flags = (temporary ? TEMPORARY : 0) | (same_time ? SAME_DEPARTURE_TIME : 0);
	}
	else if (edition >= 24) {
		file->rdwr_byte(flags);
	}
	else if (file->is_loading()) {
		flags = 0;
	}

	if (file->is_saving()) {
		for (schedule_entry_t &entry : entries) {
			rdwr_entry(file, entry);
		}
		return;
	}

	// Checked before the resize, so a damaged count never sets the size of the list.
	if (count > MAX_ENTRIES) {
		file->report_corrupt("schedule_t::rdwr()", "%d entries in a schedule", int(count));
		count = 0;
	}
	entries.clear();
	entries.resize(uint32(count));
	// Stops at the first read error instead of filling the list from a broken file.
	for (sint32 i = 0; i < count && !file->has_error(); i++) {
		schedule_entry_t entry;
		rdwr_entry(file, entry);
		// Keeps the spacing at 1 or more, whatever the file holds.
		if (entry.spacing == 0) {
			entry.spacing = 1;
		}
		entries.append(entry);
	}
	if (version <= 101000) {
		dbg->message(
		    "schedule_t::rdwr()", "read schedule %p with %i entries", static_cast<void *>(this), int(get_count()));
	}
	editing_finished = true;
	// Can be checked only now that the entries are in. A bad index goes back to the first stop,
	// unlike clamped(), which takes the last; an empty schedule is reset without an error line.
	if (current_stop >= get_count()) {
		if (!empty()) {
			dbg->error("schedule_t::rdwr()", "current_stop %i >count %i => current_stop = 0", int(current_stop),
			    int(get_count()));
		}
		current_stop = 0;
	}
}
