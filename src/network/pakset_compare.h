// The comparison of this machine's pak set with a server's, object by object, a little at a time: the main loop
// draws and takes input while the server answers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tpl/plainstringhashtable_tpl.h"
#include "veltypes.h"

class checksum_t;
class network_connector_t;

class pakset_comparison_t {
public:
	explicit pakset_comparison_t(const char *address);
	~pakset_comparison_t();
	pakset_comparison_t(const pakset_comparison_t &) = delete;
	pakset_comparison_t &operator=(const pakset_comparison_t &) = delete;

	/// How long it waits for each answer of the server.
	static inline uint32 answer_ms = 50000;

	/// Goes on for at most about wait_ms; false once it has finished.
	bool step(int wait_ms);
	/// Once finished, the report of the differences (a help text; only its title when there are none), or empty
	/// when no server took the connection. Failures are only logged.
	const std::string &get_report() const { return report; }
	bool is_connecting() const { return connector != nullptr; }
	/// The objects compared so far, and all of this machine's.
	unsigned get_progress() const { return progress; }
	unsigned get_maximum() const { return maximum; }

private:
	/// Takes the server's answer; false when the comparison ends with it.
	bool take(class nwc_pakset_info_t &answer);
	void finish();

	std::unique_ptr<network_connector_t> connector;
	int sock = -1;
	bool finished = false;
	/// The request to send once the pacing allows it; 255 for none.
	uint8 next_request = 255;
	uint32 last_request = 0, answer_since = 0;
	/// Each key the server names is taken out; what stays is not on the server.
	plainstringhashtable_tpl<const checksum_t *> local;
	std::vector<std::string> different, missing;
	uint32 differences = 0;
	unsigned progress = 0, maximum = 0;
	const char *error = nullptr;
	std::string report;
};
