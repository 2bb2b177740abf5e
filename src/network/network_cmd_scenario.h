// The commands that carry a scenario's texts, results and rules between the server, where its script runs, and
// the clients.
#pragma once

#include "dataobj/scenario.h"
#include "network/network_cmd.h"
#include "utils/plainstring.h"

class script_vm_t;

/// Script texts for clients, won and lost players, and the order to open the scenario window.
class nwc_scenario_t : public network_command_t {
public:
	enum : uint16 { CALL_FUNCTION = 1, CALL_FUNCTION_FORCED = 2, UPDATE_WON_LOST = 3, OPEN_SCEN_WIN = 4 };

	nwc_scenario_t() : network_command_t(NWC_SCENARIO) {}

	void rdwr() override;
	const char *get_name() const override { return "nwc_scenario_t"; }

	/// Registers "nwc_scenario_t_record_result" in the registry of the server's scenario host.
	static void init(script_vm_t *script);
	/// A late text for a client; false when the client has gone.
	static bool record_result(const char *function, plainstring result, uint32 client_id);
	/// From the server to every client, which does not run it itself.
	static void send_won_lost(uint16 won, uint16 lost);
	/// From the server to the clients of the player (15: all) and to itself.
	static void send_open_window(const char *tab, uint8 player_nr);
	/// A client's request for a text.
	static void request_text(const char *function);

	uint16 what = 0;
	uint16 won = 0;
	uint16 lost = 0;
	plainstring function;
	plainstring result;

protected:
	void execute(karte_t *world) override;
};

/// One change of the scenario's rules, or the clearing of all, made by the server's script and applied everywhere at
/// one sync step.
class nwc_scenario_rules_t : public network_broadcast_world_command_t {
public:
	nwc_scenario_rules_t() : network_broadcast_world_command_t(NWC_SCENARIO_RULES, 0, 0) {}
	nwc_scenario_rules_t(uint32 sync_step, uint32 map_counter)
	    : network_broadcast_world_command_t(NWC_SCENARIO_RULES, sync_step, map_counter)
	{
	}

	void rdwr() override;
	const char *get_name() const override { return "nwc_scenario_rules_t"; }
	/// Only the server's own request is copied; a client's gives null.
	network_broadcast_world_command_t *clone(karte_t *world) override;
	void do_command(karte_t *world) override;

	/// The server's change, for the next sync step on every machine.
	static void send(const karte_t *world, const scenario_t::forbidden_t &rule, bool forbid);

	scenario_t::forbidden_t rule;
	bool forbid = true;
};
