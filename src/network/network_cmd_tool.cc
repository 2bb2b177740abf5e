#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dataobj/environment.h"
#include "dataobj/scenario.h"
#include "network/network.h"
#include "network/network_cmd.h"
#include "network/network_socket_list.h"
#include "player/velplayer.h"
#include "script/script.h"
#include "utils/log.h"
#include "veltool.h"
#include "veltool_numbers.h"
#include "velworld.h"

namespace {

constexpr uint16 TOOL_ADD_MESSAGE = 0x2020;
constexpr uint16 TOOL_CHANGE_CITY_SIZE = 0x100A;
/// Shows a scenario's refusal to the sending player.
constexpr uint16 TOOL_ERROR_MESSAGE = 0x1025;

/// Outside a scripted scenario these always act for the public player.
bool is_editor_tool(uint16 id)
{
	static constexpr uint16 editor_tools[] = {0x100A, 0x1016, 0x1017, 0x1018, 0x1019, 0x101A, 0x101D, 0x2003, 0x2006,
	    0x2012};
	return std::find(std::begin(editor_tools), std::end(editor_tools), id) != std::end(editor_tools);
}

bool has_scripted_scenario(const karte_t *world)
{
	return world->get_scenario() && world->get_scenario()->is_scripted();
}

/// The longest parameter a client may give a tool.
constexpr size_t MAX_CLIENT_PARAMETER = 1024;
/// The type bit of the server's own notices.
constexpr long SERVER_NOTICE = 0x8000;

bool is_known_waytype(uint16 wt)
{
	static constexpr uint16 known[] = {uint16(invalid_wt), ignore_wt, road_wt, track_wt, water_wt, overheadlines_wt,
	    monorail_wt, maglev_wt, tram_wt, narrowgauge_wt, air_wt, powerline_wt, any_wt};
	return std::find(std::begin(known), std::end(known), wt) != std::end(known);
}

} // namespace

const char *nwc_tool_t::check_client_request(const karte_t *world) const
{
	if (!init && pos != koord3d::invalid && !world->is_within_limits(pos.get_2d())) {
		return "a position outside the map";
	}
	if (!is_known_waytype(wt)) {
		return "an unknown way type";
	}
	if (defpar && strlen(defpar) > MAX_CLIENT_PARAMETER) {
		return "a parameter too long";
	}
	if (tool_id == TOOL_ADD_MESSAGE && defpar && (strtol(defpar, nullptr, 10) & SERVER_NOTICE)) {
		return "a notice only the server gives";
	}
	if (plnr >= 15 && tool_id != TOOL_ADD_MESSAGE) {
		return "no company or the server's own";
	}
	return nullptr;
}

namespace {

} // namespace

nwc_tool_t::nwc_tool_t(player_t *player, tool_t *t, koord3d pos, uint32 sync_step, uint32 map_counter, bool init) :
    network_broadcast_world_command_t(NWC_TOOL, sync_step, map_counter), pos(pos), init(init)
{
	plnr = player ? karte_t::sp2num(player) : 255;
	tool_id = t->get_id();
	wt = uint16(t->get_waytype());
	defpar = t->get_default_param(player);
	flags = t->flags;
	callback_id = t->callback_id;
	if (const karte_t *world = karte_t::world) {
		last_sync_step = world->get_sync_steps();
		// A client one step ahead of the server after a check names the step the server has run: the server
		// compares the checklists of a step it has, and never takes the request for one from the future.
		if (env_t::networkmode && !env_t::server) {
			last_sync_step = std::min(last_sync_step, world->get_server_sync_steps());
		}
		last_checklist = world->get_checklist_at(last_sync_step);
	}
	if (player) {
		memory_rw_t custom(custom_data, CUSTOM_DATA_SIZE, true);
		t->rdwr_custom_data(&custom);
		custom_data_size = uint16(custom.get_position());
	}
}

nwc_tool_t::nwc_tool_t(const nwc_tool_t &request) :
    network_broadcast_world_command_t(NWC_TOOL, request.sync_step, request.map_counter),
    defpar(request.defpar), callback_id(request.callback_id), tool_id(request.tool_id), wt(request.wt),
    pos(request.pos), flags(request.flags), plnr(request.plnr), init(request.init),
    custom_data_size(request.custom_data_size)
{
	std::copy_n(request.custom_data, CUSTOM_DATA_SIZE, custom_data);
	client = socket_list_t::get_client_id(request.get_sender());
}

nwc_tool_t::~nwc_tool_t()
{
	delete tool;
}

void nwc_tool_t::rdwr()
{
	network_broadcast_world_command_t::rdwr();
	packet->rdwr_long(last_sync_step);
	last_checklist.rdwr(packet.get());
	packet->rdwr_byte(plnr);
	sint16 x = pos.x, y = pos.y;
	sint8 z = pos.z;
	packet->rdwr_short(x);
	packet->rdwr_short(y);
	packet->rdwr_byte(z);
	pos = koord3d(x, y, z);
	packet->rdwr_short(tool_id);
	packet->rdwr_short(wt);
	packet->rdwr_str(defpar);
	packet->rdwr_bool(init);
	packet->rdwr_long(client);
	packet->rdwr_byte(flags);
	packet->rdwr_long(callback_id);
	if (packet->is_saving()) {
		packet->rdwr(custom_data, custom_data_size);
	}
	else {
		// The rest of the packet; more than the buffer holds is cut.
		const uint32 rest = packet->get_size() - std::min<uint32>(packet->get_position(), packet->get_size());
		custom_data_size = uint16(std::min<uint32>(rest, CUSTOM_DATA_SIZE));
		packet->rdwr(custom_data, custom_data_size);
	}
	dbg->message("nwc_tool_t::rdwr", "rdwr id=%d client=%d plnr=%d pos=%s tool_id=%d defpar=%s init=%d flags=%d", id,
	    client, plnr, pos.get_str(), tool_id, defpar ? defpar.c_str() : "", init, flags);
}

tool_t *nwc_tool_t::init_tool()
{
	delete tool;
	tool = tool_factory ? tool_factory(tool_id) : nullptr;
	if (tool) {
		tool->default_param = defpar;
		// A command without the tool's own data (one made without a player) leaves the tool as it starts: read
		// from no bytes, a two-click tool would take the map's corner for its first click.
		if (custom_data_size > 0) {
			memory_rw_t custom(custom_data, custom_data_size, false);
			tool->rdwr_custom_data(&custom);
		}
	}
	return tool;
}

bool nwc_tool_t::ignore_old_events() const
{
	return tool_id == TOOL_ADD_MESSAGE;
}

network_broadcast_world_command_t *nwc_tool_t::clone(karte_t *world)
{
	const uint32 sender = socket_list_t::get_client_id(get_sender());
	if (sender >= socket_list_t::get_count()) {
		return nullptr;
	}
	if (sender != 0 && !is_tool_id(tool_id)) {
		// The client's fault, not this program's: a refusal, bounded like every other, and no error.
		network_refuse_command(sender, "refused tool %d from client %d: no tool has that number", tool_id, sender);
		return nullptr;
	}
	tool_t *t = init_tool();
	if (!t || (init ? t->is_init_network_save() : t->is_work_network_save())) {
		return nullptr;
	}
	const uint64 peer = socket_list_t::get_client(sender).peer_key;
	if (sender != 0) {
		// Only the server may issue scenario tools, and only its own scripts change a city by more than a
		// player's command may.
		flags &= ~tool_t::WFL_NO_CHK;
		if (tool_id == TOOL_CHANGE_CITY_SIZE) {
			flags &= ~tool_t::WFL_SCRIPT;
		}
		if (const char *fault = check_client_request(world)) {
			network_log_peer(peer, peer_log_t::command, "refused tool %d from client %d: %s", tool_id, sender, fault);
			return nullptr;
		}
	}
	if (!(flags & tool_t::WFL_NO_CHK)) {
		const bool scripted = has_scripted_scenario(world);
		if (!scripted && is_editor_tool(tool_id)) {
			plnr = 1;
		}
		if (plnr < 15 && !world->get_player(plnr)) {
			// An empty or wound-up slot: every machine would run the tool without a player. No tool founds a
			// company (that is the company command's), so only a notice may still go out, as from no company.
			if (tool_id != TOOL_ADD_MESSAGE) {
				network_log_peer(peer, peer_log_t::command, "client %d: tool %d for slot %d, which holds no company",
				    sender, tool_id, plnr);
				return nullptr;
			}
			plnr = 15;
		}
		if (plnr < 15) {
			socket_info_t &info = socket_list_t::get_client(sender);
			if (info.is_player_unlocked(plnr)) {
				auto &active = nwc_chg_player_t::company_active_clients[plnr];
				const connection_info_t who{info.address, info.nickname};
				if (std::find(active.begin(), active.end(), who) == active.end()) {
					active.push_back(who);
				}
			}
			else if (tool_id == TOOL_ADD_MESSAGE) {
				plnr = 15;
			}
			else {
				network_log_peer(
				    peer, peer_log_t::command, "client %d not allowed to act as player %d", sender, plnr);
				return nullptr;
			}
		}
		if (scripted) {
			const scenario_t *scenario = world->get_scenario();
			player_t *player = plnr < 15 ? world->get_player(plnr) : nullptr;
			if (!scenario->is_tool_allowed(player, tool_id, sint16(wt))) {
				network_log_peer(peer, peer_log_t::command, "client %d: tool_id=%d  wt=%d tool not allowed", sender,
				    tool_id, wt);
				return nullptr;
			}
			if (!init) {
				const char *err = scenario->is_work_allowed_here(player, tool_id, sint16(wt), pos);
				// A drag is also asked about the start it already has.
				const auto *two_click = dynamic_cast<const two_click_tool_t *>(t);
				if (!err && two_click && !two_click->is_first_click()) {
					err = scenario->is_work_allowed_here(player, tool_id, sint16(wt), two_click->get_start());
				}
				if (err) {
					auto *refusal = new nwc_tool_t(*this);
					refusal->tool_id = TOOL_ERROR_MESSAGE;
					refusal->defpar = err;
					refusal->custom_data_size = 0;
					refusal->last_sync_step = world->get_sync_steps();
					refusal->last_checklist = world->get_checklist_at(refusal->last_sync_step);
					dbg->message("nwc_tool_t::clone", "send sync_steps=%d  tool_id=%d  error=%s",
					    refusal->last_sync_step, tool_id, err);
					return refusal;
				}
			}
		}
	}
	auto *copy = new nwc_tool_t(*this);
	copy->last_sync_step = world->get_sync_steps();
	copy->last_checklist = world->get_checklist_at(copy->last_sync_step);
	dbg->message("nwc_tool_t::clone", "send sync_steps=%d  tool_id=%d %s", copy->last_sync_step, tool_id,
	    init ? "init" : "work");
	return copy;
}

void nwc_tool_t::do_command(karte_t *world)
{
	if (!tool && !init_tool()) {
		return;
	}
	dbg->message("nwc_tool_t::do_command", "steps %d tool_id %d %s", sync_step, tool_id, init ? "init" : "work");
	const bool local = client == network_get_client_id();
	player_t *player = plnr < 15 ? world->get_player(plnr) : nullptr;
	if (plnr < 15 && !player) {
		// The company was wound up after the server passed the command: every machine skips it alike.
		dbg->warning("nwc_tool_t::do_command", "tool %d for slot %d, which holds no company: skipped", tool_id, plnr);
		if (local && callback_id != 0) {
			if (init) {
				suspended_scripts_t::tell_return_value(callback_id, false);
			}
			else {
				suspended_scripts_t::tell_return_value(callback_id, "No company in this slot.");
			}
		}
		return;
	}
	bool init_ok = true;
	if (!init) {
		tool->flags = 0;
		init_ok = tool->init(player);
	}
	if (custom_data_size > 0) {
		memory_rw_t custom(custom_data, custom_data_size, false);
		tool->rdwr_custom_data(&custom);
	}
	tool->flags = local ? (flags | tool_t::WFL_LOCAL) : (flags & ~tool_t::WFL_LOCAL);
	dbg->message("nwc_tool_t::do_command", "id=%d init=%d defpar=%s flag=%d", tool_id & 0xFFF, init,
	    defpar ? defpar.c_str() : "", tool->flags);
	bool init_result = false;
	const char *err = nullptr;
	if (init) {
		init_result = tool->init(player);
	}
	else if (init_ok) {
		// A preview of temporary grounds must not stand in the way of the work; an initialisation (a notice, a
		// join) leaves a pending drag as it is.
		if (auto *shown = dynamic_cast<two_click_tool_t *>(world->get_tool(world->get_active_player_nr()));
		    shown && shown->remove_preview_necessary()) {
			shown->cleanup(true);
		}
		err = tool->work(player, pos);
		if (err) {
			dbg->message("nwc_tool_t::do_command", "failed with '%s'", err);
		}
		if (local && callback_id == 0 && player) {
			player->tell_tool_result(tool, pos, err);
		}
		tool->exit(player);
	}
	else {
		err = "Init was not succesfull, returned false.";
	}
	// The script that sent the command waits for its answer.
	if (local && callback_id != 0) {
		if (init) {
			suspended_scripts_t::tell_return_value(callback_id, init_result);
		}
		else {
			suspended_scripts_t::tell_return_value(callback_id, err);
		}
	}
	tool->flags = 0;
}
