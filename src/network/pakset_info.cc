/*
 * Collects one finished checksum per object under a type-and-name key, then folds them all into a
 * single digest for the whole pak set.
 */
#include "network/pakset_info.h"

#include <map>

#include "veldebug.h"

void pakset_info_t::append(const char *name, obj_type type, std::unique_ptr<checksum_t> checksum)
{
	constexpr size_t TYPE_LETTERS = 3;
	constexpr size_t MAX_NAME_LENGTH = 251;
	checksum->finish();
	std::string key = get_type_letters(type).substr(0, TYPE_LETTERS);
	// Names that agree in type and in their first 251 bytes share a key, so the later one replaces
	// the earlier.
	key += std::string_view(name).substr(0, MAX_NAME_LENGTH);
	info.set(key.c_str(), std::move(checksum));
}

void pakset_info_t::calculate_checksum()
{
	// The digest depends on the order of its input, so sorting by key keeps the table's own order
	// out of it.
	std::map<std::string_view, const checksum_t *> by_key;
	for (const auto &entry : info) {
		by_key.emplace(entry.key.c_str(), entry.value.get());
	}
	general.reset();
	for (const auto &[key, checksum] : by_key) {
		checksum->calc_checksum(&general);
	}
	general.finish();
}

void pakset_info_t::debug()
{
	for (const auto &entry : info) {
		dbg->message("pakset_info_t::debug", "%.30s -> sha1 = %s", entry.key.c_str(), entry.value->get_str());
	}
}

void pakset_info_t::reset()
{
	info.clear();
	general.reset();
}
