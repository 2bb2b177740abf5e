/*
 * Keeps the fastest speed per group of way types and turns a report into a candidate, then into an
 * announced record. A report that replaces the entry clears its owner and stores the month; a
 * later report at the same place can set the owner and send the message. So an empty owner marks a
 * candidate, and slot_of() ties each way type to its entry and its text.
 */
#include "dataobj/records.h"

#include <cstdio>

#include "dataobj/loadsave.h"
#include "dataobj/translator.h"
#include "player/velplayer.h"
#include "velconvoi.h"
#include "veldebug.h"
#include "velmesg.h"
#include "velworld.h"

namespace {

// Indexed by slot_of(). Each text, translated or not, must take a double and then a string, the
// order in which notify_record() passes them.
constexpr const char *record_texts[7] = {
    "New world record for railways: %.1f km/h by %s.",
    "New world record for monorails: %.1f km/h by %s.",
    "New world record for maglevs: %.1f km/h by %s.",
    "New world record for narrowgauges: %.1f km/h by %s.",
    "New world record for motorcars: %.1f km/h by %s.",
    "New world record for ship: %.1f km/h by %s.",
    "New world record for planes: %.1f km/h by %s.",
};

} // namespace

int records_t::slot_of(waytype_t type)
{
	switch (type) {
		case track_wt:
		case tram_wt:
			return 0;
		case monorail_wt:
			return 1;
		case maglev_wt:
			return 2;
		case narrowgauge_wt:
			return 3;
		case road_wt:
			return 4;
		case water_wt:
			return 5;
		case air_wt:
			return 6;
		default:
			return -1;
	}
}

void records_t::clear_speed_records()
{
	// The owner too: it may be a player of a world that is gone.
	records.fill({});
}

void records_t::rdwr(loadsave_t *file)
{
	xml_tag_t tag(file, "records_t");
	for (speed_record_t &r : records) {
		uint16 id = r.cnv.is_bound() ? r.cnv.get_id() : 0;
		uint8 owner = r.owner ? r.owner->get_player_nr() : uint8(255);
		file->rdwr(id, r.speed, owner, r.year_month);
		r.pos.rdwr(file);
		if (file->is_loading()) {
			r.cnv.set_id(id);
			r.owner = karte_t::world && owner < karte_t::MAX_PLAYER_COUNT ? karte_t::world->get_player(owner) : nullptr;
			if (r.speed < 0) {
				file->report_corrupt("records_t::rdwr()", "speed record %d", r.speed);
				r = {};
			}
		}
	}
}

sint32 records_t::get_record_speed(waytype_t type) const
{
	const int slot = slot_of(type);
	return slot < 0 ? 0 : records[slot].speed;
}

const player_t *records_t::get_record_owner(waytype_t type) const
{
	const int slot = slot_of(type);
	return slot < 0 ? nullptr : records[slot].owner;
}

void records_t::notify_record(quickstone_tpl<convoi_t> cnv, waytype_t type, sint32 speed, koord pos, uint32 current_month)
{
	const int slot = slot_of(type);
	if (slot < 0) {
		dbg->fatal("records_t::notify_record()", "invalid waytype %i for a speed record", int(type));
	}
	speed_record_t &r = records[slot];
	// The stored speed is one below the reported one: after a report of 100 it is 99, and another
	// convoy that equals 100 leaves the record alone.
	if (cnv != r.cnv && speed == r.speed + 1) {
		return;
	}
	if (pos != r.pos || speed > r.speed + 1) {
		r = {cnv, speed - 1, pos, nullptr, current_month};
		return;
	}
	r.cnv = cnv;
	r.speed = speed - 1;
	r.pos = pos;
	if (r.owner || r.year_month == current_month || !cnv.is_bound()) {
		return;
	}
	r.owner = cnv->get_owner();
	char text[256];
	// The integer division yields tenths of km/h, rounded: a stored 100 becomes 5031 / 64 = 78,
	// shown as 7.8.
	snprintf(text, sizeof(text), translator::translate(record_texts[slot]), double((r.speed * 50 + 31) / 64) / 10.0,
	    cnv->get_name());
	const uint8 slot_nr = r.owner ? r.owner->get_player_nr() : uint8(player_t::PLAYER_UNOWNED);
	msg->add_message(text, r.pos, message_t::new_vehicle, message_t::PLAYER_FLAG | slot_nr, IMG_EMPTY);
}
