// The pak set's menu configuration: tool appearance, toolbars and keys.
#pragma once

#include "veltypes.h"

/// A key description of "menuconf.tab" as a key code; 0xFFFF for none.
uint16 str_to_key(const char *text);

/// A metatool entry of a toolbar: the descriptors it stands for when the toolbar is shown.
struct metatool_t {
	enum kind_t { none, ways, bridges, tunnels, signs, wayobjs, buildings, separator };
	kind_t kind = none;
	/// The way type, or for buildings the building type.
	int first = 0;
	/// The system type of ways, or the way type of buildings; 0 when not given.
	int second = 0;
};

/// Reads "ways(w[,s])", "bridges(w)", "tunnels(w)", "signs(w)", "wayobjs(w)", "buildings(b[,w])" and "-".
metatool_t parse_metatool(const char *param);
