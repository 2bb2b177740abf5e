// Chat in network games: a client's message goes to the server, which vouches for the sender and passes it on.
#pragma once

#include <initializer_list>

#include "network/network_cmd.h"

/// A chat message to everybody, or to the player of one nickname. On the server the sender is the connection the
/// command came on: its name and company are checked there, whatever the packet claims.
class nwc_chat_t : public network_command_t {
public:
	/// The longest text kept, in bytes: what a news message holds.
	static constexpr size_t MAX_TEXT = 255;
	/// Messages a client may send in one window of CHAT_WINDOW_MS; more are dropped, so that one chatter cannot
	/// fill the other clients' send queues.
	static constexpr uint32 CHAT_BURST = 10;
	static constexpr uint32 CHAT_WINDOW_MS = 10000;

	nwc_chat_t() : network_command_t(NWC_CHAT) {}
	/// destination may be null: to everybody.
	nwc_chat_t(const char *text, sint8 plnr, const char *name, const char *destination = nullptr);

	void rdwr() override;
	void execute(karte_t *world) override;
	/// Shows the message on this machine as a news message.
	void add_message(karte_t *world) const;
	const char *get_name() const override { return "nwc_chat_t"; }

	/// Forgets every client's chat budget.
	static void reset_budgets();
	/// Writes one record of the chat log; no field can add fields or lines to it.
	static void log(std::initializer_list<const char *> fields);

	plainstring message;
	/// 0 to 14 a company, anything else none.
	sint8 plnr = -1;
	plainstring clientname;
	plainstring destination;
};
