/*
 * Keeps a depot's stock of vehicles and its list of parked convoys, and moves vehicles between the
 * two. A stored vehicle belongs to the stock list until it is sold or joins a convoy, so each
 * transfer has to take it off one side and put it on the other. Convoys leave the list through
 * start_convoi() or disassemble_convoi() and come back through convoi_arrived(), which may also
 * rebuild them after a model convoy. Depots register themselves in all_depots, which serves
 * stepping from depot to depot and refreshing windows. An open depot window is found by the
 * depot's address and is told when the convoys change.
 */
#include "veldepot.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "bauer/hausbauer.h"
#include "bauer/vehicle_builder.h"
#include "dataobj/loadsave.h"
#include "dataobj/route.h"
#include "dataobj/schedule.h"
#include "dataobj/translator.h"
#include "descriptor/vehicle_desc.h"
#include "gui/depot_frame.h"
#include "gui/messagebox.h"
#include "gui/velwin.h"
#include "player/velplayer.h"
#include "script/script_changes.h"
#include "vehicle/velvehicle.h"
#include "velconvoi.h"
#include "velconvoi_tool.h"
#include "veldebug.h"
#include "velworld.h"

namespace {

void show_message(const char *text)
{
	create_win(new news_img(text), w_time_delete, magic_none);
}

/// The key that orders depots for stepping through them.
sint64 depot_key(koord3d pos)
{
	// Orders by y, then x, then height; adding 128 keeps heights from -128 up non-negative, so
	// they cannot disturb the x part. Position x 5, y 2, height 0 gives (2 * 8192 + 5) * 256 + 128
	// = 4195712.
	return (sint64(pos.y) * 8192 + pos.x) * 256 + (pos.z + 128);
}

} // namespace

depot_t::depot_t(koord3d pos, player_t *owner, const building_tile_desc_t *tile) : gebaeude_t(pos, owner, tile)
{
	all_depots.append(this);
}

depot_t::depot_t(loadsave_t *file) : gebaeude_t()
{
	rdwr(file);
	if (file->get_version_number() <= 88001) {
		set_yoff(0);
	}
	all_depots.append(this);
}

depot_t::depot_t(depot_t *loaded) : gebaeude_t(loaded), replacement_seed(loaded->replacement_seed)
{
	// The stock is moved rather than copied, since two depots holding the same pointers would both
	// delete the vehicles.
	vehicles = std::move(loaded->vehicles);
	all_depots.append(this);
}

depot_t::~depot_t()
{
	// The window refers to this depot and is keyed by its address, so it has to go before the
	// depot does.
	destroy_win(reinterpret_cast<ptrdiff_t>(this));
	all_depots.remove(this);
	// Removal is refused while vehicles are stored, so only the end of the world gets here with some.
	while (!vehicles.empty()) {
		delete vehicles.remove_first();
	}
}

// Defines the length limit of one depot class from a world setting; without a world the limit is
// 1.
#define VELU_DEPOT_LENGTH(NAME, SETTING)                                                                               \
	unsigned NAME::get_max_convoi_length() const                                                                       \
	{                                                                                                                  \
		return welt() ? welt()->get_settings().SETTING : 1;                                                            \
	}
VELU_DEPOT_LENGTH(bahndepot_t, max_rail_convoi_length)
VELU_DEPOT_LENGTH(strassendepot_t, max_road_convoi_length)
VELU_DEPOT_LENGTH(schiffdepot_t, max_ship_convoi_length)
VELU_DEPOT_LENGTH(airdepot_t, max_air_convoi_length)
VELU_DEPOT_LENGTH(monoraildepot_t, max_rail_convoi_length)
VELU_DEPOT_LENGTH(tramdepot_t, max_rail_convoi_length)
VELU_DEPOT_LENGTH(maglevdepot_t, max_rail_convoi_length)
VELU_DEPOT_LENGTH(narrowgaugedepot_t, max_rail_convoi_length)
#undef VELU_DEPOT_LENGTH

depot_t *depot_t::find_depot(koord3d start, obj_t::typ type, const player_t *owner, bool forward)
{
	depot_t *found = nullptr;
	const sint64 from = depot_key(start);
	for (depot_t *d : all_depots) {
		if (d->get_typ() != type || d->get_owner() != owner) {
			continue;
		}
		const sint64 key = depot_key(d->get_pos());
		// The strict comparison leaves out the starting position itself. The search keeps the
		// nearest key in the chosen direction and does not wrap round, so it returns null beyond
		// the last matching depot.
		if (forward ? key <= from : key >= from) {
			continue;
		}
		if (!found || (forward ? key < depot_key(found->get_pos()) : key > depot_key(found->get_pos()))) {
			found = d;
		}
	}
	return found;
}

const slist_tpl<const vehicle_desc_t *> &depot_t::get_vehicle_type(uint8 sortkey) const
{
	return vehicle_builder_t::get_info(get_waytype(), vehicle_builder_t::sort_mode_t(sortkey));
}

// Stock and convoys

vehicle_t *depot_t::buy_vehicle(const vehicle_desc_t *desc)
{
	vehicle_t *v = vehicle_builder_t::build(get_pos(), get_owner(), nullptr, desc);
	if (v) {
		vehicles.append(v);
	}
	return v;
}

void depot_t::sell_vehicle(vehicle_t *v)
{
	// Only a vehicle found in the stock is paid for and deleted. One that sits in a convoy, or was
	// already taken out, is left untouched.
	if (!vehicles.remove(v)) {
		return;
	}
	if (player_t *owner = get_owner()) {
		owner->book_new_vehicle(v->calc_sale_value(), get_pos().get_2d(), get_waytype());
	}
	delete v;
}

convoihandle_t depot_t::add_convoi(bool local_execution)
{
	auto *cnv = new convoi_t(get_owner());
	cnv->set_home_depot(get_pos());
	convois.append(cnv->self_handle());
	// The new convoy is still empty here. The open window switches to it just for local execution,
	// so a command run for someone else does not change the player's selection.
	if (local_execution) {
		if (auto *win = dynamic_cast<depot_frame_t *>(win_get_magic(reinterpret_cast<ptrdiff_t>(this)))) {
			win->activate_convoi(cnv->self_handle());
		}
	}
	return cnv->self_handle();
}

void depot_t::append_vehicle(convoihandle_t &cnv, vehicle_t *v, bool infront, bool local_execution)
{
	// The handle is a reference: if it is unbound, a new convoy is created and the caller gets its
	// handle back, ready for the next vehicle.
	if (!cnv.is_bound()) {
		cnv = add_convoi(local_execution);
	}
	v->set_pos(get_pos());
	cnv->add_vehikel(v, infront);
	vehicles.remove(v);
}

void depot_t::remove_vehicle(convoihandle_t cnv, int position)
{
	// The range is checked before the cast to uint16; otherwise position 65536 would turn into 0
	// and take out the first vehicle.
	if (position < 0 || position > 0xFFFF) {
		return;
	}
	if (vehicle_t *v = cnv->remove_vehikel_bei(uint16(position))) {
		vehicles.append(v);
	}
}

void depot_t::remove_vehicles_to_end(convoihandle_t cnv, int position)
{
	if (position < 0 || position > 0xFFFF) {
		return;
	}
	// The position stays the same because the vehicles behind move up after each removal. Position
	// 2 in a convoy of five takes out three vehicles and leaves the first two.
	while (vehicle_t *v = cnv->remove_vehikel_bei(uint16(position))) {
		vehicles.append(v);
	}
}

vehicle_t *depot_t::find_oldest_newest(const vehicle_desc_t *desc, bool newest)
{
	vehicle_t *found = nullptr;
	for (vehicle_t *v : vehicles) {
		if (v->get_desc() != desc) {
			continue;
		}
		// Equal purchase months are decided by list order: of two vehicles bought in the same
		// month, the search for the newest returns the later one in the list and the search for
		// the oldest the earlier one.
		if (!found ||
		    (newest ? v->get_purchase_month() >= found->get_purchase_month()
		            : v->get_purchase_month() < found->get_purchase_month())) {
			found = v;
		}
	}
	return found;
}

// Tells whether the convoy could be assembled again: each vehicle needs either a stored one of its
// type or a type that is not yet retired. Without a timeline, or in month 0, retirement is
// ignored.
bool depot_t::check_obsolete_inventory(convoihandle_t cnv)
{
	const settings_t &sets = welt()->get_settings();
	const sint32 month = welt()->get_current_month();
	const bool timeline = sets.use_timeline && month != 0;
	slist_tpl<vehicle_t *> reserved;
	bool ok = true;
	for (uint8 i = 0; ok && i < cnv->get_vehicle_count(); i++) {
		const vehicle_desc_t *desc = cnv->get_vehikel(i)->get_desc();
		if (!desc) {
			continue;
		}
		if (vehicle_t *v = get_oldest_vehicle(desc)) {
			// Taken out of the stock for the time of the check, so that one stored vehicle is not
			// counted twice. For two vehicles of a retired type with one in stock, the first
			// reserves it and the second makes the check fail.
			vehicles.remove(v);
			reserved.append(v);
		}
		else if (timeline && desc->retire_date <= month) {
			ok = false;
		}
	}
	// Runs after a failed check as well, which is why the loop above ends through ok and not
	// through a return. The vehicles go back at the end, so the order of the stock can change.
	while (!reserved.empty()) {
		vehicles.append(reserved.remove_first());
	}
	return ok;
}

convoihandle_t depot_t::copy_convoi(convoihandle_t old, bool local_execution)
{
	// Refused before anything is created: when no convoy handle is left, when the original is
	// empty, or when its first vehicle runs on another kind of way than this depot serves.
	if (!old.is_bound() || convoihandle_t::is_exhausted() || old->get_vehicle_count() == 0 ||
	    !old->get_vehikel(0)->get_desc() || old->get_vehikel(0)->get_desc()->get_waytype() != get_waytype()) {
		return convoihandle_t();
	}
	// Passing false keeps an open window from switching to the convoy while it is still empty; the
	// window is informed at the end.
	convoihandle_t fresh = add_convoi(false);
	const char *name = old->get_name();
	// Drops a leading part in brackets, so "(12) Express" becomes "Express". A name without the
	// closing ") " is kept whole.
	if (name[0] == '(') {
		if (const char *end = strstr(name, ") ")) {
			name = end + 2;
		}
	}
	fresh->set_name(name, true);
	for (uint8 i = 0; i < old->get_vehicle_count(); i++) {
		const vehicle_desc_t *desc = old->get_vehikel(i)->get_desc();
		if (!desc) {
			continue;
		}
		if (vehicle_t *v = get_oldest_vehicle(desc)) {
			append_vehicle(fresh, v, false, local_execution);
		}
		else {
			// A bought vehicle goes straight into the convoy without passing through the stock. If
			// none can be built, the copy goes on without it.
			if (vehicle_t *bought = vehicle_builder_t::build(get_pos(), get_owner(), nullptr, desc)) {
				bought->set_pos(get_pos());
				fresh->add_vehikel(bought, false);
			}
		}
	}
	if (old->get_line().is_bound()) {
		fresh->set_line(old->get_line());
		const schedule_t *from = old->get_schedule();
		if (schedule_t *schedule = fresh->get_schedule()) {
			// The line's schedule may be shorter than the one the original follows, so the stop is
			// clamped: stop 5 with a line of four entries becomes 3.
			const uint8 last = schedule->empty() ? 0 : uint8(schedule->get_count() - 1);
			schedule->set_current_stop(std::min(from ? from->get_current_stop() : uint8(0), last));
		}
	}
	else if (schedule_t *schedule = old->get_schedule()) {
		// Without a line the schedule is copied, so that later edits to one convoy's schedule do
		// not reach the other.
		fresh->set_schedule(schedule->copy());
	}
	if (auto *win = dynamic_cast<depot_frame_t *>(win_get_magic(reinterpret_cast<ptrdiff_t>(this)))) {
		if (local_execution) {
			win->activate_convoi(fresh);
		}
		else {
			win->update_data();
		}
	}
	return fresh;
}

bool depot_t::disassemble_convoi(convoihandle_t cnv, bool sell)
{
	if (!cnv.is_bound()) {
		return false;
	}
	// When not selling, the vehicles are moved to the stock first, so that self_destruct() meets
	// an empty convoy. When selling, they stay in the convoy and go with it.
	if (!sell) {
		while (vehicle_t *v = cnv->remove_vehikel_bei(0)) {
			v->discard_cargo();
			v->set_leading(false);
			v->set_last(false);
			vehicles.append(v);
		}
	}
	remove_convoi(cnv);
	cnv->self_destruct();
	return true;
}

void depot_t::remove_convoi(convoihandle_t cnv)
{
	auto *win = dynamic_cast<depot_frame_t *>(win_get_magic(reinterpret_cast<ptrdiff_t>(this)));
	// The selection and the index are read before the removal, as both are needed afterwards to
	// choose what the window shows.
	const convoihandle_t selected = win ? win->get_convoy() : convoihandle_t();
	uint32 index = 0;
	while (index < convois.get_count() && convois.at(index) != cnv) {
		index++;
	}
	if (index == convois.get_count()) {
		return;
	}
	convois.remove(cnv);
	if (!win) {
		return;
	}
	if (selected != cnv) {
		win->activate_convoi(selected);
	}
	else if (convois.empty()) {
		win->activate_convoi(convoihandle_t());
	}
	else {
		// The convoy that moves up into the gap is selected, or the new last one. From A, B, C,
		// removing B selects C; removing C, index 2, selects B at index 1.
		win->activate_convoi(convois.at(std::min(index, convois.get_count() - 1)));
	}
}

bool depot_t::start_convoi(convoihandle_t cnv, bool local_execution)
{
	// The scenario's check may ask to destroy the convoy; it is destroyed once the depot is done with it.
	const script_changes_t::hold_t hold;
	schedule_t *schedule = cnv.is_bound() ? cnv->get_schedule() : nullptr;
	if (schedule && !schedule->is_editing_finished()) {
		destroy_win(reinterpret_cast<ptrdiff_t>(schedule));
		// The closing editor hands its schedule to the convoy, which lets go of the one it had.
		schedule = cnv->get_schedule();
	}
	// Also stops a second start of a convoy that has already left, since a successful start takes
	// it off the list.
	if (!convois.is_contained(cnv)) {
		return false;
	}
	if (!cnv.is_bound() || !schedule || schedule->empty()) {
		if (local_execution) {
			show_message(translator::translate("Noch kein Fahrzeug\nmit Fahrplan\nvorhanden\n"));
		}
		if (!cnv.is_bound()) {
			dbg->warning("depot_t::start_convoi()", "No convoi to start!");
		}
		else if (!schedule) {
			dbg->warning("depot_t::start_convoi()", "No schedule for convoi.");
		}
		else if (!schedule->is_editing_finished()) {
			dbg->warning("depot_t::start_convoi()", "Schedule is incomplete/not finished");
		}
		return false;
	}
	// A convoy already stands at this depot, so an entry for it is skipped. With a single entry
	// the stop stays the same.
	if (schedule->get_current_entry().pos == get_pos()) {
		schedule->set_current_stop(uint8((schedule->get_current_stop() + 1) % schedule->get_count()));
	}
	if (cnv->get_sum_power() == 0 || !cnv->pruefe_alle()) {
		if (local_execution) {
			show_message(translator::translate("Diese Zusammenstellung kann nicht fahren!\n"));
		}
		return false;
	}
	// Besides testing that the target can be reached, this fills the convoy's own route, which is
	// in place when start() is called.
	if (!cnv->get_vehikel(0)->calc_route(
	        get_pos(), schedule->get_current_entry().pos, cnv->get_min_top_speed(), cnv->get_route())) {
		if (local_execution) {
			char text[256];
			snprintf(text, sizeof(text), translator::translate("Vehicle %s can't find a route!"), cnv->get_name());
			show_message(text);
		}
		return false;
	}
	if (!scenario_check_convoy(welt(), cnv->get_owner(), cnv, this, local_execution)) {
		return false;
	}
	cnv->start();
	remove_convoi(cnv);
	return true;
}

bool depot_t::start_all_convoys()
{
	uint32 i = 0;
	while (i < convois.get_count()) {
		// A successful start removes the convoy, so the next one moves into index i; i advances
		// just on a failure. Each pass thus shortens the list or moves on, and the loop ends. The
		// result is true if no convoy stays behind.
		if (!start_convoi(convois.at(i), false)) {
			i++;
		}
	}
	return convois.empty();
}

void depot_t::convoi_arrived(convoihandle_t cnv, bool schedule_adjust)
{
	if (schedule_adjust) {
		const uint8 count = cnv->get_vehicle_count();
		for (uint8 i = 0; i < count; i++) {
			vehicle_t *v = cnv->get_vehikel(i);
			v->discard_cargo();
			v->set_pos(koord3d::invalid);
			v->set_leading(i == 0);
			v->set_last(i + 1 == count);
		}
		if (schedule_t *schedule = cnv->get_schedule()) {
			for (uint8 i = 0; i < schedule->get_count(); i++) {
				if (schedule->get_entry(i).pos == get_pos()) {
					// remove() takes no index and works on the current stop, so the depot's entry
					// is made current first. The loop ends there because the entries have shifted;
					// a further entry for the same depot stays.
					schedule->set_current_stop(i);
					schedule->remove();
					break;
				}
			}
			// Given again, so that the emptied convoy's loading level reads empty.
			cnv->set_schedule(schedule);
		}
	}
	convois.append(cnv);
	if (auto *win = dynamic_cast<depot_frame_t *>(win_get_magic(reinterpret_cast<ptrdiff_t>(this)))) {
		win->update_data();
	}
	cnv->set_home_depot(get_pos());
	dbg->message("depot_t::convoi_arrived()", "convoi %d, %p entered depot", cnv.get_id(),
	    static_cast<const void *>(cnv.get_rep()));
	if (schedule_adjust && replacement_seed.is_bound()) {
		replace_cars(cnv, this);
	}
}

void replace_cars(convoihandle_t cnv, depot_t *depot)
{
	const convoihandle_t seed = depot->replacement_seed;
	if (!seed.is_bound()) {
		return;
	}
	// The old vehicles go into the stock first, so those of a type the model convoy also uses are
	// taken again before anything is bought.
	while (vehicle_t *v = cnv->remove_vehikel_bei(0)) {
		depot->vehicles.append(v);
	}
	for (uint8 i = 0; i < seed->get_vehicle_count(); i++) {
		const vehicle_desc_t *desc = seed->get_vehikel(i)->get_desc();
		if (!desc) {
			continue;
		}
		// append_vehicle() takes its handle by reference, so it gets a copy here.
		convoihandle_t target = cnv;
		if (vehicle_t *v = depot->get_oldest_vehicle(desc)) {
			depot->append_vehicle(target, v, false, false);
		}
		else {
			if (vehicle_t *bought = vehicle_builder_t::build(depot->get_pos(), depot->get_owner(), nullptr, desc)) {
				bought->set_pos(depot->get_pos());
				cnv->add_vehikel(bought, false);
			}
		}
	}
	cnv->set_state(convoi_t::WAITING_FOR_LEAVING_DEPOT);
}

// Commands, windows and persistence

void depot_t::call_depot_tool(char command, convoihandle_t cnv, const char *extra)
{
	char param[512];
	const int written = snprintf(param, sizeof(param), "%c,%s,%hu%s%s", command, get_pos().get_str(), cnv.get_id(),
	    extra ? "," : "", extra ? extra : "");
	// A text that does not fit is dropped with an error, since a shortened one would reach the
	// tool with damaged arguments.
	if (written < 0 || size_t(written) >= sizeof(param)) {
		dbg->error("depot_t::call_depot_tool()", "command too long");
		return;
	}
	tool_change_depot_t tool;
	tool.default_param = param;
	welt()->set_tool(&tool, get_owner());
}

void depot_t::show_info()
{
	create_win(new depot_frame_t(this), w_info, reinterpret_cast<ptrdiff_t>(this));
}

void depot_t::update_win()
{
	if (auto *win = dynamic_cast<depot_frame_t *>(win_get_magic(reinterpret_cast<ptrdiff_t>(this)))) {
		win->build_vehicle_lists();
	}
}

void depot_t::update_all_win()
{
	for (depot_t *depot : all_depots) {
		depot->update_win();
	}
}

// Returns null if the depot may be removed, otherwise the text of the reason. The public service
// may remove other players' depots, but stored vehicles block it too. Parked convoys without
// vehicles do not.
const char *depot_t::is_deletable(const player_t *player)
{
	if (player != get_owner() && !(player && player->is_public_service())) {
		return "Das Feld gehoert\neinem anderen Spieler\n";
	}
	if (!vehicles.empty()) {
		return "There are still vehicles\nstored in this depot!\n";
	}
	for (const convoihandle_t &cnv : convois) {
		if (cnv.is_bound() && cnv->get_vehicle_count() > 0) {
			return "There are still vehicles\nstored in this depot!\n";
		}
	}
	// A convoy that has just left stands with its front on the depot's square, the others still inside.
	if (welt()) {
		for (const convoihandle_t &cnv : welt()->convoys()) {
			if (cnv->front() && cnv->front()->get_pos() == get_pos()) {
				return "There are still vehicles\nstored in this depot!\n";
			}
		}
	}
	return nullptr;
}

void depot_t::rdwr(loadsave_t *file)
{
	gebaeude_t::rdwr(file);
	// The order of these steps is the file format. The stock comes right after the building's
	// data, the id of the model convoy just in files new enough to hold it, and files up to
	// version 81032 carry a second vehicle list that joins the same stock.
	rdwr_vehikel(vehicles, file);
	if (file->get_edition_number() >= 24 && file->get_version_number() >= 112003) {
		uint16 id = replacement_seed.get_id();
		file->rdwr_short(id);
		if (file->is_loading()) {
			replacement_seed.set_id(id);
		}
	}
	if (file->is_loading() && file->get_version_number() <= 81032) {
		rdwr_vehikel(vehicles, file);
	}
}

void depot_t::rdwr_vehikel(slist_tpl<vehicle_t *> &list, loadsave_t *file)
{
	sint32 count = sint32(list.get_count());
	file->rdwr_long(count);
	if (file->is_saving()) {
		dbg->message("depot_t::vehikel_laden()", "saving %d vehicles", count);
		for (vehicle_t *v : list) {
			// The type id goes before each vehicle, because loading needs it to decide which kind
			// of vehicle to create.
			file->wr_obj_id(sint16(v->get_typ()));
			v->rdwr_from_convoi(file);
		}
		return;
	}
	// A depot whose tile was not found borrows one from a residential building, if there is one,
	// so that loading can go on.
	if (!get_tile()) {
		dbg->error("depot_t::rdwr()", "tile for depot not found!");
		if (const building_desc_t *house =
		        hausbauer_t::get_residential(0, 0, MAX_CLIMATES, 0, koord(1, 1), koord(1, 1))) {
			set_tile(house->get_tile(0, 0, 0), false);
		}
	}
	if (count < 0) {
		file->report_corrupt("depot_t::rdwr()", "%d vehicles", count);
		return;
	}
	dbg->message("depot_t::vehikel_laden()", "loading %d vehicles", count);
	for (sint32 i = 0; i < count && !file->has_error(); i++) {
		const sint16 type = file->rd_obj_id();
		switch (type) {
		case 66:
		case 32:
		case 67:
		case 33:
		case 80:
		case 34:
		case 81:
		case 35:
		case 68:
		case 36:
		case 69:
		case 70:
			break;
		default:
			// Bad data must not end the program: the load stops with the error instead.
			file->report_corrupt("depot_t::rdwr()", "invalid vehicle type $%X", unsigned(type));
			return;
		}
		vehicle_t *v = convoi_t::read_vehicle(file, uint8(type), false, false);
		if (!v) {
			file->report_corrupt("depot_t::rdwr()", "vehicles of type $%X cannot be loaded yet", unsigned(type));
			return;
		}
		// A vehicle without a descriptor has already been read at this point, so dropping it does
		// not upset the reading of those that follow.
		if (v->get_desc()) {
			dbg->message("depot_t::vehikel_laden()", "loaded %s", v->get_desc()->get_name());
			list.insert(v);
		}
		else {
			dbg->error("depot_t::vehikel_laden()", "vehicle has no desc => ignored");
			delete v;
		}
	}
}
