// A server that one client talks to: what the client sends arrives on a connection and the server's frames read
// and run it, as a running server would.
#pragma once

#include <cstddef>
#include <cstdint>

#include "veltypes.h"

class karte_t;

/// The world serves a client, which has joined when `playing` and has unlocked the companies of the mask, and
/// which sends the bytes and leaves; the server runs its frames until a few after that. Restores the network state.
void fuzz_serve_client(karte_t *world, bool playing, uint16 unlocked, const uint8_t *data, size_t size);
