#pragma once

#include "veltypes.h"

/// The port this machine serves on; 0 when it is no server.
inline uint16 network_server_port = 0;

/// Opens the listening sockets on every address of env_t::listen. False when none could be opened.
bool network_init_server(int port);
/// Asks an address service for this machine's external address. False when there is none to ask.
bool prepare_for_server(char *address, char *alternative, int port);
/// There is no port forwarding to undo on this platform.
void remove_port_forwarding(int port);
/// Closes the sockets; afterwards this machine is no server.
void network_core_shutdown();
