// The company commands of network play: passwords and unlocking, creating and removing companies.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "network/network_cmd.h"
#include "network/network_socket_list.h"
#include "network/pwd_hash.h"

/// Identifies a player's connection by address and nickname.
struct connection_info_t {
	net_address_t address;
	plainstring nickname;

	/// Masks and address texts are not compared.
	bool operator==(const connection_info_t &other) const
	{
		return address.ip == other.address.ip && nickname == other.nickname;
	}
};

/// Sets a company's password or unlocks a company; as the server's answer it carries the receiver's unlock set.
class nwc_auth_player_t : public network_command_t {
public:
	nwc_auth_player_t() : network_command_t(NWC_AUTH_PLAYER) {}
	nwc_auth_player_t(uint8 plnr, const pwd_hash_t &hash) : network_command_t(NWC_AUTH_PLAYER), hash(hash), plnr(plnr) {}

	void rdwr() override;
	void execute(karte_t *world) override;
	const char *get_name() const override { return "nwc_auth_player_t"; }

	/// On the server after loading: every company is locked unless its hash is the stored one.
	static void init_player_lock_server(karte_t *world);

private:
	/// A client's attempt at the company's password, limited per client and per address: after a wrong one the
	/// next waits, and too many drop the client and lock its address out for a while.
	bool check_password(socket_info_t &info, const player_t *player) const;

public:

	/// All zero is the empty password; only hashes ever travel.
	pwd_hash_t hash;
	/// Bit n: company n is unlocked for the receiver.
	uint16 unlock = 0;
	/// 255 in an answer.
	uint8 plnr = 255;
};

/// Creates or removes a company, or toggles free play, at one sync step on every machine.
class nwc_chg_player_t : public network_broadcast_world_command_t {
public:
	enum : uint8 { CREATE = 1, TOGGLE_FREEPLAY = 2, DELETE = 3 };

	nwc_chg_player_t() = default;
	nwc_chg_player_t(uint32 sync_step, uint32 map_counter, uint8 cmd, uint8 plnr, uint16 param = 0,
	    bool scripted_call = false) :
	    network_broadcast_world_command_t(NWC_CHG_PLAYER, sync_step, map_counter), cmd(cmd), plnr(plnr), param(param),
	    scripted_call(scripted_call)
	{
	}

	void rdwr() override;
	network_broadcast_world_command_t *clone(karte_t *world) override;
	void do_command(karte_t *world) override;
	const char *get_name() const override { return "nwc_chg_player_t"; }

	/// The world has removed the company of the slot: its founder and active clients are forgotten.
	static void company_removed(uint8 slot);

	uint8 cmd = 0;
	uint8 plnr = 0;
	uint16 param = 0;
	bool scripted_call = false;
	/// On the server, the founder of a company being created; not on the wire.
	std::unique_ptr<connection_info_t> pending_company_creator;

	static inline std::array<std::unique_ptr<connection_info_t>, 15> company_creator;
	static inline std::array<std::vector<connection_info_t>, 15> company_active_clients;
};
