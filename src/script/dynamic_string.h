// Texts that a scenario's script computes, through a cache of recent results shared with network clients.
#pragma once

#include <cstddef>

#include "utils/plainstring.h"
#include "veltypes.h"

class loadsave_t;
class player_t;
class script_vm_t;

/// One text computed by a script function for the player who looks at it. A result is reused for 10 seconds; a
/// late one reaches the text through a result callback; a network client asks the server.
class dynamic_string {
public:
	/// The function's name is not copied.
	explicit dynamic_string(const char *method) : method(method) {}
	~dynamic_string();
	dynamic_string(const dynamic_string &) = delete;
	dynamic_string &operator=(const dynamic_string &) = delete;

	/// The current text, or null.
	const char *get_str() const { return str; }
	/// Set whenever the text changes; the owner redraws and clears it.
	bool changed = false;

	/// Brings the text up to date; the host is null where no script runs (a network client), the player null for
	/// none. force skips the cache.
	void update(script_vm_t *script, player_t *player, bool force_update = false);
	/// Takes the result kept for the player, however old, and asks neither the script nor the server, so that
	/// nothing a saved game holds changes; without one the text stays.
	void show_kept(const player_t *player);

	/// Empties the cache and registers the result callback "dynamicstring_record_result" in the host.
	static void init(script_vm_t *script);
	/// Stores a result under its call text ("function(player)") and tells the text that listens to it; false when
	/// there was no entry before.
	static bool record_result(const char *function, plainstring result);
	/// The cached result, computed first with a host; without one (a client) the server is asked.
	static const char *fetch_result(
	    const char *function, script_vm_t *script, dynamic_string *listener = nullptr, bool force_update = false);
	/// Computes one of the results a server computes for clients; false when it is not one of them or the call was
	/// suspended.
	static bool call_script(const char *function, script_vm_t *script, plainstring &result);
	/// The bounds of the cache, which every saved game and joining client receives: beyond them the oldest entries
	/// are dropped.
	static constexpr uint32 MAX_CACHE_ENTRIES = 256;
	static constexpr size_t MAX_CACHE_BYTES = size_t(1) << 20;
	/// The entries in the cache.
	static uint32 get_cache_count();
	/// The cache inside the scenario's saved record.
	static void rdwr_cache(loadsave_t *file);

	/// Sends a client's request for the call text to the server; set by network play, null when it cannot.
	static inline void (*request_from_server)(const char *function) = nullptr;
	/// The scenario's completion of a player in percent; set by the scenario, null when there is none.
	static inline sint32 (*scenario_completion)(uint8 player_nr) = nullptr;

private:
	void set_text(const char *text);

	plainstring str;
	const char *method;
};
