#pragma once

#include "descriptor/tree_desc.h"
#include "tpl/stringhashtable_tpl.h"
#include "tpl/vector_tpl.h"

/// Keeps the kinds of trees. Partly built: the kinds by climate and the planting come with the trees.
class baum_t {
public:
	/// After loading: the kinds in name order, then a null entry.
	static inline vector_tpl<const tree_desc_t *> tree_list;

	static bool register_desc(const tree_desc_t *desc);
	static bool successfully_loaded();

	/// Null for an unknown name.
	static const tree_desc_t *find_tree(const char *name);

	/// Forgets every kind, for the next pak set.
	static void reset();

private:
	static inline stringhashtable_tpl<const tree_desc_t *> desc_table;
};
