#pragma once

#include "veltypes.h"

/// The port this machine serves on; 0 when it is no server.
inline uint16 network_server_port = 0;
