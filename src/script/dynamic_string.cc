/*
 * Keeps the results of script functions in one table, keyed by call text such as
 * "get_info_text(2)". An update takes a fresh entry, calls the script or, on a network client,
 * asks the server and shows a waiting text meanwhile. A suspended call leaves the text as listener
 * of its entry; record_result later replaces that entry and hands the result to the listener. New
 * entries go through store, which also enforces the bounds.
 */
#include "script/dynamic_string.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "player/velplayer.h"
#include "script/api_function.h"
#include "script/script.h"
#include "tpl/plainstringhashtable_tpl.h"
#include "utils/velstring.h"
#include "velsys_base.h"

namespace {

constexpr uint32 FRESH_MS = 10000;

struct cached_string_t {
	plainstring result;
	uint32 time;
	dynamic_string *listener;

	cached_string_t(const char *result, uint32 time, dynamic_string *listener)
	    : result(result), time(time), listener(listener)
	{
	}
	// Unsigned subtraction keeps the age right when the clock wraps: stored at 4294967000 and
	// asked at 704, the entry is 1000 ms old.
	bool is_fresh() const { return dr_time() - time <= FRESH_MS; }
};

plainstringhashtable_tpl<std::unique_ptr<cached_string_t>> &cache()
{
	static plainstringhashtable_tpl<std::unique_ptr<cached_string_t>> table;
	return table;
}

size_t entry_bytes(const char *function, const cached_string_t &entry)
{
	return strlen(function) + (entry.result ? strlen(entry.result) : 0);
}

/// Drops the oldest entries but the one of `keep` until the cache is within its bounds.
void trim(const char *keep)
{
	// Each round recounts the table and removes one entry. The entry of keep is no candidate, so a
	// single result larger than the bound stays, and an entry just stored is still there
	// afterwards.
	while (true) {
		size_t bytes = 0;
		std::string oldest;
		uint32 oldest_age = 0;
		const uint32 now = dr_time();
		for (auto &entry : cache()) {
			bytes += entry_bytes(entry.key.c_str(), *entry.value);
			const uint32 age = now - entry.value->time;
			if (strcmp(entry.key.c_str(), keep) != 0 && (oldest.empty() || age > oldest_age)) {
				oldest = entry.key.c_str();
				oldest_age = age;
			}
		}
		if ((cache().get_count() <= dynamic_string::MAX_CACHE_ENTRIES && bytes <= dynamic_string::MAX_CACHE_BYTES) ||
		    oldest.empty()) {
			return;
		}
		cache().remove(oldest.c_str());
	}
}

/// Enters the entry within the cache's bounds; the entry it replaces.
std::unique_ptr<cached_string_t> store(const char *function, std::unique_ptr<cached_string_t> entry)
{
	std::unique_ptr<cached_string_t> old = cache().set(function, std::move(entry));
	trim(function);
	return old;
}

// The pointer holds until the entry is replaced or trimmed, so it must not be kept across a store.
cached_string_t *cached(const char *function)
{
	std::unique_ptr<cached_string_t> *entry = cache().access(function);
	return entry ? entry->get() : nullptr;
}

bool same_text(const char *a, const char *b)
{
	return a && b ? strcmp(a, b) == 0 : a == b;
}

/// The functions a server computes for its clients, each with its one numeric argument.
constexpr const char *server_functions[] = {"is_scenario_completed", "get_info_text", "get_goal_text", "get_rule_text",
    "get_result_text", "get_about_text", "get_short_description"};

bool record_result_callback(const char *function, plainstring result)
{
	return dynamic_string::record_result(function, result);
}

} // namespace

dynamic_string::~dynamic_string()
{
	// A result that arrives later would otherwise call set_text on a destroyed object.
	for (auto &entry : cache()) {
		if (entry.value && entry.value->listener == this) {
			entry.value->listener = nullptr;
		}
	}
}

void dynamic_string::set_text(const char *text)
{
	if (!same_text(str, text)) {
		str = text;
		changed = true;
	}
}

void dynamic_string::init(script_vm_t *script)
{
	// Entries left from an earlier script could otherwise still count as fresh and be shown for
	// the new one.
	cache().clear();
	HSQUIRRELVM vm = script->get_vm();
	sq_pushregistrytable(vm);
	script_api::register_method(vm, &record_result_callback, "dynamicstring_record_result");
	sq_poptop(vm);
}

void dynamic_string::update(script_vm_t *script, player_t *player, bool force_update)
{
	const uint8 player_nr = player ? player->get_player_nr() : 15;
	const std::string function = format_string("%s(%d)", method, player_nr);
	if (!script) {
		if (!env_t::networkmode || env_t::server) {
			set_text(nullptr);
			return;
		}
		const char *result = fetch_result(function.c_str(), nullptr, this, force_update);
		set_text(result ? result : "Waiting for server response...");
		return;
	}
	if (!force_update) {
		if (const cached_string_t *entry = cached(function.c_str()); entry && entry->is_fresh()) {
			set_text(plainstring(entry->result));
			return;
		}
	}
	plainstring text;
	// Prepared before the call, because a QUEUED call may return as suspended, and its result then
	// comes only through this callback to record_result.
	if (script->intern_prepare_pending_callback("dynamicstring_record_result", 2)) {
		script_api::param<const char *>::push(script->get_vm(), function.c_str());
		script_api::param<const char *>::push(script->get_vm(), "");
		script->intern_store_pending_callback(3);
	}
	const char *err = script->call_function(script_vm_t::QUEUED, method, text, player_nr);
	if (script_vm_t::is_call_suspended(err)) {
		// Registers this text as listener and goes on showing the old result. The record_result
		// below stores that old result with the current time and moves the listener on, so for the
		// next 10 seconds an unforced update does not call the script again.
		if (cached_string_t *entry = cached(function.c_str())) {
			entry->listener = this;
			text = entry->result;
		}
		else {
			store(function.c_str(), std::make_unique<cached_string_t>(nullptr, dr_time(), this));
		}
	}
	else if (err) {
		// A failed call gives no text, and storing that also spares further unforced calls for 10
		// seconds.
		text = plainstring();
	}
	script->clear_pending_callback();
	record_result(function.c_str(), text);
	set_text(text);
}

void dynamic_string::show_kept(const player_t *player)
{
	const uint8 player_nr = player ? player->get_player_nr() : 15;
	if (const cached_string_t *entry = cached(format_string("%s(%d)", method, player_nr).c_str())) {
		set_text(entry->result.c_str());
	}
}

bool dynamic_string::record_result(const char *function, plainstring result)
{
	// The replaced entry stays alive in old while its listener moves to the new one, so the same
	// text also hears of the next result. The trim inside store spares this entry, so
	// cached(function) is not null below.
	std::unique_ptr<cached_string_t> old = store(function, std::make_unique<cached_string_t>(result, dr_time(), nullptr));
	if (!old) {
		return false;
	}
	if (dynamic_string *listener = old->listener) {
		cached(function)->listener = listener;
		listener->set_text(result);
	}
	return true;
}

const char *dynamic_string::fetch_result(
    const char *function, script_vm_t *script, dynamic_string *listener, bool force_update)
{
	if (const cached_string_t *entry = cached(function); entry && !force_update && entry->is_fresh()) {
		return entry->result;
	}
	if (script) {
		plainstring result;
		if (call_script(function, script, result)) {
			record_result(function, result);
		}
	}
	else {
		// The empty entry counts as fresh, so unforced calls in the next 10 seconds do not send
		// the request again, and record_result finds the listener in it.
		if (!cached(function)) {
			store(function, std::make_unique<cached_string_t>(nullptr, dr_time(), listener));
		}
		if (request_from_server) {
			request_from_server(function);
		}
	}
	const cached_string_t *entry = cached(function);
	return entry ? entry->result.c_str() : nullptr;
}

bool dynamic_string::call_script(const char *function, script_vm_t *script, plainstring &result)
{
	const char *open = strchr(function, '(');
	if (!open) {
		return false;
	}
	const std::string name(function, open);
	if (std::ranges::find(server_functions, name) == std::end(server_functions) || open[1] == 0) {
		return false;
	}
	// Only call texts in the form update() makes: no other text of a client's request may become a key of the
	// cache, which every saved game and every joining client receives.
	const sint32 argument = sint32(atol(open + 1));
	// Writing the parsed number back exposes other spellings: "get_goal_text(01)" parses to 1,
	// gives "get_goal_text(1)" and is refused.
	if (format_string("%s(%d)", name.c_str(), argument) != function) {
		return false;
	}
	if (name == "is_scenario_completed") {
		if (!scenario_completion) {
			return false;
		}
		result = std::to_string(scenario_completion(uint8(argument))).c_str();
		return true;
	}
	return !script_vm_t::is_call_suspended(script->call_function(script_vm_t::QUEUED, name.c_str(), result, argument));
}

uint32 dynamic_string::get_cache_count()
{
	return cache().get_count();
}

void dynamic_string::rdwr_cache(loadsave_t *file)
{
	sint32 count = sint32(cache().get_count());
	file->rdwr_long(count);
	if (file->is_saving()) {
		for (auto &entry : cache()) {
			plainstring key = entry.key;
			file->rdwr_str(key);
			plainstring result = entry.value->result;
			file->rdwr_str(result);
		}
		return;
	}
	cache().clear();
	// A damaged count must not make the loop run for billions of entries; the stream ends long before.
	for (sint32 i = 0; i < count && !file->has_error() && !file->is_eof(); i++) {
		plainstring key, result;
		file->rdwr_str(key);
		file->rdwr_str(result);
		if (key) {
			// Dated back by the full 10 seconds: read at 50000 the entry gets 40000, so from 50001
			// on it is stale and the next update computes it anew, while show_kept can still show
			// it.
			store(key, std::make_unique<cached_string_t>(result, dr_time() - FRESH_MS, nullptr));
		}
	}
}
