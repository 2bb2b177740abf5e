// What the registries of descriptors have in common.
#pragma once

#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "descriptor/obj_desc.h"
#include "tpl/stringhashtable_tpl.h"
#include "tpl/vector_tpl.h"
#include "veldebug.h"
#include "veltypes.h"

/// Enters a descriptor under its name. An earlier one is reported as a doubled `kind`; it stays
/// alive, as other objects and open cross references may point into it.
template <class desc_t>
void register_by_name(stringhashtable_tpl<desc_t *> &table, const char *kind, std::type_identity_t<desc_t> *desc)
{
	if (table.remove(desc->get_name())) {
		dbg->doubled(kind, desc->get_name());
	}
	table.put(desc->get_name(), desc);
}

/// Null for an unknown or a null name. A name too long for a descriptor is looked up as the pak reader cut it.
template <class desc_t>
const desc_t *find_by_name(const stringhashtable_tpl<desc_t *> &table, const char *name)
{
	if (name && strlen(name) > obj_named_desc_t::MAX_NAME_LENGTH) {
		std::string cut = name;
		obj_named_desc_t::cut_name(cut);
		return table.get(cut.c_str());
	}
	return name ? table.get(name) : nullptr;
}

/// Refills the list with the kinds of the way type available at the date, in the table's order, and returns it.
template <class desc_t>
const vector_tpl<const desc_t *> &available_of_waytype(const stringhashtable_tpl<desc_t *> &table, waytype_t wt,
    uint16 date, vector_tpl<const desc_t *> &list)
{
	list.clear();
	for (const auto &[name, desc] : table) {
		if (desc->get_waytype() == wt && desc->is_available(date)) {
			list.append(desc);
		}
	}
	return list;
}

/// Of the kinds of the way type available at the date: the one with the lowest maintenance among those at least
/// min_speed fast, else the fastest; null without any.
template <class desc_t>
const desc_t *cheapest_fast_enough(
    const stringhashtable_tpl<desc_t *> &table, waytype_t wt, sint32 min_speed, uint16 date)
{
	const desc_t *best = nullptr;
	for (const auto &[name, desc] : table) {
		if (desc->get_waytype() != wt || !desc->is_available(date)) {
			continue;
		}
		if (!best || (best->get_topspeed() < min_speed && desc->get_topspeed() > best->get_topspeed()) ||
		    (desc->get_topspeed() >= min_speed && desc->maintenance < best->maintenance)) {
			best = desc;
		}
	}
	return best;
}

struct name_less_t {
	bool operator()(const auto *a, const auto *b) const { return strcmp(a->get_name(), b->get_name()) < 0; }
};

template <class desc_t>
vector_tpl<desc_t *> sorted_by_name(const stringhashtable_tpl<desc_t *> &table)
{
	vector_tpl<desc_t *> list(table.get_count());
	for (const auto &entry : table) {
		list.append(entry.value);
	}
	std::ranges::sort(list, name_less_t());
	return list;
}

/// The descriptors in name order, each with its position as its `index`.
template <class desc_t>
vector_tpl<const desc_t *> number_by_name(const stringhashtable_tpl<desc_t *> &table)
{
	vector_tpl<const desc_t *> list(table.get_count());
	for (desc_t *desc : sorted_by_name(table)) {
		desc->index = list.get_count();
		list.append(desc);
	}
	return list;
}

/// A descriptor that the game knows by name and keeps in a variable of its own.
template <class desc_t>
struct special_obj_tpl {
	const char *name;
	const desc_t **desc;
	bool required = true;
};

template <class desc_t>
using special_objs_tpl = std::span<const special_obj_tpl<std::type_identity_t<desc_t>>>;

/// False when the descriptor has none of the names.
template <class desc_t>
bool register_special(special_objs_tpl<desc_t> specials, const desc_t *desc)
{
	for (const auto &special : specials) {
		if (strcmp(special.name, desc->get_name()) == 0) {
			if (*special.desc) {
				dbg->message("register_desc()", "Notice: obj %s already defined", special.name);
			}
			*special.desc = desc;
			return true;
		}
	}
	return false;
}

/// Ends the program at the first required descriptor that is missing.
template <class desc_t>
void require_specials(special_objs_tpl<desc_t> specials, const char *type_name)
{
	for (const auto &special : specials) {
		if (special.required && !*special.desc) {
			dbg->fatal("successfully_loaded()",
			    "%s-object %s not found.\n*** PLEASE INSTALL PROPER BASE FILE AND CHECK PATH ***", type_name,
			    special.name);
		}
	}
}
