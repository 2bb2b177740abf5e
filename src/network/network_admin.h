// The administration service of a server: an operator's program logs in over the game protocol and asks.
#pragma once

#include <memory>
#include <vector>

#include "network/network_cmd.h"
#include "network/network_socket_list.h"

/// One request or answer of the service. Only the server acts on it, and only a connection that has logged in
/// with the administration password (env_t::server_admin_pw) may ask anything but to log in.
class nwc_service_t : public network_command_t {
public:
	enum : uint32 {
		SRVC_LOGIN_ADMIN = 0,
		SRVC_ANNOUNCE_SERVER = 1,
		SRVC_GET_CLIENT_LIST = 2,
		SRVC_KICK_CLIENT = 3,
		SRVC_BAN_CLIENT = 4,
		SRVC_GET_BLACK_LIST = 5,
		SRVC_BAN_IP = 6,
		SRVC_UNBAN_IP = 7,
		SRVC_ADMIN_MSG = 8,
		SRVC_SHUTDOWN = 9,
		SRVC_FORCE_SYNC = 10,
		SRVC_GET_COMPANY_LIST = 11,
		SRVC_GET_COMPANY_INFO = 12,
		SRVC_UNLOCK_COMPANY = 13,
		SRVC_REMOVE_COMPANY = 14,
		SRVC_MAX
	};

	/// The longest answer text, so that it fits into one packet.
	static constexpr size_t MAX_TEXT = 7936;

	explicit nwc_service_t(uint32 flag = SRVC_LOGIN_ADMIN, uint32 number = 0, const char *text = nullptr) :
	    network_command_t(NWC_SERVICE), flag(flag), number(number), text(text)
	{
	}

	void rdwr() override;
	void execute(karte_t *world) override;
	const char *get_name() const override { return "nwc_service_t"; }

	/// The report of the companies: of all slots in short, or of one slot in full.
	static std::string company_report(const karte_t *world, uint32 slot);
	/// Whether the login's password is the configured one, in time that does not depend on where they differ.
	static bool password_matches(const char *login);

	uint32 flag;
	uint32 number;
	plainstring text;
	/// Read from an answer.
	std::unique_ptr<std::vector<std::unique_ptr<socket_info_t>>> socket_info;
	std::unique_ptr<address_list_t> address_list;

private:
	/// Whether a login of this connection may be checked now; counts a wrong one and drops a guesser.
	bool check_login(uint32 client);
};
