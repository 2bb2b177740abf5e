/*
 * Carries edited settings as a full record plus one changed flag for each shared field. make
 * compares the settings before and after editing, request stamps the result and sends it to the
 * server, clone lets only the server's own change through, and do_command copies the flagged
 * fields into the live settings. Flags and fields are matched only by the order in which
 * settings_t::visit_shared visits them, so both ends must have the same fields in the same order.
 */
#include "network/network_cmd_settings.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "dataobj/loadsave.h"
#include "network/network.h"
#include "network/network_packet.h"
#include "network/network_socket_list.h"
#include "utils/plainstring.h"
#include "vehicle/velvehicle.h"
#include "veldebug.h"
#include "velworld.h"

namespace {

/// Reads or writes one field of the record. Whatever no game can hold marks the stream as failed.
class field_stream_t {
public:
	explicit field_stream_t(packet_t &packet) : p(packet) {}

	void operator()(bool &v) { p.rdwr_bool(v); }
	void operator()(uint8 &v) { p.rdwr_byte(v); }
	void operator()(sint8 &v) { p.rdwr_byte(v); }
	void operator()(uint16 &v) { p.rdwr_short(v); }
	void operator()(sint16 &v) { p.rdwr_short(v); }
	void operator()(uint32 &v) { p.rdwr_long(v); }
	void operator()(sint32 &v) { p.rdwr_long(v); }
	/// Money, prices and a number of months: the accounts sum and multiply them.
	void operator()(sint64 &v)
	{
		p.rdwr_longlong(v);
		failed |= !loadsave_t::is_possible_amount(v);
	}
	/// As its bits, which every machine then holds alike.
	void operator()(double &v)
	{
		sint64 bits = std::bit_cast<sint64>(v);
		p.rdwr_longlong(bits);
		v = std::bit_cast<double>(bits);
		failed |= !std::isfinite(v);
	}
	template <class T, size_t N>
	void operator()(std::array<T, N> &entries)
	{
		for (T &entry : entries) {
			(*this)(entry);
		}
	}
	void operator()(settings_t::year_money_t &entry)
	{
		(*this)(entry.year);
		(*this)(entry.money);
		(*this)(entry.interpolate);
	}
	void operator()(settings_t::year_factor_t &entry)
	{
		(*this)(entry.year);
		(*this)(entry.factor);
	}
	void operator()(settings_t::road_table_t &table)
	{
		(*this)(table.count);
		// The count may come from the network. Setting it to 0 keeps the loop below from running
		// past the end of entries.
		if (table.count > settings_t::MAX_ROAD_TYPES) {
			failed = true;
			table.count = 0;
		}
		for (uint16 i = 0; i < table.count; i++) {
			settings_t::road_type_t &road = table.entries[i];
			text(road.name, settings_t::MAX_ROAD_NAME);
			(*this)(road.intro);
			(*this)(road.retire);
		}
	}
	template <size_t N>
	void operator()(char (&buffer)[N])
	{
		std::string value = buffer;
		text(value, N - 1);
		// One byte more than the text is copied, for the terminator: a buffer of 4 takes at most 3
		// letters. A text that was too long has been cleared, so only the terminator is copied.
		std::memcpy(buffer, value.c_str(), std::min(value.size() + 1, N));
	}

	// No field sets this back, so one bad value is enough to fail the whole command, whatever
	// follows it.
	bool failed = false;

private:
	void text(std::string &value, size_t longest)
	{
		plainstring t(value.c_str());
		p.rdwr_str(t);
		value = t.c_str() ? t.c_str() : "";
		if (value.size() > longest) {
			failed = true;
			value.clear();
		}
	}

	packet_t &p;
};

// Arrays are compared by their elements, because == on two built-in arrays would compare their
// addresses.
template <class T>
bool same(const T &a, const T &b)
{
	if constexpr (std::is_array_v<T>) {
		return std::equal(std::begin(a), std::end(a), std::begin(b));
	}
	else {
		return a == b;
	}
}

template <class T>
void assign(T &to, const T &from)
{
	if constexpr (std::is_array_v<T>) {
		std::copy(std::begin(from), std::end(from), std::begin(to));
	}
	else {
		to = from;
	}
}

} // namespace

uint32 nwc_settings_t::field_count()
{
	// Counts by visiting a default record, once per run, so a field added to visit_shared is
	// counted without a change here.
	static const uint32 count = [] {
		uint32 n = 0;
		settings_t record;
		settings_t::visit_shared([&n](const auto &) { n++; }, record);
		return n;
	}();
	return count;
}

void nwc_settings_t::rdwr()
{
	network_broadcast_world_command_t::rdwr();
	field_stream_t stream(*packet);
	uint32 index = 0;
	settings_t::visit_shared(
	    [&](auto &field) {
		    // An unchanged field costs only its flag, and the reader's own value for it stays. If
		    // fields 0 and 2 differ, the stream is flag, value, flag, flag, value.
		    bool is_changed = changed[index];
		    packet->rdwr_bool(is_changed);
		    changed[index++] = is_changed;
		    if (is_changed) {
			    stream(field);
		    }
	    },
	    values);
	if (stream.failed) {
		packet->set_error();
	}
}

network_broadcast_world_command_t *nwc_settings_t::clone(karte_t *)
{
	// A command that came on no connection of the list is nobody's, not the server's.
	const uint32 sender = socket_list_t::get_client_id(get_sender());
	if (sender >= socket_list_t::get_count() || sender != 0) {
		dbg->warning("nwc_settings_t::clone", "settings change from client %u refused: only the server changes them",
		    sender);
		return nullptr;
	}
	auto *copy = new nwc_settings_t(sync_step, map_counter);
	copy->values = values;
	copy->changed = changed;
	return copy;
}

void nwc_settings_t::do_command(karte_t *world)
{
	settings_t &live = world->get_settings();
	const bool drive_left = live.drive_left;
	uint32 index = 0, taken = 0;
	settings_t::visit_shared(
	    [&](auto &to, const auto &from) {
		    // The index also moves on for fields that are skipped; otherwise later flags would
		    // belong to the wrong fields.
		    if (changed[index++]) {
			    assign(to, from);
			    taken++;
		    }
	    },
	    live, values);
	// Limits are applied once all fields are in, and before drive_left is compared with its old
	// value, so the vehicles follow the final setting.
	live.clamp_to_limits();
	if (live.drive_left != drive_left) {
		vehicle_base_t::set_overtaking_offsets(live.drive_left);
	}
	dbg->message("nwc_settings_t::do_command", "%u settings changed at sync_step %u", taken, world->get_sync_steps());
}

std::unique_ptr<nwc_settings_t> nwc_settings_t::make(const settings_t &opened, const settings_t &edited)
{
	auto cmd = std::make_unique<nwc_settings_t>();
	uint32 index = 0;
	bool any = false;
	settings_t::visit_shared(
	    [&](const auto &before, const auto &after, auto &value) {
		    const bool differs = !same(before, after);
		    cmd->changed[index++] = differs;
		    if (differs) {
			    assign(value, after);
			    any = true;
		    }
	    },
	    opened, edited, cmd->values);
	// Null means that nothing was edited; request accepts that and sends nothing.
	return any ? std::move(cmd) : nullptr;
}

void nwc_settings_t::request(const karte_t *world, std::unique_ptr<nwc_settings_t> change)
{
	if (!change) {
		return;
	}
	change->sync_step = world->get_sync_steps();
	change->map_counter = world->get_map_counter();
	network_send_server(change.release());
}
