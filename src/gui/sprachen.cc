/*
 * Lists the loaded languages as check boxes and switches the program to the one clicked. The
 * constructor makes a button per language, listens only to those with a font file present, and
 * sorts them by name before laying them out. A click reaches action_triggered, which sets the
 * language first and then calls init_font_from_lang, because that reads the font list and number
 * format of the language in force. Font paths are relative, so the code moves to the program's
 * folder for them and to the user's folder afterwards.
 */
#include "gui/sprachen.h"

#include <algorithm>
#include <strings.h>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "descriptor/skin_desc.h"
#include "display/font.h"
#include "gui/components/gui_image.h"
#include "utils/velstring.h"
#include "veldebug.h"
#include "velskin.h"
#include "velsys.h"

namespace {

/// The names of a ";"-separated list, in order.
vector_tpl<std::string> split_font_list(const char *list)
{
	vector_tpl<std::string> names;
	std::string text(list);
	size_t start = 0;
	while (start <= text.size()) {
		// Without a further separator the end is the text's length, and the next start lies beyond
		// it and ends the loop. Empty names are dropped: "a.bdf;;b.bdf" gives two.
		const size_t end = std::min(text.find(';', start), text.size());
		if (end > start) {
			names.append(text.substr(start, end - start));
		}
		start = end + 1;
	}
	return names;
}

bool font_file_exists(const std::string &name)
{
	unique_file_t file(dr_fopen(("font/" + name).c_str(), "rb"));
	return file != nullptr;
}

} // namespace

bool sprachengui_t::cmp_language_button(const language_button_t &a, const language_button_t &b)
{
	// Compares bytes, so capitals sort before small letters and names that begin with a non-ASCII
	// letter come after the ASCII ones.
	return strcmp(a.button->get_text(), b.button->get_text()) < 0;
}

sprachengui_t::sprachengui_t() : gui_frame_t(translator::translate("Sprachen")), text_label(&buf)
{
	set_table_layout(2, 0);
	buf.clear();
	buf.append(translator::translate("LANG_CHOOSE\n"));
	add_component(&text_label);

	if (const skin_desc_t *flags = skinverwaltung_t::flaggensymbol) {
		new_component<gui_image_t>(flags->get_image_id(0), 0, 0, true);
	}
	else {
		new_component<gui_empty_t>();
	}
	new_component_span<gui_divider_t>(2);

	dr_chdir(env_t::program_dir);
	const translator::lang_info *langs = translator::get_langs();
	for (int i = 0; i < translator::get_language_count(); i++) {
		const translator::lang_info &lang = langs[i];
		button_t *button = new button_t();
		button->init(button_t::square_state, nullptr);
		button->set_own_text(lang.name.c_str());

		bool found = false;
		for (const std::string &name : split_font_list(lang.translate("PROP_FONT_FILE"))) {
			if (font_file_exists(name)) {
				found = true;
				break;
			}
		}
		if (found) {
			button->add_listener(this);
			dbg->warning("sprachengui_t::sprachengui_t()",
			    "Unicode language %s needs BDF fonts with most likely more than 256 characters!", lang.name.c_str());
		}
		else {
			dbg->warning("sprachengui_t::sprachengui_t()", "no font found for %s", lang.name.c_str());
			button->disable();
		}
		const language_button_t entry = {button, translator::get_language(lang.iso.c_str())};
		button->pressed = entry.id == translator::get_language();
		// Each entry goes behind those of equal name, so the list is sorted at every step, as the
		// search requires.
		const auto place = std::upper_bound(buttons.begin(), buttons.end(), entry, cmp_language_button);
		buttons.insert_at(uint32(place - buttons.begin()), entry);
	}
	dr_chdir(env_t::user_dir);

	// The first half down the left column, the rest down the right one.
	const uint32 count = buttons.get_count();
	// Cells are filled row by row, so left and right alternate. Five languages make 3 rows: 0 and
	// 3, 1 and 4, then 2 beside an empty cell.
	const uint32 rows = (count + 1) / 2;
	for (uint32 row = 0; row < rows; row++) {
		add_component(buttons[row].button);
		if (row + rows < count) {
			add_component(buttons[row + rows].button);
		}
		else {
			new_component<gui_empty_t>();
		}
	}
	reset_min_windowsize();
	set_windowsize(get_min_windowsize());
}

sprachengui_t::~sprachengui_t()
{
	for (const language_button_t &entry : buttons) {
		// The button is taken out of the frame before it is deleted, so that the frame keeps no
		// pointer to it.
		remove_component(entry.button);
		delete entry.button;
	}
}

void sprachengui_t::init_font_from_lang(bool reload)
{
	const translator::lang_info *lang = translator::get_lang();
	const char *key = "PROP_FONT_FILE";
	const char *list = lang->translate(key);
	// A missing translation comes back as the key itself, so this test decides whether the default
	// font is needed.
	if (list == key || strcmp(list, key) == 0) {
		list = "cyr.bdf";
	}
	if (reload) {
		dr_chdir(env_t::program_dir);
		char copy[4096];
		tstrncpy(copy, list, sizeof(copy));
		for (const std::string &name : split_font_list(copy)) {
			if (display_load_font(("font/" + name).c_str(), false)) {
				break;
			}
		}
		dr_chdir(env_t::user_dir);
	}

	const char *thousand = translator::translate("SEP_THOUSAND");
	// An untranslated key starts with 'S' and thereby selects the default; the fraction separator
	// below works alike. An 'S' can therefore not serve as a separator.
	set_thousand_sep(*thousand == 'S' ? ',' : *thousand);
	set_thousand_sep_exponent(atoi(translator::translate("SEP_THOUSAND_EXPONENT")));
	const char *fraction = translator::translate("SEP_FRACTION");
	set_fraction_sep(*fraction == 'S' ? '.' : *fraction);

	const char *large = translator::translate("LARGE_NUMBER_STRING");
	const double factor = atof(translator::translate("LARGE_NUMBER_VALUE"));
	// atof gives 0 for text that is no number, an untranslated key included, so a missing name or
	// factor leads to the fallback.
	if (strcmp(large, "LARGE_NUMBER_STRING") == 0 || factor == 0) {
		set_large_amout("", 1e99);
	}
	else {
		set_large_amout(large, factor);
	}
}

bool sprachengui_t::action_triggered(gui_action_creator_t *creator, value_t)
{
	for (language_button_t &entry : buttons) {
		if (entry.button == creator) {
			entry.button->pressed = true;
			translator::set_language(entry.id);
			init_font_from_lang(true);
		}
		else {
			// The loop runs on past the match to release the other boxes, so only one language
			// stays marked.
			entry.button->pressed = false;
		}
	}
	return true;
}
