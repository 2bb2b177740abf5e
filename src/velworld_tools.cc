// Tools on the world side: selecting and working them here or as network commands, and the command queue.
#include <algorithm>
#include <cassert>
#include <cstdio>
#include <deque>
#include <memory>

#include "dataobj/environment.h"
#include "dataobj/scenario.h"
#include "descriptor/sound_desc.h"
#include "script/script_changes.h"
#include "dataobj/translator.h"
#include "display/velcolor.h"
#include "display/velgraph16.h"
#include "gui/messagebox.h"
#include "gui/password_frame.h"
#include "gui/velwin.h"
#include "network/network.h"
#include "network/network_cmd.h"
#include "network/network_socket_list.h"
#include "obj/zeiger.h"
#include "player/velplayer.h"
#include "utils/log.h"
#include "utils/velrandom.h"
#include "veltool.h"
#include "velevent.h"
#include "velsound.h"
#include "velsys.h"
#include "velticker.h"
#include "velworld.h"

namespace {

/// Ordered by sync step; the queue owns its commands.
std::deque<std::unique_ptr<network_world_command_t>> command_queue;

/// The simple tools that a locked player may still select: change player and send message.
constexpr uint16 TOOL_CHANGE_PLAYER = 8220, TOOL_ADD_MESSAGE = 8224;

} // namespace

// Runs each selection through gates in a fixed order: loading, the scenario's permission, then the
// password of a locked player. Only a tool that passes them all gets the modifier flags and is
// either initialised here or sent as a command.
void karte_t::set_tool(tool_t *tool, player_t *player)
{
	// The scenario's rules may ask to remove the company; the tool is done with it first.
	const script_changes_t::hold_t hold;
	if (get_random_mode() & LOAD_RANDOM) {
		dbg->warning("karte_t::set_tool()", "Ignored tool %i during loading.", tool->get_id());
		return;
	}
	// A tool flagged WFL_NO_CHK skips both the scenario's check and the password check, but not
	// the loading check above.
	const bool scenario_tool = tool->flags & tool_t::WFL_NO_CHK;
	if (!scenario_tool && scenario && scenario->is_scripted() &&
	    !scenario->is_tool_allowed(player, tool->get_id(), sint16(tool->get_waytype()))) {
		return;
	}
	// The password matters only when initialising or working the tool could go over the network.
	// If both are marked network-save, a locked player may still select it.
	if (!scenario_tool && !(tool->is_init_network_save() && tool->is_work_network_save()) && player &&
	    player->is_locked() && tool->get_id() != TOOL_CHANGE_PLAYER && tool->get_id() != TOOL_ADD_MESSAGE) {
		// The tool stays unselected until the password is entered.
		create_win(new password_frame_t(player), w_info, magic_pwd_t + player->get_player_nr());
		return;
	}
	tool->flags |= uint8(event_get_last_control_shift() & (tool_t::WFL_SHIFT | tool_t::WFL_CTRL));
	// Outside a network game, or when init needs no sharing, the tool is selected at once;
	// otherwise selection waits until the command comes back.
	if (!env_t::networkmode || tool->is_init_network_save()) {
		local_set_tool(tool, player);
		return;
	}
	// The server sends the command back to every machine, itself included, for its next sync step.
	network_send_server(new nwc_tool_t(player, tool, get_cursor_pos(), steps, map_counter, true));
	// Cleared only after the request has been built from the tool, so that shift or ctrl from this
	// selection does not stick to the next one. The local path clears the flags itself.
	tool->flags = 0;
}

// Initialises the tool on this machine and, if init returns true, makes it the player's selected
// tool. A false result leaves the earlier selection in place.
void karte_t::local_set_tool(tool_t *tool, player_t *player)
{
	tool->flags |= tool_t::WFL_LOCAL;
	const bool ok = tool->init(player);
	// A tool that stays selected changes nothing that the other machines must share.
	assert(!ok || tool->is_init_network_save() || !env_t::networkmode);
	// A tool run by a script is initialised but never replaces what the player has selected.
	if (player && ok && !(tool->flags & tool_t::WFL_SCRIPT)) {
		set_dirty();
		// The mask keeps the slot within 0 to 15.
		const uint8 slot = sp2num(player) & 15;
		tool_t *old = selected_tool[slot];
		if (old && old != tool) {
			if (const sint16 id = sound_desc_t::compatible_sound_id[9]; id >= 0 && player == active_player) {
				sound_play(uint16(id), 255, TOOL_SOUND);
			}
			// The old tool's exit runs as a local action, so it carries WFL_LOCAL for just that
			// call.
			old->flags = tool_t::WFL_LOCAL;
			old->exit(player);
			old->flags = 0;
		}
		if (player == active_player && cursor) {
			const koord3d at = cursor->get_pos();
			// The cursor is taken off the map before the new tool reshapes it, and goes back to
			// its old place only if the new tool accepts that position.
			cursor->change_pos(koord3d::invalid);
			tool->init_cursor(cursor.get());
			if (at != koord3d::invalid && tool->check_valid_pos(at.get_2d())) {
				cursor->change_pos(at);
			}
		}
		selected_tool[slot] = tool;
	}
	tool->flags = 0;
	if (toolbar_last_used_t::last_used_tools) {
		toolbar_last_used_t::last_used_tools->append(tool, player);
	}
}

// Null means the work is allowed. Any other pointer is a refusal, so callers must test the pointer
// and not the length of the text.
const char *karte_t::scenario_work_refusal(const tool_t *tool, player_t *player, koord3d pos) const
{
	const script_changes_t::hold_t hold;
	if ((tool->flags & tool_t::WFL_NO_CHK) || !scenario || !scenario->is_scripted()) {
		return nullptr;
	}
	if (!scenario->is_tool_allowed(player, tool->get_id(), sint16(tool->get_waytype()))) {
		// The tool as a whole is forbidden, which gives a refusal without a message; the position
		// is not asked about.
		return "";
	}
	return scenario->is_work_allowed_here(player, tool->get_id(), sint16(tool->get_waytype()), pos);
}

// Works the tool here or sends the work to the server. When suspended comes back true, the null
// result means only that the request was sent, not that the work succeeded.
const char *karte_t::call_work(tool_t *tool, player_t *player, koord3d pos, bool &suspended)
{
	const script_changes_t::hold_t hold;
	suspended = false;
	// The scenario's rules are asked before anything is sent: a refused work never reaches the server.
	if (const char *refusal = scenario_work_refusal(tool, player, pos)) {
		tool->flags = 0;
		return refusal;
	}
	// The question about this position is asked only if the tool's work is not network-save in
	// general.
	if (env_t::networkmode && !tool->is_work_network_save() && !tool->is_work_here_network_save(player, pos)) {
		network_send_server(new nwc_tool_t(player, tool, pos, steps, map_counter, false));
		suspended = true;
		tool->init(player);
		return nullptr;
	}
	tool->flags |= tool_t::WFL_LOCAL;
	const char *result = tool->work(player, pos);
	tool->flags = 0;
	return result;
}

// The command queue

void karte_t::command_queue_append(std::unique_ptr<network_world_command_t> cmd) const
{
	// Finds the first command with a later step, so commands of equal step keep their order of
	// arrival. With steps 5, 7, 9 queued, a new 7 goes between the old 7 and the 9. The search
	// must finish before cmd is moved, since the comparison reads it.
	const auto after = std::find_if(command_queue.begin(), command_queue.end(),
	    [&](const auto &queued) { return queued->get_sync_step() > cmd->get_sync_step(); });
	command_queue.insert(after, std::move(cmd));
}

uint32 karte_t::get_next_command_step() const
{
	// An empty queue gives the largest step number, so a caller looking for the earliest step
	// needs no special case.
	return command_queue.empty() ? 0xFFFFFFFFu : command_queue.front()->get_sync_step();
}

void karte_t::clear_command_queue() const
{
	command_queue.clear();
}

// Removes the commands belonging to the given map, or to maps that follow from it, and hands over
// their ownership in queue order. With counter 1 and a queued synchronisation from map 1 to map 2,
// later commands for map 2 are taken too; those of unrelated maps stay.
std::vector<std::unique_ptr<network_world_command_t>> karte_t::take_queued_commands(uint32 counter) const
{
	std::vector<std::unique_ptr<network_world_command_t>> taken;
	// Joins in consecutive steps queue synchronisations one behind the other, each for the map the one before
	// makes: the queue is ordered by step, so one pass follows the chain.
	std::vector<uint32> maps{counter};
	for (auto at = command_queue.begin(); at != command_queue.end();) {
		if (std::find(maps.begin(), maps.end(), (*at)->get_map_counter()) != maps.end()) {
			if ((*at)->get_id() == network_command_t::NWC_SYNC) {
				maps.push_back(static_cast<const nwc_sync_t *>(at->get())->new_map_counter);
			}
			taken.push_back(std::move(*at));
			// Erasing invalidates the iterator, so the loop goes on from the one erase returns and
			// advances by itself only when a command stays.
			at = command_queue.erase(at);
		}
		else {
			++at;
		}
	}
	return taken;
}

namespace {

/// Whether a client's tool request may be broadcast: not ahead of the server, and with the server's checklist.
bool accept_tool_request(karte_t *world, const nwc_tool_t *cmd)
{
	const uint32 steps_now = world->get_sync_steps();
	// A request from a step the server has not reached has no checklist to compare with, so it is
	// dropped but the client stays connected.
	if (cmd->last_sync_step > steps_now) {
		const uint32 client = socket_list_t::get_client_id(cmd->get_sender());
		network_log_peer(client < socket_list_t::get_count() ? socket_list_t::get_client(client).peer_key : 0,
		    peer_log_t::command, "client %u was too fast (skipping command)", client);
		return false;
	}
	// Checklists are compared only for the last 64 steps. At step 1000 a request from step 937 is
	// compared, while one from 936 passes without comparison.
	if (steps_now < cmd->last_sync_step + 64 && !(cmd->last_checklist == world->get_checklist_at(cmd->last_sync_step))) {
		char buf[256] = {};
		world->get_checklist_at(cmd->last_sync_step).print(buf, sizeof(buf), "server");
		cmd->last_checklist.print(buf, sizeof(buf), "initiator");
		dbg->warning("karte_t::process_network_commands", "kicking client due to checklist mismatch : sync_step=%u %s",
		    cmd->last_sync_step, buf);
		socket_list_t::remove_client(cmd->get_sender());
		return false;
	}
	return true;
}

/// Waits no longer than the time until the next step, and at most 5 ms.
int network_wait_ms(uint32 next_step_time)
{
	// The signed 64-bit difference lets an overdue step count as negative, giving no wait instead
	// of a huge one. Three ms left gives 3, twenty gives 5.
	return int(std::clamp<sint64>(sint64(next_step_time) - sint64(dr_time()), 0, 5));
}

} // namespace

// Receives and runs incoming commands, flushes the send queues, then executes the queued world
// commands that have come due. Either loop may end the network game, so each checks networkmode
// after every command.
void karte_t::process_network_commands(sint32 *ms_difference)
{
	bool received = false;
	// The rest of a stream that never ends waits for the next pass, so that the world gets its step.
	constexpr int MAX_COMMANDS_PER_PASS = 1024;
	for (int taken = 0; taken < MAX_COMMANDS_PER_PASS; taken++) {
		// Only the first look may wait; once something has arrived, the rest is collected without
		// delay.
		std::unique_ptr<network_command_t> cmd(
		    network_check_activity(this, received ? 0 : network_wait_ms(next_step_time)));
		if (!cmd) {
			break;
		}
		received = true;
		const uint16 id = cmd->get_id();
		if (id == network_command_t::NWC_TOOL && env_t::server) {
			const auto *tool_cmd = static_cast<const nwc_tool_t *>(cmd.get());
			// With exec unset the command is still a request, and a rejected one is destroyed here
			// without being run.
			if (!tool_cmd->exec && !accept_tool_request(this, tool_cmd)) {
				continue;
			}
		}
		// The clock is adjusted before run() takes ownership, because the command can't be read
		// afterwards.
		if ((id == network_command_t::NWC_CHECK || id == network_command_t::NWC_STEP) && !env_t::server) {
			adjust_to_server_step(static_cast<const network_world_command_t *>(cmd.get()), ms_difference);
		}
		network_command_t::run(std::move(cmd), this);
		if (!env_t::networkmode) {
			return;
		}
	}
	// The connection is tested only in a pass that brought nothing.
	if (!received && !network_check_server_connection()) {
		dbg->warning("karte_t::process_network_commands", "lost connection to server");
		network_disconnect();
		return;
	}
	network_process_send_queues(network_wait_ms(next_step_time));
	while (!command_queue.empty() && command_queue.front()->get_sync_step() <= sync_steps) {
		// The command leaves the queue before it is executed, since executing it may disconnect
		// and clear the queue.
		std::unique_ptr<network_world_command_t> cmd = std::move(command_queue.front());
		command_queue.pop_front();
		do_network_world_command(cmd.get());
		if (!env_t::networkmode) {
			return;
		}
	}
}

// Moves the client's next step towards its intended distance behind the server, and reports
// through ms_difference what the timer alone can't make up.
void karte_t::adjust_to_server_step(const network_world_command_t *cmd, sint32 *ms_difference)
{
	const uint32 s = cmd->get_sync_step();
	if (ms_difference) {
		*ms_difference = 0;
	}
	const sint64 behind = env_t::server_frames_ahead + env_t::additional_client_frames_behind;
	// Positive when the client lags too far, negative when it is too far ahead. With server step
	// 1000, own step 990, a margin of 4 and 100 ms frames, d is (10 - 4) * 100 = 600 ms.
	const sint64 d = (sint64(s) - sint64(sync_steps) - behind) * sint64(fix_ratio_frame_time);
	dbg->warning("NWC_CHECK", "time difference to server %lli", static_cast<long long>(d));
	const sint64 now = dr_time();
	const sint64 w = sint64(next_step_time) - now;
	const bool check = cmd->get_id() == network_command_t::NWC_CHECK;
	// More than half the margin ahead: the next step is put off by the whole lead. With a margin
	// of 4 and 100 ms frames, d = -300 is below -200, so the step comes 300 ms from now.
	if (d < -behind * sint64(fix_ratio_frame_time) / 2) {
		next_step_time = uint32(now - d);
	}
	else if (d < 0) {
		// For a small lead the wait is cut to the lead if it is longer. Otherwise a check reports
		// the remainder: d = -100 with 40 ms left to wait gives -60.
		if (w > -d) {
			next_step_time = uint32(now - d);
		}
		else if (check && ms_difference) {
			*ms_difference = sint32(d + w);
		}
	}
	else if (d > 0) {
		// When late with over a quarter frame still to wait, the step is made due immediately;
		// with less, the wait is left alone and a check reports it together with the lag.
		if (w > sint64(fix_ratio_frame_time) / 4) {
			next_step_time = uint32(now);
			if (ms_difference) {
				*ms_difference = sint32(d);
			}
		}
		else if (check && ms_difference) {
			*ms_difference = sint32(d + w);
		}
	}
	// Both step marks only rise here, so a command carrying an older step can't pull them back.
	sync_steps_barrier = std::max(sync_steps_barrier, s);
	// A check runs at the step after the server's own; a step command carries the server's step.
	const uint32 reached = check ? std::min(s, static_cast<const nwc_check_t *>(cmd)->server_sync_step) : s;
	server_sync_steps = std::max(server_sync_steps, reached);
}

// Rejects commands from a past step or another map before looking at their content, then compares
// checklists for tools and checks. Anything else is simply executed.
void karte_t::do_network_world_command(network_world_command_t *cmd)
{
	if (cmd->get_sync_step() < sync_steps) {
		// A command that tolerates lateness is dropped quietly; any other missed step means this
		// machine can no longer follow the shared game.
		if (!cmd->ignore_old_events()) {
			dbg->warning("karte_t::do_network_world_command()", "wanted to do_command(%d) in the past", cmd->get_id());
			network_disconnect();
		}
		return;
	}
	if (cmd->get_map_counter() != map_counter) {
		dbg->warning("karte_t::do_network_world_command()", "wanted to do_command(%d) from another world",
		    cmd->get_id());
		// The server checks the step before a check's own: a check of the old map may come after this machine's
		// synchronisation, one of a step beyond it may not.
		if (!env_t::server && cmd->get_id() == network_world_command_t::NWC_CHECK &&
		    static_cast<const nwc_check_t *>(cmd)->server_sync_step > nwc_sync_t::client_map_step) {
			dbg->warning("karte_t::do_network_world_command()", "disconnecting: the server plays another game");
			network_disconnect();
		}
		return;
	}
	if (cmd->get_id() == network_world_command_t::NWC_TOOL) {
		const auto *tool_cmd = static_cast<const nwc_tool_t *>(cmd);
		const uint32 c = tool_cmd->last_sync_step;
		if (sync_steps < c + 64 && !(tool_cmd->last_checklist == last_checklists[c % 64])) {
			char buf[256] = {};
			tool_cmd->last_checklist.print(buf, sizeof(buf), "server");
			last_checklists[c % 64].print(buf, sizeof(buf), "executor");
			dbg->warning("karte_t::do_network_world_command()",
			    "skipping command due to checklist mismatch : sync_step=%u %s", c, buf);
			// A mismatch on a client means its world differs from the server's, so it leaves; the
			// server only skips the command.
			if (!env_t::server) {
				network_disconnect();
			}
			return;
		}
		cmd->do_command(this);
		return;
	}
	if (cmd->get_id() == network_world_command_t::NWC_CHECK) {
		const auto *check = static_cast<const nwc_check_t *>(cmd);
		// The server's checklist is that of the step before the one the check runs at.
		const checklist_t &own = last_checklists[check->server_sync_step % 64];
		char buf[256] = {};
		check->server_checklist.print(buf, sizeof(buf), "server");
		own.print(buf, sizeof(buf), "client");
		dbg->warning("karte_t::do_network_world_command()", "sync_step=%u  %s", check->server_sync_step, buf);
		// A check does its whole work here by comparing, so its do_command() is not called.
		if (!(check->server_checklist == own)) {
			dbg->warning("karte_t::do_network_world_command()", "disconnecting due to checklist mismatch");
			network_disconnect();
		}
		return;
	}
	cmd->do_command(this);
}

void karte_t::network_game_set_pause(bool pause, uint32 s)
{
	if (!env_t::networkmode) {
		set_pause(pause);
		return;
	}
	time_multiplier = 16;
	sync_steps = sync_steps_barrier = server_sync_steps = s;
	// At least 1, so that the divisions below can't divide by zero. With s = 1003 and 4 frames per
	// step, steps becomes 250 and the frame count 3.
	const uint32 per_step = std::max<uint32>(settings.frames_per_step, 1);
	steps = static_cast<sint32>(s / per_step);
	network_frame_count = static_cast<uint8>(s % per_step);
	dbg->warning("karte_t::network_game_set_pause()", "steps=%d sync_steps=%d pause=%d", steps, s, pause);
	if (pause) {
		// Only a client goes into pause mode here; the server keeps its step mode and timer.
		if (!env_t::server) {
			reset_timer();
			step_mode = PAUSE_FLAG | FIX_RATIO;
		}
		return;
	}
	step_mode = FIX_RATIO;
	reset_timer();
	if (!env_t::server) {
		// The client starts one and a half times its margin late, so that the server gets ahead: 4
		// frames of 100 ms give a 600 ms wait.
		next_step_time = dr_time() + (env_t::additional_client_frames_behind + env_t::server_frames_ahead) *
		                                 fix_ratio_frame_time * 3 / 2;
	}
}

// Leaves the network game or makes this machine the server. Both ways empty the command queue, as
// its commands belong to the earlier session.
void karte_t::switch_server(bool as_server, bool use_easy_server)
{
	if (!as_server) {
		// The announcement and the port forwarding are withdrawn while env_t::server still holds
		// its value, before the network is shut down.
		if (env_t::server) {
			if (env_t::server_announce) {
				announce_server(2);
			}
			remove_port_forwarding(env_t::server);
		}
		network_core_shutdown();
		env_t::easy_server = false;
		clear_random_mode(INTERACTIVE_RANDOM);
		step_mode = NORMAL;
		reset_timer();
		clear_command_queue();
		last_active_player_nr = active_player_nr;
		// Undoes the cap of 15 frames per second that starting an easy server sets.
		if (use_easy_server && env_t::fps <= 15) {
			env_t::fps = 25;
		}
		return;
	}
	if (env_t::server) {
		network_reset_server();
	}
	else {
		env_t::networkmode = network_init_server(env_t::server_port);
		// If the server can't be opened, the method stops before touching the timer, queue or
		// settings.
		if (!env_t::networkmode) {
			return;
		}
		if (use_easy_server) {
			char address[256] = {}, alternative[256] = {};
			// Address, announcement and frame cap are set only if the preparation succeeds;
			// otherwise the server runs on without them.
			if (prepare_for_server(address, alternative, env_t::server_port)) {
				env_t::server_dns = address;
				if (env_t::server_name.empty()) {
					env_t::server_name = std::string("Server at ") + address;
				}
				env_t::server_alt_dns = alternative;
				env_t::server_announce = 1;
				env_t::easy_server = true;
				env_t::fps = std::min<uint32>(env_t::fps, 15);
			}
		}
	}
	reset_timer();
	clear_command_queue();
	settings.allow_player_change = 1;
	if (const translator::lang_info *lang = translator::get_lang()) {
		// The precision keeps just the first two characters of the language code.
		snprintf(settings.name_language_iso, sizeof(settings.name_language_iso), "%.2s", lang->iso.c_str());
	}
	nwc_auth_player_t::init_player_lock_server(this);
	last_active_player_nr = active_player_nr;
}

// Turns the lost network game into a local one in normal step mode. Callers return right after it,
// since the command queue has been emptied.
void karte_t::network_disconnect()
{
	dbg->warning("karte_t::network_disconnect()", "Lost synchronisation with server.");
	network_core_shutdown();
	// Window and ticker messages need a display; without one the log entry is the only notice.
	if (is_display_init()) {
		destroy_all_win(true);
		create_win(display_get_width() / 2 - 128, 40, new news_img("Lost synchronisation\nwith server."), w_info,
		    magic_none);
		ticker::add_msg(translator::translate("Lost synchronisation\nwith server."), koord::invalid,
		    color_idx_to_rgb(240));
	}
	clear_random_mode(INTERACTIVE_RANDOM);
	step_mode = NORMAL;
	reset_timer();
	clear_command_queue();
	last_active_player_nr = active_player_nr;
	// Asks the running loop to end while leaving the quit flag unset.
	finish_loop = true;
	env_t::quit_velmardon = false;
}
