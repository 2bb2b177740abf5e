#pragma once

#include <string>

#include "tpl/vector_tpl.h"

/// Lists the entries of a folder by the end of their names.
class searchfolder_t {
public:
	/// Forgets the last result and lists, in the folder's own order, the entries whose names end (in any case) in
	/// - "." + extension, when the path ends in '/';
	/// - the last part of the path otherwise, with the extension added when it has none.
	/// An empty extension lists everything. `only_folders` has no effect on this platform.
	uint32 search(
	    const std::string &path, const std::string &extension, bool only_folders = false, bool with_folder = true);

	/// Adds the extension when the path names a file without one.
	static std::string complete(const std::string &path, const std::string &extension);

	void clear_list() { names.clear(); }

	const std::string *begin() const { return names.begin(); }
	const std::string *end() const { return names.end(); }

private:
	vector_tpl<std::string> names;
};
