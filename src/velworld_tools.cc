// Tools on the world side: selecting and working them here or as network commands, and the command queue.
#include <algorithm>
#include <deque>
#include <memory>

#include "dataobj/environment.h"
#include "network/network_cmd.h"
#include "obj/zeiger.h"
#include "player/velplayer.h"
#include "utils/log.h"
#include "utils/velrandom.h"
#include "veltool.h"
#include "velsys.h"
#include "velworld.h"

namespace {

/// Ordered by sync step; the queue owns its commands.
std::deque<std::unique_ptr<network_world_command_t>> command_queue;

/// The simple tools that a locked player may still select: change player and send message.
constexpr uint16 TOOL_CHANGE_PLAYER = 8220, TOOL_ADD_MESSAGE = 8224;

} // namespace

void nwc_tool_t::do_command(karte_t *world)
{
	player_t *player = world->get_player(player_nr);
	if (init) {
		world->local_set_tool(tool, player);
		return;
	}
	tool->flags |= tool_t::WFL_LOCAL;
	tool->work(player, pos);
	tool->flags = 0;
}

void karte_t::set_tool(tool_t *tool, player_t *player)
{
	if (get_random_mode() & LOAD_RANDOM) {
		dbg->warning("karte_t::set_tool()", "Ignored tool %i during loading.", tool->get_id());
		return;
	}
	const bool scenario_tool = tool->flags & tool_t::WFL_NO_CHK;
	if (!scenario_tool && !(tool->is_init_network_save() && tool->is_work_network_save()) && player &&
	    player->is_locked() && tool->get_id() != TOOL_CHANGE_PLAYER && tool->get_id() != TOOL_ADD_MESSAGE) {
		// The password window comes with the player windows; until it is entered the tool stays unselected.
		return;
	}
	if (!env_t::networkmode || tool->is_init_network_save()) {
		local_set_tool(tool, player);
		return;
	}
	// The server sends every command back to all machines; a machine serving itself queues it for a later step.
	command_queue_append(new nwc_tool_t(sync_steps + env_t::server_frames_ahead, map_counter,
	    last_checklists[sync_steps % 64], sync_steps, tool, sp2num(player), get_cursor_pos(), true));
}

void karte_t::local_set_tool(tool_t *tool, player_t *player)
{
	tool->flags |= tool_t::WFL_LOCAL;
	const bool ok = tool->init(player);
	if (player && ok && !(tool->flags & tool_t::WFL_SCRIPT)) {
		set_dirty();
		const uint8 slot = sp2num(player) & 15;
		tool_t *old = selected_tool[slot];
		if (old && old != tool) {
			old->flags = tool_t::WFL_LOCAL;
			old->exit(player);
			old->flags = 0;
		}
		if (player == active_player && cursor) {
			const koord3d at = cursor->get_pos();
			cursor->change_pos(koord3d::invalid);
			tool->init_cursor(cursor.get());
			if (at != koord3d::invalid && tool->check_valid_pos(at.get_2d())) {
				cursor->change_pos(at);
			}
		}
		selected_tool[slot] = tool;
	}
	tool->flags = 0;
}

const char *karte_t::call_work(tool_t *tool, player_t *player, koord3d pos, bool &suspended)
{
	if (env_t::networkmode && !tool->is_work_network_save() && !tool->is_work_here_network_save(player, pos)) {
		command_queue_append(new nwc_tool_t(sync_steps + env_t::server_frames_ahead, map_counter,
		    last_checklists[sync_steps % 64], sync_steps, tool, sp2num(player), pos, false));
		suspended = true;
		tool->init(player);
		return nullptr;
	}
	tool->flags |= tool_t::WFL_LOCAL;
	const char *result = tool->work(player, pos);
	tool->flags = 0;
	suspended = false;
	return result;
}

// The command queue

void karte_t::command_queue_append(network_world_command_t *cmd) const
{
	const auto after = std::find_if(command_queue.begin(), command_queue.end(),
	    [&](const auto &queued) { return queued->get_sync_step() > cmd->get_sync_step(); });
	command_queue.emplace(after, cmd);
}

uint32 karte_t::get_next_command_step() const
{
	return command_queue.empty() ? 0xFFFFFFFFu : command_queue.front()->get_sync_step();
}

void karte_t::clear_command_queue() const
{
	command_queue.clear();
}

void karte_t::process_network_commands(sint32 *ms_difference)
{
	if (ms_difference) {
		*ms_difference = 0;
	}
	// Receiving and sending through the sockets belong to the network layer; here the due commands run.
	while (!command_queue.empty() && command_queue.front()->get_sync_step() <= sync_steps) {
		std::unique_ptr<network_world_command_t> cmd = std::move(command_queue.front());
		command_queue.pop_front();
		do_network_world_command(cmd.get());
	}
}

void karte_t::do_network_world_command(network_world_command_t *cmd)
{
	if (cmd->get_sync_step() < sync_steps) {
		if (!cmd->ignore_old_events()) {
			dbg->warning("karte_t::do_network_world_command()", "wanted to do_command(%d) in the past", cmd->get_id());
			network_disconnect();
		}
		return;
	}
	if (cmd->get_map_counter() != map_counter) {
		dbg->warning("karte_t::do_network_world_command()", "wanted to do_command(%d) from another world",
		    cmd->get_id());
		return;
	}
	if (cmd->get_id() == network_world_command_t::NWC_TOOL) {
		const auto *tool_cmd = static_cast<const nwc_tool_t *>(cmd);
		const uint32 c = tool_cmd->checklist_step;
		if (sync_steps < c + 64 && !(tool_cmd->checklist == last_checklists[c % 64])) {
			char buf[256] = {};
			tool_cmd->checklist.print(buf, sizeof(buf), "server");
			last_checklists[c % 64].print(buf, sizeof(buf), "executor");
			dbg->warning("karte_t::do_network_world_command()",
			    "skipping command due to checklist mismatch : sync_step=%u %s", c, buf);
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
		const checklist_t &own = last_checklists[cmd->get_sync_step() % 64];
		char buf[256] = {};
		check->server_checklist.print(buf, sizeof(buf), "server");
		own.print(buf, sizeof(buf), "client");
		dbg->warning("karte_t::do_network_world_command()", "sync_step=%u  %s", cmd->get_sync_step(), buf);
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
	sync_steps = sync_steps_barrier = s;
	const uint32 per_step = std::max<uint32>(settings.frames_per_step, 1);
	steps = static_cast<sint32>(s / per_step);
	network_frame_count = static_cast<uint8>(s % per_step);
	dbg->warning("karte_t::network_game_set_pause()", "steps=%d sync_steps=%d pause=%d", steps, s, pause);
	if (pause) {
		if (!env_t::server) {
			reset_timer();
			step_mode = PAUSE_FLAG | FIX_RATIO;
		}
		return;
	}
	step_mode = FIX_RATIO;
	reset_timer();
	if (!env_t::server) {
		next_step_time = dr_time() + (env_t::additional_client_frames_behind + env_t::server_frames_ahead) *
		                                 fix_ratio_frame_time * 3 / 2;
	}
}

void karte_t::network_disconnect()
{
	dbg->warning("karte_t::network_disconnect()", "Lost synchronisation with server.");
	env_t::networkmode = false;
	clear_random_mode(INTERACTIVE_RANDOM);
	step_mode = NORMAL;
	reset_timer();
	clear_command_queue();
	last_active_player_nr = active_player_nr;
	finish_loop = true;
}
