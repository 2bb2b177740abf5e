// Months, years and the world statistics.
#include <algorithm>
#include <cassert>
#include <cstdio>

#include "bauer/vehicle_builder.h"
#include "bauer/wegbauer.h"
#include "boden/wege/weg.h"
#include "descriptor/vehicle_desc.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/records.h"
#include "dataobj/scenario.h"
#include "dataobj/translator.h"
#include "display/velcolor.h"
#include "gui/player_frame_t.h"
#include "gui/velwin.h"
#include "player/velplayer.h"
#include "script/script_changes.h"
#include "vehicle/velpeople.h"
#include "vehicle/velroadtraffic.h"
#include "velcity.h"
#include "velconvoi.h"
#include "veldebug.h"
#include "velfab.h"
#include "velintr.h"
#include "velmesg.h"
#include "velskin.h"
#include "veltool.h"
#include "velversion.h"
#include "veldepot.h"
#include "velhalt.h"
#include "velworld.h"

// Keeps the world's monthly and yearly statistics and moves the world on to a new month or year.
// Row 0 of month_history and year_history is the running period, higher rows are older ones.
// update_history() refreshes row 0 from the cities, the players and the object lists, and roll()
// shifts a table back by one row. new_month() closes the old month before it advances the date,
// then passes the change on to ways, convoys, factories, cities, players and stops, and calls
// new_year() when the month wraps to January. recalc_average_speed() follows, so that it works
// with the new date.
void karte_t::buche(sint64 amount, player_cost type)
{
	if (type >= MAX_WORLD_COST) {
		dbg->fatal("karte_t::buche()", "type < MAX_WORLD_COST");
	}
	year_history[0][type] += amount;
	month_history[0][type] += amount;
}

namespace {

/// The cities' sums of one row of their month or year tables.
struct city_sums_t {
	sint64 citizens = 0, pas_transported = 0, pas_generated = 0, mail_sent = 0, mail_generated = 0, goods_arrived = 0,
	       goods_needed = 0;

	void add(const stadt_t *city, int row, bool month)
	{
		// Reads the same HIST_ index from either table, so one list of sums serves months and
		// years.
		const auto get = [&](int type) {
			return month ? city->get_finance_history_month(row, type) : city->get_finance_history_year(row, type);
		};
		citizens += get(stadt_t::HIST_CITIZENS);
		pas_transported += get(stadt_t::HIST_PAS_TRANSPORTED);
		pas_generated += get(stadt_t::HIST_PAS_GENERATED);
		mail_sent += get(stadt_t::HIST_MAIL_TRANSPORTED);
		mail_generated += get(stadt_t::HIST_MAIL_GENERATED);
		goods_arrived += get(stadt_t::HIST_GOODS_RECEIVED);
		goods_needed += get(stadt_t::HIST_GOODS_NEEDED);
	}

	/// Columns 0 and 6 to 10; growth is left to the caller.
	void store(std::array<sint64, 12> &row) const
	{
		row[karte_t::WORLD_CITIZENS] = citizens;
		// Ratios are in hundredths of a percent: 300 carried of 399 generated gives 3000000 / 400
		// = 7500, or 75 %. The added 1 avoids a division by zero in a world without traffic; it
		// also means that 99 of 99 gives 9900, not 10000.
		row[karte_t::WORLD_PAS_RATIO] = pas_transported * 10000 / (pas_generated + 1);
		row[karte_t::WORLD_PAS_GENERATED] = pas_generated;
		row[karte_t::WORLD_MAIL_RATIO] = mail_sent * 10000 / (mail_generated + 1);
		row[karte_t::WORLD_MAIL_GENERATED] = mail_generated;
		row[karte_t::WORLD_GOODS_RATIO] = goods_arrived * 10000 / (goods_needed + 1);
	}
};

// Shifts the rows one place towards the past and drops the oldest. Row 0 keeps its values, so {5,
// 4, 3} becomes {5, 5, 4}, and the next update_history() writes its columns of row 0 afresh.
template <class history_t>
void roll(history_t &history)
{
	// Goes from the oldest row to the newest; the other way round, row 0 would be copied into
	// every row.
	for (int row = int(history.size()) - 1; row > 0; row--) {
		history[row] = history[row - 1];
	}
}

} // namespace

// Assigns its columns of row 0 instead of adding to them, so it can run several times within a
// month without counting twice.
void karte_t::update_history()
{
	for (auto *history : {&year_history, &month_history}) {
		(*history)[0][WORLD_FACTORIES] = fab_list.get_count();
		(*history)[0][WORLD_CONVOIS] = convoi_array.get_count();
		(*history)[0][WORLD_TOWNS] = cities.get_count();
	}
	city_sums_t month, year;
	for (const stadt_t *city : cities) {
		month.add(city, 0, true);
		year.add(city, 0, false);
	}
	month.store(month_history[0]);
	// last_month_citizens is the count at the last month's end: 5200 citizens now against 5000
	// then gives a growth of 200.
	month_history[0][WORLD_GROWTH] = month.citizens - last_month_citizens;
	year.store(year_history[0]);
	// Without citizens in the previous year's row there is nothing to compare with, and growth
	// stays 0 instead of showing the whole population as new.
	year_history[0][WORLD_GROWTH] = year_history[1][WORLD_CITIZENS] ? year.citizens - year_history[1][WORLD_CITIZENS] : 0;

	sint64 goods_month = 0, goods_year = 0;
	for (auto &player : players) {
		if (player) {
			finance_t &f = *player->get_finance();
			// Has to come before the two reads below, which take their figures from the finance
			// history.
			f.calc_finance_history();
			goods_month += f.get_history_veh_month(TT_ALL, 0, ATV_TRANSPORTED_GOOD);
			goods_year += f.get_history_veh_year(TT_ALL, 0, ATV_TRANSPORTED_GOOD);
		}
	}
	month_history[0][WORLD_TRANSPORTED_GOODS] = goods_month;
	year_history[0][WORLD_TRANSPORTED_GOODS] = goods_year;
}

// Rebuilds the past rows 1 to 11 from the records of players and cities. With `player_only` it
// ends after the transported goods and leaves the city columns and row 0 alone.
void karte_t::restore_history(bool player_only)
{
	for (auto &player : players) {
		if (player) {
			player->get_finance()->calc_finance_history();
		}
	}
	for (int row = 11; row > 0; row--) {
		sint64 month_sum = 0, year_sum = 0;
		for (auto &player : players) {
			if (player) {
				month_sum += player->get_finance()->get_history_veh_month(TT_ALL, row, ATV_TRANSPORTED);
				year_sum += player->get_finance()->get_history_veh_year(TT_ALL, row, ATV_TRANSPORTED);
			}
		}
		// The stored value gives way only to a larger sum: 800 stored and 950 summed gives 950,
		// while 800 stored and 600 summed stays 800.
		month_history[row][WORLD_TRANSPORTED_GOODS] = std::max(month_history[row][WORLD_TRANSPORTED_GOODS], month_sum);
		year_history[row][WORLD_TRANSPORTED_GOODS] = std::max(year_history[row][WORLD_TRANSPORTED_GOODS], year_sum);
	}
	if (player_only) {
		return;
	}
	for (const bool month : {true, false}) {
		auto &history = month ? month_history : year_history;
		// Marks that no older row has been seen. The rows run from the oldest on, so with 5000
		// citizens in row 11 and 5200 in row 10 their growth is 0 and 200.
		sint64 older = -1;
		for (int row = 11; row > 0; row--) {
			city_sums_t sums;
			for (const stadt_t *city : cities) {
				sums.add(city, row, month);
			}
			sums.store(history[row]);
			history[row][WORLD_GROWTH] = older < 0 ? 0 : sums.citizens - older;
			older = sums.citizens;
		}
		// The closing update_history() measures the running month's growth against this value, so
		// it must be set first.
		if (month) {
			last_month_citizens = history[1][WORLD_CITIZENS];
		}
	}
	update_history();
}

void karte_t::new_month()
{
	// The scripts asked at the month's end, the autosave included, may ask to remove companies and destroy
	// convoys: that happens when the month has begun.
	const script_changes_t::hold_t hold;
	// The old month's final figures must be in row 0 before roll() copies it to row 1, and they
	// are read before the cities get their own new_month() below.
	update_history();
	last_month_citizens = month_history[0][WORLD_CITIZENS];
	roll(month_history);

	current_month++;
	last_month++;
	bool locality_changed = false;
	if (last_month > 11) {
		last_month = 0;
		// last_year still names the old year here, as new_year() sets it only further down; hence
		// the added 1.
		const sint32 factor = settings.get_locality_factor(sint16(last_year + 1));
		locality_changed = factor != koord::locality_factor;
		koord::locality_factor = factor;
	}
	dbg->message("karte_t::new_month()", "Month (%d/%d) has started", last_month, last_year);

	for (weg_t *way : weg_t::get_alle_wege()) {
		way->new_month();
	}
	// Convoys may leave the list while they are stepped.
	for (uint32 i = convoi_array.get_count(); i-- > 0;) {
		// One step may take several convoys off the list. If five become two while index 4 is
		// stepped, indices 3 and 2 no longer exist and are skipped.
		if (i < convoi_array.get_count()) {
			convoi_array[i]->new_month();
		}
	}
	interrupt_check("karte_t::new_month() convoys");
	for (fabrik_t *fab : fab_list) {
		fab->new_month();
	}
	interrupt_check("karte_t::new_month() factories");
	{
		// Weighs the cities anew by their present inhabitants. A negative count is raised to 0,
		// since the cast to uint32 would turn it into a huge weight.
		weighted_vector_tpl<stadt_t *> reweighted(cities.get_count());
		for (stadt_t *city : cities) {
			reweighted.append(city, uint32(std::max<sint32>(city->get_einwohner(), 0)));
		}
		cities = std::move(reweighted);
	}
	for (stadt_t *city : cities) {
		city->new_month(locality_changed);
	}
	interrupt_check("karte_t::new_month() cities");

	// Slots 0 and 1 only go when their own month end fails (slot 1 never goes); the others also for bankruptcy in
	// January.
	for (uint8 i = 0; i < MAX_PLAYER_COUNT; i++) {
		if (i >= 2 && players[i] && last_month == 0 && !settings.freeplay && players[i]->get_finance()->is_bancrupted()) {
			remove_player(i);
		}
		// Tested again because the bankruptcy check above may just have emptied the slot.
		if (players[i] && !players[i]->new_month()) {
			remove_player(i);
		}
	}
	// A company that went shows no longer in an open player list.
	ki_kontroll_t::update_open_list();
	for (const halthandle_t &halt : haltestelle_t::alle_haltestellen) {
		halt->new_month();
	}
	depot_t::new_month();
	if (scenario) {
		scenario->new_month();
	}
	if (last_month == 0) {
		new_year();
		interrupt_check("karte_t::new_month() new year");
	}

	way_builder_t::new_month();
	interrupt_check("karte_t::new_month() ways");
	recalc_average_speed();
	interrupt_check("karte_t::new_month() average speed");
	tool_t::update_toolbars();

	// Not while the player is choosing a file to save or load.
	const bool file_dialog_open = win_get_magic(magic_load_t) || win_get_magic(magic_save_t);
	// The test for a positive interval stands before the modulo, which would otherwise divide by
	// zero. An interval of 3 saves in months 0, 3, 6 and 9.
	if (!env_t::networkmode && !env_t::autosave_suspended && env_t::autosave > 0 && last_month % env_t::autosave == 0 && env_t::user_dir &&
	    !file_dialog_open) {
		char name[64];
		// The name holds only the month, counted from 1, so there are at most twelve autosaves and
		// each is replaced a year later.
		snprintf(name, sizeof(name), "save/autosave%02i.sve", last_month + 1);
		const std::string path = std::string(env_t::user_dir) + name;
		save(path.c_str(), loadsave_t::autosave_mode != 0, env_t::savegame_version_str ? env_t::savegame_version_str : SAVEGAME_VERSION, true);
	}
}

void karte_t::new_year()
{
	const script_changes_t::hold_t hold;
	// current_month counts months from year 0: 24000 / 12 gives 2000.
	last_year = current_month / 12;
	roll(year_history);
	// These are still the speeds of the last calculation; new_month() calls recalc_average_speed()
	// only after this method.
	dbg->message("karte_t::new_year()", "speedbonus for %d %i, %i, %i, %i, %i, %i, %i, %i", last_year, average_speed[0],
	    average_speed[1], average_speed[2], average_speed[3], average_speed[4], average_speed[5], average_speed[6],
	    average_speed[7]);
	char buf[256];
	snprintf(buf, sizeof(buf), translator::translate("Year %i has started."), last_year);
	const skin_desc_t *skin = skinverwaltung_t::neujahrsymbol;
	msg->add_message(buf, koord::invalid, message_t::general, color_idx_to_rgb(240),
	    skin ? skin->get_image_id(0) : IMG_EMPTY);
	for (const convoihandle_t &cnv : convoi_array) {
		cnv->new_year();
	}
	for (auto &player : players) {
		if (player) {
			player->new_year();
		}
	}
	if (scenario) {
		scenario->new_year();
	}
}

void karte_t::recalc_average_speed()
{
	const bool timeline = settings.use_timeline & 1;
	// Without the timeline all lookups below use date 0 in place of the current month.
	const sint32 now = timeline ? current_month : 0;
	static const waytype_t bonus_kinds[8] = {
	    road_wt, track_wt, water_wt, air_wt, monorail_wt, maglev_wt, tram_wt, narrowgauge_wt};
	for (int i = 0; i < 8; i++) {
		average_speed[i] = vehicle_builder_t::get_speedbonus(now, bonus_kinds[i]);
	}
	// finish_load() calls this method too, so the month is remembered and its vehicle news is not
	// repeated by a further call.
	if (timeline && msg && announced_month != current_month) {
		announced_month = current_month;
		static const struct {
			waytype_t wt;
			const char *kind;
		} vehicle_kinds[] = {{road_wt, "road vehicle"}, {track_wt, "rail car"}, {water_wt, "water vehicle"},
		    {monorail_wt, "monorail vehicle"}, {maglev_wt, "maglev vehicle"}, {tram_wt, "street car"},
		    {narrowgauge_wt, "narrowgauge vehicle"}, {air_wt, "airplane"}};
		for (const auto &[wt, kind] : vehicle_kinds) {
			const char *kind_name = translator::translate(kind);
			for (const vehicle_desc_t *desc : vehicle_builder_t::get_info(wt)) {
				// A vehicle introduced and retired in the same month is announced only as new. All
				// others get a null format and no message.
				const char *format = desc->intro_date == current_month    ? "New %s now available:\n%s\n"
				                     : desc->retire_date == current_month ? "Production of %s has been stopped:\n%s\n"
				                                                          : nullptr;
				if (format) {
					char buf[512];
					snprintf(buf, sizeof(buf), translator::translate(format), kind_name,
					    translator::translate(desc->get_name()));
					msg->add_message(buf, koord::invalid, message_t::new_vehicle, color_idx_to_rgb(76),
					    desc->get_image_id(ribi_t::dir_south, nullptr));
				}
			}
		}
	}
	private_car_t::build_timeline_list(this);
	pedestrian_t::build_timeline_list(this);
	city_road = settings.get_city_road_type(uint16(now));
	// The settings may name no city road for this date; then the way builder is asked for one.
	if (!city_road) {
		dbg->message("karte_t::recalc_average_speed()", "Month %d has started", last_month);
		city_road = way_builder_t::weg_search(road_wt, 50, uint16(now), type_flat);
	}
}

sint32 karte_t::get_record_speed(waytype_t type) const
{
	return records->get_record_speed(type);
}

// Passes the record on, dated with the current month.
void karte_t::notify_record(convoihandle_t cnv, waytype_t type, sint32 speed, koord pos)
{
	records->notify_record(cnv, type, speed, pos, uint32(current_month));
}
