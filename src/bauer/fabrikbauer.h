#pragma once

#include "descriptor/factory_desc.h"
#include "tpl/stringhashtable_tpl.h"

/// Keeps the factory descriptors.
class factory_builder_t {
public:
	static bool register_desc(factory_desc_t *desc);
	/// Completes the factories and enters their checksums. Ends the program when one supplies itself.
	static bool successfully_loaded();

	/// Null for an unknown name.
	static const factory_desc_t *get_desc(const char *name);

	/// Fills the list with the factories that make the goods at the time (0 for any), in name order and weighted by
	/// chance.
	static void find_producer(
	    weighted_vector_tpl<const factory_desc_t *> &list, const goods_desc_t *goods, uint16 time);

	/// Forgets every kind, for the next pak set.
	static void reset();

private:
	static void check_goods(const factory_desc_t *desc);

	static inline stringhashtable_tpl<factory_desc_t *> desc_table;
};
