// The player list: one row per company slot, to create, switch on or off, act as, inspect or unlock a company.
#pragma once

#include <string>

#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_combobox.h"
#include "gui/components/gui_label.h"
#include "gui/gui_frame.h"

/// The lock state of a company as a coloured square.
class password_button_t : public button_t {
public:
	scr_size get_min_size() const override;
};

class ki_kontroll_t : public gui_frame_t, public action_listener_t {
public:
	static constexpr int SLOTS = 15;

	ki_kontroll_t();
	~ki_kontroll_t() override;

	uint32 get_rdwr_id() override { return 9; }
	const char *get_help_filename() const override { return "players.txt"; }
	void draw(scr_coord pos, scr_size size) override;
	bool action_triggered(gui_action_creator_t *creator, value_t value) override;

	/// After any change of the set of companies or of their names.
	void update_data();
	void update_income();
	/// update_data() of the open player list, if there is one: after the world or a network command changed the
	/// companies.
	static void update_open_list();

	/// The colours of the lock square: open, locked, unlocked here.
	static constexpr uint8 LOCK_OPEN = 140, LOCK_LOCKED = 131, LOCK_UNLOCKED = 171;

	button_t &get_company_button(int i) { return company_buttons[i]; }
	button_t &get_switch_button(int i) { return switch_buttons[i]; }
	button_t &get_active_toggle(int i) { return active_toggles[i - 2]; }
	password_button_t *get_lock_button(int i) { return lock_buttons[i]; }
	gui_combobox_t &get_kind_chooser(int i) { return kind_choosers[i]; }
	gui_label_buf_t *get_income_label(int i) { return income_labels[i]; }
	button_t &get_freeplay_button() { return freeplay_button; }

private:
	void fill_kind_chooser(int slot, bool with_computer_players);

	gui_label_buf_t *income_labels[SLOTS] = {};
	button_t active_toggles[SLOTS - 2];
	button_t company_buttons[SLOTS];
	/// The texts of the company buttons: a button keeps only a pointer, and a company's name goes with its company
	/// when the world is loaded again.
	std::string company_names[SLOTS];
	button_t switch_buttons[SLOTS];
	password_button_t *lock_buttons[SLOTS] = {};
	button_t freeplay_button;
	gui_combobox_t kind_choosers[SLOTS];
};
