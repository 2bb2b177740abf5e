/*
 * Shows one row per company slot and turns clicks into tool commands, server requests or further
 * windows. The constructor lays out all rows once. update_data() then decides what is visible in
 * each row and has to run when companies or permissions change, while draw() rereads ticks, lock
 * colours and balances on every frame. An empty slot is filled in two steps: choosing a kind,
 * which goes into the settings, and ticking the start box, which asks the world for the company.
 */
#include "gui/player_frame_t.h"

#include <cassert>
#include <cstdio>

#include "dataobj/environment.h"
#include "dataobj/scenario.h"
#include "dataobj/settings.h"
#include "dataobj/translator.h"
#include "display/velcolor.h"
#include "gui/ai_selector.h"
#include "gui/gui_theme.h"
#include "gui/messagebox.h"
#include "gui/money_frame.h"
#include "gui/password_frame.h"
#include "gui/velwin.h"
#include "network/network.h"
#include "network/network_cmd_player.h"
#include "network/pwd_hash.h"
#include "player/ai_scripted.h"
#include "player/velplayer.h"
#include "script/script_changes.h"
#include "utils/velstring.h"
#include "veldebug.h"
#include "veltool.h"
#include "veltool_command.h"
#include "velworld.h"

namespace {

// The index is the kind number kept in the player_type settings and compared in
// action_triggered(), so entries may not be reordered.
const char *const kind_names[5] = {"slot empty", "Manual (Human)", "Goods AI", "Passenger AI", "Scripted AI's"};

karte_t *world()
{
	assert(karte_t::world);
	return karte_t::world;
}

bool public_service_locked()
{
	const player_t *pub = world()->get_public_player();
	return pub && pub->is_locked();
}

/// A scripted company that waits for its script to be chosen.
bool lacks_script(const player_t *p)
{
	// The cast gives null for a null pointer too, so callers may pass an empty slot.
	const auto *ai = dynamic_cast<const ai_scripted_t *>(p);
	return ai && !ai->has_script();
}

// An empty slot counts as open. A locked company has one colour while an unlock request is pending
// and another while none is.
uint8 lock_color(const player_t *p)
{
	if (!p || !p->is_locked()) {
		return ki_kontroll_t::LOCK_OPEN;
	}
	return p->is_unlock_pending() ? ki_kontroll_t::LOCK_UNLOCKED : ki_kontroll_t::LOCK_LOCKED;
}

} // namespace

scr_size password_button_t::get_min_size() const
{
	return scr_size(gui_theme_t::gui_button_size.h, gui_theme_t::gui_button_size.h);
}

namespace {

/// A saved player list is rebuilt; it keeps no record of its own.
const bool restorer_registered =
    (register_window_restorer(9, 9, [](uint32) -> gui_frame_t * { return new ki_kontroll_t(); }), true);

} // namespace

ki_kontroll_t::ki_kontroll_t() : gui_frame_t(translator::translate("Spielerliste"))
{
	karte_t *welt = world();
	set_table_layout(5, 0);
	// Only a network game whose public service is locked withholds the computer kinds.
	const bool computer_players = !(public_service_locked() && env_t::networkmode);
	for (int i = 0; i < SLOTS; i++) {
		const player_t *p = welt->get_player(uint8(i));
		// Slots 0 and 1 have no start box, so the toggle array begins at slot 2: slot 5 uses
		// toggle 3. The empty cell below keeps the five columns aligned.
		if (i >= 2) {
			button_t &toggle = active_toggles[i - 2];
			toggle.init(button_t::checkbox | button_t::keeps_state, nullptr);
			toggle.set_rigid(true);
			toggle.add_listener(this);
			add_component(&toggle);
		}
		else {
			new_component<gui_empty_t>();
		}
		switch_buttons[i].init(button_t::arrow_right | button_t::keeps_state, nullptr);
		switch_buttons[i].set_rigid(true);
		switch_buttons[i].add_listener(this);
		add_component(&switch_buttons[i]);

		// The company button and the kind chooser share one table cell; update_data() shows at
		// most one of them, depending on whether the slot is taken.
		add_table(1, 2);
		company_buttons[i].init(button_t::box | button_t::flexible, nullptr);
		// An empty slot takes its colour from its number, such as 28 for slot 3.
		company_buttons[i].background_color = color_idx_to_rgb(PIXVAL(p ? p->get_player_color1() + 4 : 8 * i + 4));
		company_buttons[i].add_listener(this);
		add_component(&company_buttons[i]);
		fill_kind_chooser(i, computer_players);
		kind_choosers[i].set_selection(welt->get_settings().player_type[size_t(i)]);
		kind_choosers[i].set_focusable(false);
		kind_choosers[i].add_listener(this);
		add_component(&kind_choosers[i]);
		end_table();

		lock_buttons[i] = new_component<password_button_t>();
		lock_buttons[i]->init(button_t::box, nullptr);
		lock_buttons[i]->set_rigid(true);
		lock_buttons[i]->background_color = color_idx_to_rgb(lock_color(p));
		lock_buttons[i]->enable(p != nullptr);
		lock_buttons[i]->add_listener(this);

		income_labels[i] = new_component<gui_label_buf_t>(gui_theme_t::gui_color_text_plus, gui_label_t::money_right);
		income_labels[i]->set_rigid(true);
	}
	freeplay_button.init(button_t::checkbox | button_t::keeps_state, "freeplay mode");
	freeplay_button.pressed = welt->get_settings().freeplay;
	freeplay_button.add_listener(this);
	add_component(&freeplay_button, 5);

	update_income();
	update_data();
	// Measured last, since update_data() hides components and resets the minimum size.
	set_windowsize(get_min_windowsize());
}

ki_kontroll_t::~ki_kontroll_t()
{
	// Members held by nested tables go before the tables do.
	gui_aligned_container_t::remove_all();
}

void ki_kontroll_t::fill_kind_chooser(int slot, bool with_computer_players)
{
	gui_combobox_t &c = kind_choosers[slot];
	// Callers set a selection after refilling, as the old elements are gone.
	c.clear_elements();
	for (int k = 0; k < 5; k++) {
		// Leaving out kinds 2 to 4 keeps the numbers of the first two, so a selection still equals
		// its kind.
		if (k < 2 || with_computer_players) {
			c.new_component<gui_scrolled_list_t::const_text_scrollitem_t>(
			    translator::translate(kind_names[k]), gui_theme_t::gui_color_text);
		}
	}
}

void ki_kontroll_t::update_data()
{
	karte_t *welt = world();
	// A script scenario has its say over the player-switching tool, for any way type.
	const scenario_t *scenario = welt->get_scenario();
	const bool permitted = !(scenario && scenario->is_scripted()) ||
	    scenario->is_tool_allowed(nullptr, uint16(tool_t::SIMPLE_TOOL | 0x005), sint16(-1));
	// Switching needs the scenario's consent and either the setting or an unlocked public service.
	// A refusal by the scenario also hides locks and choosers.
	const bool can_switch = (welt->get_settings().allow_player_change || !public_service_locked()) && permitted;
	for (int i = 0; i < SLOTS; i++) {
		player_t *p = welt->get_player(uint8(i));
		if (p) {
			kind_choosers[i].set_visible(false);
			company_buttons[i].set_visible(true);
			switch_buttons[i].set_visible(can_switch);
			lock_buttons[i]->set_visible(permitted);
			if (lacks_script(p)) {
				company_buttons[i].set_typ(button_t::round_box | button_t::flexible);
				company_buttons[i].set_text("Load scripted AI");
			}
			else {
				company_buttons[i].set_typ(button_t::box | button_t::flexible);
				company_names[i] = p->get_name();
				company_buttons[i].set_text(company_names[i].c_str());
			}
			company_buttons[i].background_color = color_idx_to_rgb(PIXVAL(p->get_player_color1() + 4));
			lock_buttons[i]->background_color = color_idx_to_rgb(lock_color(p));
			lock_buttons[i]->enable();
			if (i >= 2) {
				active_toggles[i - 2].set_visible(p->get_ai_id() != 1 && permitted);
			}
			income_labels[i]->set_visible(true);
		}
		else {
			company_buttons[i].set_visible(false);
			switch_buttons[i].set_visible(false);
			kind_choosers[i].set_visible(permitted);
			lock_buttons[i]->set_visible(false);
			lock_buttons[i]->disable();
			if (i >= 2) {
				const sint32 sel = kind_choosers[i].get_selection();
				// The box appears once a kind from 1 to 4 is selected, as ticking it creates the
				// company.
				active_toggles[i - 2].set_visible(sel >= 1 && sel <= 4);
			}
			if (env_t::networkmode) {
				// The element count tells which list is loaded, 5 for the full and 2 for the short
				// one. Refilling only on a mismatch keeps the user's selection across other
				// updates.
				const int count = kind_choosers[i].count_elements();
				if (public_service_locked() && count == 5) {
					fill_kind_chooser(i, false);
					kind_choosers[i].set_selection(0);
				}
				else if (!public_service_locked() && count == 2) {
					fill_kind_chooser(i, true);
					kind_choosers[i].set_selection(0);
				}
			}
			income_labels[i]->set_visible(false);
		}
	}
	reset_min_windowsize();
}

void ki_kontroll_t::update_open_list()
{
	// With the list closed the cast yields null and nothing happens.
	if (auto *list = dynamic_cast<ki_kontroll_t *>(win_get_magic(magic_ki_kontroll_t))) {
		list->update_data();
	}
}

void ki_kontroll_t::update_income()
{
	karte_t *welt = world();
	for (int i = 0; i < SLOTS; i++) {
		const player_t *p = welt->get_player(uint8(i));
		if (!p) {
			continue;
		}
		// Slot 1 and freeplay never show bankruptcy. For the rest net wealth decides, not the
		// balance: a balance of -500 with a net wealth of 1000 is still printed, in the minus
		// colour.
		const bool solvent = i == 1 || welt->get_settings().freeplay ||
		                     p->get_finance()->get_history_com_year(0, ATC_NETWEALTH) >= 0;
		if (solvent) {
			const double balance = p->get_account_balance_as_double();
			income_labels[i]->buf().printf("%s", money_to_string(balance, true).c_str());
			income_labels[i]->set_color(balance >= 0 ? gui_theme_t::gui_color_text_plus : gui_theme_t::gui_color_text_minus);
		}
		else {
			income_labels[i]->buf().printf("%s", translator::translate("Company bankrupt"));
			income_labels[i]->set_color(gui_theme_t::gui_color_text_minus);
		}
		income_labels[i]->update();
	}
}

void ki_kontroll_t::draw(scr_coord pos, scr_size size)
{
	karte_t *welt = world();
	// Read back from the settings on each frame, so the tick follows the world and not the click.
	freeplay_button.pressed = welt->get_settings().freeplay;
	freeplay_button.enable(!public_service_locked() && welt->get_settings().allow_player_change);
	update_income();
	for (int i = 0; i < SLOTS; i++) {
		const player_t *p = welt->get_player(uint8(i));
		switch_buttons[i].pressed = false;
		if (i >= 2) {
			active_toggles[i - 2].pressed = p && p->is_active();
		}
		lock_buttons[i]->background_color = color_idx_to_rgb(lock_color(p));
	}
	if (welt->get_active_player_nr() < SLOTS) {
		switch_buttons[welt->get_active_player_nr()].pressed = true;
	}
	gui_frame_t::draw(pos, size);
}

bool ki_kontroll_t::action_triggered(gui_action_creator_t *comp, value_t value)
{
	// A reloaded script may ask to remove its company, which the buttons below still read.
	const script_changes_t::hold_t hold;
	karte_t *welt = world();
	if (comp == &freeplay_button) {
		welt->call_change_player_tool(2, 255, 0, false);
		return true;
	}
	for (int i = 0; i < SLOTS; i++) {
		player_t *p = welt->get_player(uint8(i));
		if (i >= 2 && comp == &active_toggles[i - 2]) {
			if (p) {
				// Reloading applies to a stopped company being started outside a network game. The
				// static cast below relies on id 4 meaning ai_scripted_t. A failed reload is
				// reported, and the start still goes ahead.
				if (!env_t::networkmode && !p->is_active() && p->get_ai_id() == 4) {
					// The script starts afresh with its saved data, so that a changed script takes effect.
					if (const char *err = static_cast<ai_scripted_t *>(p)->reload_script()) {
						dbg->warning("ki_kontroll_t::action_triggered", "%s", err);
						create_win(new news_img(err), w_time_delete, magic_none);
					}
				}
				// Through the company command tool, so that a network game switches on every machine.
				static char param[16];
				// Sends the opposite of the present state: a running company in slot 3 gives
				// "a,3,0". The buffer is static because the tool is handed the pointer.
				snprintf(param, sizeof(param), "a,%i,%i", i, p->is_active() ? 0 : 1);
				if (tool_t::simple_tool.get_count() > (tool_change_player_t::ID & 0xFFF)) {
					tool_t *tool = tool_t::simple_tool[tool_change_player_t::ID & 0xFFF];
					tool->default_param = param;
					welt->set_tool(tool, welt->get_active_player());
				}
			}
			else {
				// A selection below 0 is sent as kind 0.
				welt->call_change_player_tool(1, uint8(i), uint16(std::max<sint32>(0, kind_choosers[i].get_selection())), false);
				lock_buttons[i]->enable(welt->get_player(uint8(i)) != nullptr);
				update_data();
				// The slot is looked up again, since p was read before the company could exist.
				if (lacks_script(welt->get_player(uint8(i)))) {
					create_win(new ai_selector_t(uint8(i)), w_info, 29 + i);
				}
			}
			return true;
		}
		if (comp == &company_buttons[i]) {
			company_buttons[i].pressed = false;
			if (lacks_script(p)) {
				// Script chooser and finance window share the key 29 + i, so both use 32 for slot
				// 3.
				create_win(new ai_selector_t(uint8(i)), w_info, 29 + i);
			}
			else if (p) {
				create_win(new money_frame_t(p), w_info, 29 + i);
			}
			return true;
		}
		if (comp == &switch_buttons[i]) {
			// Kept before the switch, because the condition below depends on who was active; a
			// switch that changes nothing is sorted out by now != before.
			const player_t *before = welt->get_active_player();
			welt->switch_active_player(uint8(i), false);
			player_t *now = welt->get_active_player();
			// The public service without a password may act for a locked company: the server is asked to
			// unlock it for this client with the empty password.
			if (env_t::networkmode && before && before->get_player_nr() == 1 && !before->is_locked() && now &&
			    now != before && now->is_locked()) {
				now->set_locked(true);
				// While this is set, the lock button opens no password window for the company.
				now->set_unlock_pending(true);
				network_send_server(new nwc_auth_player_t(now->get_player_nr(), pwd_hash_t()));
			}
			return true;
		}
		if (comp == lock_buttons[i]) {
			if (p && !p->is_unlock_pending()) {
				create_win(new password_frame_t(p), w_info, 157 + i);
			}
			lock_buttons[i]->pressed = false;
			return true;
		}
		if (comp == &kind_choosers[i]) {
			const sint64 kind = value.i;
			if (kind >= 1 && kind <= 4) {
				if (i >= 2) {
					active_toggles[i - 2].set_visible(true);
				}
				// Only the setting changes here; the company itself comes with the start box.
				welt->get_settings().player_type[size_t(i)] = uint8(kind);
			}
			else {
				if (i >= 2) {
					active_toggles[i - 2].set_visible(false);
				}
				// A value outside 1 to 4 is brought back to the empty kind, so that chooser and
				// setting agree.
				kind_choosers[i].set_selection(0);
				welt->get_settings().player_type[size_t(i)] = 0;
			}
			return true;
		}
	}
	return false;
}
