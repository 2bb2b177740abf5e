#pragma once

#include "descriptor/goods_desc.h"
#include "tpl/stringhashtable_tpl.h"
#include "tpl/vector_tpl.h"

/// Keeps every kind of freight.
class goods_manager_t {
public:
	enum : uint8 { INDEX_PASSENGERS, INDEX_MAIL, INDEX_NONE };

	static inline const goods_desc_t *passengers, *mail, *none;
	/// By goods index, after loading: the three above, then the others by name.
	static inline vector_tpl<goods_desc_t *> goods;
	/// The number of category indices.
	static inline uint8 max_catg_index = 0;

	static bool register_desc(goods_desc_t *desc);
	/// Numbers and colours the goods. Ends the program when one of the special three is missing.
	static bool successfully_loaded();

	/// The goods of this name or of its replacement, else `none`.
	static const goods_desc_t *get_info(const char *name);

private:
	static void assign_category_indices();

	static inline stringhashtable_tpl<goods_desc_t *> desc_table;
};
