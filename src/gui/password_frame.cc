/*
 * Turns typed text into a SHA-1 hash that unlocks a company or becomes its password, with a second
 * field for the name. action_triggered() passes each field to its own method and closes the window
 * on Return. In a network game the hash goes to the server and the company is marked as waiting;
 * otherwise it is compared or set here at once. While an answer is outstanding, no further
 * password is taken.
 */
#include "gui/password_frame.h"

#include <cstring>

#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "gui/gui_theme.h"
#include "gui/velwin.h"
#include "network/network.h"
#include "network/network_cmd_player.h"
#include "network/pwd_hash.h"
#include "player/velplayer.h"
#include "utils/sha1.h"
#include "utils/velstring.h"
#include "veldebug.h"
#include "veltool.h"
#include "velworld.h"

namespace {

/// Whether the window shows the name as a label: a locked company may only be renamed by the public service
/// without a password of its own.
bool name_is_fixed(const player_t *player)
{
	const karte_t *welt = karte_t::world;
	const player_t *pub = welt->get_public_player();
	return player->is_locked() && (welt->get_active_player_nr() != 1 || (pub && pub->is_locked()));
}

} // namespace

password_frame_t::password_frame_t(player_t *player)
    : gui_frame_t(translator::translate("Enter Password"), player), player(player), password_label("Password")
{
	set_table_layout(2, 0);
	tstrncpy(name_buf, player->get_name(), sizeof(name_buf));
	if (name_is_fixed(player)) {
		name_label.set_text_pointer(translator::translate(player->get_name()));
		add_component(&name_label, 2);
		name_input.set_visible(false);
	}
	else {
		name_input.set_text(name_buf, sizeof(name_buf));
		name_input.add_listener(this);
		add_component(&name_input, 2);
	}
	add_component(&password_label);
	password_buf[0] = 0;
	password_input.set_text(password_buf, sizeof(password_buf));
	password_input.add_listener(this);
	add_component(&password_input);
	set_focus(&password_input);
	reset_min_windowsize();
	set_windowsize(get_min_windowsize());
}

password_frame_t::~password_frame_t()
{
	// The typed text must not linger in memory after the window.
	volatile char *p = password_buf;
	// Written through a volatile pointer, since plain stores to a dying object may be dropped as
	// dead.
	for (size_t i = 0; i < sizeof(password_buf); i++) {
		p[i] = 0;
	}
}

bool password_frame_t::same_hash(const pwd_hash_t &a, const pwd_hash_t &b)
{
	uint8 diff = 0;
	for (size_t i = 0; i < SHA1::DIGEST_SIZE; i++) {
		diff = uint8(diff | (a[i] ^ b[i]));
	}
	return diff == 0;
}

void password_frame_t::enter_password(bool return_pressed)
{
	// An empty field acts only on Return; the hash then stays as default-constructed.
	if (!return_pressed && password_buf[0] == 0) {
		return;
	}
	if (player->is_unlock_pending()) {
		return;
	}
	pwd_hash_t hash;
	if (password_buf[0] != 0) {
		SHA1 sha;
		sha.Input(password_buf, strlen(password_buf));
		hash.set(sha);
	}
	karte_t *welt = karte_t::world;
	welt->store_player_password_hash(player->get_player_nr(), hash);
	if (env_t::networkmode) {
		player->set_unlock_pending(true);
		network_send_server(new nwc_auth_player_t(player->get_player_nr(), hash));
	}
	else if (name_is_fixed(player)) {
		// A locked company is opened only by its own hash; a wrong one leaves it locked.
		if (same_hash(hash, player->get_password_hash())) {
			player->set_locked(false);
		}
	}
	else {
		// Reached for an open company, or for a locked one when the public service without a
		// password is active: the hash becomes the new password.
		player->set_password_hash(hash);
		player->set_locked(false);
		player->set_unlock_pending(false);
	}
	volatile char *p = password_buf;
	for (size_t i = 0; i < sizeof(password_buf); i++) {
		p[i] = 0;
	}
}

void password_frame_t::rename()
{
	// Static because the tool is handed the bare pointer. The size fits the longest name, 255
	// characters after a prefix such as "p3,".
	static char param[320];
	snprintf(param, sizeof(param), "p%u,%s", unsigned(player->get_player_nr()), name_buf);
	std::unique_ptr<tool_t> tool(create_tool(tool_t::SIMPLE_TOOL | 0x1F));
	if (tool) {
		tool->default_param = param;
		karte_t::world->set_tool(tool.get(), player);
	}
}

bool password_frame_t::action_triggered(gui_action_creator_t *comp, value_t value)
{
	const bool return_pressed = value.i == 1;
	if (comp == &password_input) {
		// Return keeps the window open while the server's answer is due.
		if (return_pressed && player->is_unlock_pending()) {
			return true;
		}
		enter_password(return_pressed);
	}
	else if (comp == &name_input) {
		rename();
	}
	if (return_pressed) {
		// Comes last, as the window may be gone afterwards.
		destroy_win(this);
	}
	return true;
}
