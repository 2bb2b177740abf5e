// The table of every socket the network module uses.
#pragma once

#include "veltypes.h"

/// Static members only; a connection's index in the list is its client identifier.
class socket_list_t {
public:
	/// The number of leading entries that are listening sockets.
	static inline uint32 server_sockets = 0;
	/// Connections that do not (yet) take part in the game.
	static inline uint32 connected_clients = 0;
	/// Clients that have the game and run in lockstep.
	static inline uint32 playing_clients = 0;
};
