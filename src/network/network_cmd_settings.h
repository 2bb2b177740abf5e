// The command that changes the settings of a running network game on every machine at once.
#pragma once

#include <memory>
#include <vector>

#include "dataobj/settings.h"
#include "network/network_cmd.h"

/// A change of the running game's settings, made on the server and applied at one sync step on every machine. It
/// carries only the fields that changed, so that a change made meanwhile by a tool is not undone.
class nwc_settings_t : public network_broadcast_world_command_t {
public:
	nwc_settings_t() : network_broadcast_world_command_t(NWC_SETTINGS, 0, 0) {}
	nwc_settings_t(uint32 sync_step, uint32 map_counter) :
	    network_broadcast_world_command_t(NWC_SETTINGS, sync_step, map_counter)
	{
	}

	/// A field that no game can hold (an impossible amount, a road table too long, a text too long for its
	/// field) fails the packet.
	void rdwr() override;
	const char *get_name() const override { return "nwc_settings_t"; }
	/// Only the server's own request is copied; a client's gives null.
	network_broadcast_world_command_t *clone(karte_t *world) override;
	/// Takes the changed fields into the world's settings and brings them into their limits.
	void do_command(karte_t *world) override;

	/// The change of the fields in which `edited` differs from `opened`; null when none does.
	static std::unique_ptr<nwc_settings_t> make(const settings_t &opened, const settings_t &edited);
	/// Asks, as the server, for the change to be made on every machine at the next sync step of the world.
	static void request(const karte_t *world, std::unique_ptr<nwc_settings_t> change);
	/// How many fields settings_t::visit_shared() walks.
	static uint32 field_count();

	/// The new values of the changed fields; the others are as a new record has them.
	settings_t values;
	/// By field of settings_t::visit_shared().
	std::vector<bool> changed = std::vector<bool>(field_count());
};
