/*
 * Splits a path into a folder and a name, turns the name and extension into an ending, and keeps
 * the folder's entries that match it. The list is cleared first, so it holds the result of one
 * search.
 */
#include "utils/searchfolder.h"

#include <strings.h>

#include "velsys_base.h"

namespace {

/// Where the last part of a path begins.
size_t name_start(const std::string &path)
{
	// Without a slash rfind() gives npos, and adding 1 wraps it to 0: the whole path is the name.
	return path.rfind('/') + 1;
}

/// What the names of the wanted entries end in.
std::string pattern_for(const std::string &name, const std::string &extension)
{
	if (extension.empty()) {
		return "";
	}
	const std::string pattern = searchfolder_t::complete(name, extension);
	// Both "*" and "*.sve" with the extension "sve" become ".sve"; a star elsewhere is compared
	// literally.
	return pattern.rfind('.') == 1 && pattern[0] == '*' ? pattern.substr(1) : pattern;
}

bool ends_with_any_case(const std::string &name, const std::string &end)
{
	return name.size() >= end.size() && strcasecmp(name.c_str() + name.size() - end.size(), end.c_str()) == 0;
}

} // namespace

uint32 searchfolder_t::search(const std::string &path, const std::string &extension, bool, bool with_folder)
{
	clear_list();
	const std::string folder = path.substr(0, name_start(path));
	const std::string pattern = pattern_for(path.substr(folder.size()), extension);
	for (const std::string &name : dr_list_folder((folder + ".").c_str())) {
		if (name != "." && !name.starts_with("..") && ends_with_any_case(name, pattern)) {
			names.append(with_folder ? folder + name : name);
		}
	}
	return names.get_count();
}

std::string searchfolder_t::complete(const std::string &path, const std::string &extension)
{
	const bool is_complete = path.ends_with('/') || path.find('.', name_start(path)) != std::string::npos;
	return is_complete ? path : path + "." + extension;
}
