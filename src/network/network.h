// The connection layer of network play: listening, connecting, receiving commands and sending them on.
#pragma once

#include <string>

#include "veltypes.h"

class karte_t;
class network_command_t;

/// The port this machine serves on; 0 when it is no server.
inline uint16 network_server_port = 0;
/// The default game port.
constexpr int NETWORK_DEFAULT_PORT = 13353;

void network_set_client_id(uint32 id);
/// This machine's client id, stamped into every command it makes; 0 on a server.
uint32 network_get_client_id();
/// Whether the module is in use: after the first connect or server start, until the shutdown.
bool network_is_active();
/// Puts the module in use for a connection of this machine's own.
void network_activate();

/// A connection to "host", "host:port", "[v6]" or "[v6]:port" from each address of env_t::listen in turn, or -1 with
/// err pointing to a text that holds until the next call.
int network_open_address(const char *address, const char *&err);
/// Opens the listening sockets on every address of env_t::listen; a failure to do so ends the program.
bool network_init_server(int port);
/// Drops every received command and every client; a server keeps listening.
void network_reset_server();
/// Waits up to the time-out for activity, accepts and receives; the oldest received command or null (caller owns).
network_command_t *network_check_activity(karte_t *world, int timeout_ms);
/// The oldest received command without looking at the sockets.
network_command_t *network_get_received_command();
/// Lets the send queues of the sockets that can take data run.
void network_process_send_queues(int timeout_ms);
/// True on a server; on a client false once the server connection is gone.
bool network_check_server_connection();
/// Copies to the clients that have the player unlocked (15 or more: all); on a server also to itself unless
/// exclude_self. Takes the command.
void network_send_all(network_command_t *cmd, bool exclude_self, uint8 player_nr = 255);
/// To the server; the server queues it for itself. Takes the command.
void network_send_server(network_command_t *cmd);
/// Queues a copy to the connection of the socket, bounded like every send queue; false when there is none.
bool network_send_to(int sock, network_command_t &cmd);
/// A server's new sync step: each client may send its share of commands again.
void network_new_step();
/// Whether a client in this state may send a command of this id to a server: before the join only the game
/// information and the join, after it no join and nothing that only a server sends.
bool network_command_allowed(uint8 state, uint16 id);
/// Closes everything; afterwards this machine is neither server nor client.
void network_core_shutdown();

/// Asks an address service for this machine's external address. False when there is none to ask.
bool prepare_for_server(char *address, char *alternative, int port);
/// There is no port forwarding to undo on this platform.
void remove_port_forwarding(int port);

/// Joins the server's game: on success (null) the game is in "client<id>-network.sve" in the current folder and the
/// server connection plays. Otherwise the error text. A join that a window has made for the address (the join dialog,
/// the window of a "net:" name) is taken as it is; any other waits here, each of its waits bounded.
const char *network_connect(const char *address, karte_t *world);
/// Asks a server for the preview of its game. Null or the error text.
const char *network_gameinfo(const char *address, class gameinfo_t *info);
/// Compares this machine's pak set with the server's, object by object, and appends the report of the differences
/// (a help text; only its title when there are none). Failures are only logged.
void network_compare_pakset_with_server(const char *address, std::string &report);
/// The server's sending of a file to a client, announced by the game command. Null or the error text.
const char *network_send_file(uint32 client_id, const char *path);
/// Receives length raw bytes into the file save_as, which it replaces, each piece within timeout_ms and all of
/// them within env_t::network_transfer_timeout; a file longer than env_t::network_max_game_file_mib is refused.
/// Null or the error text.
const char *network_receive_file(int sock, const char *save_as, sint64 length, int timeout_ms);
