/*
 * Lets the player try fonts live: a click or a new size loads the font at once, and Cancel loads
 * the earlier one again. The static old_fontname and old_linespace carry that earlier font across
 * a rebuilding of the window, which a change of the Unicode filter asks for. fill_list() keeps
 * FreeType open just for the listing, during which check_file() needs it.
 */
#include "gui/loadfont_frame.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/translator.h"
#include "gui/gui_theme.h"
#include "gui/velwin.h"
#include "unicode.h"
#include "velevent.h"
#include "velsys.h"

std::string loadfont_frame_t::old_fontname;
uint8 loadfont_frame_t::old_linespace = 0;
bool loadfont_frame_t::use_unicode = false;

namespace {

// Rebuilding passes true, so the constructor leaves old_fontname alone and Cancel still leads back
// to the font from before the trial.
const bool restorer_registered =
    (register_window_restorer(210, 210, [](uint32) -> gui_frame_t * { return new loadfont_frame_t(true); }), true);

constexpr int MIN_FONT_SIZE = 6;
constexpr int MAX_FONT_SIZE = 19;
/// A font with more glyphs covers the larger scripts.
constexpr long FULL_UNICODE_GLYPHS = 6000;

/// A BDF font counts as full Unicode when it is encoded in ISO 10646 and has more than 6000 characters.
bool is_full_unicode_bdf(FILE *file)
{
	char line[1024];
	bool iso10646 = false;
	// Reading ends at the CHARS line, so the registry must have come before it, as in a BDF
	// header. With ISO10646 seen, "CHARS 6000" gives false and "CHARS 6001" gives true.
	while (fgets(line, sizeof(line), file)) {
		if (strncmp(line, "CHARSET_REGISTRY", 16) == 0) {
			iso10646 = strstr(line, "ISO10646") != nullptr;
		}
		else if (strncmp(line, "CHARS ", 6) == 0) {
			return iso10646 && strtol(line + 6, nullptr, 10) > FULL_UNICODE_GLYPHS;
		}
	}
	return false;
}

} // namespace

loadfont_frame_t::loadfont_frame_t(bool restored) : savegame_frame_t(nullptr, false, nullptr, false)
{
	(void)restorer_registered;
	// A chooser closed by its gadget kept the font it showed: a new one starts a trial of its own.
	if (!restored && !win_get_magic(210)) {
		old_fontname.clear();
	}
	if (old_fontname.empty()) {
		const char *cancel = translator::translate("Cancel");
		// Presets the filter from the interface language: a translation of "Cancel" that begins at
		// U+2E80 or above, where the CJK blocks start, turns it on. During a trial the player's
		// own choice stays.
		use_unicode = *cancel && utf8_decoder_t::decode(cancel) >= 0x2E80;
	}
	set_name(translator::translate("Select display font"));
	file_name_label.set_text("font size");
	top_row->remove_component(&file_name_input);
	size_input.init(env_t::fontsize, MIN_FONT_SIZE, MAX_FONT_SIZE, 1, false);
	size_input.add_listener(this);
	top_row->add_component(&size_input);
	top_row->set_table_layout(2, 0);
	unicode_button.init(button_t::square_state, "Only full Unicode fonts");
	unicode_button.pressed = use_unicode;
	unicode_button.add_listener(this);
	top_row->add_component(&unicode_button, 2);
	set_focus(nullptr);
	reset_min_windowsize();
	set_windowsize(get_min_windowsize());
}

void loadfont_frame_t::fill_list()
{
	add_path((std::string(env_t::program_dir) + "font/").c_str());
	if (FT_Init_FreeType(&freetype) != 0) {
		// A null library keeps the chooser working with bitmap fonts alone.
		freetype = nullptr;
	}
	if (freetype) {
		for (int n = 0; const char *folder = dr_query_fontpath(n); n++) {
			add_path(folder);
		}
	}
	// Only the first listing of a trial records the font; later listings find the name set and
	// must not replace it with a font being tried.
	if (old_fontname.empty()) {
		old_fontname = env_t::fontname;
		old_linespace = env_t::fontsize;
	}
	savegame_frame_t::fill_list();

	for (dir_entry_t *entry : entry_list) {
		if (entry->kind != LI_ENTRY) {
			continue;
		}
		entry->file_button->init(button_t::roundbox_state | button_t::flexible, nullptr);
		FT_Face face = nullptr;
		if (freetype && FT_New_Face(freetype, entry->full_path.c_str(), 0, &face) == 0) {
			if (face->family_name) {
				entry->button_text = face->family_name;
			}
			FT_Done_Face(face);
		}
		entry->file_button->set_own_text(entry->button_text.c_str());
	}
	if (freetype) {
		FT_Done_FreeType(freetype);
		freetype = nullptr;
	}
	resize(scr_coord(0, 0));
}

bool loadfont_frame_t::compare_items(const dir_entry_t &entry, const char *info, const char *)
{
	// get_info() returns the path, so the rows are ordered by path without regard to case, not by
	// the family names shown.
	return strcasecmp(entry.full_path.c_str(), info) > 0;
}

bool loadfont_frame_t::check_file(const char *fullpath, const char *)
{
	return is_usable_font(fullpath, freetype);
}

bool loadfont_frame_t::is_usable_font(const char *fullpath, FT_LibraryRec_ *library)
{
	unique_file_t file(dr_fopen(fullpath, "rb"));
	if (!file) {
		return false;
	}
	const char *dot = strrchr(fullpath, '.');
	if (dot && strcasecmp(dot, ".fnt") == 0) {
		return !use_unicode;
	}
	if (dot && strcasecmp(dot, ".bdf") == 0) {
		return !use_unicode || is_full_unicode_bdf(file.get());
	}
	if (dot && strcasecmp(dot, ".fon") == 0) {
		return false;
	}
	FT_Face face = nullptr;
	if (!library || FT_New_Face(library, fullpath, 0, &face) != 0) {
		return false;
	}
	// "Book" is the regular weight of some families, the game's own font among them.
	const char *style = face->style_name ? face->style_name : "";
	// FT_Get_Char_Index() gives 0 for a character that the font lacks.
	bool usable = FT_Get_Char_Index(face, '}') != 0 &&
	    (strcasecmp(style, "Regular") == 0 || strcasecmp(style, "Book") == 0 || strcasecmp(style, "Bold") == 0);
	if (usable && use_unicode) {
		// The glyph count alone could come from other scripts, so the CJK ideograph U+751F must be
		// present too.
		usable = face->num_glyphs > FULL_UNICODE_GLYPHS && FT_Get_Char_Index(face, 0x751F) != 0;
	}
	FT_Done_Face(face);
	return usable;
}

void loadfont_frame_t::draw(scr_coord pos, scr_size size)
{
	for (dir_entry_t *entry : entry_list) {
		if (entry->kind == LI_ENTRY) {
			entry->file_button->pressed = env_t::fontname.find(entry->full_path) != std::string::npos;
		}
	}
	savegame_frame_t::draw(pos, size);
}

bool loadfont_frame_t::item_action(const char *fullpath)
{
	win_load_font(fullpath, env_t::fontsize);
	return false;
}

bool loadfont_frame_t::action_triggered(gui_action_creator_t *source, value_t extra)
{
	if (source == &unicode_button) {
		use_unicode = unicode_button.pressed;
		// Queued rather than carried out here, so that this handler has finished with its window
		// before the windows are reloaded.
		event_t *ev = new event_t();
		ev->event_class = EVC_SYSTEM;
		ev->event_code = SYS_RELOAD_WINDOWS;
		queue_event(ev);
		return false;
	}
	if (source == &size_input) {
		win_load_font(env_t::fontname.c_str(), uint16(extra.i));
		return false;
	}
	return savegame_frame_t::action_triggered(source, extra);
}

bool loadfont_frame_t::ok_action(const char *)
{
	// Ends the trial with the tried font in place; the next chooser records it as its own starting
	// point.
	old_fontname.clear();
	return true;
}

bool loadfont_frame_t::cancel_action(const char *)
{
	if (!old_fontname.empty()) {
		// The copy keeps the name valid even if loading the font changes the static string.
		const std::string name = old_fontname;
		win_load_font(name.c_str(), old_linespace);
	}
	old_fontname.clear();
	return true;
}

void loadfont_frame_t::rdwr(loadsave_t *file)
{
	bool unicode = unicode_button.pressed;
	file->rdwr_bool(unicode);
	scr_size size = get_windowsize();
	size.rdwr(file);
	if (file->is_loading()) {
		unicode_button.pressed = unicode;
		reset_min_windowsize();
		set_windowsize(size);
	}
}
