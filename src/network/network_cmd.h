// The commands of network play: what server and clients tell each other, written into and read from packets.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "dataobj/koord3d.h"
#include "network/checklist.h"
#include "network/checksum.h"
#include "network/network_packet.h"
#include "utils/plainstring.h"
#include "veltool.h"
#include "veltypes.h"

class karte_t;
class player_t;
class tool_t;

/// A message of the protocol. It owns its packet; the sender's client id comes first on the wire.
class network_command_t {
public:
	enum : uint16 {
		NWC_INVALID = 0,
		NWC_GAMEINFO,
		NWC_NICK,
		NWC_CHAT,
		NWC_JOIN,
		NWC_SYNC,
		NWC_GAME,
		NWC_READY,
		NWC_TOOL,
		NWC_CHECK,
		NWC_PAKSETINFO,
		NWC_SERVICE,
		NWC_AUTH_PLAYER,
		NWC_CHG_PLAYER,
		NWC_SCENARIO,
		NWC_SCENARIO_RULES,
		NWC_STEP,
		NWC_SETTINGS,
		NWC_COUNT
	};

	/// A command made on this machine, stamped with its client id.
	explicit network_command_t(uint16 id);
	/// A command about to receive a packet.
	network_command_t();
	network_command_t(const network_command_t &) = delete;
	network_command_t &operator=(const network_command_t &) = delete;
	virtual ~network_command_t() = default;

	/// Writes the fields into the packet or reads them from it; each class calls the base first.
	virtual void rdwr();
	/// Runs a command that has arrived and takes it: it ends here, or a world command waits in the world's queue
	/// for its sync step.
	static void run(std::unique_ptr<network_command_t> cmd, karte_t *world);
	virtual const char *get_name() const { return "network_command_t"; }

	/// Takes the packet and reads the fields; false when the packet failed or was too short.
	bool receive(packet_t *p);
	/// Writes the fields once; later changes do not reach the packet.
	void prepare_to_send();
	/// Sends at once, waiting while the socket is full; the command stays with the caller.
	bool send(int sock);
	/// Null when the packet failed.
	packet_t *copy_packet() const;
	/// The socket the packet came on; -1 for a command never sent or received.
	int get_sender() const { return packet ? packet->get_sender() : -1; }
	packet_t *get_packet() const { return packet.get(); }
	uint16 get_id() const { return id; }
	uint32 get_our_client_id() const { return our_client_id; }
	bool is_ready() const { return ready; }

	/// The command of the packet's id filled from it, or null after a log line; takes the packet in every case.
	static network_command_t *read_from_packet(packet_t *p);

protected:
	/// What the command does on arrival.
	virtual void execute(karte_t *) {}

	std::unique_ptr<packet_t> packet;
	uint16 id;
	uint32 our_client_id;
	bool ready = false;
	/// Set by execute(): run() hands the command to the world's queue.
	bool for_world_queue = false;
};

/// A command for the world, executed at its sync step on every machine.
class network_world_command_t : public network_command_t {
public:
	network_world_command_t() = default;
	network_world_command_t(uint16 id, uint32 sync_step, uint32 map_counter);

	void rdwr() override;
	/// Queues the command in the world; drops it when it is too late or, on a server, of another map.
	void execute(karte_t *world) override;
	const char *get_name() const override { return "network_world_command_t"; }
	virtual void do_command(karte_t *) {}
	/// Whether a command that arrives too late may be dropped without leaving the game.
	virtual bool ignore_old_events() const { return false; }

	uint32 get_sync_step() const { return sync_step; }
	uint32 get_map_counter() const { return map_counter; }

	uint32 sync_step = 0;
	uint32 map_counter = 0;
};

/// A client's request that the server checks and, when allowed, sends to everybody for its next sync step.
class network_broadcast_world_command_t : public network_world_command_t {
public:
	network_broadcast_world_command_t() = default;
	network_broadcast_world_command_t(uint16 id, uint32 sync_step, uint32 map_counter) :
	    network_world_command_t(id, sync_step, map_counter)
	{
	}

	void rdwr() override;
	void execute(karte_t *world) override;
	/// The server's check: the copy to broadcast, or null.
	virtual network_broadcast_world_command_t *clone(karte_t *world) = 0;

	/// False: a request to the server; true: the server's copy, to run at sync_step.
	bool exec = false;
};

/// The server's checklist of one sync step, which the clients compare with their own.
class nwc_check_t : public network_world_command_t {
public:
	nwc_check_t() = default;
	nwc_check_t(uint32 sync_step, uint32 map_counter, const checklist_t &server_checklist, uint32 server_sync_step) :
	    network_world_command_t(NWC_CHECK, sync_step, map_counter), server_checklist(server_checklist),
	    server_sync_step(server_sync_step)
	{
	}

	/// A server refuses a check that a client sent.
	void rdwr() override;
	bool ignore_old_events() const override { return true; }
	const char *get_name() const override { return "nwc_check_t"; }

	checklist_t server_checklist;
	uint32 server_sync_step = 0;
};

/// How far the server has run; a client may run up to its step.
class nwc_step_t : public network_world_command_t {
public:
	nwc_step_t() = default;
	nwc_step_t(uint32 sync_step, uint32 map_counter) : network_world_command_t(NWC_STEP, sync_step, map_counter) {}

	/// A server refuses a step that a client sent.
	void rdwr() override;

	/// Not queued: the world has taken the step.
	void execute(karte_t *) override {}
	const char *get_name() const override { return "nwc_step_t"; }
};

/// Every machine saves and reloads the game at this step; the server sends the game to the joining client.
class nwc_sync_t : public network_world_command_t {
public:
	nwc_sync_t() = default;
	nwc_sync_t(uint32 sync_step, uint32 map_counter, uint32 client_id, uint32 new_map_counter) :
	    network_world_command_t(NWC_SYNC, sync_step, map_counter), client_id(client_id), new_map_counter(new_map_counter)
	{
	}

	/// A server refuses a synchronisation that a client sent: only the server orders one.
	void rdwr() override;
	void do_command(karte_t *world) override;
	const char *get_name() const override { return "nwc_sync_t"; }

	/// 0xFFFFFFFF for none.
	uint32 client_id = 0;
	uint32 new_map_counter = 0;

	/// On a client the sync step at which its game took the map counter it has: a check that the server sent for a
	/// later step belongs to the same map, or the client plays a game the server does not.
	static inline uint32 client_map_step = 0;

	/// Called on every machine as the synchronisation's saving and reloading begins (true) and as it has ended
	/// (false), on the server before its time is taken; a test's clock gives that work a known time there.
	static inline void (*work_hook)(bool begins) = nullptr;
};

/// A file that follows the packet on the same connection: the game preview (0 in a request, 0 in an answer: busy).
class nwc_gameinfo_t : public network_command_t {
public:
	nwc_gameinfo_t() : network_command_t(NWC_GAMEINFO) {}
	void rdwr() override;
	void execute(karte_t *world) override;
	const char *get_name() const override { return "nwc_gameinfo_t"; }

	uint32 len = 0;
};

/// The length of the game file that follows the packet.
class nwc_game_t : public network_command_t {
public:
	explicit nwc_game_t(uint32 len = 0) : network_command_t(NWC_GAME), len(len) {}
	void rdwr() override;
	const char *get_name() const override { return "nwc_game_t"; }

	uint32 len;
};

/// A player's nickname: a client's change, or the server's answer.
class nwc_nick_t : public network_command_t {
public:
	enum : uint8 { WELCOME = 0, CHANGE = 1, FAREWELL = 2 };

	explicit nwc_nick_t(const char *nick = nullptr, uint16 id = NWC_NICK) : network_command_t(id), nickname(nick) {}
	void rdwr() override;
	void execute(karte_t *world) override;
	const char *get_name() const override { return "nwc_nick_t"; }

	/// The server's notices of a client's arrival, renaming and leaving, shown on every machine.
	static void server_tools(karte_t *world, uint32 client_id, uint8 what, const char *nick);

	plainstring nickname;

protected:
	/// Replaces a missing, taken or reserved nickname by "Client#<id>"; true when it was accepted.
	bool check_nickname(uint32 client_id);
};

/// A client's wish to join, and the server's answer with the client id.
class nwc_join_t : public nwc_nick_t {
public:
	explicit nwc_join_t(const char *nick = nullptr) : nwc_nick_t(nick, NWC_JOIN) {}
	void rdwr() override;
	void execute(karte_t *world) override;
	const char *get_name() const override { return "nwc_join_t"; }

	uint32 client_id = 0;
	/// 1: the join goes ahead, 0: refused.
	uint8 answer = 0;

	/// The socket of the client whose join is under way; -1 for none.
	static inline int pending_join_client = -1;

	/// The "server_join_share" setting: joins from all addresses together wait so that their synchronisations take
	/// at most this percentage of the server's time; 100 for no bound.
	static inline uint32 server_join_share = 10;

	/// Whether the server may take a join now: every join saves and reloads the game on every machine, so after a
	/// synchronisation that took t ms the next join waits until those t ms are at most `server_join_share`
	/// percent of the time since it began.
	static bool server_has_time_for_join(uint32 now);
	/// The synchronisation that began at `began` has ended at `now`.
	static void note_synchronisation(uint32 began, uint32 now);
	static void forget_synchronisations() { last_sync_ms = 0; }

private:
	static inline uint32 last_sync_end = 0, last_sync_ms = 0;
};

/// A machine that has reloaded the game reports; the server's answer lets a client run again.
class nwc_ready_t : public network_command_t {
public:
	nwc_ready_t(uint32 sync_step = 0, uint32 map_counter = 0, const checklist_t &checklist = {}) :
	    network_command_t(NWC_READY), sync_step(sync_step), map_counter(map_counter), checklist(checklist)
	{
	}
	void rdwr() override;
	void execute(karte_t *world) override;
	const char *get_name() const override { return "nwc_ready_t"; }

	/// Keeps the newest seven.
	static void append_map_counter(uint32 map_counter);
	static void clear_map_counters()
	{
		all_map_counters.clear();
		recent_syncs.fill({});
	}
	/// The server's synchronisation at that sync step gave the map that counter. Joins in consecutive steps make
	/// more than seven synchronisations while a client runs behind the server; its reports name one of them.
	static void note_map_counter_at(uint32 sync_step, uint32 map_counter);

	uint32 sync_step, map_counter;
	checklist_t checklist;

	/// Newest first.
	static inline std::vector<uint32> all_map_counters;

private:
	struct sync_record_t {
		uint32 sync_step, map_counter;
		bool used;
	};
	/// Whether the report names a synchronisation the server ran within the steps its checklists cover.
	bool names_recent_sync() const;
	/// Indexed by sync step modulo 64, as the world's checklists.
	static inline std::array<sync_record_t, 64> recent_syncs;
};

/// The pak set comparison with a server: the client asks for one object at a time, the server answers with its key
/// and checksum. One comparison runs at a time.
class nwc_pakset_info_t : public network_command_t {
public:
	enum : uint8 {
		CL_INIT = 0,
		CL_WANT_NEXT = 1,
		CL_QUIT = 2,
		SV_ERROR = 10,
		SV_PAKSET = 11,
		SV_DATA = 12,
		SV_LAST = 19
	};

	explicit nwc_pakset_info_t(uint8 flag = CL_INIT) : network_command_t(NWC_PAKSETINFO), flag(flag) {}
	void rdwr() override;
	void execute(karte_t *world) override;
	const char *get_name() const override { return "nwc_pakset_info_t"; }

	uint8 flag;
	plainstring name;
	std::unique_ptr<checksum_t> checksum;

	/// The socket of the client being served; -1 for none.
	static inline int server_receiver = -1;
	/// How many objects were sent to it.
	static inline uint32 server_position = 0;
};

/// One use of a tool by a player at a position, run on every machine at the same sync step.
class nwc_tool_t : public network_broadcast_world_command_t {
public:
	static constexpr uint16 CUSTOM_DATA_SIZE = 256;

	nwc_tool_t() = default;
	/// The sender's command: the tool's id, parameter, flags and own data, with this machine's checklist.
	nwc_tool_t(player_t *player, tool_t *tool, koord3d pos, uint32 sync_step, uint32 map_counter, bool init);
	/// The server's copy of a request.
	nwc_tool_t(const nwc_tool_t &request);
	~nwc_tool_t() override;

	void rdwr() override;
	network_broadcast_world_command_t *clone(karte_t *world) override;
	void do_command(karte_t *world) override;
	/// Only the message tool's notices may come late.
	bool ignore_old_events() const override;
	const char *get_name() const override { return "nwc_tool_t"; }
	/// Creates the tool of tool_id with the command's parameter and data; null when there is no such tool.
	tool_t *init_tool();
	/// What makes a client's request unfit for any tool (a position off the map, a way type or parameter that no
	/// tool takes, a company it may not name), or null.
	const char *check_client_request(const karte_t *world) const;

	/// Makes a new tool by its id (the tool registry's create_tool); the caller owns it.
	static inline tool_t *(*tool_factory)(int id) = create_tool;

	checklist_t last_checklist;
	uint32 last_sync_step = 0;
	plainstring defpar;
	uint32 client = 0;
	uint32 callback_id = 0;
	uint16 tool_id = 0;
	uint16 wt = 0;
	koord3d pos = koord3d::invalid;
	uint8 flags = 0;
	uint8 plnr = 255;
	bool init = false;
	uint8 custom_data[CUSTOM_DATA_SIZE] = {};
	uint16 custom_data_size = 0;

private:
	tool_t *tool = nullptr;
};

#include "network/network_cmd_player.h"
