// Harness of tool commands with hostile parameters: a client sends them to a server whose world of the default pak
// set has a town, factories, computer players, convoys of every kind on lines and a running scenario with rules,
// and the server checks them against the rules and runs them in its frames.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dataobj/environment.h"
#include "fuzz/fuzz_harness.h"
#include "fuzz/fuzz_pakset.h"
#include "fuzz/fuzz_server.h"
#include "network/network_cmd.h"
#include "network/network_packet.h"
#include "veltool.h"
#include "velworld.h"

namespace {

constexpr size_t MAX_COMMANDS = 16;

/// Takes n bytes of the input, or what is left.
struct input_t {
	const uint8_t *data;
	size_t size;

	uint8 byte()
	{
		if (size == 0) {
			return 0;
		}
		size--;
		return *data++;
	}
	std::string text(size_t n)
	{
		n = std::min(n, size);
		std::string taken(reinterpret_cast<const char *>(data), n);
		data += n;
		size -= n;
		return taken;
	}
};

} // namespace

// The first byte: bit 0 a client that has joined, the others the companies it has unlocked. Then each command:
// the tool id (two bytes, low first), the company, the flags, the position (x, y, z), whether it is the tool's
// init, the length of its parameter and the parameter, the length of its own data and the data.
void fuzz_tools(const uint8_t *data, size_t size)
{
	if (size == 0) {
		return;
	}
	input_t in{data, size};
	const uint8 first = in.byte();
	karte_t &world = fuzz_pakset_world();
	world.set_map_counter(0);
	// The commands' bytes as a client writes them.
	std::string bytes;
	int wire[2];
	if (socketpair(AF_UNIX, SOCK_STREAM, 0, wire) != 0) {
		std::abort();
	}
	std::unique_ptr<tool_t> carrier(create_tool(tool_t::GENERAL_TOOL | 0));
	for (size_t n = 0; n < MAX_COMMANDS && in.size > 0; n++) {
		nwc_tool_t cmd(nullptr, carrier.get(), koord3d::invalid, world.get_sync_steps(), 0, false);
		cmd.tool_id = uint16(in.byte() | (in.byte() << 8));
		cmd.plnr = in.byte();
		cmd.flags = in.byte();
		const uint8 x = in.byte(), y = in.byte();
		cmd.pos = koord3d(sint16(sint8(x)), sint16(sint8(y)), sint8(in.byte()));
		cmd.init = in.byte() & 1;
		cmd.defpar = in.text(in.byte()).c_str();
		const std::string custom = in.text(in.byte());
		std::copy(custom.begin(), custom.end(), cmd.custom_data);
		cmd.custom_data_size = uint16(custom.size());
		cmd.prepare_to_send();
		std::unique_ptr<packet_t> packet(cmd.copy_packet());
		if (packet) {
			packet->send(wire[0], true);
			char got[4096];
			for (ssize_t n = 0; (n = recv(wire[1], got, sizeof(got), MSG_DONTWAIT)) > 0;) {
				bytes.append(got, size_t(n));
			}
		}
	}
	close(wire[0]);
	close(wire[1]);
	fuzz_serve_client(
	    &world, first & 1, uint16(first >> 1), reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
	env_t::default_settings = settings_t();
}
