/*
 * Finds help texts in the language folders, converts them to UTF-8 where needed and shows them
 * beside an index of links. Opening the window builds the index by probing for each page, then
 * loads the wanted page. A clicked link comes back through action_triggered() to set_helpfile(),
 * which gets a text from a file or generates the keyboard page and hands it to set_text(). That
 * method can fit the window to the text, and it ends in resize(), which places the panes.
 */
#include "gui/help_frame.h"

#include <algorithm>
#include <cstring>

#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "display/font.h"
#include "display/velgraph16.h"
#include "gui/gui_theme.h"
#include "gui/velwin.h"
#include "unicode.h"
#include "utils/cbuffer_t.h"
#include "veltool.h"
#include "velworld.h"

namespace {

constexpr ptrdiff_t HELP_MAGIC = magic_mainhelp;
constexpr size_t TITLE_WINDOW = 1023;

/// Looks the file up in the language's folder, its base language's and "en", from the program folder.
unique_file_t open_in_text_folders(const char *file, int &found, bool skip_same_base)
{
	// The paths are relative, so the program folder has to be current while files are opened; the
	// user folder is current again on return. found becomes 1 for the language or its base, 2 for
	// the English fallback and 0 for none. If the language itself is "en", the first attempt hits
	// and gives 1, not 2.
	dr_chdir(env_t::program_dir);
	const translator::lang_info *lang = translator::get_lang();
	unique_file_t opened(dr_fopen(("text/" + lang->iso + "/" + file).c_str(), "rb"));
	found = opened ? 1 : 0;
	if (!opened && !(skip_same_base && lang->iso_short == lang->iso)) {
		opened.reset(dr_fopen(("text/" + lang->iso_short + "/" + file).c_str(), "rb"));
		found = opened ? 1 : 0;
	}
	if (!opened) {
		opened.reset(dr_fopen((std::string("text/en/") + file).c_str(), "rb"));
		found = opened ? 2 : 0;
	}
	dr_chdir(env_t::user_dir);
	return opened;
}

/// How the help names the key of a key code.
std::string key_name(uint16 code)
{
	char name[16] = "";
	// Code 1 becomes [CTRL] + A, since 1 + 64 is the code of A; 256 becomes F1 and 269 becomes
	// F14. The single cases come first, or 27 would be shown as a control key. The two angle
	// brackets are escaped because the name goes into marked-up text.
	switch (code) {
	case 27: return "ESC";
	case 60: return "&lt;";
	case 62: return "&gt;";
	case 278: return translator::translate("[HOME]");
	case 279: return translator::translate("[END]");
	default: break;
	}
	if (code < 32) {
		snprintf(name, sizeof(name), "%s + %c", translator::translate("[CTRL]"), char(code + 64));
	}
	else if (code < 256) {
		name[0] = char(code);
	}
	else if (code <= 269) {
		snprintf(name, sizeof(name), "F%i", code - 255);
	}
	else {
		name[utf16_to_utf8(utf16(code), name)] = '\0';
	}
	return name;
}

std::string keyboard_help()
{
	cbuffer_t text;
	text.append(translator::translate("<title>Keyboard Help</title>\n<h1><strong>Keyboard Help</strong></h1><p>\n"));
	const player_t *player = karte_t::world ? karte_t::world->get_active_player() : nullptr;
	for (const tool_t *tool : tool_t::char_to_tool) {
		const char *tooltip = tool->get_tooltip(player);
		// The temporary string of key_name() lives until the end of this statement, long enough
		// for printf(). A translated format has to keep both %s in this order.
		text.printf(translator::translate("<em>%s</em> - %s<br>\n"), key_name(tool->command_key).c_str(),
		    tooltip ? tooltip : "");
	}
	return text.get_str();
}

} // namespace

// An empty result stands for a missing file as well as for an empty one; set_helpfile() tests for
// it to choose a fallback.
std::string load_help_text(const char *file)
{
	int found;
	unique_file_t opened = open_in_text_folders(file, found, false);
	if (!opened) {
		return {};
	}
	std::string text;
	char block[4096];
	size_t got;
	while ((got = fread(block, 1, sizeof(block), opened.get())) > 0) {
		text.append(block, got);
	}
	if (text.empty()) {
		return {};
	}
	const bool latin2 = translator::get_lang()->uses_latin2;
	// The bytes F6 and F8 never occur in valid UTF-8, so one of them shows that the file uses a
	// single-byte encoding. F8 is looked for just with Latin-2 languages. A file without such a
	// byte is returned unchanged.
	if (text.find('\xF6') != std::string::npos || (latin2 && text.find('\xF8') != std::string::npos)) {
		std::string converted;
		converted.reserve(text.size() * 2);
		for (unsigned char byte : text) {
			char utf8[8];
			const int length = utf16_to_utf8(latin2 ? latin2_to_unicode(byte) : utf16(byte), utf8);
			converted.append(utf8, length);
		}
		return converted;
	}
	return text;
}

unique_file_t help_frame_t::has_helpfile(const char *file, int &found)
{
	return open_in_text_folders(file, found, true);
}

// Copies the title without inner tags and turns a run of control characters into one space:
// Keyboard, two line breaks and Help give "Keyboard Help". A missing or misplaced end tag, or one
// more than 1023 bytes after the start tag, gives an empty string.
std::string help_frame_t::extract_title(const char *text)
{
	const char *start = strstr(text, "<title>");
	const char *end = strstr(text, "</title>");
	if (!start || !end || end < start || size_t(end - start) > TITLE_WINDOW) {
		return {};
	}
	std::string title;
	for (const char *c = start; c < end; c++) {
		if (*c == '<') {
			// The jump lands on the closing bracket and c++ steps past it. This also skips the
			// opening title tag, where the loop starts.
			c = strchr(c, '>');
			if (!c) {
				break;
			}
		}
		else if ((unsigned char)*c < 32) {
			if (!title.empty() && title.back() != ' ') {
				title += ' ';
			}
		}
		else {
			title += *c;
		}
	}
	return title;
}

help_frame_t::help_frame_t() : gui_frame_t("")
{
	set_text("<title>Unnamed</title><p>No text set</p>", true);
	set_table_layout(1, 0);
	index_pane.set_visible(false);
	add_component(&text_pane);
	text_pane.add_listener(this);
	set_resizemode(diagonal_resize);
	reset_min_windowsize();
	const scr_size bar = gui_theme_t::gui_scrollbar_size;
	set_windowsize(scr_size(gui_theme_t::gui_frame_left + gui_theme_t::gui_frame_right + 2 * bar.w + 100,
	    gui_theme_t::gui_titlebar_height + gui_theme_t::gui_frame_top + gui_theme_t::gui_frame_bottom + 2 * bar.h));
}

help_frame_t::help_frame_t(const char *file) : gui_frame_t("")
{
	set_table_layout(2, 0);
	set_alignment(align_top | align_left);
	add_component(&index_pane);
	add_component(&text_pane);
	index_pane.add_listener(this);
	text_pane.add_listener(this);
	// The index has to be filled before set_helpfile(), because set_text() measures its preferred
	// width.
	build_index();
	set_helpfile(file, true);
	set_resizemode(diagonal_resize);
	reset_min_windowsize();
	set_windowsize(scr_size(200,
	    gui_theme_t::gui_scrollbar_size.h + 208 + std::max<scr_coord_val>(56, base_tile_raster_width * 7 / 8)));
}

// Appends one link, or nothing if the name is empty, the file is not found, or it exists just in
// English while own_language_only is set. The title is the translated key; without a key it is the
// title inside the file, and failing that the file name.
void help_frame_t::add_helpfile(
    cbuffer_t &section, const char *title_key, const char *file, bool own_language_only, int indent)
{
	if (!file || !*file) {
		return;
	}
	int found;
	unique_file_t opened = has_helpfile(file, found);
	if (!opened || (own_language_only && found == 2)) {
		return;
	}
	std::string title;
	if (title_key) {
		title = translator::translate(title_key);
	}
	else {
		// The extra byte holds the terminator that the string searches of extract_title() rely on.
		char head[TITLE_WINDOW + 1];
		const size_t got = fread(head, 1, TITLE_WINDOW, opened.get());
		head[got] = '\0';
		title = extract_title(head);
		if (title.empty()) {
			title = file;
		}
	}
	// Indented by no-break spaces: a mark here would read as one of the legend's.
	for (int i = 0; i < indent; i++) {
		section.append("&#160;&#160;&#160;&#160;");
	}
	if (found == 2) {
		section.printf("<a href=\"%s\">%s%s</a><br>\n", file, "*", title.c_str());
	}
	else {
		section.printf("<a href=\"%s\">%s</a><br>\n", file, title.c_str());
	}
}

// Collects six sections separately and joins them at the end, so the calls for different sections
// may be mixed; within a section their order is the order of the links. An indented page belongs
// to the one above by position alone and is listed even if that one was left out.
void help_frame_t::build_index()
{
	cbuffer_t general, usage, tools, start, how_to_play, others;
	add_helpfile(general, nullptr, "velmardon.txt", true, 0);

	// The keyboard page is generated, not read from a file, so its title is taken from the
	// generated text and add_helpfile() is not used.
	const std::string keys_title = extract_title(keyboard_help().c_str());
	usage.printf("<a href=\"keys.txt\">%s</a><br>\n", keys_title.empty() ? "keys.txt" : keys_title.c_str());
	add_helpfile(usage, nullptr, "mouse.txt", true, 0);
	add_helpfile(usage, nullptr, "window.txt", true, 0);

	add_helpfile(tools, nullptr, "mainmenu.txt", false, 0);
	bool editors_listed = false;
	for (const toolbar_t *bar : tool_t::toolbar_tool) {
		const std::string help = bar->get_help_file();
		// This page gets its own entry after the toolbars, with the list windows indented below
		// it.
		if (help.starts_with("list.txt")) {
			continue;
		}
		add_helpfile(tools, bar->get_title(), help.c_str(), false, 0);
		if (help.starts_with("railtools.txt")) {
			add_helpfile(tools, nullptr, "bridges.txt", true, 1);
			add_helpfile(tools, nullptr, "signals.txt", true, 1);
			add_helpfile(tools, "set signal spacing", "signal_spacing.txt", false, 1);
		}
		else if (help.starts_with("roadtools.txt")) {
			add_helpfile(tools, nullptr, "privatesign_info.txt", false, 1);
			add_helpfile(tools, nullptr, "trafficlight_info.txt", false, 1);
		}
		else if (!editors_listed && (help.starts_with("special.txt") || help.starts_with("edittools.txt"))) {
			// The flag keeps the editor pages from being listed again if a second toolbar matches.
			editors_listed = true;
			add_helpfile(tools, "baum builder", "baum_build.txt", false, 1);
			add_helpfile(tools, "citybuilding builder", "citybuilding_build.txt", false, 1);
			add_helpfile(tools, "curiosity builder", "curiosity_build.txt", false, 1);
			add_helpfile(tools, "factorybuilder", "factory_build.txt", false, 1);
		}
	}
	add_helpfile(tools, nullptr, "inspection_tool.txt", true, 0);
	add_helpfile(tools, nullptr, "removal_tool.txt", true, 0);
	add_helpfile(tools, "LISTTOOLS", "list.txt", false, 0);
	for (const char *file : {"citylist_filter.txt", "convoi.txt"}) {
		add_helpfile(tools, nullptr, file, false, 1);
	}
	add_helpfile(tools, nullptr, "convoi_filter.txt", false, 2);
	for (const char *file : {"curiositylist_filter.txt", "factorylist_filter.txt", "goods_filter.txt", "haltlist.txt"}) {
		add_helpfile(tools, nullptr, file, false, 1);
	}
	add_helpfile(tools, nullptr, "haltlist_filter.txt", false, 2);
	add_helpfile(tools, nullptr, "labellist_filter.txt", false, 1);

	struct entry_t {
		const char *file, *title_key;
		int indent;
		bool own_only;
	};
	static const entry_t start_entries[] = {{"new_world.txt", "Neue Welt", 0, false},
	    {"load_relief.txt", "Lade Relief", 1, false}, {"climates.txt", "Climate Control", 1, false},
	    {"settings.txt", "Setting", 1, false}, {"load.txt", "Load game", 0, false},
	    {"scenario.txt", "Load scenario", 0, false}, {"server.txt", "join game", 0, false},
	    {"save.txt", "Speichern", 0, false}};
	static const entry_t play_entries[] = {{"map.txt", "Reliefkarte", 0, false},
	    {"enlarge_map.txt", "enlarge map", 1, false}, {"underground.txt", nullptr, 0, true},
	    {"citywindow.txt", nullptr, 0, true}, {"depot.txt", nullptr, 0, false}, {"convoiinfo.txt", nullptr, 0, false},
	    {"convoidetail.txt", nullptr, 1, false}, {"linemanagement.txt", "Line Management", 0, false},
	    {"schedule.txt", "Fahrplan", 1, false}, {"station.txt", nullptr, 0, false},
	    {"station_details.txt", nullptr, 1, false}, {"industry_info.txt", nullptr, 0, false},
	    {"players.txt", "Spielerliste", 0, false}, {"finances.txt", "Finanzen", 1, false},
	    {"color.txt", "Farbe", 1, false}, {"password.txt", "Enter Password", 1, false}};
	static const entry_t other_entries[] = {{"options.txt", "Einstellungen aendern", 0, false},
	    {"display.txt", "Helligk. u. Farben", 0, false}, {"mailbox.txt", "Mailbox", 0, false},
	    {"sound.txt", "Sound settings", 0, false}, {"language.txt", "Sprachen", 0, false}};
	for (const entry_t &e : start_entries) {
		add_helpfile(start, e.title_key, e.file, e.own_only, e.indent);
	}
	for (const entry_t &e : play_entries) {
		add_helpfile(how_to_play, e.title_key, e.file, e.own_only, e.indent);
	}
	for (const entry_t &e : other_entries) {
		add_helpfile(others, e.title_key, e.file, e.own_only, e.indent);
	}

	cbuffer_t index;
	// The sections fill the six %s in the order of the arguments, so a translation has to keep all
	// six in place.
	index.printf(translator::translate("<h1>Index</h1><p>*: only english</p><p>General</p>%s<p>Usage</p>%s<p>Tools</p>%s"
	                                   "<p>Start</p>%s<p>How to play</p>%s<p>Others:</p>%s"),
	    general.get_str(), usage.get_str(), tools.get_str(), start.get_str(), how_to_play.get_str(), others.get_str());
	index_pane.set_text(index.get_str());
}

void help_frame_t::set_helpfile(const char *file, bool resize)
{
	if (strcmp(file, "keys.txt") == 0) {
		set_text(keyboard_help().c_str(), resize);
		return;
	}
	if (strcmp(file, "general.txt") == 0) {
		std::string text = load_help_text("about.txt");
		if (text.empty()) {
			text = load_help_text("velmardon.txt");
		}
		set_text(text.c_str(), resize);
		return;
	}
	const std::string text = load_help_text(file);
	set_text(text.empty() ? translator::translate("<title>Error</title>Help text not found") : text.c_str(), resize);
}

void help_frame_t::set_text(const char *text, bool resize)
{
	shown_text = text ? text : "";
	text_pane.set_text(text);
	if (resize) {
		scr_coord_val width = 220;
		text_pane.set_size(scr_size(width, text_pane.get_size().h));
		scr_size preferred = text_pane.get_preferred_size();
		// While the text is higher than 400, wider panes are tried from 260 to 620 in steps of 40,
		// at most ten. The search stops early once more width leaves the height unchanged.
		for (scr_coord_val next = 260; preferred.h > 400 && next <= 620; next += 40) {
			text_pane.set_size(scr_size(next, preferred.h));
			const scr_size wider = text_pane.get_preferred_size();
			width = next;
			if (wider.h == preferred.h) {
				preferred = wider;
				break;
			}
			preferred = wider;
		}
		text_pane.set_size(preferred);

		scr_coord_val index_width = 0;
		if (index_visible()) {
			index_pane.set_pos(scr_coord(gui_theme_t::gui_frame_left, gui_theme_t::gui_frame_top));
			const scr_coord_val third = display_get_width() / 3;
			// On a screen 1200 wide the third is 400: the index is first laid out at 180, then at
			// its preferred width up to 400.
			index_pane.set_size(scr_size(std::min<scr_coord_val>(third, 180), preferred.h));
			index_pane.set_size(scr_size(std::min(index_pane.get_preferred_size().w, third), preferred.h));
			index_pane.set_size(index_pane.get_preferred_size());
			index_width = index_pane.get_size().w;
		}

		const scr_coord_val bar = gui_theme_t::gui_scrollbar_size.w;
		scr_coord_val w = gui_theme_t::gui_frame_left + preferred.w + gui_theme_t::gui_frame_right + bar;
		if (index_visible()) {
			w += bar + index_width + gui_theme_t::gui_hspace;
		}
		scr_coord_val h = gui_theme_t::gui_titlebar_height + preferred.h + gui_theme_t::gui_frame_top +
		    gui_theme_t::gui_frame_bottom + gui_theme_t::gui_scrollbar_size.h;
		w = std::min<scr_coord_val>(w, display_get_width() - 32);
		h = std::min<scr_coord_val>(h, display_get_height() - gui_theme_t::gui_titlebar_height -
		        win_get_statusbar_height() - large_font_total_height - 3);
		set_windowsize(scr_size(w, h));
	}
	window_title = index_visible() ? std::string(translator::translate("Help")) + " - " + text_pane.get_title()
	                               : std::string(text_pane.get_title());
	set_name(window_title.c_str());
	set_dirty();
	// The parameter named resize hides the method, hence this->. The zero delta keeps the window
	// size and just places the panes again, which is needed even when no new size was asked for.
	this->resize(scr_coord(0, 0));
}

void help_frame_t::resize(scr_coord delta)
{
	gui_frame_t::resize(delta);
	const scr_size window = get_windowsize();
	const scr_coord_val bar = gui_theme_t::gui_scrollbar_size.w;
	const scr_coord_val height = window.h - gui_theme_t::gui_frame_bottom - gui_theme_t::gui_titlebar_height;
	if (index_visible()) {
		// In a window 600 wide an index that prefers 250 is cut to 200. Its pane gets the scroll
		// bar's width on top, and the text pane starts after both and the gap.
		const scr_coord_val w = std::min(index_pane.get_preferred_size().w, window.w / 3);
		index_pane.set_size(scr_size(w + bar, height));
		text_pane.set_pos(index_pane.get_pos() + scr_coord(bar + w + gui_theme_t::gui_hspace, 0));
		text_pane.set_size(scr_size(window.w - gui_theme_t::gui_frame_right - (bar + w + gui_theme_t::gui_hspace), height));
	}
	else {
		text_pane.set_size(scr_size(window.w - gui_theme_t::gui_frame_right, height));
	}
}

void help_frame_t::open_help_on(const char *file)
{
	if (help_frame_t *open = dynamic_cast<help_frame_t *>(win_get_magic(HELP_MAGIC))) {
		top_win(open);
		// An open window is reused and keeps its size, because resize is false.
		open->set_helpfile(file, false);
		return;
	}
	create_win(-1, -1, new help_frame_t(file), w_info, HELP_MAGIC);
}

bool help_frame_t::action_triggered(gui_action_creator_t *, value_t value)
{
	top_win(this);
	// Links from the index and from the text both arrive here, and both load their page into the
	// text pane.
	set_helpfile(static_cast<const char *>(value.p), false);
	return true;
}
