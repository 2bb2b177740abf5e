// The convoy's life cycle, its vehicles, its name and its registration at the stations of its schedule.
#include "velconvoi.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <sanitizer/asan_interface.h>
#include <vector>

#include "boden/grund.h"
#include "dataobj/schedule.h"
#include "dataobj/translator.h"
#include "descriptor/vehicle_desc.h"
#include "display/viewport.h"
#include "gui/velwin.h"
#include "player/velplayer.h"
#include "velconvoi_internal.h"
#include "veldebug.h"
#include "veldepot.h"
#include "velhalt.h"
#include "velmesg.h"
#include "velworld.h"

using namespace convoi_detail;

// Indexed by the state's number, so a new state needs its name at the same place. dump() checks
// the range before it reads from here.
const char *const convoi_t::state_names[MAX_STATES] = {"INITIAL", "EDIT_SCHEDULE", "ROUTING_1", "", "", "NO_ROUTE",
    "DRIVING", "LOADING", "WAITING_FOR_CLEARANCE", "WAITING_FOR_CLEARANCE_ONE_MONTH", "CAN_START",
    "CAN_START_ONE_MONTH", "SELF_DESTRUCT", "WAITING_FOR_CLEARANCE_TWO_MONTHS", "CAN_START_TWO_MONTHS", "LEAVING_DEPOT",
    "ENTERING_DEPOT", "COUPLED", "COUPLED_LOADING", "WAITING_FOR_LEAVING_DEPOT"};

// 0 stands for a game without a timeline, and callers then skip the test for retired vehicles.
// Only the lowest bit of the setting decides.
uint16 convoi_detail::timeline_month(const karte_t *world)
{
	if (!world || !(world->get_settings().use_timeline & 1)) {
		return 0;
	}
	return uint16(world->get_current_month());
}

// Gives null when there is no world, so callers can run during start-up or shutdown, but they must
// test the result.
grund_t *convoi_detail::ground_at(koord3d pos)
{
	return karte_t::world ? karte_t::world->lookup(pos) : nullptr;
}

void convoi_detail::report_vehicle_problem(const convoi_t &cnv, koord3d pos)
{
	karte_t *world = karte_t::world;
	if (!world || !world->get_message()) {
		return;
	}
	// The owner decides: a computer player may rather let the convoy go.
	if (player_t *owner = cnv.get_owner()) {
		owner->report_vehicle_problem(cnv.self_handle(), pos);
		return;
	}
	// Only a convoy without an owner gets this far. The wording depends on whether it lacks a
	// route or is merely stuck.
	const char *key =
	    cnv.get_state() == convoi_t::NO_ROUTE ? "Vehicle %s can't find a route!" : "Vehicle %s is stucked!";
	// Longer texts are cut to 255 characters by snprintf, which still terminates them.
	char text[256];
	snprintf(text, sizeof(text), translator::translate(key), cnv.get_name());
	// Callers without a position pass the invalid one, and the message then points to the convoy
	// itself.
	const koord at = pos != koord3d::invalid ? pos.get_2d() : cnv.get_pos().get_2d();
	const uint32 colour = message_t::PLAYER_FLAG | (cnv.get_owner() ? cnv.get_owner()->get_player_nr() : 0);
	world->get_message()->add_message(text, at, 3, colour, IMG_EMPTY);
}

namespace {

/// Slots of one size, carved in order from chunks and reused last freed first; the chunks go back to the heap when
/// the last slot does, as when a world is closed. Free slots are poisoned so that the sanitizer build notices their
/// use.
template <size_t SLOT>
class slot_pool_t {
public:
	// Chunks start at a multiple of 64 and the slot size is one too, so each slot in a chunk is
	// aligned to 64.
	static constexpr size_t ALIGN = 64;
	static_assert(SLOT % ALIGN == 0);

	void *take()
	{
		const std::lock_guard lock(mutex);
		live++;
		void *slot = free_head;
		if (slot) {
			// The link to the next free slot lies in the first bytes of this one, so the slot must
			// be unpoisoned before the link is read.
			ASAN_UNPOISON_MEMORY_REGION(slot, SLOT);
			memcpy(&free_head, slot, sizeof(free_head));
			return slot;
		}
		// Only the newest chunk is carved. Another is needed when its 256 slots have been handed
		// out, or when there is none, as at the start and after the chunks were given back.
		if (carved == SLOTS_PER_CHUNK || chunks.empty()) {
			auto *chunk = static_cast<char *>(::operator new(CHUNK_SIZE, std::align_val_t(ALIGN)));
			// The whole chunk is poisoned at first and each slot is opened as it is handed out, so
			// running past a slot into an uncarved one is noticed.
			ASAN_POISON_MEMORY_REGION(chunk, CHUNK_SIZE);
			chunks.push_back(chunk);
			carved = 0;
		}
		slot = chunks.back() + SLOT * carved++;
		ASAN_UNPOISON_MEMORY_REGION(slot, SLOT);
		return slot;
	}

	void give_back(void *slot)
	{
		if (!slot) {
			return;
		}
		const std::lock_guard lock(mutex);
		// The link must be written before the slot is poisoned. The slot's former content is
		// overwritten from here on.
		memcpy(slot, &free_head, sizeof(free_head));
		ASAN_POISON_MEMORY_REGION(slot, SLOT);
		free_head = slot;
		// With no slot in use, the free list consists of nothing but addresses inside the chunks,
		// so it has to be dropped together with them.
		if (--live == 0) {
			for (char *chunk : chunks) {
				// The poison belongs to the addresses and would otherwise stay on memory that the
				// heap hands out again for something else.
				ASAN_UNPOISON_MEMORY_REGION(chunk, CHUNK_SIZE);
				::operator delete(chunk, std::align_val_t(ALIGN));
			}
			chunks.clear();
			free_head = nullptr;
			carved = 0;
		}
	}

private:
	static constexpr size_t SLOTS_PER_CHUNK = 256;
	static constexpr size_t CHUNK_SIZE = SLOT * SLOTS_PER_CHUNK;

	std::mutex mutex;
	// Last freed slot; each free slot stores the address of the next in its own first bytes, so
	// the list needs no memory of its own.
	void *free_head = nullptr;
	std::vector<char *> chunks;
	// Slots handed out so far from the last chunk. With carved = 3 the next slot starts at 3 *
	// SLOT.
	size_t carved = 0;
	size_t live = 0;
};

// Rounds up to the next multiple of 64, as the pool asserts: 64 stays 64, 65 becomes 128.
constexpr size_t slot_size(size_t size)
{
	return (size + 63) / 64 * 64;
}

/// Never destroyed: convoys may be deleted while static objects are torn down.
template <class T>
slot_pool_t<slot_size(sizeof(T))> &pool_of()
{
	// One pool for each type, created on first use; the initialisation of a local static is
	// thread-safe.
	static auto *pool = new slot_pool_t<slot_size(sizeof(T))>;
	return *pool;
}

} // namespace

void *convoi_t::operator new(size_t size)
{
	// A derived class is larger and comes from the heap.
	return size == sizeof(convoi_t) ? pool_of<convoi_t>().take() : ::operator new(size);
}

void convoi_t::operator delete(void *p, size_t size)
{
	// Must be the same test as in operator new, so that a block returns to where it came from.
	if (size == sizeof(convoi_t)) {
		pool_of<convoi_t>().give_back(p);
	}
	else {
		::operator delete(p);
	}
}

void *convoi_t::cold_t::operator new(size_t size)
{
	(void)size;
	// The size isn't checked as it is for the convoy, so a class derived from cold_t would need
	// its own operators.
	return pool_of<cold_t>().take();
}

void convoi_t::cold_t::operator delete(void *p, size_t size)
{
	(void)size;
	pool_of<cold_t>().give_back(p);
}

// The handle is bound before the body runs, because set_name() puts its number into the name and
// add_convoi() registers it. The convoy joins the world last, when it already has vehicle slots
// and a name.
convoi_t::convoi_t(player_t *owner) : self(this)
{
	init(owner);
	if (owner) {
		owner->book_convoi_number(1);
	}
	set_name("Unnamed", true);
	if (karte_t::world) {
		karte_t::world->add_convoi(self);
	}
}

// Sets up the empty vehicle slots and leaves the rest to rdwr(). Unlike the other constructor, it
// does not itself count the convoy for an owner or add it to the world.
convoi_t::convoi_t(loadsave_t *file)
{
	init(nullptr);
	rdwr(file);
}

void convoi_t::init(player_t *new_owner)
{
	owner = new_owner;
	// Four empty slots to begin with. The length of the array is room only; anz_vehikel tells how
	// many slots at the front are in use.
	vehicles.resize(4);
	for (uint32 i = 0; i < 4; i++) {
		vehicles.append(nullptr);
	}
}

convoi_t::~convoi_t()
{
	if (owner) {
		owner->book_convoi_number(-1);
	}
	// The clean-up below removes the convoy from several lists by its handle, and the vehicles
	// must be gone already, as they are after destroy().
	assert(self.is_bound());
	assert(anz_vehikel == 0);
	dbg->message("convoi_t::~convoi_t()", "destroying %d, %p", self.get_id(), static_cast<void *>(this));
	close_info_window();
	if (karte_t *world = karte_t::world) {
		if (world->get_viewport() && world->get_viewport()->get_follow_convoi() == self) {
			// The view must not go on following a convoy that ceases to exist.
			world->get_viewport()->set_follow_convoi(convoihandle_t());
		}
		world->get_sync_list().remove(this);
		world->rem_convoi(self);
	}
	// Needs the schedule to find the stations and the handle to sign off, so it runs before both
	// are given up.
	unregister_stops();
	if (schedule_t *old = schedule) {
		// Detached first, so that its closing editor finds nothing of this convoy to change.
		schedule = nullptr;
		// The editor window is identified by the schedule's address, so it has to close while the
		// schedule still exists.
		if (!old->is_editing_finished()) {
			destroy_win(reinterpret_cast<ptrdiff_t>(old));
		}
		if (!old->empty() && karte_t::world && !line.is_bound()) {
			karte_t::world->set_schedule_counter();
		}
		delete old;
	}
	unset_line();
	haltestelle_t::stale_convois.remove(self);
	// Last, as the steps above still compare and remove by this handle.
	self.detach();
}

// In the depot the convoy is destroyed at once, and the object no longer exists when the call
// returns. Elsewhere only the state changes, and the wait is cleared so that it isn't held up.
void convoi_t::self_destruct()
{
	line_update_pending = linehandle_t();
	if (state == INITIAL) {
		destroy();
		return;
	}
	state = SELF_DESTRUCT;
	wait_lock = 0;
}

// Takes the convoy out of the depot, books its value, takes the vehicles off the map and deletes
// them and itself. Nothing of the object may be used after the call.
void convoi_t::destroy()
{
	// A convoy going from its depot leaves the depot's list, whose handle would name a later convoy of its number.
	if (const grund_t *gr = ground_at(home_depot)) {
		if (depot_t *depot = gr->get_depot()) {
			depot->remove_convoi(self);
		}
	}
	if (anz_vehikel > 0) {
		vehicles[0]->set_convoi(nullptr);
	}
	// The vehicles of a convoy in its depot hold no tile. The flag makes the loop below skip
	// leaving one.
	if (state == INITIAL) {
		for (uint8 i = 0; i < anz_vehikel; i++) {
			vehicles[i]->set_flag(obj_t::not_on_map);
		}
	}
	state = SELF_DESTRUCT;
	if (schedule && !schedule->is_editing_finished()) {
		destroy_win(reinterpret_cast<ptrdiff_t>(schedule));
	}
	if (owner && anz_vehikel > 0) {
		// Value and waytype are read from the vehicles, so this is booked before they are deleted.
		// The state has already changed, so get_pos() gives the front vehicle's position here.
		const sint64 value = calc_restwert();
		const vehicle_desc_t *d = vehicles[0]->get_desc();
		owner->book_new_vehicle(value, get_pos().get_2d(), d ? d->get_waytype() : ignore_wt);
	}
	// Runs from the rear with a signed index, which can pass below zero to end the loop. The
	// vehicle in hand is thus the last one left, as set_last() tells it.
	for (sint32 i = sint32(anz_vehikel) - 1; i >= 0; i--) {
		vehicle_t *v = vehicles[uint32(i)];
		if (!v->get_flag(obj_t::not_on_map)) {
			grund_t *gr = ground_at(v->get_pos());
			v->set_last(true);
			v->leave_tile();
			// Leaving keeps a crossing held when the vehicle would drive on over the same crossing.
			if (gr) {
				release_rail_ground(v, gr);
			}
			v->set_flag(obj_t::not_on_map);
		}
		// Takes back the maintenance that add_vehikel() charged for this vehicle.
		if (owner && v->get_desc()) {
			owner->add_maintenance(-sint64(v->get_desc()->fixed_cost), v->get_desc()->get_waytype());
		}
		v->discard_cargo();
		v->cleanup(owner);
		delete v;
		vehicles[uint32(i)] = nullptr;
	}
	// The destructor asserts this count, so it must be zero before the object deletes itself.
	anz_vehikel = 0;
	note_front();
	delete this;
}

bool convoi_t::add_vehikel(vehicle_t *v, bool infront)
{
	dbg->message("convoi_t::add_vehikel()", "at pos %i of %i total vehikels.", anz_vehikel, vehicles.get_count());
	if (anz_vehikel >= vehicles.get_count()) {
		vehicles.append(nullptr);
		dbg->message("convoi_t::add_vehikel()", "extend array_tpl to %i totals.", vehicles.get_count());
	}
	v->set_convoi(this);
	if (infront) {
		// Moves from the rear forwards, so that no pointer is overwritten before it has been
		// copied.
		for (uint32 i = anz_vehikel; i > 0; i--) {
			vehicles[i] = vehicles[i - 1];
		}
		vehicles[0] = v;
	}
	else {
		vehicles[anz_vehikel] = v;
	}
	anz_vehikel++;
	note_front();
	const vehicle_desc_t *d = v->get_desc();
	if (d) {
		// An electric type without power, such as a trailer, doesn't make the convoy electric.
		if (d->power != 0) {
			is_electric |= d->engine_type == vehicle_desc_t::electric;
		}
		sum_power += sint32(d->power);
		sum_gear_and_power += sint32(d->power * d->gear);
		sum_weight += d->get_weight();
		// Running costs are kept as a negative sum, so adding a vehicle subtracts.
		sum_running_costs -= d->get_running_cost();
		// The slowest vehicle sets the limit. Adding can only lower it, so the others needn't be
		// looked at; removing requires calc_min_top_speed().
		min_top_speed = std::min(min_top_speed, kmh_to_speed(d->get_topspeed()));
		sum_total_weight = sum_weight;
		note_friction();
	}
	calc_loading();
	freight_info_resort = true;
	// The same conditions stand in recalc_catg_index(); keep both alike, or the categories would
	// change when some other vehicle is removed.
	if (d && d->get_capacity() > 0 && d->get_freight_type() && d->get_freight_type()->get_catg_index() != 2) {
		goods_catg_index.append_unique(d->get_freight_type()->get_catg_index());
	}
	const uint16 month = timeline_month(karte_t::world);
	// One retired vehicle is enough, so a flag already set needs no test. Month 0 means there is
	// no timeline.
	if (!has_obsolete && d && month != 0) {
		has_obsolete = d->is_retired(month);
	}
	if (owner && d) {
		owner->add_maintenance(d->fixed_cost, d->get_waytype());
	}
	set_erstes_letztes();
	dbg->message("convoi_t::add_vehikel()", "now %i of %i total vehikels.", anz_vehikel, vehicles.get_count());
	return true;
}

// Hands the vehicle over to the caller, who must place or delete it. An index beyond the last
// vehicle gives null and changes nothing.
vehicle_t *convoi_t::remove_vehikel_bei(uint16 i)
{
	if (i >= anz_vehikel) {
		return nullptr;
	}
	vehicle_t *v = vehicles[i];
	for (uint32 j = i; j + 1 < anz_vehikel; j++) {
		vehicles[j] = vehicles[j + 1];
	}
	v->set_convoi(nullptr);
	anz_vehikel--;
	vehicles[anz_vehikel] = nullptr;
	note_front();
	// Called after the gap is closed and the count lowered, since it goes through the vehicles
	// that are left.
	recalc_sums_after_remove(v);
	return v;
}

// Sums are reduced by the removed vehicle's part. Top speed, retirement, categories and electric
// drive can't be subtracted, so they are worked out again from the remaining vehicles.
void convoi_t::recalc_sums_after_remove(vehicle_t *v)
{
	if (const vehicle_desc_t *d = v->get_desc()) {
		sum_power -= sint32(d->power);
		sum_gear_and_power -= sint32(d->power * d->gear);
		sum_weight -= d->get_weight();
		sum_running_costs += d->get_running_cost();
		if (owner) {
			owner->add_maintenance(-sint64(d->fixed_cost), d->get_waytype());
		}
	}
	sum_total_weight = sum_weight;
	note_friction();
	// An empty convoy would only draw a warning from set_erstes_letztes(), so its loading values
	// are set directly.
	if (anz_vehikel > 0) {
		calc_loading();
		set_erstes_letztes();
	}
	else {
		loading_level = 100;
		loading_limit = 0;
		recalc_data = true;
	}
	freight_info_resort = true;
	calc_min_top_speed();
	// Removing a vehicle can't make a convoy obsolete, so only a set flag is checked again.
	// Without a timeline it ends up cleared.
	if (has_obsolete) {
		const uint16 month = timeline_month(karte_t::world);
		has_obsolete = false;
		for (uint8 k = 0; k < anz_vehikel && month != 0; k++) {
			has_obsolete |= vehicles[k]->get_desc() && vehicles[k]->get_desc()->is_retired(month);
		}
	}
	recalc_catg_index();
	if (is_electric) {
		is_electric = false;
		for (uint8 k = 0; k < anz_vehikel; k++) {
			const vehicle_desc_t *d = vehicles[k]->get_desc();
			is_electric |= d && d->power != 0 && d->engine_type == vehicle_desc_t::electric;
		}
	}
}

// A single vehicle is both leading and last. Must be called after each change of the order, since
// the marks stay with the vehicles.
void convoi_t::set_erstes_letztes()
{
	if (anz_vehikel == 0) {
		dbg->warning("convoi_t::set_erstes_letzes()", "called with anz_vehikel==0!");
		return;
	}
	for (uint8 i = 0; i < anz_vehikel; i++) {
		vehicles[i]->set_leading(i == 0);
		vehicles[i]->set_last(i + 1 == anz_vehikel);
	}
}

// Built anew because another vehicle may carry the same category as the one removed.
void convoi_t::recalc_catg_index()
{
	goods_catg_index.clear();
	for (uint8 i = 0; i < anz_vehikel; i++) {
		const vehicle_desc_t *d = vehicles[i]->get_desc();
		if (d && d->get_capacity() > 0 && d->get_freight_type() && d->get_freight_type()->get_catg_index() != 2) {
			goods_catg_index.append_unique(d->get_freight_type()->get_catg_index());
		}
	}
}

// Tests each pair in both directions: the front one must accept its follower and the rear one its
// leader. A null neighbour stands for the end of the convoy, so the first vehicle must be able to
// lead and the last to close it. Vehicles without a descriptor don't fail the test.
bool convoi_t::pruefe_alle() const
{
	if (anz_vehikel == 0) {
		return true;
	}
	const vehicle_desc_t *first = vehicles[0]->get_desc();
	if (first && !first->can_follow(nullptr)) {
		return false;
	}
	for (uint8 i = 1; i < anz_vehikel; i++) {
		const vehicle_desc_t *a = vehicles[i - 1]->get_desc(), *b = vehicles[i]->get_desc();
		if (a && b && (!a->can_lead(b) || !b->can_follow(a))) {
			return false;
		}
	}
	const vehicle_desc_t *last = vehicles[anz_vehikel - 1]->get_desc();
	return !last || last->can_lead(nullptr);
}

uint32 convoi_t::get_length() const
{
	uint32 length = 0;
	for (uint8 i = 0; i < anz_vehikel; i++) {
		length += vehicles[i]->get_desc() ? vehicles[i]->get_desc()->get_length() : 0;
	}
	return length;
}

uint32 convoi_t::get_entire_convoy_length() const
{
	uint32 length = 0;
	for (const convoi_t *c = this; c; c = c->coupled_behind()) {
		length += c->get_length();
	}
	return length;
}

// Length in tiles of 16 units, rounded up, for this convoy or with those coupled behind. The last
// vehicle counts as at least 8: lengths 12 and 4 give 20 and thus 2 tiles, where the plain sum of
// 16 would give 1.
uint16 convoi_t::get_tile_length(bool entire) const
{
	if (anz_vehikel == 0) {
		return 0;
	}
	uint32 sum = 0;
	const convoi_t *end = this;
	for (const convoi_t *c = this; c; c = entire ? c->coupled_behind() : nullptr) {
		for (uint8 i = 0; i < c->anz_vehikel; i++) {
			sum += c->vehicles[i]->get_desc() ? c->vehicles[i]->get_desc()->get_length() : 0;
		}
		// Remembers the last convoy that has vehicles. This one has some, as tested above, so the
		// access to the last vehicle is valid.
		if (c->anz_vehikel) {
			end = c;
		}
	}
	const vehicle_desc_t *last = end->vehicles[end->anz_vehikel - 1]->get_desc();
	sum -= last ? last->get_length() : 0;
	sum += std::max<uint32>(last ? last->get_length() : 0, 8);
	return uint16((sum + 15) / 16);
}

void convoi_t::check_freight()
{
	// The weight sums are recomputed only when a vehicle's weight changed. A check that dropped nothing leaves the
	// acceleration as it was, as it is in a loaded copy, whose load checks every convoy before it first drives.
	bool weight_changed = false;
	for (uint8 i = 0; i < anz_vehikel; i++) {
		const uint32 weight = vehicles[i]->get_total_weight();
		vehicles[i]->remove_stale_cargo();
		weight_changed |= vehicles[i]->get_total_weight() != weight;
	}
	// calc_loading() may touch the flag, so an earlier request is saved and joined with the weight
	// test.
	const bool pending_data = recalc_data;
	calc_loading();
	recalc_data = pending_data || weight_changed;
	freight_info_resort = true;
}

bool convoi_t::check_electrification()
{
	is_electric = false;
	for (const convoi_t *c = this; c; c = c->coupled_behind()) {
		for (uint8 i = 0; i < c->anz_vehikel; i++) {
			const vehicle_desc_t *d = c->vehicles[i]->get_desc();
			is_electric |= d && d->engine_type == vehicle_desc_t::electric;
		}
	}
	return is_electric;
}

void convoi_t::set_name(const char *name, bool with_new_id)
{
	char prefix[16];
	// For convoy 17 the prefix is "(17) ", 5 characters long. The offset stored below lets the
	// name be shown without it.
	const int prefix_length = snprintf(prefix, sizeof(prefix), "(%i) ", self.get_id());
	if (with_new_id) {
		// Every machine of a network game names it alike.
		const char *translated = karte_t::world
		    ? translator::translate_in(name, karte_t::world->get_settings().get_name_language_id())
		    : name;
		snprintf(cold->name_and_id, sizeof(cold->name_and_id), "%s%s", prefix, translated ? translated : "");
		cold->name_offset = uint8(prefix_length);
	}
	else {
		// A name that already starts with this convoy's own number keeps its offset: "(17)
		// Express" gives 5. With any other start the whole text is the name and the offset is 0.
		cold->name_offset = strncmp(name, prefix, size_t(prefix_length)) == 0 ? uint8(prefix_length) : 0;
		snprintf(cold->name_and_id, sizeof(cold->name_and_id), "%s", name);
	}
	info_window_renamed();
}

koord3d convoi_t::get_pos() const
{
	// In the depot the vehicles hold no tile, so the depot's position counts.
	if (state == INITIAL) {
		return home_depot;
	}
	return anz_vehikel && vehicles[0] ? vehicles[0]->get_pos() : koord3d::invalid;
}

void convoi_t::register_stops()
{
	// A line's stations know it by its line, in the running game as after a load.
	if (!schedule || line.is_bound()) {
		return;
	}
	for (const schedule_entry_t &e : schedule->get_entries()) {
		const halthandle_t halt = haltestelle_t::get_halt(e.pos, owner);
		// Entries without a station are plain waypoints and are passed over.
		if (halt.is_bound()) {
			halt->register_convoy(self);
		}
	}
}

// Does nothing without a schedule, so it must run before the schedule is replaced or deleted.
// Unlike register_stops(), it also runs for a convoy with a line.
void convoi_t::unregister_stops()
{
	if (!schedule) {
		return;
	}
	for (const schedule_entry_t &e : schedule->get_entries()) {
		const halthandle_t halt = haltestelle_t::get_halt(e.pos, owner);
		if (halt.is_bound()) {
			halt->unregister_convoy(self);
		}
	}
}

bool convoi_t::is_waypoint(koord3d pos) const
{
	// Aircraft are judged by the ground below the position, whatever its height. Without an
	// airfield way there it is a waypoint; on one, a depot or a station makes it a real stop.
	if (front() && front()->get_waytype() == air_wt) {
		const grund_t *gr = karte_t::world ? karte_t::world->lookup_kartenboden(pos.get_2d()) : nullptr;
		if (!gr || !gr->hat_weg(air_wt)) {
			return true;
		}
		return !gr->get_depot() && !haltestelle_t::get_halt(pos, owner).is_bound();
	}
	return !haltestelle_t::get_halt(pos, owner).is_bound();
}

// Equal positions match even without a station. Otherwise both must belong to the same one; two
// places without a station don't match, as the first handle must be bound.
bool convoi_t::matches_halt(koord3d a, koord3d b) const
{
	if (a == b) {
		return true;
	}
	const halthandle_t h = haltestelle_t::get_halt(a, owner);
	return h.is_bound() && h == haltestelle_t::get_halt(b, owner);
}

void convoi_t::rotate90(sint16 y_size)
{
	// With both coordinates negative no record position is set, and it must not be turned into a
	// seemingly valid one.
	if (cold->max_record_pos.x >= 0 || cold->max_record_pos.y >= 0) {
		koord3d rotated(cold->max_record_pos, 0);
		rotated.rotate90(y_size);
		cold->max_record_pos = rotated.get_2d();
	}
	// The invalid position is left alone here and below, since once turned it would no longer
	// compare as invalid.
	if (home_depot != koord3d::invalid) {
		home_depot.rotate90(y_size);
	}
	alte_richtung = rotate_cw(alte_richtung);
	koord3d_vector_t rotated;
	// The turned positions are collected first and the route is then rebuilt from them in the same
	// order.
	for (koord3d k : route.get_route()) {
		k.rotate90(y_size);
		rotated.append(k);
	}
	route.clear();
	for (const koord3d &k : rotated) {
		route.append(k);
	}
	for (koord3d &k : reserved_tiles) {
		k.rotate90(y_size);
	}
	if (schedule_target != koord3d::invalid) {
		schedule_target.rotate90(y_size);
	}
	if (schedule) {
		schedule->rotate90(y_size);
	}
	for (uint8 i = 0; i < anz_vehikel; i++) {
		vehicle_t *v = vehicles[i];
		v->rotate90_freight_destinations(y_size);
		// The grounds have turned the vehicles they hold, the world those off the map.
		const grund_t *gr = karte_t::world->lookup(v->get_pos());
		if (v->get_pos() != koord3d::invalid && !v->get_flag(obj_t::not_on_map) &&
		    !(gr && gr->get_objlist().ist_da(v))) {
			koord3d p = v->get_pos();
			p.rotate90(y_size);
			v->set_pos(p);
		}
	}
	// Comes last, when the destinations of the cargo have been turned too, since it may drop
	// cargo.
	check_freight();
}

void convoi_t::dump() const
{
	// The owner is shown as -1 when there is none, and the year's profit is divided by 100 for
	// display.
	dbg->debug("convoi::dump()",
	    "\nanz_vehikel = %d\nwait_lock = %d\nowner_n = %d\nakt_speed = %d\nakt_speed_soll = %d\nsp_soll = "
	    "%d\nstate = %d\nstatename = %s\nalte_richtung = %d\njahresgewinn = %ld\nname = '%s'\nline_id = "
	    "'%d'\nschedule = '%p'",
	    anz_vehikel, wait_lock, owner ? owner->get_player_nr() : -1, akt_speed, akt_speed_soll, sp_soll, state,
	    state < MAX_STATES ? state_names[state] : "", alte_richtung, long(cold->jahresgewinn / 100), cold->name_and_id,
	    line.get_id(), static_cast<const void *>(schedule));
}
