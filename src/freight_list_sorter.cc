/*
 * Turns a set of goods packets into a text list with a heading for each kind of goods.
 * sort_freight() drops empty packets, merges them by next transfer if asked, sorts the rest with
 * compare_ware() and prints headings and lines in one pass. The headings rely on the sorting,
 * which puts packets of one category next to each other. The sort mode reaches compare_ware()
 * through the shared sortby, which must be set before sorting.
 */
#include "freight_list_sorter.h"

#include <algorithm>
#include <cstring>

#include "bauer/goods_manager.h"
#include "dataobj/translator.h"
#include "utils/cbuffer_t.h"
#include "veldebug.h"
#include "velfab.h"
#include "velhalt.h"

namespace {

const char *factory_name(const ware_t &packet)
{
	const fabrik_t *fab = fabrik_t::get_fab(packet.zielpos);
	return fab ? fab->get_name() : translator::translate("Invalid Factory");
}

const char *target_name(const ware_t &packet)
{
	// Without a target factory the stop must be bound; compare_ware() checks that before it asks
	// for names.
	return packet.get_to_factory() ? factory_name(packet) : packet.ziel->get_name();
}

/// The category number of the descriptor; 0 for passengers, mail and special freight.
uint8 catg_number(const ware_t &packet)
{
	return packet.get_desc() ? packet.get_desc()->catg : 0;
}

/// Whether the list of one next transfer shows the two as one line.
bool same_via(const ware_t &a, const ware_t &b)
{
	if (a.get_index() != b.get_index() || a.zwischenziel != b.zwischenziel) {
		return false;
	}
	if (a.zwischenziel.is_bound()) {
		// Packets for different targets by way of the same stop share a line, but those that end
		// at that stop keep their own, because one line reads "via" and the other does not.
		return (a.ziel == a.zwischenziel) == (b.ziel == b.zwischenziel);
	}
	return a.ziel == b.ziel;
}

bool belongs_to_heading(const ware_t &packet, const ware_t &heading)
{
	return packet.get_index() == heading.get_index() ||
	    (catg_number(heading) != 0 && catg_number(packet) == catg_number(heading));
}

} // namespace

// Category and goods come first in every mode, so the mode only orders packets of the same goods.
// Amounts sort from large to small, and packets without a bound transfer or target come before
// those with one.
bool freight_list_sorter_t::compare_ware(const ware_t &a, const ware_t &b)
{
	if (a.get_catg() != b.get_catg()) {
		return a.get_catg() < b.get_catg();
	}
	if (a.get_index() != b.get_index()) {
		return a.get_index() < b.get_index();
	}
	bool by_via = true;
	switch (sortby) {
	case sort_by_target:
		by_via = false;
		break;
	case sort_by_via:
		break;
	default:
		dbg->error("freight_list_sorter::compare_ware()", "illegal sort mode!");
		[[fallthrough]];
	case sort_by_via_sum:
	case sort_by_amount:
		if (a.get_amount() != b.get_amount()) {
			return a.get_amount() > b.get_amount();
		}
		break;
	}
	if (by_via) {
		const bool a_via = a.zwischenziel.is_bound(), b_via = b.zwischenziel.is_bound();
		if (a_via != b_via) {
			return !a_via;
		}
		if (a_via) {
			const int order = strcmp(a.zwischenziel->get_name(), b.zwischenziel->get_name());
			if (order != 0) {
				return order < 0;
			}
		}
	}
	if (!a.ziel.is_bound() || !b.ziel.is_bound()) {
		return !a.ziel.is_bound() && b.ziel.is_bound();
	}
	return strcmp(target_name(a), target_name(b)) < 0;
}

void freight_list_sorter_t::add_ware_heading(
    cbuffer_t &buf, uint64 total, uint32 capacity, const ware_t *packet, const char *what)
{
	// Parts the heading from whatever the buffer already holds, including text from before this
	// list.
	if (buf.len() > 0) {
		buf.append("\n");
	}
	// The total is summed in 64 bits but printed in 32, so a larger one appears as ">4294967295".
	if (total > UINT32_MAX) {
		buf.printf(">%u", unsigned(UINT32_MAX));
	}
	else {
		buf.printf("%u", unsigned(total));
	}
	if (capacity != 0) {
		buf.printf("/%u", capacity);
	}
	const goods_desc_t *desc = packet->get_desc();
	// Goods without a category number are headed by their own name, the others by the name of
	// their category.
	const char *category = !desc ? "" : desc->catg == 0 ? desc->get_name() : desc->get_catg_name();
	buf.printf("%s %s %s\n", translator::translate(packet->get_mass()), translator::translate(category),
	    translator::translate(what));
}

void freight_list_sorter_t::sort_freight(const vector_tpl<ware_t> &packets, cbuffer_t &buf, sort_mode_t mode,
    const vector_tpl<ware_t> *capacities, const char *what)
{
	sortby = mode;
	vector_tpl<ware_t> list(packets.get_count());
	uint64 overflow[256] = {};
	for (const ware_t &packet : packets) {
		if (packet.get_amount() == 0 || packet.get_index() == goods_manager_t::INDEX_NONE) {
			continue;
		}
		if (mode == sort_by_via_sum) {
			auto *same = std::find_if(list.begin(), list.end(), [&](const ware_t &w) { return same_via(w, packet); });
			if (same != list.end()) {
				// What add_goods() returns is kept per category and added to the heading's total,
				// so the heading can exceed the sum of its lines.
				overflow[packet.get_catg()] += same->add_goods(packet.get_amount());
				continue;
			}
		}
		list.append(packet);
	}
	// A stable sort leaves packets that compare equal in the order they came in.
	std::stable_sort(list.begin(), list.end(), compare_ware);

	uint32 next_capacity = 0;
	const ware_t *heading = nullptr;
	for (uint32 i = 0; i < list.get_count(); i++) {
		const ware_t &packet = list[i];
		// A category number of 0 is no category: passengers, mail and each special freight head their own lists.
		if (!heading ||
		    (packet.get_index() != heading->get_index() &&
		        (catg_number(packet) != catg_number(*heading) || catg_number(packet) == 0))) {
			heading = &packet;
			uint64 total = overflow[packet.get_catg()];
			// Sums the unbroken run that belongs to this heading, so it stops at the first packet
			// of another kind.
			for (uint32 j = i; j < list.get_count() && belongs_to_heading(list[j], packet); j++) {
				total += list[j].get_amount();
			}
			if (!capacities) {
				add_ware_heading(buf, total, 0, &packet, what);
			}
			else {
				// Capacities must come in the same order as the sorted goods, since each is used
				// once. With room for passengers and mail but only mail in the list, passengers
				// get a heading with 0 first, then mail gets its total.
				while (next_capacity < capacities->get_count()) {
					const ware_t &capacity = (*capacities)[next_capacity++];
					if (belongs_to_heading(capacity, packet)) {
						add_ware_heading(buf, total, capacity.get_amount(), &capacity, what);
						break;
					}
					add_ware_heading(buf, 0, capacity.get_amount(), &capacity, what);
				}
			}
		}

		const char *unit = translator::translate(packet.get_mass());
		const char *name = translator::translate(packet.get_name());
		// A merged line that has reached the largest amount a packet can hold is only a lower
		// bound and is marked with ">=".
		const bool maxed = mode == sort_by_via_sum && packet.is_goods_amount_maxed();
		buf.printf(maxed ? "  >=%u%s %s > " : "  %u%s %s > ", unsigned(packet.get_amount()), unit, name);
		const char *ziel_name =
		    packet.ziel.is_bound() ? packet.ziel->get_name() : translator::translate("Error in Routing");
		// A transfer at the target itself is not worth a "via".
		const bool via = packet.zwischenziel.is_bound() && packet.zwischenziel != packet.ziel;
		if (mode == sort_by_via_sum) {
			if (via) {
				// The translation starts with the blank that parts it from a target name; here "> " precedes it.
				const char *format = translator::translate("via %s\n");
				while (*format == ' ') {
					format++;
				}
				buf.printf(format, packet.zwischenziel->get_name());
			}
			else {
				buf.printf("%s\n", ziel_name);
			}
			continue;
		}
		if (packet.get_to_factory()) {
			buf.printf("%s <%i,%i>", factory_name(packet), packet.zielpos.x, packet.zielpos.y);
			// The line names the factory and not its stop, so the transfer is shown even when it
			// is the target stop.
			if (packet.zwischenziel.is_bound()) {
				buf.printf(translator::translate("via %s\n"), packet.zwischenziel->get_name());
			}
			else {
				buf.append("\n");
			}
			continue;
		}
		buf.append(ziel_name);
		if (via) {
			buf.printf(translator::translate("via %s\n"), packet.zwischenziel->get_name());
		}
		else {
			buf.append("\n");
		}
	}
	// Capacities behind the last goods still get their headings with 0; for an empty list that is
	// all of them.
	while (capacities && next_capacity < capacities->get_count()) {
		const ware_t &capacity = (*capacities)[next_capacity++];
		add_ware_heading(buf, 0, capacity.get_amount(), &capacity, what);
	}
}
