// Pixel corrections of vehicle images by descriptor name, kept in the pak set's "config/reposition.tab".
#pragma once

#include <map>
#include <string>

#include "dataobj/koord.h"

/// The one table of image offsets; its static members are the only copy.
class repositioning_t {
public:
	repositioning_t() = delete;

	/// Assigned by the depot window; set by the file's "default_offset" line.
	static inline koord default_offset = koord(0, 4);

	static void set_offset(const char *name, koord offset);
	/// (0, 0) for a name without an entry.
	static koord get_offset(const char *name);
	/// False when the name has no entry other than (0, 0).
	static bool cancel_offset(const char *name);

	/// Empties the table and reads the file; a missing file leaves no offsets.
	static void read_tabfile(const char *path);
	/// Rewrites the file read last, only for pak sets of 128 pixel tiles.
	static void write_tabfile();

	static void clear() { offsets.clear(); }
	static const std::string &get_tab_filename() { return tab_filename; }

private:
	static inline std::map<std::string, koord> offsets;
	static inline std::string tab_filename;
};
