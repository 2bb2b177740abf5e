#pragma once

#include "descriptor/skin_desc.h"
#include "tpl/slist_tpl.h"

/// The skins that the game knows by name. A later skin replaces an earlier one, so a theme overrides the pak set.
class skinverwaltung_t {
public:
	enum skintyp_t : uint8 { nothing, menu, cursor, symbol, misc };

	// Menu skins. The button may stay null.
	static inline const skin_desc_t *button, *round_button, *check_button, *posbutton, *scrollbar, *divider, *editfield,
	    *listbox, *back, *gadget, *tool_icons_general, *tool_icons_simple, *tool_icons_dialoge, *tool_icons_toolbars;

	// Cursors.
	static inline const skin_desc_t *bauigelsymbol, *cursor_general, *belegtzeiger;

	// Symbols.
	static inline const skin_desc_t *seasons_icons, *message_options, *color_options, *logosymbol, *neujahrsymbol,
	    *neueweltsymbol, *flaggensymbol, *meldungsymbol, *electricity, *intown, *passengers, *mail, *goods;

	// Parts of the map. The arrow and the two transformers may stay null.
	static inline const skin_desc_t *ribi_arrow, *senke, *pumpe, *construction_site, *fussweg, *tunnel_texture;

	// Optional cursors and symbols.
	static inline const skin_desc_t *biglogosymbol, *mouse_cursor, *zughaltsymbol, *autohaltsymbol, *schiffshaltsymbol,
	    *bushaltsymbol, *airhaltsymbol, *monorailhaltsymbol, *maglevhaltsymbol, *narrowgaugehaltsymbol, *tramhaltsymbol,
	    *networksymbol, *timelinesymbol, *fastforwardsymbol, *pausesymbol, *station_type, *toolbar_background,
	    *compass_iso, *compass_map;

	/// False for a cursor or symbol that the game does not know.
	static bool register_desc(skintyp_t type, const skin_desc_t *desc);
	/// Ends the program when a required skin of the type is missing.
	static bool successfully_loaded(skintyp_t type);

	/// The latest of the other menu skins whose name begins with the first `length` characters, or null.
	static const skin_desc_t *get_extra(const char *name, size_t length);

	/// Forgets every skin, for the next pak set and theme.
	static void reset();

private:
	static inline slist_tpl<const skin_desc_t *> extra_obj;
};
