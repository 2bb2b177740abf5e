/*
 * Acts as one company in the game: it takes bookings, shows amounts as floating texts, decides at
 * each month end whether the company goes on, and saves and loads it. A booking goes to a category
 * of finance and, where money moves, to the account balance as well; the two must stay paired or
 * books and balance drift apart. new_month closes the old month, values the assets again, asks
 * check_month_end for its verdict and only then charges maintenance. After loading, finish_rd must
 * follow rdwr to rebuild what depends on the loaded world.
 */
#include "player/velplayer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/translator.h"
#include "descriptor/sound_desc.h"
#include "descriptor/vehicle_desc.h"
#include "display/velcolor.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/messagebox.h"
#include "gui/player_frame_t.h"
#include "gui/velwin.h"
#include "utils/velstring.h"
#include "vehicle/velvehicle.h"
#include "velconvoi.h"
#include "veldebug.h"
#include "veldepot.h"
#include "vellinemgmt.h"
#include "velmesg.h"
#include "velticker.h"
#include "velworld.h"

// One lock shared by all players. add_maintenance takes it because a change touches two entries,
// the type and the total.
std::mutex player_t::load_mutex;

player_t::player_t(uint8 player_nr) : player_nr(player_nr)
{
	karte_t *world = karte_t::world;
	finance = std::make_unique<finance_t>(this, world);
	linemgmt = std::make_unique<vellinemgmt_t>();
	const settings_t &sets = world ? world->get_settings() : env_t::default_settings;
	// Random colours keep clear of the companies there are.
	settings_t::colors_in_use_t in_use;
	// Without a world the loop ends at once and in_use keeps its default. Colours are held in
	// steps of 8, so 24 counts as choice 3, and the choice made below is multiplied back.
	for (uint8 slot = 0; world && slot < settings_t::PLAYER_SLOTS; slot++) {
		if (const player_t *other = slot != player_nr ? world->get_player(slot) : nullptr) {
			in_use[slot] = {uint8(other->player_color_1 / 8), uint8(other->player_color_2 / 8)};
		}
	}
	const auto colors = sets.choose_player_colors(player_nr, in_use);
	set_player_color(uint8(colors[0] * 8), uint8(colors[1] * 8));
	snprintf(player_name_buf, sizeof(player_name_buf), "player %i", player_nr - 1);
}

player_t::~player_t()
{
	// The windows go while finance and lines still exist, since members are destroyed after this
	// body.
	destroy_win_of_owner(this);
}

bool player_t::check_owner(const player_t *owner, const player_t *actor)
{
	// Something without an owner is open to all. A null actor passes only there, while the public
	// service passes for every owner.
	return !owner || owner == actor || (actor && actor->is_public_service());
}

const char *player_t::get_name() const
{
	return translator::translate(player_name_buf);
}

void player_t::set_name(const char *name)
{
	tstrncpy(player_name_buf, name, sizeof(player_name_buf));
	ki_kontroll_t::update_open_list();
}

void player_t::set_player_color(uint8 color1, uint8 color2)
{
	player_color_1 = color1;
	player_color_2 = color2;
	// The display is told the colours per player number. rdwr writes the two fields directly, so
	// finish_rd has to repeat this call.
	display_set_player_color_scheme(player_nr, color1, color2);
}

void player_t::set_password_hash(const pwd_hash_t &hash)
{
	pwd_hash = hash;
	locked = !hash.empty();
}

// Bookings

void player_t::book_construction_costs(player_t *player, sint64 amount, koord pos, waytype_t wt)
{
	// Without a player there is nothing to book. An invalid position books the amount without a
	// floating text.
	if (!player) {
		return;
	}
	player->finance->book(ATV_CONSTRUCTION_COST, amount, wt);
	player->finance->book_account(amount);
	if (pos != koord::invalid) {
		player->add_money_message(amount, pos);
	}
}

void player_t::book_new_vehicle(sint64 amount, koord pos, waytype_t wt)
{
	// A purchase comes in as a negative amount: -5000 lowers the balance by 5000 and raises the
	// assets by 5000, so net wealth is unchanged once the totals are recalculated. A positive
	// amount does the reverse.
	book(ATV_NEW_VEHICLE, amount, wt);
	book(ATV_NON_FINANCIAL_ASSETS, -amount, wt);
	finance->book_account(amount);
	add_money_message(amount, pos);
}

namespace {

accounting_type_vehicles freight_category(accounting_type_vehicles passengers, int freight_kind)
{
	// Relies on passengers, mail and goods being neighbours in this order in the enum. Kind 1 is
	// mail, and 2 or more counts as goods.
	return accounting_type_vehicles(passengers + std::clamp(freight_kind, 0, 2));
}

} // namespace

void player_t::book_revenue(sint64 amount, koord pos, waytype_t wt, sint32 freight_kind)
{
	book(freight_category(ATV_REVENUE_PASSENGER, freight_kind), amount, wt);
	finance->book_account(amount);
	add_money_message(amount, pos);
}

void player_t::book_running_costs(sint64 amount, waytype_t wt)
{
	book(ATV_RUNNING_COST, amount, wt);
	finance->book_account(amount);
}

void player_t::book_toll_paid(sint64 amount, waytype_t wt)
{
	book(ATV_TOLL_PAID, amount, wt);
	finance->book_account(amount);
}

void player_t::book_toll_received(sint64 amount, waytype_t wt)
{
	book(ATV_TOLL_RECEIVED, amount, wt);
	finance->book_account(amount);
}

void player_t::book_transported(sint64 amount, waytype_t wt, int freight_kind)
{
	book(freight_category(ATV_TRANSPORTED_PASSENGER, freight_kind), amount, wt);
}

void player_t::book_delivered(sint64 amount, waytype_t wt, int freight_kind)
{
	book(freight_category(ATV_DELIVERED_PASSENGER, freight_kind), amount, wt);
}

sint32 player_t::add_maintenance(sint64 change, waytype_t wt)
{
	std::lock_guard<std::mutex> lock(load_mutex);
	return sint32(finance->add_maintenance(change, finance_t::translate_waytype_to_tt(wt)));
}

void player_t::calc_assets()
{
	sint64 assets[TT_MAX] = {};
	for (const convoihandle_t &cnv : karte_t::world->convoys()) {
		if (!cnv.is_bound() || cnv->get_owner() != this || !cnv->front()) {
			continue;
		}
		// By the descriptor, as the purchase booked it: a tram is a rail vehicle on track, but in the tram books.
		const vehicle_t *front = cnv->front();
		const waytype_t wt = front->get_desc() ? front->get_desc()->get_waytype() : front->get_waytype();
		const transport_type tt = finance_t::translate_waytype_to_tt(wt);
		const sint64 value = cnv->calc_restwert();
		assets[TT_ALL] += value;
		if (tt != TT_ALL) {
			assets[tt] += value;
		}
	}
	for (const depot_t *depot : depot_t::get_depot_list()) {
		if (depot->get_owner() != this) {
			continue;
		}
		const transport_type tt = finance_t::translate_waytype_to_tt(depot->get_waytype());
		for (const vehicle_t *v : depot->get_vehicle_list()) {
			assets[tt] += v->calc_sale_value();
			if (tt != TT_ALL) {
				assets[TT_ALL] += v->calc_sale_value();
			}
		}
	}
	finance->set_assets(assets);
}

bool player_t::can_afford(sint64 cost) const
{
	return karte_t::world->get_settings().freeplay || is_public_service() ||
	       finance->get_netwealth() >= -cost;
}

// Floating money texts

void player_t::add_money_message(sint64 amount, koord pos)
{
	if (amount == 0 || is_public_service()) {
		return;
	}
	const karte_t *world = karte_t::world;
	const koord view = world->get_viewport()->get_world_position();
	const int width = tile_raster_width > 0 ? display_get_width() / tile_raster_width : 0;
	// With a display of 1280 pixels and tiles of 128 the width is 10, so texts appear up to a
	// distance of 22 tiles from the viewed position and are dropped from 23 on.
	if (abs(view.x - pos.x) + abs(view.y - pos.y) >= 2 * width + 3) {
		return;
	}
	add_message(amount, pos);
	if (amount >= 10000 && !world->is_fast_forward()) {
		world->play_sound_area_clipped(pos, uint16(sound_desc_t::compatible_sound_id[15]), CASH_SOUND);
	}
}

void player_t::add_message(sint64 amount, koord pos)
{
	// An alter of 127 marks a text that has not aged yet. Another amount for the same tile then
	// joins it: 300 and 200 show as one 5.00. Only the newest text is looked at.
	if (!messages.empty() && messages.back().pos == pos && messages.back().alter == 127) {
		income_message_t &last = messages.back();
		last.amount += amount;
		money_to_string(last.str, last.amount / 100.0);
		return;
	}
	income_message_t message;
	money_to_string(message.str, amount / 100.0);
	message.pos = pos;
	message.amount = amount;
	message.alter = 127;
	messages.append(message);
}

void player_t::age_messages(uint32)
{
	for (auto it = messages.begin(); it != messages.end();) {
		// Life is counted in calls, not in time: from 127 in steps of 5, the 42nd call reaches -83
		// and removes the text.
		it->alter -= 5;
		if (it->alter <= -81) {
			it = messages.erase(it);
		}
		else {
			++it;
		}
	}
}

void player_t::display_messages()
{
	karte_t *world = karte_t::world;
	const viewport_t *vp = world->get_viewport();
	for (const income_message_t &m : messages) {
		const sint8 z = world->is_within_grid(m.pos) ? world->get_grid_hgt(m.pos) : world->get_groundwater();
		// The offset runs from 7 down to -5 during the text's life, which makes it drift.
		const scr_coord sc = vp->get_screen_coord(koord3d(m.pos, z), koord(0, m.alter >> 4));
		display_shadow_proportional_rgb(sc.x, sc.y, color_idx_to_rgb(player_color_1 + 3), color_idx_to_rgb(240),
		    m.str, true);
		if (m.pos.x < 3 || m.pos.y < 3) {
			world->set_background_dirty();
		}
	}
}

// Month end

bool player_t::check_month_end()
{
	karte_t *world = karte_t::world;
	const settings_t &sets = world->get_settings();
	finance_t &f = *finance;
	// A balance of zero is not overdrawn. The count goes on in freeplay too, though nothing in
	// this method follows from it there.
	if (f.get_account_balance() >= 0) {
		f.set_account_overdrawn(0);
	}
	else {
		f.set_account_overdrawn(f.get_account_overdrawn() + 1);
		if (!sets.freeplay && !is_public_service()) {
			const sint64 wealth = f.get_netwealth();
			// The month is counted from year 0, so month 23160 falls in 1930. The warnings below
			// need a net wealth under a tenth of this sum: with 1000000 they come at 99999 but not
			// at 100000.
			const sint64 start = sets.get_starting_money(sint16(world->get_current_month() / 12));
			const bool local = world->get_active_player() == this;
			char buf[256];
			const auto on_loan = [&] {
				snprintf(buf, sizeof(buf), translator::translate("On loan since %i month(s)"), f.get_account_overdrawn());
				world->get_message()->add_message(buf, koord::invalid, message_t::ai, player_nr);
			};
			if (local && !env_t::networkmode) {
				if (wealth < 0) {
					destroy_all_win(true);
					create_win(display_get_width() / 2 - 128, 40, new news_img("Bankrott:\n\nDu bist bankrott.\n"), w_info,
					    magic_none);
					ticker::add_msg(translator::translate("Bankrott:\n\nDu bist bankrott.\n"), koord::invalid,
					    0x800000 + player_color_1 + 1);
					world->stop(false);
				}
				else if (10 * wealth < start) {
					world->get_message()->add_message(translator::translate("Net wealth less than 10% of starting capital!"),
					    koord::invalid, message_t::problems, player_nr);
				}
				else {
					on_loan();
				}
			}
			else if (f.get_maintenance(TT_ALL) != 0 || f.get_history_com_year(0, ATC_ALL_CONVOIS) > 0) {
				// Computer players and companies in a network game end here. One with neither
				// maintenance nor a convoy this year does not get this far and is spared by this
				// test.
				if (wealth < 0) {
					return false;
				}
				if (local) {
					if (10 * wealth < start) {
						world->get_message()->add_message(
						    translator::translate("Net wealth near zero"), koord::invalid, message_t::problems, player_nr);
					}
					else {
						on_loan();
					}
				}
			}
		}
	}

	if (env_t::networkmode && player_nr >= 2 && !automat) {
		const auto idle = [&](uint16 months, auto value) {
			if (months == 0 || player_age < months) {
				return false;
			}
			// A limit of 30 months checks 25 month rows and 29 / 12 = 2 year rows; up to 12 months
			// need no year row. One non-zero value is enough to count as active.
			const int month_rows = std::min<int>(months, finance_t::MAX_PLAYER_HISTORY_MONTHS);
			const int year_rows = std::min<int>((months - 1) / 12, finance_t::MAX_PLAYER_HISTORY_YEARS);
			for (int row = 0; row < month_rows; row++) {
				if (value(row, true)) {
					return false;
				}
			}
			for (int row = 0; row < year_rows; row++) {
				if (value(row, false)) {
					return false;
				}
			}
			return true;
		};
		const auto convoys = [&](int row, bool month) {
			return (month ? f.get_history_com_month(row, ATC_ALL_CONVOIS) : f.get_history_com_year(row, ATC_ALL_CONVOIS)) != 0;
		};
		if (idle(sets.remove_dummy_player_months, convoys)) {
			return false;
		}
		const auto built = [&](int row, bool month) {
			const auto get = [&](int atv) {
				return month ? f.get_history_veh_month(TT_ALL, row, atv) : f.get_history_veh_year(TT_ALL, row, atv);
			};
			return get(ATV_NEW_VEHICLE) != 0 || get(ATV_CONSTRUCTION_COST) != 0;
		};
		if (idle(sets.unprotect_abandoned_player_months, built)) {
			// The company stays and only loses its protection. The hash has to go along with the
			// lock, or the next load would lock the company again, as rdwr derives locked from the
			// hash.
			locked = unlock_pending = false;
			pwd_hash.clear();
		}
	}
	return true;
}

bool player_t::new_month()
{
	// The order counts: the roll leaves the assets of the new row at zero, calc_assets fills them,
	// and the recalculation gives check_month_end totals that are up to date.
	finance->new_month();
	calc_assets();
	finance->calc_finance_history();
	linemgmt->new_month();
	if (!check_month_end()) {
		return false;
	}
	// Charged after the verdict, so a company is judged without the new month's maintenance.
	// finance_t::new_month has already entered the cost in the categories.
	finance->charge_row0(finance->get_maintenance_with_bits(TT_ALL));
	player_age++;
	return true;
}

// Undo

void player_t::init_undo(waytype_t wt, uint16 max)
{
	dbg->message("player_t::init_undo()", "undo tiles %i", max);
	last_built.clear();
	if (max >= last_built.get_capacity()) {
		last_built.resize(max + 1u);
	}
	if (max != 0) {
		undo_type = wt;
	}
}

void player_t::add_undo(koord3d pos)
{
	if (last_built.get_capacity() > 0) {
		last_built.append(pos);
	}
}

// Saving and loading

void player_t::rdwr(loadsave_t *file)
{
	const uint32 v = file->get_version_number();
	file->start_tag("spieler_t");
	// Up to 112004 the balance is stored here, above that inside the finance record. It has to be
	// set before finance->rdwr, whose path for old versions may still correct it.
	if (v <= 112004) {
		sint64 balance = finance->get_account_balance();
		sint32 overdrawn = finance->get_account_overdrawn();
		file->rdwr(balance, overdrawn);
		finance->set_account_balance(balance);
		finance->set_account_overdrawn(overdrawn);
	}
	if (v <= 99008) {
		file->rdwr_placeholder<sint32>();
		sint32 color = player_color_1 / 2;
		file->rdwr(color);
		if (file->is_loading()) {
			// One stored number gives both colours: 4 becomes 8 and 32. The second colour is not
			// saved in these versions.
			player_color_1 = uint8(color * 2);
			player_color_2 = uint8(color * 2 + 24);
		}
	}
	else {
		if (v <= 100999) {
			file->rdwr_placeholder<sint32>();
		}
		file->rdwr(player_color_1, player_color_2);
	}
	sint32 halt_count = 0;
	if (v <= 99007) {
		file->rdwr(halt_count);
	}
	if (v <= 112002) {
		file->rdwr_placeholder<sint32>();
	}
	finance->rdwr(file);
	file->rdwr(automat);
	if (v <= 99013) {
		file->rdwr_placeholder<sint32>();
		file->rdwr_placeholder<sint32>();
	}
	if (v <= 100999) {
		for (int i = 0; i < 4; i++) {
			file->rdwr_placeholder<sint32>(-1);
		}
		for (int i = 0; i < 2; i++) {
			koord k = koord::invalid;
			file->rdwr(k.x, k.y);
		}
	}
	if (file->is_loading()) {
		dbg->message("player_t::rdwr()", "player %i: loading %i halts.", player_nr, halt_count);
		if (halt_count != 0) {
			// Stations of such old records are not read here; the stream cannot be followed past them.
			file->report_corrupt("player_t::rdwr()", "player %i has %i stations of an old record", player_nr, halt_count);
		}
		dbg->message("player_t::rdwr()", "undo tiles %i", 0);
		last_built.clear();
		last_built.resize(1);
	}
	if (v > 86003) {
		file->rdwr(headquarter_level, headquarter_pos.x, headquarter_pos.y);
		if (file->is_loading() && headquarter_level < 0) {
			headquarter_level = 0;
			headquarter_pos = koord::invalid;
		}
	}
	else if (file->is_loading()) {
		headquarter_level = 0;
		headquarter_pos = koord::invalid;
	}
	if (v >= 88003 && file->get_company_form() < loadsave_t::COMPANIES_WITHOUT_LINES) {
		linemgmt->rdwr(file, this);
	}
	if (v >= 102003) {
		for (int i = 0; i < 20; i++) {
			file->rdwr(pwd_hash[i]);
		}
		if (file->is_loading()) {
			locked = !pwd_hash.empty();
		}
	}
	if (v >= 102004) {
		file->rdwr_str(player_name_buf, sizeof(player_name_buf));
	}
	if (v >= 112002) {
		file->rdwr(player_age);
	}
	file->end_tag("spieler_t");
}

void player_t::finish_rd()
{
	linemgmt->finish_rd();
	display_set_player_color_scheme(player_nr, player_color_1, player_color_2);
	// The assets are valued from the convoys and depots of the world, so this has to wait until
	// those are loaded.
	calc_assets();
	finance->calc_finance_history();
}

void player_t::rotate90(sint16 y_size)
{
	linemgmt->rotate90(y_size);
	// The invalid position is a marker and must stay as it is. With a y_size of 100, (10,30) turns
	// into (70,10).
	if (headquarter_pos != koord::invalid) {
		headquarter_pos = koord(y_size - headquarter_pos.y, headquarter_pos.x);
	}
}

bool player_t::report_vehicle_problem(convoihandle_t cnv, koord3d position)
{
	karte_t *world = karte_t::world;
	if (!cnv.is_bound() || !world || !world->get_message()) {
		return false;
	}
	const char *key = nullptr;
	uint16 type = message_t::problems;
	switch (cnv->get_state()) {
	case convoi_t::NO_ROUTE:
		dbg->message("player_t::report_vehicle_problem", "Vehicle %s can't find a route to (%i,%i)!", cnv->get_name(),
		    position.x, position.y);
		key = "Vehicle %s can't find a route!";
		break;
	// A convoy held two months is reported after its state moved on to the second month.
	case convoi_t::WAITING_FOR_CLEARANCE_ONE_MONTH:
	case convoi_t::WAITING_FOR_CLEARANCE_TWO_MONTHS:
	case convoi_t::CAN_START_ONE_MONTH:
	case convoi_t::CAN_START_TWO_MONTHS:
		dbg->message("player_t::report_vehicle_problem", "Vehicle %s stuck!", cnv->get_name());
		key = "Vehicle %s is stucked!";
		type = message_t::warnings;
		break;
	default:
		dbg->message("player_t::report_vehicle_problem", "Vehicle %s, state %i!", cnv->get_name(), cnv->get_state());
		return false;
	}
	char text[256];
	// The translation serves as the format string, so it must keep the single %s for the name; a
	// longer text is cut to the buffer.
	snprintf(text, sizeof(text), translator::translate(key), cnv->get_name());
	const vehicle_t *front = cnv->get_vehicle_count() > 0 ? cnv->get_vehikel(0) : nullptr;
	const image_id image =
	    front && front->get_desc() ? front->get_desc()->get_image_id(ribi_t::dir_south, nullptr) : IMG_EMPTY;
	// The message points to where the convoy is. The position passed in only reaches the log, and
	// only for a missing route.
	world->get_message()->add_message(text, cnv->get_pos().get_2d(), type, message_t::PLAYER_FLAG | player_nr, image);
	return false;
}
