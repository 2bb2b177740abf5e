/*
 * Sends a command's packet into one end of a local socket pair and parses a new command from the
 * other end, trying at most ten reads to complete the packet.
 */
#include "support/network_command_support.h"

#include <sys/socket.h>
#include <unistd.h>

#include "network/network_packet.h"

std::unique_ptr<network_command_t> as_received(network_command_t &cmd)
{
	cmd.prepare_to_send();
	std::unique_ptr<packet_t> copy(cmd.copy_packet());
	int fd[2];
	if (!copy || socketpair(AF_UNIX, SOCK_STREAM, 0, fd) != 0) {
		return nullptr;
	}
	copy->send(fd[0], true);
	auto *in = new packet_t(fd[1]);
	for (int i = 0; i < 10 && !in->is_ready(); i++) {
		in->recv();
	}
	std::unique_ptr<network_command_t> back(network_command_t::read_from_packet(in));
	close(fd[0]);
	close(fd[1]);
	return back;
}
