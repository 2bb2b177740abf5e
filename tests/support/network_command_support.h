// Network commands as another machine reads them.
#pragma once

#include <memory>

#include "network/network_cmd.h"

/// The command made ready to send and read back from its bytes through a socket pair, as every machine receives
/// what the server sends; null when the bytes do not read back.
std::unique_ptr<network_command_t> as_received(network_command_t &cmd);
