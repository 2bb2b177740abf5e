// The password and name window of a company: unlocks it or sets a new password, and renames it.
#pragma once

#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_textinput.h"
#include "gui/gui_frame.h"

class player_t;
class pwd_hash_t;

class password_frame_t : public gui_frame_t, public action_listener_t {
public:
	explicit password_frame_t(player_t *player);
	~password_frame_t() override;

	const char *get_help_filename() const override { return "password.txt"; }
	bool action_triggered(gui_action_creator_t *creator, value_t value) override;

	/// Compares in a time that does not depend on where two hashes differ.
	static bool same_hash(const pwd_hash_t &a, const pwd_hash_t &b);

	gui_textinput_t &get_name_input() { return name_input; }
	gui_hidden_textinput_t &get_password_input() { return password_input; }
	bool shows_name_input() const { return name_input.is_visible(); }

private:
	void enter_password(bool return_pressed);
	void rename();

	char password_buf[256] = {};
	char name_buf[256] = {};
	player_t *player;
	gui_textinput_t name_input;
	gui_hidden_textinput_t password_input;
	gui_label_t password_label;
	gui_label_t name_label;
};
