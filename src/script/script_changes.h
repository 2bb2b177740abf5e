// Changes that scripts ask for while the game is inside a call into a script: they wait for the outermost call.
#pragma once

#include <functional>
#include <string>

#include "veltypes.h"

/// The removals of companies and destructions of convoys and lines that a script asks for in a local game. While a
/// call into any script runs, or a caller holds what such a call could free, they wait here; the last hold to go
/// executes them in the order asked, as a network game executes them at its next step.
class script_changes_t {
public:
	/// Held around every call into a script machine, and by every caller that keeps a company, convoy or line
	/// across such calls.
	class hold_t {
	public:
		hold_t();
		~hold_t();
		hold_t(const hold_t &) = delete;
		hold_t &operator=(const hold_t &) = delete;
	};

	/// Whether a change asked for now must wait.
	static bool must_wait();
	/// Queues the change under its key; a change already waiting under that key is not queued twice. False when
	/// the queue is full, and then nothing was queued.
	static bool add(const std::string &key, std::function<void()> change);
	static bool is_waiting(const std::string &key);
	static size_t count_waiting();
	/// For a world that was torn down: what waited was asked of it.
	static void discard_waiting();

	/// Changes that may wait at once; a script that asks for more is refused.
	static constexpr size_t MAX_WAITING = 1024;

private:
	static void execute_waiting();
};
