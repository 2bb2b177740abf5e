/*
 * Turns the pak set's menuconf.tab into configured tools, keys and toolbars, and later fills the
 * toolbar windows from them. Reading runs in two passes: first the lines of the standard tools,
 * then the toolbars, whose entries point at those tools, at configured copies or at metatool
 * placeholders. A placeholder is expanded into descriptors only when its toolbar is updated.
 * Toolbars and the key list hold bare pointers, while the registries, the toolbar list and the
 * menu store own the objects that exit_menu() frees.
 */
#include "velmenu.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>

#include "bauer/brueckenbauer.h"
#include "bauer/hausbauer.h"
#include "bauer/tunnelbauer.h"
#include "bauer/wegbauer.h"
#include "dataobj/environment.h"
#include "dataobj/scenario.h"
#include "dataobj/tabfile.h"
#include "dataobj/translator.h"
#include "descriptor/skin_desc.h"
#include "descriptor/sound_desc.h"
#include "script/script_changes.h"
#include "gui/gui_frame.h"
#include "gui/tool_selector.h"
#include "gui/velwin.h"
#include "obj/roadsign.h"
#include "obj/wayobj.h"
#include "player/velplayer.h"
#include "unicode.h"
#include "veldebug.h"
#include "velskin.h"
#include "veltool.h"
#include "veltool_way.h"
#include "velworld.h"

namespace {

constexpr uint16 NO_KEY = 0xFFFF;
constexpr uint16 MAIN_TOOLBAR = tool_t::TOOLBAR_TOOL;
constexpr uint16 TOOL_BUILD_WAYOBJ = tool_t::GENERAL_TOOL | 18;
constexpr uint16 TOOL_BUILD_ROADSIGN = tool_t::GENERAL_TOOL | 20;

/// The metatools and the texts that the menu made; the toolbars and tools only point at them.
struct menu_store_t {
	vector_tpl<std::unique_ptr<tool_t>> metatools;
	std::deque<std::string> texts;
};

menu_store_t &menu_store()
{
	static menu_store_t store;
	return store;
}

// The returned pointer lasts until exit_menu() clears the store. A deque does not move its
// elements when it grows at the end; a vector would, and short strings kept inside the string
// object would then change address.
const char *keep_text(const std::string &text)
{
	return menu_store().texts.emplace_back(text).c_str();
}

/// The text up to the first comma outside parentheses.
std::string tool_field(const char *value, const char *&rest)
{
	// Depth keeps the commas of a metatool's arguments inside the field: "ways(1,2),5" yields
	// "ways(1,2)" and leaves rest at "5". Without a further comma rest points at the terminator,
	// so callers can dereference it.
	int depth = 0;
	const char *p = value;
	for (; *p; p++) {
		if (*p == '(') {
			depth++;
		}
		else if (*p == ')') {
			depth--;
		}
		else if (*p == ',' && depth <= 0) {
			break;
		}
	}
	rest = *p ? p + 1 : p;
	return std::string(value, p);
}

const char *skip_blanks(const char *p)
{
	while (*p == ' ' || *p == '\t') {
		p++;
	}
	return p;
}

/// Moves past the field that p starts, and its comma.
const char *next_field(const char *p)
{
	// Unlike tool_field() this stops at a comma inside parentheses too. On a line that ends early
	// it stays on the terminator, so repeated calls for absent fields do not run past the string.
	while (*p && *p != ',') {
		p++;
	}
	return *p ? p + 1 : p;
}

bool is_number_field(const char *p)
{
	// atoi() gives 0 for a name as well as for a zero, hence the separate test for a leading '0'.
	// A negative number such as "-1" still counts as a number and is left to the range check.
	return *p == '0' || uint16(atoi(p)) != 0;
}

/// The image of an icon field: an index into the skin, or the name of an extra skin. False when out of range.
bool icon_from_field(const char *field, const skin_desc_t *skin, image_id &image, int &index)
{
	field = skip_blanks(field);
	if (is_number_field(field)) {
		index = atoi(field);
		const uint32 count = skin ? skin->get_count() : 0;
		// A null skin counts as having no images, so here every index is out of range. The index
		// goes back to the caller for its warning.
		if (index < 0 || uint32(index) >= count) {
			return false;
		}
		image = skin->get_image_id(uint32(index));
		return true;
	}
	const char *end = field;
	while (*end && *end != ',') {
		end++;
	}
	const size_t length = size_t(end - field);
	const skin_desc_t *extra = length > 0 ? skinverwaltung_t::get_extra(field, length - 1) : nullptr;
	// An unknown name yields the empty image but still returns true; only a number can be out of
	// range.
	image = extra ? extra->get_image_id(0) : IMG_EMPTY;
	return true;
}

/// Applies one general_tool[n], simple_tool[n] or dialog_tool[n] line.
void read_tool_line(tool_t *tool, const char *value, const char *group, int n, const skin_desc_t *icons, bool general)
{
	// The fields are icon, then cursor and sound for general tools only, then the key. "5,3,1,a"
	// sets icon 5, cursor 3, sound 1 and key 'a' on a general tool, while "5,a" is enough for a
	// simple one. An empty field leaves the tool's present value alone.
	const char *p = value;
	if (*p != ',' && *p) {
		image_id image = IMG_EMPTY;
		int index = 0;
		if (!icon_from_field(p, icons, image, index)) {
			dbg->warning("tool_t::init_menu()", "wrong icon (%i) given for %s[%i]", index, group, n);
			image = IMG_EMPTY;
		}
		tool->icon = image;
	}
	p = next_field(p);
	if (general) {
		if (*p && *p != ',') {
			const char *field = skip_blanks(p);
			const int index = atoi(field);
			const skin_desc_t *cursors = skinverwaltung_t::cursor_general;
			if (index < 0 || !cursors || uint32(index) >= cursors->get_count()) {
				dbg->warning("tool_t::init_menu()", "wrong cursor (%i) given for %s[%i]", index, group, n);
				tool->cursor = IMG_EMPTY;
			}
			else {
				tool->cursor = cursors->get_image_id(uint32(index));
			}
		}
		p = next_field(p);
		if (*p && *p != ',') {
			const int sound = atoi(skip_blanks(p));
			if (sound > 0) {
				// The mask confines the index to 0..15, so a sound of 17 picks entry 1.
				tool->ok_sound = sound_desc_t::compatible_sound_id[size_t(sound & 15)];
			}
		}
		p = next_field(p);
	}
	const char *key = skip_blanks(p);
	if ((unsigned char)*key > 31 && (unsigned char)*key < 128) {
		tool->command_key = str_to_key(key);
		// The list is only appended to here; read_menu() sorts it once all keys are known.
		tool_t::char_to_tool.append(tool);
	}
}

/// A tool of a group for a toolbar entry: the registry tool itself, or a configured copy of it.
tool_t *entry_tool(vector_tpl<tool_t *> &registry, int n, bool plain, int count, const char *group,
    const std::string &param, uint32 t, int e)
{
	// The limit is the number of standard tools, not the registry's size, because the registry
	// also grows by the copies appended below.
	if (n < 0 || n >= count) {
		dbg->error(
		    "tool_t::read_menu()", "When parsing menuconf.tab: No %s tool %i defined (max %i)!", group, n, count);
		return nullptr;
	}
	tool_t *standard = registry[uint32(n)];
	if (!standard) {
		return nullptr;
	}
	// An entry without icon, key or parameter shares the registry's own tool. Any other entry gets
	// a copy, so that its settings do not leak into further entries that use the same tool.
	if (plain) {
		return standard;
	}
	const bool general = standard->get_id() & tool_t::GENERAL_TOOL;
	if (general && n == 14 && param == "city_road") {
		dbg->warning("tool_t::read_menu()",
		    "toolbar[%i][%i]: replaced way-builder(id=14) with default param=cityroad by cityroad builder(id=36)", t,
		    e);
		n = 36;
		// Number and template change together, so the copy below is created and filled as tool 36.
		standard = registry[36];
	}
	const int kind = standard->get_id() & 0xF000;
	// The top four bits of an id name the group and the low twelve the number: 0x2018 splits into
	// 0x2000 and 24. General tools, and tool 34 of a group, take the number from the entry
	// instead.
	const int number = kind == tool_t::GENERAL_TOOL || n == 34 ? n : (standard->get_id() & 0xFFF);
	tool_t *tool = kind == tool_t::SIMPLE_TOOL ? create_simple_tool(number)
	    : kind == tool_t::DIALOGE_TOOL         ? create_dialog_tool(number)
	                                           : create_general_tool(number);
	if (!tool) {
		return nullptr;
	}
	// The fields of the standard tool come first and the entry's parameter is applied afterwards,
	// so the parameter has the last word.
	copy_tool_fields(tool, standard);
	if (general && !param.empty()) {
		set_defaults_general_tool(tool, param.c_str());
	}
	// The options that a player sets at the descriptor's own button count for the copy too.
	if (auto *way = dynamic_cast<tool_build_way_t *>(tool); way && n == 14) {
		way->take_settings_from_builder = true;
	}
	if (auto *wayobj = dynamic_cast<tool_build_wayobj_t *>(tool); wayobj && n == 18) {
		wayobj->take_spacing_from_builder = true;
	}
	// The registry takes ownership, and exit_menu() deletes the copy along with the standard
	// tools.
	registry.append(tool);
	return tool;
}

} // namespace

uint16 str_to_key(const char *text)
{
	const unsigned char first = (unsigned char)text[0];
	// A lone character is tested before the prefixes below, so "F" is the letter key while "F1" is
	// a function key. A blank, a control character, a comma or the end of the text may follow it.
	if (first != 0 && ((unsigned char)text[1] <= 32 || text[1] == ',')) {
		return first;
	}
	if (first >= 128) {
		size_t length;
		const utf32 code = utf8_decoder_t::decode(text, length);
		// A character beyond ASCII counts only when a comma follows directly, and its code is cut
		// to 16 bits.
		return text[length] == ',' ? uint16(code) : NO_KEY;
	}
	if (first == '#') {
		return uint16(atoi(text + 1));
	}
	if (first == 'F' && isdigit((unsigned char)text[1])) {
		const int n = atoi(text + 1) % 256;
		// Function keys follow on from 255: F1 is 256 and F12 is 267. F0 gives no key.
		return n >= 1 ? uint16(255 + n) : NO_KEY;
	}
	if (first == '^' && isalpha((unsigned char)text[1])) {
		// Control codes are the capital letter minus 64, so "^A" and "^a" both give 1.
		return uint16(toupper((unsigned char)text[1]) - 64);
	}
	if (strncmp(text, "COMMA", 5) == 0) {
		// 44 is the ASCII code of the comma, the character that separates the fields of a line.
		return 44;
	}
	if (strncmp(text, "HOME", 4) == 0) {
		return 278;
	}
	if (strncmp(text, "END", 3) == 0) {
		return 279;
	}
	return NO_KEY;
}

metatool_t parse_metatool(const char *param)
{
	// Text that matches no prefix comes back with kind none, for which toolbar_t::update() adds
	// nothing.
	metatool_t meta;
	if (strcmp(param, "-") == 0) {
		meta.kind = metatool_t::separator;
		return meta;
	}
	static constexpr struct {
		const char *prefix;
		metatool_t::kind_t kind;
	} kinds[] = {{"ways(", metatool_t::ways}, {"bridges(", metatool_t::bridges}, {"tunnels(", metatool_t::tunnels},
	    {"signs(", metatool_t::signs}, {"wayobjs(", metatool_t::wayobjs}, {"buildings(", metatool_t::buildings}};
	for (const auto &[prefix, kind] : kinds) {
		const size_t length = strlen(prefix);
		if (strncmp(param, prefix, length) != 0) {
			continue;
		}
		char *end = nullptr;
		meta.kind = kind;
		meta.first = int(strtol(param + length, &end, 10));
		if ((kind == metatool_t::ways || kind == metatool_t::buildings) && end && (*end == ',' || *end == ')')) {
			// In "ways(2,3)" the first number ends at the comma and 3 is read after it. In
			// "ways(2)" it ends at the parenthesis, nothing numeric follows, and second becomes 0.
			meta.second = int(strtol(end + 1, nullptr, 10));
		}
		return meta;
	}
	return meta;
}

// Expects the tool registries to be filled already, since it only configures and copies their
// tools. objfilename is put directly before "config/", so it has to bring its own trailing
// separator.
void tool_t::read_menu(const std::string &objfilename)
{
	tabfile_t file;
	if (!file.open((objfilename + "config/menuconf.tab").c_str())) {
		dbg->fatal("tool_t::init_menu()", "Can't read %sconfig/menuconf.tab", objfilename.c_str());
		return;
	}
	tabfileobj_t contents;
	file.read(contents);

	dbg->message("tool_t::init_menu()", "Reading general menu");
	struct group_t {
		const char *name;
		vector_tpl<tool_t *> &registry;
		int count;
		const skin_desc_t *icons;
		bool general;
	} const groups[] = {
	    {"general_tool", general_tool, GENERAL_TOOL_COUNT, skinverwaltung_t::tool_icons_general, true},
	    {"simple_tool", simple_tool, SIMPLE_TOOL_COUNT, skinverwaltung_t::tool_icons_simple, false},
	    {"dialog_tool", dialog_tool, DIALOG_TOOL_COUNT, skinverwaltung_t::tool_icons_dialoge, false},
	};
	// These lines must be applied before the toolbars are read, because entry_tool() copies the
	// fields of the standard tools. Numbers past the registry's end and null slots are skipped.
	for (const group_t &group : groups) {
		for (int n = 0; n < group.count && uint32(n) < group.registry.get_count(); n++) {
			char key[64];
			snprintf(key, sizeof(key), "%s[%i]", group.name, n);
			const std::string value = contents.get(key);
			if (tool_t *tool = group.registry[uint32(n)]; tool && !value.empty()) {
				read_tool_line(tool, value.c_str(), group.name, n, group.icons, group.general);
			}
		}
	}

	dbg->message("tool_t::read_menu()", "Reading toolbars");
	// Created ahead of the toolbars because an entry may refer to it, but added to toolbar_tool
	// only after the loop. Until then a place in that list has to equal the toolbar's number.
	toolbar_last_used_t::last_used_tools =
	    new toolbar_last_used_t(LAST_USED_TOOLBAR, "Last used tools", "last_used.txt");
	toolbar_tool.append(new toolbar_t(MAIN_TOOLBAR, "", ""));
	const skin_desc_t *bar_icons = skinverwaltung_t::tool_icons_toolbars;

	// The count is read anew on each round since entries append toolbars. When the main toolbar
	// introduces toolbar[1], the loop goes on to read the entries of toolbar 1.
	for (uint32 t = 0; t < toolbar_tool.get_count(); t++) {
		for (int e = 0;; e++) {
			char key[64];
			snprintf(key, sizeof(key), "toolbar[%u][%i]", t, e);
			const std::string value = contents.get(key);
			if (value.empty()) {
				// The first missing number ends the toolbar: with entries 0, 1 and 3 present,
				// entry 3 is not read.
				break;
			}
			const char *rest;
			// An entry reads name, icon, key, parameter. "general_tool[14],5,w,x" gives icon 5,
			// key 'w' and parameter "x". The parameter runs to the end of the line, so it may
			// contain commas itself.
			const std::string name = tool_field(value.c_str(), rest);
			const char *icon_field = rest;
			const char *key_field = next_field(icon_field);
			const char *param_field = next_field(key_field);
			// Present only past a third comma.
			const bool has_icon = *icon_field && *icon_field != ',';
			const bool has_key = *key_field && *key_field != ',' && key_field > icon_field;
			const bool has_param = param_field > key_field && param_field[-1] == ',' &&
			    (unsigned char)*param_field >= 32 && (unsigned char)*param_field < 128;
			const std::string param = has_param ? std::string(param_field) : std::string();
			image_id icon_image = IMG_EMPTY;
			if (has_icon) {
				int index = 0;
				if (!icon_from_field(icon_field, bar_icons, icon_image, index)) {
					dbg->warning("tool_t::read_menu()", "wrong icon (%i) given for toolbar_tool[%u][%i]", index, t, e);
					// A wrong number falls back to the first toolbar icon rather than to the empty
					// image, which would keep the button off the toolbar.
					icon_image = bar_icons && bar_icons->get_count() ? bar_icons->get_image_id(0) : IMG_EMPTY;
				}
			}
			// With all three absent, the assignments after the name is resolved do nothing either,
			// which leaves the shared registry tool untouched.
			const bool plain = !has_icon && !has_key && !has_param;

			tool_t *tool = nullptr;
			int n = 0;
			if (sscanf(name.c_str(), "general_tool[%i]", &n) == 1) {
				tool = entry_tool(general_tool, n % 256, plain, GENERAL_TOOL_COUNT, "general", param, t, e);
			}
			else if (sscanf(name.c_str(), "simple_tool[%i]", &n) == 1) {
				tool = entry_tool(simple_tool, n % 256, plain, SIMPLE_TOOL_COUNT, "simple", param, t, e);
			}
			else if (sscanf(name.c_str(), "dialog_tool[%i]", &n) == 1) {
				tool = entry_tool(dialog_tool, n % 256, plain, DIALOG_TOOL_COUNT, "dialog", param, t, e);
			}
			else if (name.starts_with("toolbar[")) {
				n = atoi(name.c_str() + 8) % 256;
				if (n == 0) {
					if (name.find("LAST_USED") == std::string::npos) {
						dbg->fatal("tool_t::read_menu()", "Error in menuconf: toolbar cannot call main toolbar %s",
						    value.c_str());
						return;
					}
					tool = toolbar_last_used_t::last_used_tools;
					// Set even when the entry names no icon; the image is then empty and
					// get_icon() hides the button.
					tool->icon = icon_image;
				}
				else if (uint32(n) == toolbar_tool.get_count()) {
					std::string title = param, help;
					// The parameter of a toolbar is its title and, after the first comma, its help
					// file.
					if (const size_t comma = param.find(','); comma != std::string::npos) {
						title = param.substr(0, comma);
						help = param.substr(comma + 1);
					}
					if (param.empty()) {
						dbg->warning("tool_t::read_menu()", "Missing title for toolbar[%d]", n);
						title = "Unnamed toolbar";
					}
					auto *bar = new toolbar_t(uint16(TOOLBAR_TOOL | n), title, help);
					toolbar_tool.append(bar);
					tool = bar;
				}
			}
			else {
				// Whatever is not a tool or toolbar, "-" included, becomes a placeholder. It keeps
				// the whole entry as its parameter, and METATOOL_KEY lets toolbar_t::update()
				// recognise it.
				auto made = std::make_unique<tool_dummy_t>();
				made->default_param = keep_text(value);
				made->command_key = METATOOL_KEY;
				tool = made.get();
				menu_store().metatools.append(std::move(made));
			}
			if (!tool) {
				continue;
			}
			if (has_icon) {
				tool->icon = icon_image;
			}
			if (has_key) {
				tool->command_key = str_to_key(skip_blanks(key_field));
				char_to_tool.append(tool);
			}
			// A toolbar has already used its parameter as title and help. Other tools keep a bare
			// pointer, so the text must move to the store before param goes out of scope.
			if (has_param && tool->get_id() < TOOLBAR_TOOL) {
				tool->default_param = keep_text(param);
			}
			toolbar_tool[t]->append(tool);
		}
	}
	// Being in this list makes update_toolbars() refresh the bar and exit_menu() delete it.
	toolbar_tool.append(toolbar_last_used_t::last_used_tools);
	// The stable sort leaves tools that compare equal in the order in which they were read.
	std::stable_sort(char_to_tool.begin(), char_to_tool.end(), compare_tool);
}

// Frees all that read_menu() made, and the standard tools too, so the registries must be filled
// again before another read.
void tool_t::exit_menu()
{
	for (toolbar_t *bar : toolbar_tool) {
		if (gui_frame_t *frame = bar->get_tool_selector()) {
			destroy_win(frame);
			// The windows are opened with w_do_not_delete, so closing one does not free the frame;
			// this has to happen while the bar can still name it.
			delete frame;
		}
		delete bar;
	}
	toolbar_tool.clear();
	// The object was deleted as a member of toolbar_tool, so the pointer would dangle.
	toolbar_last_used_t::last_used_tools = nullptr;
	char_to_tool.clear();
	way_builder_t::forget_builders();
	bridge_builder_t::forget_builders();
	tunnel_builder_t::forget_builders();
	roadsign_t::forget_builders();
	wayobj_t::forget_builders();
	hausbauer_t::forget_builders();
	for (vector_tpl<tool_t *> *registry : {&general_tool, &simple_tool, &dialog_tool}) {
		for (tool_t *tool : *registry) {
			delete tool;
		}
		registry->clear();
	}
	delete dummy;
	dummy = nullptr;
	menu_store().metatools.clear();
	// The texts go last because the parameters of the tools freed above point into them.
	menu_store().texts.clear();
}

// Toolbars

uint32 toolbar_t::get_window_id() const
{
	// The low byte of the id separates the windows, matching toolbar numbers that are read modulo
	// 256.
	return uint32(magic_toolbar) + (get_id() & 0xFF);
}

namespace {

bool is_edit_tools(const std::string &title, const player_t *player)
{
	// True means that the bar must stay hidden from this player. A null player is refused as well.
	return title == "EDITTOOLS" && !(player && player->is_public_service());
}

} // namespace

image_id toolbar_t::get_icon(const player_t *player) const
{
	// An empty image keeps the button off other toolbars. A bar without a selector, one that was
	// never updated, counts as empty too, which is why update_toolbars() may need a second pass.
	if (icon == IMG_EMPTY || is_edit_tools(title, player) || !tool_selector ||
	    static_cast<const tool_selector_t *>(tool_selector)->empty(player)) {
		return IMG_EMPTY;
	}
	return icon;
}

bool toolbar_t::is_selected() const
{
	return win_get_magic(ptrdiff_t(get_window_id())) != nullptr;
}

const char *toolbar_t::get_tooltip(const player_t *) const
{
	return translator::translate(title.c_str());
}

// Builds the selector on the first call, then empties and refills the same one each time, so an
// open window keeps its frame.
void toolbar_t::update(player_t *player)
{
	// The scenario is asked about each tool for the same company, which its rules may ask to remove.
	const script_changes_t::hold_t hold;
	auto *selector = static_cast<tool_selector_t *>(tool_selector);
	const bool created = !selector;
	if (created) {
		dbg->message("toolbar_t::update()", "create toolbar %s", title.c_str());
		selector =
		    new tool_selector_t(title.c_str(), help_file.c_str(), uint32(get_id() & 0xFF), get_id() != MAIN_TOOLBAR);
		tool_selector = selector;
	}
	else {
		dbg->message("toolbar_t::update()", "update toolbar %s", title.c_str());
	}
	selector->reset_tools();
	const karte_t *world = karte_t::world;
	const scenario_t *scenario = world ? world->get_scenario() : nullptr;
	const bool scenario_runs = scenario && scenario->is_scripted();
	// Month 0 stands for no timeline and switches the availability test below off.
	const uint16 month = world && (world->get_settings().use_timeline & 1) ? uint16(world->get_current_month()) : 0;
	for (tool_t *tool : tools) {
		// The key alone does not make a metatool: a tool with this key and an icon is treated as
		// an ordinary button.
		if (tool->command_key == METATOOL_KEY && tool->get_icon(player) == IMG_EMPTY) {
			const char *param = tool->get_default_param(player);
			if (!param) {
				continue;
			}
			if (created) {
				dbg->message("toolbar_t::update()", "add metatool (param=%s)", param);
			}
			const metatool_t meta = parse_metatool(param);
			if (meta.kind == metatool_t::separator) {
				selector->add_tool_selector(tool_t::dummy);
			}
			else if (world) {
				switch (meta.kind) {
				case metatool_t::ways:
					way_builder_t::fill_menu(selector, waytype_t(meta.first), systemtype_t(meta.second & 0xFF), 0);
					break;
				case metatool_t::bridges: bridge_builder_t::fill_menu(selector, waytype_t(meta.first), 0); break;
				case metatool_t::tunnels: tunnel_builder_t::fill_menu(selector, waytype_t(meta.first), 0); break;
				case metatool_t::signs:
					// Signs and way objects are listed here, so the scenario is asked here, once
					// per way type and for the active player, not for the player passed in.
					if (!scenario ||
					    scenario->is_tool_allowed(world->get_active_player(), TOOL_BUILD_ROADSIGN, sint16(meta.first))) {
						for (const roadsign_desc_t *desc : roadsign_t::get_menu_signs(waytype_t(meta.first))) {
							selector->add_tool_selector(desc->builder);
						}
					}
					break;
				case metatool_t::wayobjs:
					if (!scenario ||
					    scenario->is_tool_allowed(world->get_active_player(), TOOL_BUILD_WAYOBJ, sint16(meta.first))) {
						for (const way_obj_desc_t *desc : wayobj_t::get_menu_wayobjs(waytype_t(meta.first))) {
							selector->add_tool_selector(desc->builder);
						}
					}
					break;
				case metatool_t::buildings:
					hausbauer_t::fill_menu(selector, building_desc_t::btype(meta.first), waytype_t(meta.second), 0);
					break;
				default: break;
				}
			}
			// The placeholder itself gets no button, only what it expanded to.
			continue;
		}
		if (tool->get_icon(player) == IMG_EMPTY) {
			continue;
		}
		if (created) {
			dbg->message("toolbar_t::update()", "add tool %i (param=%s)", tool->get_id(),
			    tool->get_default_param(player) ? tool->get_default_param(player) : "");
		}
		if (scenario_runs && !scenario->is_tool_allowed(player, tool->get_id(), sint16(tool->get_waytype()))) {
			continue;
		}
		if (month != 0 && !check_tool_availability(tool, month)) {
			continue;
		}
		selector->add_tool_selector(tool);
	}
	if (is_edit_tools(title, player)) {
		// The window may still be open from a time when the public player was active.
		destroy_win(ptrdiff_t(get_window_id()));
	}
}

bool toolbar_t::init(player_t *player)
{
	// The company goes on being read after the update has asked the scenario.
	const script_changes_t::hold_t hold;
	update(player);
	if (is_edit_tools(title, player)) {
		destroy_win(ptrdiff_t(get_window_id()));
		return false;
	}
	if (get_id() == MAIN_TOOLBAR || !tool_selector) {
		return false;
	}
	// The toolbar keeps the frame for the next opening, hence w_do_not_delete; the window id is
	// what is_selected() and exit() look it up by.
	create_win(tool_selector, wintype(w_info | w_do_not_delete | w_no_overlap), ptrdiff_t(get_window_id()));
	dbg->message("toolbar_t::init()", "ID=%id", get_id());
	return false;
}

bool toolbar_t::exit(player_t *)
{
	if (win_get_magic(ptrdiff_t(get_window_id()))) {
		destroy_win(ptrdiff_t(get_window_id()));
	}
	return false;
}

void tool_t::update_toolbars()
{
	// A rule of the scenario may ask to remove the company whose toolbars these are.
	const script_changes_t::hold_t hold;
	const karte_t *world = karte_t::world;
	player_t *player = world ? world->get_active_player() : nullptr;
	bool changed = false;
	for (toolbar_t *bar : toolbar_tool) {
		// A bar's button on another bar depends on whether it has anything to show. The main
		// toolbar is updated first, so on the first run it omits toolbar 1, whose selector does
		// not exist yet. The changed icon state then triggers a second pass that adds the button.
		const bool hidden = bar->get_icon(player) == IMG_EMPTY;
		bar->update(player);
		changed |= hidden != (bar->get_icon(player) == IMG_EMPTY);
	}
	if (changed) {
		for (toolbar_t *bar : toolbar_tool) {
			bar->update(player);
		}
	}
}

void toolbar_last_used_t::update(player_t *player)
{
	// The entries are rebuilt from the player's own list before the base class turns them into
	// buttons. Without a player the bar is empty.
	tools.clear();
	if (player) {
		for (tool_t *tool : last_used[player->get_player_nr() & 15]) {
			tools.append(tool);
		}
	}
	toolbar_t::update(player);
}

void toolbar_last_used_t::append(tool_t *tool, player_t *player)
{
	if (!player || !tool || tool->get_icon(player) == IMG_EMPTY) {
		return;
	}
	switch (tool->get_id()) {
	case 0x2018:
	case 0x2019:
	case 0x201A:
	case 0x201B:
	case 0x201C:
	case 0x201F:
	case 0x100C:
	case 0x100D:
		// Tools with these ids are not recorded.
		return;
	default:
		break;
	}
	slist_tpl<tool_t *> &list = last_used[player->get_player_nr() & 15];
	// A tool that was listed already just moves to the front and the length stays the same. Only a
	// new one can push out the oldest, which sits at the end.
	if (!list.remove(tool)) {
		while (list.get_count() >= MAX_LAST_USED) {
			auto last = list.begin();
			for (uint32 i = 1; i < list.get_count(); i++) {
				++last;
			}
			list.erase(last);
		}
	}
	list.insert(tool);
	const karte_t *world = karte_t::world;
	// The bar shows the active player's list, so a change to another player's list needs no
	// redraw.
	if (world && world->get_active_player() == player) {
		update(player);
	}
}

void toolbar_last_used_t::clear()
{
	for (auto &list : last_used) {
		list.clear();
	}
	tools.clear();
}
