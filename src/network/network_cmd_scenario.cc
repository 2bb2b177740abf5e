/*
 * Moves scenario texts, results and rule changes between the server's script and the clients. A
 * client's request_text reaches execute on the server, which calls the script and answers at once;
 * a result that comes later is sent by record_result, which the script calls by the name that init
 * registered, so init has to run first. The client files both kinds of answer in dynamic_string.
 * Rule changes take another way: send, then clone on the server, then do_command at the given sync
 * step.
 */
#include "network/network_cmd_scenario.h"

#include "dataobj/environment.h"
#include "network/network.h"
#include "network/network_packet.h"
#include "network/network_socket_list.h"
#include "script/api_function.h"
#include "script/api_param.h"
#include "script/dynamic_string.h"
#include "script/script.h"
#include "veldebug.h"
#include "velworld.h"

void nwc_scenario_t::rdwr()
{
	network_command_t::rdwr();
	packet->rdwr_short(what);
	packet->rdwr_short(won);
	packet->rdwr_short(lost);
	packet->rdwr_str(function);
	packet->rdwr_str(result);
}

void nwc_scenario_t::init(script_vm_t *script)
{
	HSQUIRRELVM vm = script->get_vm();
	sq_pushregistrytable(vm);
	script_api::register_method(vm, &nwc_scenario_t::record_result, "nwc_scenario_t_record_result");
	sq_poptop(vm);
}

// The client id was noted when the text was asked for, and the connection may have closed since,
// so it is checked again before sending.
bool nwc_scenario_t::record_result(const char *function, plainstring result, uint32 client_id)
{
	if (client_id >= socket_list_t::get_count()) {
		return false;
	}
	socket_info_t &info = socket_list_t::get_client(client_id);
	if (!info.is_active() || info.socket < 0) {
		return false;
	}
	nwc_scenario_t answer;
	// A client's execute records a text only under this value, so answers to plain CALL_FUNCTION
	// requests use it too.
	answer.what = CALL_FUNCTION_FORCED;
	answer.function = function;
	answer.result = result;
	return network_send_to(info.socket, answer);
}

void nwc_scenario_t::send_won_lost(uint16 won, uint16 lost)
{
	auto *cmd = new nwc_scenario_t();
	cmd->what = UPDATE_WON_LOST;
	cmd->won = won;
	cmd->lost = lost;
	network_send_all(cmd, true);
}

void nwc_scenario_t::send_open_window(const char *tab, uint8 player_nr)
{
	auto *cmd = new nwc_scenario_t();
	cmd->what = OPEN_SCEN_WIN;
	cmd->function = tab;
	network_send_all(cmd, false, player_nr);
}

void nwc_scenario_t::request_text(const char *function)
{
	auto *cmd = new nwc_scenario_t();
	cmd->what = CALL_FUNCTION_FORCED;
	cmd->function = function;
	network_send_server(cmd);
}

void nwc_scenario_t::execute(karte_t *world)
{
	scenario_t *scenario = world->get_scenario();
	if (!scenario || !scenario->is_scripted()) {
		return;
	}
	if (what == OPEN_SCEN_WIN) {
		// A server opens windows for its own script, never on a client's word.
		if (!env_t::server || socket_list_t::get_client_id(get_sender()) == 0) {
			scenario->open_info_win(function);
		}
		return;
	}
	if (!env_t::server) {
		if (what == UPDATE_WON_LOST) {
			scenario->update_won_lost(won, lost);
		}
		else if (what == CALL_FUNCTION_FORCED && function) {
			dynamic_string::record_result(function, result);
		}
		return;
	}
	script_vm_t *script = scenario->get_script();
	// On the server only requests for texts get past this point; an UPDATE_WON_LOST from a client
	// is dropped.
	if ((what != CALL_FUNCTION && what != CALL_FUNCTION_FORCED) || !script || !function) {
		return;
	}
	const uint32 client_id = socket_list_t::get_client_id(get_sender());
	if (client_id >= socket_list_t::get_count()) {
		return;
	}
	// The callback is prepared before the call, since the script may not finish within it. The
	// pushes follow the parameters of record_result: function, a place for the result, client id.
	if (script->intern_prepare_pending_callback("nwc_scenario_t_record_result", 2)) {
		script_api::param<const char *>::push(script->get_vm(), function.c_str());
		script_api::param<const char *>::push(script->get_vm(), "");
		script_api::param<uint32>::push(script->get_vm(), client_id);
		script->intern_store_pending_callback(4);
	}
	const char *text = dynamic_string::fetch_result(function, script, nullptr, what == CALL_FUNCTION_FORCED);
	// Cleared right after the call, so that this client's callback cannot stay attached to a later
	// one.
	script->clear_pending_callback();
	nwc_scenario_t answer;
	answer.what = CALL_FUNCTION_FORCED;
	answer.function = function;
	answer.result = text;
	network_send_to(get_sender(), answer);
}

void nwc_scenario_rules_t::rdwr()
{
	network_broadcast_world_command_t::rdwr();
	rule.rdwr(packet.get());
	packet->rdwr_bool(forbid);
}

network_broadcast_world_command_t *nwc_scenario_rules_t::clone(karte_t *)
{
	const uint32 sender = socket_list_t::get_client_id(get_sender());
	// The first test also turns away a sender that is not in the list at all.
	if (sender >= socket_list_t::get_count() || sender != 0) {
		dbg->warning("nwc_scenario_rules_t::clone", "rule change from a client ignored");
		return nullptr;
	}
	auto *copy = new nwc_scenario_rules_t(sync_step, map_counter);
	copy->rule = rule;
	copy->forbid = forbid;
	return copy;
}

void nwc_scenario_rules_t::do_command(karte_t *world)
{
	if (scenario_t *scenario = world->get_scenario()) {
		if (rule.is_clear_all()) {
			scenario->clear_rules();
		}
		else {
			scenario->intern_forbid(rule, forbid);
		}
	}
}

void nwc_scenario_rules_t::send(const karte_t *world, const scenario_t::forbidden_t &rule, bool forbid)
{
	// At sync step 400 the command is stamped 401, so it is due at a step the server has not yet
	// run.
	auto *cmd = new nwc_scenario_rules_t(world->get_sync_steps() + 1, world->get_map_counter());
	cmd->rule = rule;
	cmd->forbid = forbid;
	cmd->exec = true;
	network_send_all(cmd, false);
}
