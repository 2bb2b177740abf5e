#pragma once

#include "descriptor/goods_desc.h"
#include "tpl/stringhashtable_tpl.h"
#include "tpl/vector_tpl.h"

/// Keeps every kind of freight: by name, by goods index, by category.
class goods_manager_t {
public:
	enum : uint8 { INDEX_PASSENGERS, INDEX_MAIL, INDEX_NONE };

	/// The special goods as last registered.
	static inline const goods_desc_t *passengers, *mail, *none;
	/// The same, put in front of the list when loading ends.
	static inline goods_desc_t *load_passengers, *load_mail, *load_none;
	/// By goods index, after loading: the three above, then the others by name.
	static inline vector_tpl<goods_desc_t *> goods;
	/// The number of category indices.
	static inline uint8 max_catg_index = 0;

	static bool register_desc(goods_desc_t *desc);
	/// Numbers and colours the goods. Ends the program when one of the special three is missing or there are more
	/// than 254 kinds.
	static bool successfully_loaded();

	/// The goods of this name or of its replacement, else `none`.
	static const goods_desc_t *get_info(const char *name);
	/// The first goods of a category; passengers, with a warning, for category 0 or one that no goods have.
	static const goods_desc_t *get_info_catg(uint8 catg);
	/// The first goods of a category above 0, else null: for lists of the categories, whose numbers may have gaps.
	static const goods_desc_t *find_catg(uint8 catg);
	/// The first goods with the category index, else `none`.
	static const goods_desc_t *get_info_catg_index(uint8 catg_index);
	static uint8 get_count() { return uint8(goods.get_count()); }

	/// Scales every value by `multiplier` per mille.
	static void set_multiplier(sint32 multiplier);

	/// Forgets every goods kind, for the next pak set.
	static void reset();

private:
	static void assign_category_indices();

	static inline stringhashtable_tpl<goods_desc_t *> desc_table;
};
