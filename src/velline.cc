/*
 * Convoys join and leave a line, and the line keeps its station registrations, goods categories,
 * withdraw flag, status colour and monthly statistics in step with them. The first convoy
 * registers the line at its stops, and the loss of the last one unregisters it. Both constructors
 * go through init(), but a loaded line may lack a handle until finish_rd() gives it one.
 * recalc_status() reads the convoy count from the statistics, so that count must be written before
 * the call.
 */
#include "velline.h"

#include <cassert>
#include <cstdio>

#include "dataobj/loadsave.h"
#include "dataobj/schedule.h"
#include "dataobj/translator.h"
#include "descriptor/vehicle_desc.h"
#include "display/velcolor.h"
#include "gui/gui_theme.h"
#include "player/velplayer.h"
#include "velconvoi.h"
#include "veldebug.h"
#include "velhalt.h"
#include "vellinemgmt.h"
#include "velworld.h"

const char *const velline_t::lt2name[MAX_LINE_TYPE] = {
    "All", "Truck", "Train", "Ship", "Air", "Monorail", "Tram", "Maglev", "Narrowgauge"};

namespace {

// Indexed by convoy cost, so the entries must keep the order of the convoy's own cost kinds;
// LINE_CONVOIS has no counterpart there.
constexpr uint8 line_cost_of_convoi_cost[MAX_CONVOI_COST] = {LINE_CAPACITY, LINE_TRANSPORTED_GOODS, LINE_REVENUE,
    LINE_OPERATIONS, LINE_PROFIT, LINE_DISTANCE, LINE_MAXSPEED, LINE_WAYTOLL};

/// How many cost kinds a save of this version holds per line.
int stored_cost_kinds(uint32 version)
{
	// Saves hold the leading kinds of line_cost_t, so a new kind belongs at the end of that enum:
	// version 111000 stores 7, up to LINE_DISTANCE.
	return version < 102003 ? 6 : version < 111001 ? 7 : version < 112008 ? 8 : 9;
}

/// The stored id of a handle: an unbound one is 65535 in old saves and 0 in newer ones.
uint16 stored_line_id(const linehandle_t &line, uint32 version)
{
	return line.is_bound() ? line.get_id() : (version < 110000 ? 65535 : 0);
}

uint16 rdwr_line_id(loadsave_t *file, uint16 id)
{
	// Saves before 88003 hold the id in 32 bits. Both the old and the new mark for no line come
	// back as 0.
	if (file->get_version_number() < 88003) {
		sint32 id32 = id;
		file->rdwr(id32);
		id = uint16(id32);
	}
	else {
		file->rdwr(id);
	}
	return id == 65535 ? 0 : id;
}

} // namespace

int velline_t::convoi_to_line_catgory(int cnv_cost)
{
	assert(cnv_cost < MAX_CONVOI_COST && "cnv_cost < convoi_t::MAX_CONVOI_COST");
	return line_cost_of_convoi_cost[cnv_cost];
}

velline_t::linetype velline_t::waytype_to_linetype(waytype_t wt)
{
	switch (wt) {
	case road_wt:
		return truckline;
	case track_wt:
		return trainline;
	case water_wt:
		return shipline;
	case monorail_wt:
		return monorailline;
	case maglev_wt:
		return maglevline;
	case tram_wt:
		return tramline;
	case narrowgauge_wt:
		return narrowgaugeline;
	case air_wt:
		return airline;
	default:
		return MAX_LINE_TYPE;
	}
}

waytype_t velline_t::linetype_to_waytype(linetype lt)
{
	static constexpr waytype_t waytypes[MAX_LINE_TYPE] = {
	    invalid_wt, road_wt, track_wt, water_wt, air_wt, monorail_wt, tram_wt, maglev_wt, narrowgauge_wt};
	return lt >= 0 && lt < MAX_LINE_TYPE ? waytypes[lt] : invalid_wt;
}

const char *velline_t::get_linetype_name(linetype lt)
{
	return translator::translate(lt >= 0 && lt < MAX_LINE_TYPE ? lt2name[lt] : lt2name[0]);
}

void velline_t::init(player_t *owner, linetype lt)
{
	player = owner;
	type = lt;
	withdraw = false;
	state_color = gui_theme_t::gui_color_text;
	init_financial_history();
	create_schedule();
}

velline_t::velline_t(player_t *player, linetype type)
{
	// The handle comes first because the default name carries its number, as in "(5) Line".
	self = linehandle_t(this);
	init(player, type);
	const int lang = karte_t::world ? karte_t::world->get_settings().get_name_language_id() : -1;
	const char *word = lang >= 0 && lang < translator::get_language_count() ? translator::translate("Line", lang)
	                                                                        : translator::translate("Line");
	char buf[128];
	snprintf(buf, sizeof(buf), "(%i) %s", self.get_id(), word);
	name = buf;
}

velline_t::velline_t(player_t *player, linetype type, loadsave_t *file)
{
	// self is still unbound here; rdwr() binds it when the record holds a free id.
	init(player, type);
	rdwr(file);
}

velline_t::~velline_t()
{
	assert(count_convoys() == 0 && "count_convoys()==0");
	// Stops go first: unregistering walks the schedule and hands self to the stations, so both
	// must still be intact.
	unregister_stops();
	dbg->message("velline_t::~velline_t()", "deleting schedule=%p", static_cast<void *>(schedule));
	delete schedule;
	schedule = nullptr;
	const uint16 id = self.get_id();
	// A line that never got its handle has nothing to detach.
	if (self.get_rep() == this) {
		haltestelle_t::stale_lines.remove(self);
		self.detach();
	}
	dbg->message("velline_t::~velline_t()", "line %d (%p) destroyed", id, static_cast<void *>(this));
}

void velline_t::create_schedule()
{
	schedule_t *fresh = nullptr;
	switch (type) {
	case truckline:
		fresh = new truck_schedule_t();
		break;
	case trainline:
		fresh = new train_schedule_t();
		break;
	case shipline:
		fresh = new ship_schedule_t();
		break;
	case airline:
		fresh = new airplane_schedule_t();
		break;
	case monorailline:
		fresh = new monorail_schedule_t();
		break;
	case tramline:
		fresh = new tram_schedule_t();
		break;
	case maglevline:
		fresh = new maglev_schedule_t();
		break;
	case narrowgaugeline:
		fresh = new narrowgauge_schedule_t();
		break;
	default:
		dbg->fatal("velline_t::create_schedule()", "Cannot create default schedule!");
		return;
	}
	if (schedule) {
		unregister_stops();
		delete schedule;
	}
	schedule = fresh;
}

void velline_t::set_schedule(schedule_t *s)
{
	// Without this check, handing the line its own schedule would delete the object it is to keep.
	if (s == schedule) {
		return;
	}
	if (schedule) {
		unregister_stops();
		delete schedule;
	}
	// The new stops are not registered here; renew_stops() does that for a line with convoys.
	schedule = s;
}

void velline_t::register_stops(schedule_t *s)
{
	dbg->message(
	    "velline_t::register_stops()", "%d schedule entries in schedule %p", s->get_count(), static_cast<void *>(s));
	for (const schedule_entry_t &e : s->get_entries()) {
		const halthandle_t halt = haltestelle_t::get_halt(e.pos, player);
		if (halt.is_bound()) {
			halt->register_line(self);
		}
		else {
			dbg->message("velline_t::register_stops()", "halt null");
		}
	}
}

void velline_t::unregister_stops(schedule_t *s)
{
	// At the world's teardown the stations and the map go before the companies and their lines.
	if (haltestelle_t::alle_haltestellen.empty()) {
		return;
	}
	for (const schedule_entry_t &e : s->get_entries()) {
		const halthandle_t halt = haltestelle_t::get_halt(e.pos, player);
		if (halt.is_bound()) {
			halt->unregister_line(self);
		}
	}
}

void velline_t::unregister_stops()
{
	// Visits the stations of the present entries only, so it must run before the schedule changes;
	// stations dropped earlier would not be reached.
	if (schedule) {
		unregister_stops(schedule);
	}
}

void velline_t::renew_stops()
{
	if (!line_managed_convoys.empty()) {
		register_stops(schedule);
		dbg->message("velline_t::renew_stops()", "Line id=%d, name='%s'", self.get_id(), get_name());
	}
}

void velline_t::add_convoy(convoihandle_t cnv)
{
	// Later convoys find the stops registered already. A line still waiting for its handle has
	// nothing to register with; finish_rd() makes up for it.
	if (line_managed_convoys.empty() && self.is_bound()) {
		register_stops(schedule);
	}
	// Old games kept monorail and tram lines as train lines.
	if (type == trainline && line_managed_convoys.empty() && cnv->front() && cnv->front()->get_desc()) {
		const waytype_t wt = cnv->front()->get_desc()->get_waytype();
		if (wt == monorail_wt) {
			type = monorailline;
		}
		else if (wt == tram_wt) {
			type = tramline;
		}
	}
	line_managed_convoys.append_unique(cnv);
	bool new_category = false;
	if (cnv->get_state() != convoi_t::INITIAL) {
		for (const uint8 c : cnv->get_goods_catg_index()) {
			// append_unique() must run for every category, which |= ensures where || would stop at
			// the first new one.
			new_category |= goods_catg_index.append_unique(c);
		}
	}
	financial_history[0][LINE_CONVOIS] = count_convoys();
	recalc_status();
	if (new_category && karte_t::world) {
		karte_t::world->set_schedule_counter();
	}
}

void velline_t::remove_convoy(convoihandle_t cnv)
{
	if (line_managed_convoys.is_contained(cnv)) {
		line_managed_convoys.remove(cnv);
		recalc_catg_index();
		financial_history[0][LINE_CONVOIS] = count_convoys();
		recalc_status();
	}
	if (line_managed_convoys.empty()) {
		unregister_stops();
	}
}

void velline_t::recalc_catg_index()
{
	const minivec_tpl<uint8> old = goods_catg_index;
	goods_catg_index.clear();
	// A line counts as withdrawn only when all its convoys are; without convoys it never is.
	withdraw = !line_managed_convoys.empty();
	for (const convoihandle_t &cnv : line_managed_convoys) {
		withdraw &= cnv->get_withdraw();
		for (const uint8 c : cnv->get_goods_catg_index()) {
			goods_catg_index.append_unique(c);
		}
	}
	// Neither list holds duplicates, so equal counts with every new entry found in the old list
	// mean equal sets, and the schedule counter is left alone.
	bool changed = old.get_count() != goods_catg_index.get_count();
	for (const uint8 c : goods_catg_index) {
		changed |= !old.is_contained(c);
	}
	if (changed && karte_t::world) {
		karte_t::world->set_schedule_counter();
	}
}

void velline_t::recalc_status()
{
	// The first match decides: no convoys, a loss this month, no operations this month or last,
	// obsolete vehicles under the timeline, else the normal text colour.
	if (financial_history[0][LINE_CONVOIS] == 0) {
		state_color = gui_theme_t::gui_color_text_highlight;
		withdraw = false;
		return;
	}
	if (financial_history[0][LINE_PROFIT] < 0) {
		state_color = color_idx_to_rgb(131);
		return;
	}
	if (financial_history[0][LINE_OPERATIONS] == 0 && financial_history[1][LINE_OPERATIONS] == 0) {
		state_color = color_idx_to_rgb(171);
		return;
	}
	if (karte_t::world && karte_t::world->get_settings().use_timeline) {
		for (const convoihandle_t &cnv : line_managed_convoys) {
			if (cnv->has_obsolete_vehicles()) {
				state_color = color_idx_to_rgb(144);
				return;
			}
		}
	}
	state_color = gui_theme_t::gui_color_text;
}

void velline_t::check_freight()
{
	for (const convoihandle_t &cnv : line_managed_convoys) {
		cnv->check_freight();
	}
}

void velline_t::set_withdraw(bool flag)
{
	withdraw = flag && !line_managed_convoys.empty();
	// Withdrawing may remove a convoy from the list, so the walk goes from its end.
	for (uint32 i = line_managed_convoys.get_count(); i-- > 0;) {
		// If one call took out several convoys, the index can lie past the end by now.
		if (i >= line_managed_convoys.get_count()) {
			continue;
		}
		const convoihandle_t cnv = line_managed_convoys[i];
		cnv->set_no_load(flag);
		cnv->set_withdraw(flag);
	}
}

sint64 velline_t::get_stat_converted(int month, int cost_type) const
{
	const sint64 value = financial_history[month][cost_type];
	switch (cost_type) {
	case LINE_REVENUE:
	case LINE_OPERATIONS:
	case LINE_PROFIT:
	case LINE_WAYTOLL:
		return (value + 50) / 100;
	default:
		return value;
	}
}

void velline_t::init_financial_history()
{
	for (auto &month : financial_history) {
		for (sint64 &value : month) {
			value = 0;
		}
	}
}

void velline_t::new_month()
{
	// Judges the closing month, before its figures move to slot 1.
	recalc_status();
	sint64 speed_sum = 0;
	sint64 running = 0;
	for (const convoihandle_t &cnv : line_managed_convoys) {
		if (cnv->get_state() != convoi_t::INITIAL) {
			running++;
			// Reads slot 1 of the convoys but fills slot 0 of the line: the convoys must have
			// rolled over already, while the line does so just below.
			speed_sum += cnv->get_financial_history(1, CONVOI_MAXSPEED);
		}
	}
	financial_history[0][LINE_MAXSPEED] = running ? speed_sum / running : 0;
	// From the oldest down, so that no month is overwritten before it is copied; the twelfth drops
	// out.
	for (int month = MAX_MONTHS - 1; month > 0; month--) {
		for (int kind = 0; kind < MAX_LINE_COST; kind++) {
			financial_history[month][kind] = financial_history[month - 1][kind];
		}
	}
	for (int kind = 0; kind < MAX_LINE_COST; kind++) {
		financial_history[0][kind] = 0;
	}
	// A state rather than a sum, so the new month starts with it instead of zero.
	financial_history[0][LINE_CONVOIS] = count_convoys();
}

void velline_t::rdwr(loadsave_t *file)
{
	xml_tag_t tag(file, "velline_t");
	assert(schedule && "schedule");
	const uint32 v = file->get_version_number();
	file->rdwr_str(name);

	const uint16 id = rdwr_line_id(file, stored_line_id(self, v));
	if (file->is_loading() && id != 0) {
		linehandle_t probe;
		probe.set_id(id);
		if (probe.is_bound()) {
			// self stays unbound, so the line management treats the record like one saved without
			// an id.
			file->report_corrupt("velline_t::rdwr()", "slot (%d) already taken", id);
		}
		else {
			self = linehandle_t(this, id);
		}
	}

	// Works on the object that init() created, whose class follows the line type; the type
	// therefore has to be known before the record is read.
	schedule->rdwr(file);

	const int kinds = stored_cost_kinds(v);
	for (int k = 0; k < MAX_LINE_COST; k++) {
		// Oldest month first within each kind; this order is the save format.
		for (int month = MAX_MONTHS - 1; month >= 0; month--) {
			if (k < kinds) {
				file->rdwr(financial_history[month][k]);
				if (file->is_loading() && !loadsave_t::is_possible_amount(financial_history[month][k])) {
					file->report_corrupt("velline_t::rdwr()", "impossible amount %lld in the statistics of line %s",
					    static_cast<long long>(financial_history[month][k]), get_name());
					financial_history[month][k] = 0;
				}
			}
			else if (file->is_loading()) {
				financial_history[month][k] = 0;
			}
		}
	}
	if (v >= 102002) {
		file->rdwr(withdraw);
	}
	if (file->get_edition_number() >= 20) {
		file->rdwr_placeholder<sint32>(0);
	}
	// While loading no convoy has joined yet, so this clears the saved count and add_convoy()
	// builds it up again.
	financial_history[0][LINE_CONVOIS] = count_convoys();
}

void velline_t::rdwr_linehandle_t(loadsave_t *file, linehandle_t &line)
{
	const uint16 id = rdwr_line_id(file, stored_line_id(line, file->get_version_number()));
	if (file->is_loading()) {
		line.set_id(id);
	}
}

void velline_t::finish_rd(linehandle_t reserved)
{
	if (!self.is_bound()) {
		// Only a line without an id gets here. The management bound reserved to this object, which
		// the assert confirms.
		self = reserved;
		assert(self.get_rep() == this && "self.get_rep() == this");
		dbg->message("velline_t::finish_rd", "assigned id=%d to line %s", self.get_id(), get_name());
	}
	if (!line_managed_convoys.empty()) {
		register_stops(schedule);
	}
	recalc_status();
}
