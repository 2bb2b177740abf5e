/*
 * Keeps the number of the last SIGTERM or SIGINT for the main loop to poll, and passes the signal
 * on to the handler that was displaced.
 */
#include "utils/quit_signal.h"

#include <signal.h>

namespace {

volatile sig_atomic_t received = 0;
struct sigaction previous_term = {}, previous_int = {};

void note_signal(int sig)
{
	received = sig;
	const struct sigaction &previous = sig == SIGTERM ? previous_term : previous_int;
	if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN &&
	    previous.sa_handler != note_signal) {
		previous.sa_handler(sig);
	}
}

} // namespace

void quit_signal_install()
{
	struct sigaction action = {};
	action.sa_handler = note_signal;
	sigemptyset(&action.sa_mask);
	struct sigaction old = {};
	// On a repeated install the old handler is note_signal itself; saving it would lose the real
	// one.
	if (sigaction(SIGTERM, &action, &old) == 0 && old.sa_handler != note_signal) {
		previous_term = old;
	}
	if (sigaction(SIGINT, &action, &old) == 0 && old.sa_handler != note_signal) {
		previous_int = old;
	}
}

int quit_signal_received()
{
	return received;
}
