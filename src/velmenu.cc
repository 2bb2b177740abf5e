#include "velmenu.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bauer/wegbauer.h"
#include "dataobj/environment.h"
#include "dataobj/tabfile.h"
#include "descriptor/skin_desc.h"
#include "gui/gui_frame.h"
#include "gui/tool_selector.h"
#include "gui/velwin.h"
#include "unicode.h"
#include "veldebug.h"
#include "velskin.h"
#include "veltool.h"
#include "velworld.h"

namespace {

constexpr uint16 NO_KEY = 0xFFFF;
constexpr uint16 TOOLBAR_ID = 0x8000;
constexpr uint16 LAST_USED_ID = 0x83FE;
constexpr uint16 METATOOL_ID = 0xFFFF;

/// Every tool that the menu made; the toolbars only point at them.
vector_tpl<std::unique_ptr<tool_t>> &menu_tools()
{
	static vector_tpl<std::unique_ptr<tool_t>> tools;
	return tools;
}

/// An entry of a toolbar that names no tool known to this build: shown as its icon, doing nothing yet.
class tool_dummy_t : public tool_t {
public:
	explicit tool_dummy_t(uint16 id) : tool_t(id) {}
};

/// A "ways(waytype,systemtype)" entry: the toolbar shows the building tools of those ways in its place.
class tool_way_list_t : public tool_dummy_t {
public:
	tool_way_list_t(waytype_t wtyp, systemtype_t styp) : tool_dummy_t(METATOOL_ID), wtyp(wtyp), styp(styp) {}
	const waytype_t wtyp;
	const systemtype_t styp;
};

/// The text up to the first comma outside parentheses.
std::string tool_field(const std::string &value, size_t &end)
{
	int depth = 0;
	for (end = 0; end < value.size(); end++) {
		if (value[end] == '(') {
			depth++;
		}
		else if (value[end] == ')') {
			depth--;
		}
		else if (value[end] == ',' && depth <= 0) {
			break;
		}
	}
	return value.substr(0, end);
}

image_id icon_from_skin(const skin_desc_t *skin, int index)
{
	return skin ? skin->get_image_id(uint32(index)) : IMG_EMPTY;
}

} // namespace

uint16 str_to_key(const char *text)
{
	const unsigned char first = (unsigned char)text[0];
	if (first != 0 && ((unsigned char)text[1] <= 32 || text[1] == ',')) {
		return first;
	}
	if (first >= 128) {
		size_t length;
		const utf32 code = utf8_decoder_t::decode(text, length);
		return text[length] == ',' ? uint16(code) : NO_KEY;
	}
	if (first == '#') {
		return uint16(atoi(text + 1));
	}
	if (first == 'F' && isdigit((unsigned char)text[1])) {
		const int n = atoi(text + 1) % 256;
		return n >= 1 ? uint16(255 + n) : NO_KEY;
	}
	if (first == '^' && isalpha((unsigned char)text[1])) {
		return uint16(toupper((unsigned char)text[1]) - 64);
	}
	if (strncmp(text, "COMMA", 5) == 0) {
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

void tool_t::init_menu()
{
	// The general, simple and dialog tools join as they are written; the toolbars show their icons already.
}

void tool_t::read_menu(const std::string &objfilename)
{
	tabfile_t file;
	if (!file.open((objfilename + "config/menuconf.tab").c_str())) {
		dbg->fatal("tool_t::init_menu()", "Can't read %sconfig/menuconf.tab", objfilename.c_str());
	}
	tabfileobj_t contents;
	file.read(contents);

	dbg->message("tool_t::read_menu()", "Reading toolbars");
	toolbar_last_used_t::last_used_tools = new toolbar_last_used_t(LAST_USED_ID, "Last used tools", "last_used.txt");
	toolbar_tool.append(new toolbar_t(TOOLBAR_ID, "", ""));

	for (uint32 t = 0; t < toolbar_tool.get_count(); t++) {
		for (int e = 0;; e++) {
			char key[64];
			snprintf(key, sizeof(key), "toolbar[%u][%i]", t, e);
			const std::string value = contents.get(key);
			if (value.empty()) {
				break;
			}
			size_t end;
			const std::string name = tool_field(value, end);
			// icon, key and parameter follow the tool
			std::string rest = end < value.size() ? value.substr(end + 1) : std::string();
			const size_t icon_end = std::min(rest.find(','), rest.size());
			const std::string icon_text = rest.substr(0, icon_end);
			rest = icon_end < rest.size() ? rest.substr(icon_end + 1) : std::string();
			const size_t key_end = std::min(rest.find(','), rest.size());
			const std::string key_text = rest.substr(0, key_end);
			const std::string param = key_end < rest.size() ? rest.substr(key_end + 1) : std::string();

			tool_t *tool = nullptr;
			if (name.starts_with("toolbar[")) {
				const int n = atoi(name.c_str() + 8) % 256;
				if (n == 0) {
					if (name.find("LAST_USED") == std::string::npos) {
						dbg->fatal("tool_t::read_menu()", "Error in menuconf: toolbar cannot call main toolbar");
					}
					continue;
				}
				if (uint32(n) != toolbar_tool.get_count()) {
					continue;
				}
				std::string title = param, help;
				if (const size_t comma = param.find(','); comma != std::string::npos) {
					title = param.substr(0, comma);
					help = param.substr(comma + 1);
				}
				if (param.empty()) {
					dbg->warning("tool_t::read_menu()", "Missing title for toolbar[%d]", n);
					title = "Unnamed toolbar";
				}
				toolbar_tool.append(new toolbar_t(uint16(TOOLBAR_ID | n), title, help));
			}
			const bool is_toolbar = name.starts_with("toolbar[");
			std::unique_ptr<tool_t> made;
			if (name.starts_with("ways(")) {
				int wtyp = 0, styp = 0;
				sscanf(name.c_str() + 5, "%d,%d", &wtyp, &styp);
				made = std::make_unique<tool_way_list_t>(waytype_t(wtyp), systemtype_t(styp & 0xFF));
			}
			else {
				made = std::make_unique<tool_dummy_t>(
				    is_toolbar ? uint16(TOOLBAR_ID | (atoi(name.c_str() + 8) % 256)) : METATOOL_ID);
			}
			tool = made.get();
			menu_tools().append(std::move(made));
			if (!icon_text.empty()) {
				const int index = atoi(icon_text.c_str());
				const skin_desc_t *skin = skinverwaltung_t::tool_icons_toolbars;
				if (isdigit((unsigned char)icon_text[0])) {
					const uint32 count = skin ? skin->get_count() : 0;
					if (uint32(index) >= count) {
						dbg->warning("tool_t::read_menu()", "wrong icon (%i) given for toolbar_tool[%u][%i]", index, t, e);
						tool->icon = icon_from_skin(skin, 0);
					}
					else {
						tool->icon = icon_from_skin(skin, index);
					}
				}
				else if (const skin_desc_t *extra = skinverwaltung_t::get_extra(icon_text.c_str(), icon_text.size() - 1)) {
					tool->icon = extra->get_image_id(0);
				}
			}
			if (!key_text.empty()) {
				tool->command_key = str_to_key(key_text.c_str());
				char_to_tool.append(tool);
			}
			toolbar_tool[t]->append(tool);
		}
	}
	toolbar_tool.append(toolbar_last_used_t::last_used_tools);
	std::stable_sort(char_to_tool.begin(), char_to_tool.end(),
	    [](const tool_t *a, const tool_t *b) { return a->command_key < b->command_key; });
}

void tool_t::exit_menu()
{
	for (toolbar_t *bar : toolbar_tool) {
		delete bar->get_tool_selector();
		delete bar;
	}
	toolbar_tool.clear();
	toolbar_last_used_t::last_used_tools = nullptr;
	char_to_tool.clear();
	menu_tools().clear();
}

void toolbar_t::update(player_t *player)
{
	tool_selector_t *selector = static_cast<tool_selector_t *>(tool_selector);
	if (!selector) {
		const uint32 number = uint32(id & 0xFF);
		selector = new tool_selector_t(title.c_str(), help_file.c_str(), number, id != TOOLBAR_ID);
		tool_selector = selector;
	}
	selector->reset_tools();
	for (tool_t *tool : tools) {
		if (const auto *ways = dynamic_cast<const tool_way_list_t *>(tool)) {
			if (karte_t::world) {
				way_builder_t::fill_menu(selector, ways->wtyp, ways->styp, 0);
			}
			continue;
		}
		selector->add_tool_selector(tool);
	}
	(void)player;
}

void toolbar_t::init(player_t *player)
{
	update(player);
	if (id != TOOLBAR_ID && tool_selector) {
		create_win(tool_selector, wintype(w_info | w_do_not_delete | w_no_overlap), magic_toolbar + (id & 0xFF));
	}
}
