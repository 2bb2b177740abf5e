/*
 * Holds pixel offsets by name in a sorted map and moves them between memory and a text file of
 * "name=x,y" lines. read_tabfile() has to come before write_tabfile(), which writes to the path
 * remembered there.
 */
#include "obj/repositioning.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/velgraph16.h"

void repositioning_t::set_offset(const char *name, koord offset)
{
	if (name) {
		offsets[name] = offset;
	}
}

koord repositioning_t::get_offset(const char *name)
{
	const auto at = name ? offsets.find(name) : offsets.end();
	return at == offsets.end() ? koord(0, 0) : at->second;
}

bool repositioning_t::cancel_offset(const char *name)
{
	const auto at = name ? offsets.find(name) : offsets.end();
	if (at == offsets.end() || at->second == koord(0, 0)) {
		return false;
	}
	offsets.erase(at);
	return true;
}

void repositioning_t::read_tabfile(const char *path)
{
	// Remembered even when the file cannot be opened, so a later write can create it.
	tab_filename = path ? path : "";
	offsets.clear();
	FILE *file = path ? fopen(path, "r") : nullptr;
	if (!file) {
		return;
	}
	char line[256];
	while (fgets(line, sizeof(line), file)) {
		if (line[0] == '#') {
			continue;
		}
		char *equal = strchr(line, '=');
		if (!equal) {
			continue;
		}
		*equal = 0;
		char *comma = strchr(equal + 1, ',');
		if (!comma) {
			continue;
		}
		*comma = 0;
		// atoi takes no notice of the trailing line break.
		const koord offset(static_cast<sint16>(atoi(equal + 1)), static_cast<sint16>(atoi(comma + 1)));
		// The name is all the text before the equals sign, blanks included: "tram=3,-2" stores (3,
		// -2) under "tram". Without a default_offset line the previous default stays.
		if (strcmp(line, "default_offset") == 0) {
			default_offset = offset;
		}
		else {
			set_offset(line, offset);
		}
	}
	fclose(file);
}

void repositioning_t::write_tabfile()
{
	if (base_tile_raster_width != 128 || tab_filename.empty()) {
		return;
	}
	FILE *file = fopen(tab_filename.c_str(), "w");
	if (!file) {
		return;
	}
	fprintf(file, "default_offset=%d,%d\n", default_offset.x, default_offset.y);
	for (const auto &[name, offset] : offsets) {
		fprintf(file, "%s=%d,%d\n", name.c_str(), offset.x, offset.y);
	}
	fclose(file);
}
