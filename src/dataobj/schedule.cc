/*
 * Edits, compares and labels the ordered stops of a schedule. A new stop goes through refuses(),
 * which asks is_stop_allowed() and opens the message window, before make_entry() builds it. Edits
 * that change the number of entries also adjust current_stop, so that it keeps pointing at a
 * sensible entry. Entries hold only positions: stations and depots are looked up on the map
 * whenever a comparison, a search or a label needs them.
 */
#include "dataobj/schedule.h"

#include <cstring>

#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/translator.h"
#include "gui/messagebox.h"
#include "gui/velwin.h"
#include "tpl/vector_tpl.h"
#include "utils/cbuffer_t.h"
#include "veldebug.h"
#include "velhalt.h"
#include "velworld.h"

const schedule_entry_t schedule_t::dummy_entry{};

namespace {

constexpr obj_t::typ depot_types[] = {obj_t::bahndepot, obj_t::strassendepot, obj_t::schiffdepot, obj_t::airdepot,
    obj_t::monoraildepot, obj_t::tramdepot, obj_t::maglevdepot, obj_t::narrowgaugedepot};

/// The depot standing on the ground, found by its object type so that nothing here depends on the depot class.
const obj_t *find_depot(const grund_t *gr)
{
	const objlist_t &objects = gr->get_objlist();
	for (uint8 i = 0; i < objects.get_top(); i++) {
		const obj_t *obj = objects.bei(i);
		if (obj && std::ranges::find(depot_types, obj->get_typ()) != std::end(depot_types)) {
			return obj;
		}
	}
	return nullptr;
}

// Without a world or a ground the answer is no, so matches() then treats the position as an
// ordinary stop.
bool holds_depot(const karte_t *world, koord3d pos)
{
	const grund_t *gr = world ? world->lookup(pos) : nullptr;
	return gr && find_depot(gr);
}

void show_message(const char *text)
{
	create_win(new news_img(text), w_time_delete, magic_none);
}

} // namespace

const schedule_entry_t &schedule_t::get_next_entry() const
{
	// The sum is an int, so it cannot wrap at 255: stop 253 of 254 gives 254 % 254 = 0. The check
	// for empty avoids a division by zero.
	return empty() ? dummy_entry : entries[(current_stop + 1) % get_count()];
}

// Needs a ground, which refuses() has checked. The spacing fields keep their defaults. A shift
// above 127 turns negative in the cast and then means no time limit.
schedule_entry_t schedule_t::make_entry(
    const grund_t *gr, uint8 minimum_loading, uint8 waiting_time_shift, uint8 stop_flags)
{
	schedule_entry_t entry;
	entry.pos = gr->get_pos();
	entry.minimum_loading = minimum_loading;
	entry.waiting_time_shift = sint8(waiting_time_shift);
	entry.stop_flags = stop_flags;
	return entry;
}

// The ground needs a way of the kind's own type or a substitute: open water for ships, railway
// track for trams, any ground that is no halt for aircraft.
bool schedule_t::is_stop_allowed(const grund_t *gr) const
{
	const waytype_t wt = get_waytype();
	bool possible = gr->get_weg(wt) != nullptr;
	if (!possible) {
		switch (wt) {
		case water_wt:
			possible = gr->get_typ() == grund_t::wasser;
			break;
		case tram_wt:
			possible = gr->get_weg(track_wt) != nullptr;
			break;
		case air_wt:
			possible = !gr->is_halt();
			break;
		default:
			break;
		}
	}
	if (!possible) {
		return false;
	}
	// A depot on the ground must match the way type exactly. A tram may stop on railway track, but
	// not at a depot there whose way type is track_wt.
	const obj_t *depot = find_depot(gr);
	return !depot || depot->get_waytype() == wt;
}

// The count is tested first, so a full schedule gives that message even without a ground. After
// false the callers may use `gr` unchecked.
bool schedule_t::refuses(const grund_t *gr) const
{
	if (get_count() >= MAX_ENTRIES) {
		show_message("Maximum 254 stops\nin a schedule!\n");
		return true;
	}
	if (!gr || !is_stop_allowed(gr)) {
		show_message(get_error_msg());
		return true;
	}
	return false;
}

bool schedule_t::append(const grund_t *gr, uint8 minimum_loading, uint8 waiting_time_shift, uint8 stop_flags)
{
	if (refuses(gr)) {
		// Logs only refusals caused by the ground, not those of a full schedule.
		if (gr && get_count() < MAX_ENTRIES) {
			const koord3d p = gr->get_pos();
			dbg->message("schedule_t::append()", "forbidden stop at %i,%i,%i", p.x, p.y, p.z);
		}
		return false;
	}
	// Grows in steps of 4, capped at 255: a capacity of 252 becomes 255, not 256.
	if (entries.get_count() == entries.get_capacity()) {
		entries.resize(std::min<uint32>(entries.get_capacity() + 4u, 255u));
	}
	entries.append(make_entry(gr, minimum_loading, waiting_time_shift, stop_flags));
	return true;
}

bool schedule_t::insert(const grund_t *gr, uint8 minimum_loading, uint8 waiting_time_shift, uint8 stop_flags)
{
	if (refuses(gr)) {
		return false;
	}
	// current_stop may lie beyond the end after sscanf_schedule(); the stop is then added at the
	// end.
	entries.insert_at(
	    std::min(current_stop, get_count()), make_entry(gr, minimum_loading, waiting_time_shift, stop_flags));
	// The old current entry has moved up by one, so the index follows it. In a schedule that was
	// empty, the clamp makes the new stop current.
	current_stop = clamped(uint8(current_stop + 1));
	return true;
}

// The entry behind the removed one moves into its index and becomes current; after removing the
// last entry, the new last one does.
bool schedule_t::remove()
{
	const bool removed = current_stop < get_count();
	if (removed) {
		entries.remove_at(current_stop);
	}
	current_stop = clamped(current_stop);
	return removed;
}

void schedule_t::cleanup()
{
	if (empty()) {
		current_stop = 0;
		return;
	}
	// Starting with the last entry makes the comparison cyclic. A A B A loses both leading A and
	// becomes B A.
	koord3d previous = entries[get_count() - 1].pos;
	for (uint8 i = 0; i < get_count();) {
		const koord3d here = entries[i].pos;
		// The last entry left is not compared with itself: a schedule of one stop keeps it.
		const bool repeated = here == previous && !(i == 0 && get_count() == 1);
		if (repeated || here == koord3d::invalid) {
			entries.remove_at(i);
			// Entries before the current one have gone, so the index moves down to stay on the
			// same stop. `i` stays put, because the next entry has moved into its place.
			if (i < current_stop) {
				current_stop--;
			}
			continue;
		}
		previous = here;
		i++;
	}
	current_stop = clamped(current_stop);
}

halthandle_t schedule_t::get_next_halt(const player_t *player, halthandle_t halt) const
{
	// Looks at every entry but the current one, once, wrapping at the end. Waypoints give no bound
	// handle and are passed over; without a hit the result is an unbound handle.
	for (uint32 i = 1; i < get_count(); i++) {
		const halthandle_t next = haltestelle_t::get_halt(entries[(current_stop + i) % get_count()].pos, player);
		if (next.is_bound() && next != halt) {
			return next;
		}
	}
	return halthandle_t();
}

// Walks both lists from their first entries, so A B does not match B A. Where positions differ, a
// depot on either side is stepped over: with depot D, A D B matches A B. Loading and departure
// conditions are not compared.
bool schedule_t::matches(const karte_t *world, const schedule_t *other) const
{
	if (!other) {
		return false;
	}
	if (other == this) {
		return true;
	}
	if (empty() || other->empty()) {
		return false;
	}
	uint32 i = 0, j = 0;
	while (i < get_count() && j < other->get_count()) {
		if (entries[i].pos == other->entries[j].pos) {
			i++, j++;
			continue;
		}
		const bool skip_here = holds_depot(world, entries[i].pos);
		const bool skip_there = holds_depot(world, other->entries[j].pos);
		if (!skip_here && !skip_there) {
			return false;
		}
		i += skip_here;
		j += skip_there;
	}
	return i == get_count() && j == other->get_count();
}

bool schedule_t::similar(const schedule_t *other, const player_t *player) const
{
	if (!other) {
		return false;
	}
	if (other == this) {
		return true;
	}
	if (empty() || other->empty()) {
		return false;
	}
	const auto stations = [player](const schedule_t *s) {
		vector_tpl<halthandle_t> found;
		for (const schedule_entry_t &entry : s->entries) {
			const halthandle_t halt = haltestelle_t::get_halt(entry.pos, player);
			if (halt.is_bound()) {
				found.append_unique(halt);
			}
		}
		return found;
	};
	// Each list holds a station once, so equal counts and one-way containment prove equal sets: A
	// B A and B A both give A and B.
	const vector_tpl<halthandle_t> mine = stations(this), theirs = stations(other);
	if (mine.get_count() != theirs.get_count()) {
		return false;
	}
	return std::ranges::all_of(mine, [&](halthandle_t halt) { return theirs.is_contained(halt); });
}

void schedule_t::copy_from(const schedule_t *other)
{
	if (!other) {
		dbg->fatal("schedule_t::copy_to()", "cannot copy from NULL");
	}
	// Needed because clear() below would empty the source as well.
	if (other == this) {
		return;
	}
	entries.clear();
	entries.resize(other->get_count());
	for (const schedule_entry_t &entry : other->entries) {
		entries.append(entry);
	}
	// Must follow the copying, since clamped() works with the new count; the source's index may be
	// out of range after sscanf_schedule().
	current_stop = clamped(other->current_stop);
	editing_finished = other->editing_finished;
	flags = other->flags;
}

void schedule_t::add_return_way()
{
	const uint8 count = get_count();
	// With fewer than 3 entries no stop lies between the ends. 126 entries grow to 250, within
	// MAX_ENTRIES.
	if (count < 3 || count > 126) {
		return;
	}
	entries.resize(2u * count - 2u);
	// Leaves out the last entry, where the convoy turns, and the first, which the cycle reaches by
	// itself. Four entries become six; the copies keep their conditions.
	for (uint8 i = count - 2; i >= 1; i--) {
		entries.append(schedule_entry_t(entries[i]));
	}
}

// Like the two setters below, it writes to each entry whether or not WAIT_FOR_TIME is set.
void schedule_t::set_spacing_for_all(uint16 spacing)
{
	for (schedule_entry_t &entry : entries) {
		entry.spacing = spacing;
	}
}

void schedule_t::set_spacing_shift_for_all(uint16 shift)
{
	for (schedule_entry_t &entry : entries) {
		entry.spacing_shift = shift;
	}
}

void schedule_t::set_delay_tolerance_for_all(uint16 tolerance)
{
	for (schedule_entry_t &entry : entries) {
		entry.delay_tolerance = tolerance;
	}
}

void schedule_t::rotate90(sint16 y_size)
{
	for (schedule_entry_t &entry : entries) {
		entry.pos.rotate90(y_size);
	}
}

void schedule_t::gimme_stop_name(
    cbuffer_t &buf, const karte_t *world, const player_t *player, const schedule_entry_t &entry, int max_chars)
{
	const halthandle_t halt = haltestelle_t::get_halt(entry.pos, player);
	cbuffer_t name;
	if (halt.is_bound()) {
		if (entry.get_coupling_point() != 0) {
			name.append("[#] ");
		}
		// Only the long form shows a condition, and a timed departure hides the minimum load: "4T
		// " for spacing 4, otherwise "50% " for a load of 50.
		if (max_chars <= 0) {
			if (entry.is_flag_set(schedule_entry_t::WAIT_FOR_TIME)) {
				name.printf("%dT ", entry.spacing);
			}
			else if (entry.minimum_loading > 0) {
				name.printf("%d%% ", entry.minimum_loading);
			}
		}
		name.append(halt->get_name());
	}
	else {
		const grund_t *gr = world ? world->lookup(entry.pos) : nullptr;
		name.append(translator::translate(!gr ? "Invalid coordinate" : find_depot(gr) ? "Depot" : "Wegpunkt"));
	}
	if (max_chars <= 0) {
		buf.printf("%s (%s)", name.get_str(), entry.pos.get_str());
	}
	else if (name.len() > uint32(max_chars)) {
		// The dots count towards the limit: with max_chars 10, a longer name keeps 7 characters.
		// Below 3 just the dots remain.
		buf.printf("%.*s...", std::max(max_chars - 3, 0), name.get_str());
	}
	else {
		buf.append(name.get_str());
	}
}
