// Harness of what a client sends a server: its bytes arrive on a connection and the world's loop reads and runs
// them, as a running server would.
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "dataobj/environment.h"
#include "fuzz/fuzz_harness.h"
#include "fuzz/fuzz_server.h"
#include "network/network.h"
#include "network/network_cmd.h"
#include "network/network_socket_list.h"
#include "network/pakset_info.h"
#include "support/flat_world.h"
#include "velworld.h"

void fuzz_serve_client(karte_t *world, bool playing, uint16 unlocked, const uint8_t *data, size_t size)
{
	const std::filesystem::path old_folder = std::filesystem::current_path();
	// The game information is written into the working folder.
	std::filesystem::current_path(fuzz_folder());
	world->set_map_counter(0);

	network_server_port = 4000;
	env_t::networkmode = true;
	socket_list_t::reset();
	int listening[2], client[2];
	socketpair(AF_UNIX, SOCK_STREAM, 0, listening);
	socketpair(AF_UNIX, SOCK_STREAM, 0, client);
	close(listening[1]);
	socket_list_t::add_server(listening[0]);
	socket_list_t::add_client(client[0], 0x7F000001u);
	const uint32 id = socket_list_t::get_client_id(client[0]);
	if (playing) {
		socket_list_t::change_state(id, socket_info_t::playing);
		socket_list_t::get_client(id).player_unlocked = unlocked;
	}
	// What the socket takes of the input.
	for (size_t sent = 0; sent < size;) {
		const ssize_t put = send(client[1], data + sent, size - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
		if (put <= 0) {
			break;
		}
		sent += size_t(put);
	}

	fuzz_guard([&] {
		// The server's frames, as its loop runs them. The client stays until the server has read what it sent and
		// the tool commands queued for it have come to their sync step, a few frames later: a client that has left
		// is no longer one whose commands the server runs. Then it leaves, and the server sees it go.
		const int ahead = int(env_t::server_frames_ahead) + 4;
		int quiet = 0, after_leaving = 4;
		bool left = false;
		for (int frame = 0; frame < 128 && env_t::networkmode && after_leaving > 0; frame++) {
			sint32 ms_difference = 0;
			world->network_frame(ms_difference);
			world->process_network_commands(&ms_difference);
			// The client reads what it is sent, so that the server's queue for it does not fill.
			char answer[4096];
			while (recv(client[1], answer, sizeof(answer), MSG_DONTWAIT) > 0) {
			}
			const bool dropped = socket_list_t::get_client(id).socket < 0;
			int unread = 0;
			if (!dropped && ioctl(client[0], FIONREAD, &unread) != 0) {
				unread = 0;
			}
			quiet = unread == 0 ? quiet + 1 : 0;
			// A server that reads no more of a client that has used up its share leaves bytes unread for good.
			if (!left && (dropped || quiet >= ahead || frame >= 64)) {
				shutdown(client[1], SHUT_WR);
				left = true;
			}
			if (left && dropped) {
				after_leaving--;
			}
		}
	});
	world->clear_command_queue();
	network_core_shutdown();
	// Entries of clients that left are kept for good; the next input starts with none.
	socket_list_t::list.clear();
	close(client[1]);
	network_server_port = 0;
	env_t::networkmode = false;
	std::filesystem::current_path(old_folder);
}

void fuzz_server(const uint8_t *data, size_t size)
{
	if (size == 0) {
		return;
	}
	// The game computes the pak set's checksum at start, before it serves anyone.
	static const bool summed = [] {
		pakset_info_t::calculate_checksum();
		return true;
	}();
	(void)summed;

	settings_t sets = env_t::default_settings;
	sets.size_x = 6;
	sets.size_y = 5;
	auto world = std::make_unique<karte_t>();
	world->init(&sets, flat_grid(sets).data());
	// The first byte: bit 0 a client that has joined, the others the companies it has unlocked.
	fuzz_serve_client(world.get(), data[0] & 1, uint16(data[0] >> 1), data + 1, size - 1);
	world.reset();
	env_t::default_settings = settings_t();
}
