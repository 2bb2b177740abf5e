/*
 * Ties the skin names of a pak set to the static pointers of skinverwaltung_t. register_desc()
 * looks a skin up in the table of its type and, failing that, turns to the optional table or the
 * extra list, depending on the type. Once a type is loaded, successfully_loaded() checks its table
 * for gaps, while get_extra() searches the menu skins that no table names. reset() empties all of
 * this before another set is registered.
 */
#include "velskin.h"

#include "descriptor/desc_registry.h"

namespace {

// A false third value marks a skin that may be missing; an entry without it is required by
// successfully_loaded().
const special_obj_tpl<skin_desc_t> menu_objs[] = {
    {"Button", &skinverwaltung_t::button, false},
    {"Roundbutton", &skinverwaltung_t::round_button},
    {"Checkbutton", &skinverwaltung_t::check_button},
    {"Posbutton", &skinverwaltung_t::posbutton},
    {"Scrollbar", &skinverwaltung_t::scrollbar},
    {"Divider", &skinverwaltung_t::divider},
    {"Editfield", &skinverwaltung_t::editfield},
    {"Listbox", &skinverwaltung_t::listbox},
    {"Back", &skinverwaltung_t::back},
    {"Gadget", &skinverwaltung_t::gadget},
    {"GeneralTools", &skinverwaltung_t::tool_icons_general},
    {"SimpleTools", &skinverwaltung_t::tool_icons_simple},
    {"DialogeTools", &skinverwaltung_t::tool_icons_dialoge},
    {"BarTools", &skinverwaltung_t::tool_icons_toolbars},
};

const special_obj_tpl<skin_desc_t> cursor_objs[] = {
    {"Builder", &skinverwaltung_t::bauigelsymbol},
    {"GeneralTools", &skinverwaltung_t::cursor_general},
    {"Marked", &skinverwaltung_t::belegtzeiger},
};

const special_obj_tpl<skin_desc_t> symbol_objs[] = {
    {"Seasons", &skinverwaltung_t::seasons_icons},
    {"MessageOptions", &skinverwaltung_t::message_options},
    {"ColorOptions", &skinverwaltung_t::color_options},
    {"Logo", &skinverwaltung_t::logosymbol},
    {"NewYear", &skinverwaltung_t::neujahrsymbol},
    {"NewWorld", &skinverwaltung_t::neueweltsymbol},
    {"Flags", &skinverwaltung_t::flaggensymbol},
    {"Message", &skinverwaltung_t::meldungsymbol},
    {"Electricity", &skinverwaltung_t::electricity},
    {"InTown", &skinverwaltung_t::intown},
    {"Passagiere", &skinverwaltung_t::passengers},
    {"Post", &skinverwaltung_t::mail},
    {"Waren", &skinverwaltung_t::goods},
};

const special_obj_tpl<skin_desc_t> misc_objs[] = {
    {"RibiArrow", &skinverwaltung_t::ribi_arrow, false},
    {"PowerDest", &skinverwaltung_t::senke, false},
    {"PowerSource", &skinverwaltung_t::pumpe, false},
    {"Construction", &skinverwaltung_t::construction_site},
    {"Sidewalk", &skinverwaltung_t::fussweg},
    {"TunnelTexture", &skinverwaltung_t::tunnel_texture},
};

// Shared by cursors and symbols. The table is not part of skin_tables, so the check for missing
// skins passes it by and reset() has to clear it separately.
const special_obj_tpl<skin_desc_t> optional_objs[] = {
    {"BigLogo", &skinverwaltung_t::biglogosymbol},
    {"Mouse", &skinverwaltung_t::mouse_cursor},
    {"TrainStop", &skinverwaltung_t::zughaltsymbol},
    {"CarStop", &skinverwaltung_t::autohaltsymbol},
    {"ShipStop", &skinverwaltung_t::schiffshaltsymbol},
    {"BusStop", &skinverwaltung_t::bushaltsymbol},
    {"AirStop", &skinverwaltung_t::airhaltsymbol},
    {"MonorailStop", &skinverwaltung_t::monorailhaltsymbol},
    {"MaglevStop", &skinverwaltung_t::maglevhaltsymbol},
    {"NarrowgaugeStop", &skinverwaltung_t::narrowgaugehaltsymbol},
    {"TramStop", &skinverwaltung_t::tramhaltsymbol},
    {"networksym", &skinverwaltung_t::networksymbol},
    {"timelinesym", &skinverwaltung_t::timelinesymbol},
    {"fastforwardsym", &skinverwaltung_t::fastforwardsymbol},
    {"pausesym", &skinverwaltung_t::pausesymbol},
    {"station_type", &skinverwaltung_t::station_type},
    {"ToolsBackground", &skinverwaltung_t::toolbar_background},
    {"CompassIso", &skinverwaltung_t::compass_iso},
    {"CompassMap", &skinverwaltung_t::compass_map},
};

/// By skin type.
const struct {
	// The rows must keep the order of skintyp_t, whose value is the index: menu is 1, misc is 4.
	// The empty first row holds the place of `nothing`.
	const char *type_name;
	special_objs_tpl<skin_desc_t> objs;
} skin_tables[] = {
    {"", {}}, {"menu", menu_objs}, {"cursor", cursor_objs}, {"symbol", symbol_objs}, {"misc", misc_objs}};

} // namespace

bool skinverwaltung_t::register_desc(skintyp_t type, const skin_desc_t *desc)
{
	const char *const who = "skinverwaltung_t::register_desc()";
	if (type > misc) {
		return false;
	}
	// A skin of type `nothing` is accepted but stored nowhere.
	if (type == nothing || register_special(skin_tables[type].objs, desc)) {
		return true;
	}
	// A symbol "BigLogo" is not in symbol_objs and is found here; a misc skin of that name would
	// only get the warning below.
	if (type == cursor || type == symbol) {
		return register_special(optional_objs, desc);
	}
	if (type == menu) {
		extra_obj.insert(desc);
		dbg->message(who, "Extra object %s added.", desc->get_name());
	}
	else {
		dbg->warning(who, "Spurious object '%s' loaded (will not be referenced anyway)!", desc->get_name());
	}
	return true;
}

bool skinverwaltung_t::successfully_loaded(skintyp_t type)
{
	if (type > misc) {
		return false;
	}
	// Has to precede the check, where TunnelTexture counts as required. Without a sidewalk the
	// pointer stays null.
	if (type == misc && !tunnel_texture) {
		tunnel_texture = fussweg;
	}
	require_specials<skin_desc_t>(skin_tables[type].objs, skin_tables[type].type_name);
	return true;
}

const skin_desc_t *skinverwaltung_t::get_extra(const char *name, size_t length)
{
	for (const skin_desc_t *skin : extra_obj) {
		// For "abc" and length 3 this accepts "abcd" too; with length 4 the terminating zero is
		// compared as well, and only "abc" itself matches.
		if (strncmp(name, skin->get_name(), length) == 0) {
			return skin;
		}
	}
	return nullptr;
}

void skinverwaltung_t::reset()
{
	// This also clears a tunnel texture borrowed from the sidewalk, which would otherwise outlive
	// its set and keep the next one from falling back to its own sidewalk.
	for (const auto &table : skin_tables) {
		for (const auto &skin : table.objs) {
			*skin.desc = nullptr;
		}
	}
	for (const auto &skin : optional_objs) {
		*skin.desc = nullptr;
	}
	extra_obj.clear();
}
