#include "obj/baum.h"

#include "descriptor/desc_registry.h"

bool baum_t::register_desc(const tree_desc_t *desc)
{
	register_by_name(desc_table, "tree", desc);
	return true;
}

bool baum_t::successfully_loaded()
{
	constexpr uint32 MAX_KINDS = 255;
	if (desc_table.empty()) {
		dbg->message("baum_t", "No trees found - feature disabled");
	}
	tree_list.clear();
	for (const auto &[name, desc] : desc_table) {
		tree_list.append(desc);
		if (tree_list.get_count() == MAX_KINDS) {
			dbg->error("baum_t::successfully_loaded()", "Maximum tree count exceeded! (max 255 instead of %i)",
			    desc_table.get_count());
			break;
		}
	}
	std::ranges::sort(tree_list, name_less_t());
	tree_list.append(nullptr);
	return true;
}

const tree_desc_t *baum_t::find_tree(const char *name)
{
	return tree_list.empty() ? nullptr : find_by_name(desc_table, name);
}

void baum_t::reset()
{
	desc_table.clear();
	tree_list.clear();
}
