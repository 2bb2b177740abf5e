// HTTP/1.1 requests to the server list, the announcement service and the address service.
#pragma once

#include "veltypes.h"

class cbuffer_t;

/// Bounds of the waits of one request; a test may shorten them.
struct http_timeouts_t {
	uint32 connect_ms = 5000;
	uint32 send_ms = 250;
	/// For the header and again for the body.
	uint32 receive_ms = 10000;
};
inline http_timeouts_t http_timeouts;

/// Fetches path from the host of address ("host:port") and appends the body to result. Null, or the error text.
const char *network_http_get(const char *address, const char *path, cbuffer_t &result);

/// Posts the form data to path. With a non-empty local_file the answer's body is stored there, otherwise it
/// is not read. Null, or the error text.
const char *network_http_post(const char *address, const char *path, const char *form_data, const char *local_file);

/// This machine's external address, and its IPv6 address in alt_address when it has both. False when the
/// address service did not answer.
bool get_external_IP(cbuffer_t &address, cbuffer_t &alt_address);

/// Writes the external address into external_ip (256 bytes); the other two are not used. False leaves it.
bool prepare_for_server(char *external_ip, char *external_alt_ip, int port);
/// There is no port forwarding to undo on this platform.
void remove_port_forwarding(int port);
