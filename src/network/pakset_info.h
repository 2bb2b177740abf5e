#pragma once

#include "descriptor/obj_type.h"
#include "network/checksum.h"
#include "tpl/plainstringhashtable_tpl.h"

/// The checksums by which the machines of a network game compare their pak sets.
class pakset_info_t {
public:
	/// By the first three letters of the node type followed by the object's name.
	static inline plainstringhashtable_tpl<std::unique_ptr<checksum_t>> info;
	/// Over all objects; valid after calculate_checksum().
	static inline checksum_t general;

	/// Finishes the checksum and enters it in place of an earlier one with the same key.
	static void append(const char *name, obj_type type, std::unique_ptr<checksum_t> checksum);

	template <class desc_t>
	static void append(const desc_t *desc)
	{
		auto checksum = std::make_unique<checksum_t>();
		desc->calc_checksum(checksum.get());
		append(desc->get_name(), desc_t::TYPE, std::move(checksum));
	}

	static void calculate_checksum();
	/// Logs the checksum of every object.
	static void debug();
	/// Forgets every checksum, for the next pak set.
	static void reset();
};
