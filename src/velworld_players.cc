// The world's player slots: creating, removing and switching players, and the stored password hashes.
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/translator.h"
#include "display/velgraph16.h"
#include "gui/messagebox.h"
#include "gui/player_frame_t.h"
#include "gui/velwin.h"
#include "network/network.h"
#include "network/network_cmd_player.h"
#include "obj/zeiger.h"
#include "player/ai_goods.h"
#include "player/ai_passenger.h"
#include "player/ai_scripted.h"
#include "player/velplayer.h"
#include "utils/cbuffer_t.h"
#include "utils/log.h"
#include "veltool.h"
#include "velmesg.h"
#include "velworld.h"

namespace {

// Manages the companies in the world's player slots and the password hashes kept for them.
// `players` owns the objects, settings.player_type mirrors what kind each slot holds, and
// active_player is a plain pointer into `players` that must be renewed when its slot is emptied.
// Requests enter through call_change_player_tool(), which sends them to the server in a network
// game and otherwise has change_player_tool() check them and call init_new_player() or
// remove_player(). Slots above LAST_SLOT are neither created nor removed here.
constexpr uint8 LAST_SLOT = 14;

} // namespace

// Returns null on success and otherwise an untranslated error text; an occupied slot is never
// overwritten.
const char *karte_t::init_new_player(uint8 slot, uint8 kind)
{
	if (slot > LAST_SLOT || players[slot]) {
		return "Id invalid/already in use!";
	}
	// Kind 0 only records the slot as empty, which counts as success.
	if (kind == 0) {
		settings.player_type[slot] = 0;
		return nullptr;
	}
	switch (kind) {
		case 1:
			players[slot] = std::make_unique<player_t>(slot);
			break;
		case 2:
			players[slot] = std::make_unique<ai_goods_t>(slot);
			break;
		case 3:
			players[slot] = std::make_unique<ai_passenger_t>(slot);
			break;
		case 4:
			players[slot] = std::make_unique<ai_scripted_t>(slot);
			break;
		default:
			return "Unknown AI type!";
	}
	// Reached only with a player created, so an unknown kind leaves the settings unchanged.
	settings.player_type[slot] = kind;
	return nullptr;
}

namespace {

/// The news that the local company is bankrupt, in the upper middle of the screen.
void open_bankrupt_news()
{
	create_win(display_get_width() / 2 - 128, 40, new news_img("Bankrott:\n\nDu bist bankrott.\n"), w_info, magic_none);
}

} // namespace

void karte_t::remove_player(uint8 slot)
{
	if (slot == 1 || slot > LAST_SLOT || !players[slot] || (players_in_removal & (1u << slot))) {
		return;
	}
	const uint16 bit = uint16(1u << slot);
	// ai_bankrupt() may lead to another request to remove the same company. The bit, 8 for slot 3,
	// makes that nested call return at the guard above instead of destroying the object while its
	// method still runs.
	players_in_removal |= bit;
	players[slot]->ai_bankrupt();
	players_in_removal &= uint16(~bit);
	players[slot].reset();
	settings.player_type[slot] = 0;
	nwc_chg_player_t::company_removed(slot);
	// Slot 0 is refilled at once, because active_player falls back to it below.
	if (slot == 0) {
		init_new_player(0, 1);
	}
	// The old pointer died with reset(), also when slot 0 was just refilled with a new object.
	if (slot == active_player_nr) {
		active_player_nr = 0;
		active_player = players[0].get();
		if (env_t::server == 0) {
			open_bankrupt_news();
		}
	}
}

// With `exec` false nothing changes and the result only tells whether the request would be
// allowed.
bool karte_t::change_player_tool(uint8 operation, uint8 slot, uint16 param, bool public_player_unlocked, bool exec)
{
	switch (operation) {
		case 3:
			if (slot > LAST_SLOT || !players[slot] || (players_in_removal & (1u << slot))) {
				return false;
			}
			if (exec) {
				remove_player(slot);
			}
			return true;
		case 2:
			if (!public_player_unlocked || !settings.allow_player_change) {
				return false;
			}
			if (exec) {
				settings.freeplay = !settings.freeplay;
			}
			return true;
		case 1:
			// The range of `param` is tested before the cast to uint8 below, where 257 would turn
			// into 1. Only kind 1 can be founded without the public player being unlocked.
			if (slot > LAST_SLOT || param > 4 || (param != 1 && !public_player_unlocked) || players[slot]) {
				return false;
			}
			if (exec) {
				// A returned text means failure.
				if (init_new_player(slot, static_cast<uint8>(param))) {
					return false;
				}
				if (players[slot] && param > 1) {
					players[slot]->set_active(true);
					settings.player_active[slot] = true;
				}
			}
			return true;
		default:
			return false;
	}
}

void karte_t::call_change_player_tool(uint8 operation, uint8 slot, uint16 param, bool scripted_call)
{
	// In a network game the server decides; its command reaches every machine through the network layer.
	if (env_t::networkmode) {
		network_send_server(new nwc_chg_player_t(sync_steps, map_counter, operation, slot, param, scripted_call));
		return;
	}
	const player_t *pub = get_public_player();
	// Scripts count as unlocked, and so does a world without a public player.
	change_player_tool(operation, slot, param, scripted_call || !pub || !pub->is_locked(), true);
	// A company that came or went, whoever asked for it, shows in the open player list at once.
	ki_kontroll_t::update_open_list();
}

// Activates the given slot or, if it is empty, the next occupied one.
void karte_t::switch_active_player(uint8 slot, bool silent)
{
	slot &= 15;
	uint8 target = slot;
	if (!players[slot]) {
		for (uint8 i = 1; i <= 15; i++) {
			// The search wraps round: from slot 14 it tries 15, 0, 1 and so on.
			const uint8 next = static_cast<uint8>((slot + (i == 15 ? 15 : i)) % 16);
			if (players[next]) {
				target = next;
				break;
			}
		}
	}
	// Kept because the cursor leaves the map during the switch and returns here at the end.
	const koord3d at = cursor ? cursor->get_pos() : koord3d::invalid;
	const player_t *pub = get_public_player();
	if (!settings.allow_player_change && pub && pub->is_locked()) {
		active_player_nr = 0;
		active_player = players[0].get();
		if (target != 0) {
			create_win(new news_img("On this map, you are not\nallowed to change player!\n"), w_time_delete, magic_none);
		}
	}
	else if (players[target]) {
		if (cursor) {
			cursor->change_pos(koord3d::invalid);
		}
		// The old tool must exit while active_player_nr and active_player still name its owner.
		if (tool_t *old = selected_tool[active_player_nr]; old && active_player) {
			old->flags = tool_t::WFL_LOCAL;
			old->exit(active_player);
			old->flags = 0;
		}
		active_player_nr = target;
		active_player = players[target].get();
		if (!silent && msg) {
			cbuffer_t text;
			text.printf(translator::translate("Now active as %s.\n"), active_player->get_name());
			msg->add_message(text, koord::invalid, message_t::ai | message_t::local_flag,
			    message_t::PLAYER_FLAG | active_player_nr);
		}
		tool_t::update_toolbars();
		set_dirty();
	}
	// Runs after a refused switch too, for the tool of whichever slot is active now.
	if (tool_t *tool = selected_tool[active_player_nr]; tool && cursor) {
		tool->init_cursor(cursor.get());
	}
	if (cursor && at != koord3d::invalid) {
		cursor->change_pos(at);
	}
}

void karte_t::store_player_password_hash(uint8 slot, const pwd_hash_t &hash)
{
	if (slot < MAX_PLAYER_COUNT) {
		player_password_hash[slot] = hash;
	}
}

void karte_t::clear_player_password_hashes()
{
	for (pwd_hash_t &hash : player_password_hash) {
		hash.clear();
	}
	// The locks are then set from the hashes the players hold themselves: a player without one is
	// unlocked.
	for (auto &player : players) {
		if (player) {
			player->set_locked(!player->get_password_hash().empty());
		}
	}
}

// One loop serves both directions. Empty slots are written and read as well, so the layout stays
// the same whichever companies exist: 15 slots of one digest each.
void karte_t::rdwr_player_password_hashes(loadsave_t *file)
{
	for (uint8 slot = 0; slot <= LAST_SLOT; slot++) {
		pwd_hash_t hash;
		if (file->is_saving() && players[slot]) {
			hash = players[slot]->get_password_hash();
		}
		for (size_t i = 0; i < SHA1::DIGEST_SIZE; i++) {
			uint8 byte = hash[i];
			file->rdwr_byte(byte);
			hash[i] = byte;
		}
		// For an empty slot the bytes are read, to keep the position in the file, and dropped.
		if (file->is_loading() && players[slot]) {
			players[slot]->set_password_hash(hash);
		}
	}
}
