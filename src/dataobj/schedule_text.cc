// The text form of schedules, in which tools carry them between the machines of a network game.
#include <cctype>
#include <climits>

#include "dataobj/schedule.h"
#include "utils/cbuffer_t.h"
#include "veldebug.h"

namespace {

constexpr const char *WHO = "schedule_t::sscanf_schedule()";

/// A decimal number as the C library reads one (leading space and a sign allowed, up to the first non-digit, 0
/// without digits), saturated instead of overflowing. Moves p past what it read.
long long read_number(const char *&p)
{
	const char *q = p;
	while (isspace(uint8(*q))) {
		q++;
	}
	const bool negative = *q == '-';
	if (*q == '-' || *q == '+') {
		q++;
	}
	if (!isdigit(uint8(*q))) {
		return 0;
	}
	long long value = 0;
	for (; isdigit(uint8(*q)); q++) {
		value = std::min(value * 10 + (*q - '0'), (long long)INT_MAX + 1);
	}
	p = q;
	return negative ? -value : value;
}

/// Moves p onto the wanted separator. False, with p unchanged, when the other one or the end of the text comes first.
bool skip_to(const char *&p, char wanted, char other)
{
	const char *q = p;
	while (*q && *q != wanted && *q != other) {
		q++;
	}
	if (*q != wanted) {
		return false;
	}
	p = q;
	return true;
}

} // namespace

void schedule_t::sprintf_schedule(cbuffer_t &buf) const
{
	buf.printf("%u|%d|", unsigned(current_stop) + 256u * flags, int(get_type()));
	for (const schedule_entry_t &entry : entries) {
		buf.printf("%s,%i,%i,%i,%i,%i,%i|", entry.pos.get_str(), int(entry.minimum_loading),
		    int(entry.waiting_time_shift), int(entry.stop_flags), int(entry.spacing), int(entry.spacing_shift),
		    int(entry.delay_tolerance));
	}
}

// The text comes from tool parameters and so from the network. Every number is cut to the width of its field, and
// the current stop is kept as read even beyond the entries: every reader of the current entry then gets dummy_entry.
bool schedule_t::sscanf_schedule(const char *text)
{
	entries.clear();
	current_stop = 0;
	if (!text || !*text) {
		return false;
	}
	const char *p = text;
	const long long head = read_number(p);
	if (!skip_to(p, '|', '\0')) {
		dbg->error(WHO, "incomplete entry termination!");
		return false;
	}
	p++;
	const long long type = read_number(p);
	if (type != get_type()) {
		dbg->error(WHO, "schedule has wrong type (%d)! should have been %d.",
		    int(std::clamp<long long>(type, INT_MIN, INT_MAX)), int(get_type()));
		return false;
	}
	if (!skip_to(p, '|', '\0')) {
		dbg->error(WHO, "incomplete entry termination!");
		return false;
	}
	p++;

	// x, y, z, minimum load, waiting shift, stop flags, spacing, spacing shift, delay tolerance
	while (*p && uint8(*p) < 128) {
		if (get_count() >= MAX_ENTRIES) {
			dbg->error(WHO, "more than %d entries!", int(MAX_ENTRIES));
			return false;
		}
		long long values[9];
		for (int i = 0; i < 9; i++) {
			values[i] = read_number(p);
			const bool last = i == 8;
			if (!skip_to(p, last ? '|' : ',', last ? ',' : '|')) {
				dbg->error(WHO, last ? "incomplete entry termination!" : "incomplete string!");
				return false;
			}
			p++;
		}
		schedule_entry_t entry;
		entry.pos = koord3d(sint16(values[0]), sint16(values[1]), sint8(values[2]));
		entry.minimum_loading = uint8(values[3]);
		entry.waiting_time_shift = sint8(values[4]);
		entry.stop_flags = uint8(values[5]);
		entry.spacing = uint16(values[6]);
		entry.spacing_shift = uint16(values[7]);
		entry.delay_tolerance = uint16(values[8]);
		entries.append(entry);
	}
	current_stop = uint8(head & 0xFF);
	flags = uint8((head >> 8) & 0xFF);
	return true;
}
