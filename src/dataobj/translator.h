#pragma once

#include <string>
#include <string_view>

#include "tpl/plainstringhashtable_tpl.h"
#include "tpl/vector_tpl.h"

/// The language tables, through which every text shown to the user passes.
/// Keys are 8-bit texts, translations UTF-8. A translation lives until it is replaced or the languages are reloaded.
class translator {
public:
	static constexpr int MAX_LANGUAGES = 40;

	using text_table_t = plainstringhashtable_tpl<plainstring>;

	struct lang_info {
		/// The text itself when this language has no translation; "(null)" for null.
		const char *translate(const char *text) const;

		text_table_t texts;
		/// Station name patterns ("0center" to "Zextern"), kept apart as they hold parameters their keys lack.
		text_table_t name_patterns;
		std::string name;      ///< in the language itself
		std::string iso;       ///< such as "pt_BR"
		std::string iso_short; ///< such as "pt"
		bool uses_latin2 = false;
	};

	/// Loads the program's languages and the texts of the pak set (a folder ending in '/') and of its add-ons.
	/// Leaves the program folder as the working folder. False when there is no language.
	static bool load(const std::string &pak_path);

	/// Adds the texts of a folder's tab files to the languages that their names begin with. `label` is for the log.
	static void load_files_from_folder(const char *folder, const char *label);

	static void set_language(int number);
	/// Does nothing for an unknown code.
	static void set_language(const char *iso);

	/// The number of the chosen language; -1 until one is chosen.
	static int get_language() { return current_number; }
	/// The first language with the same first two characters, or -1.
	static int get_language(const char *iso);
	static int get_language_count() { return language_count; }
	/// The chosen language; English until one is chosen, or else a language without texts.
	static const lang_info *get_lang() { return current_langinfo; }
	static const lang_info *get_langs() { return langs; }

	static const char *translate(const char *text) { return current_langinfo->translate(text); }
	static const char *translate(const char *text, int number);
	/// The text in the language of the number, or in the chosen one when the number names none.
	static const char *translate_in(const char *text, int number)
	{
		return number >= 0 && number < language_count ? translate(text, number) : translate(text);
	}

	/// A key of the station name families, "0center" to "Zextern", whose texts are patterns.
	static bool is_name_pattern_key(std::string_view key);
	/// The station name pattern of a language (the chosen one for -1), checked for at most three %s; null when none.
	static const char *name_pattern(const char *key, int number = -1);

	/// What an object that old saved games know under this name is called now.
	static const char *compatibility_name(const char *name);

	/// Months count from 0.
	static const char *get_month_name(uint16 month);
	static const char *get_short_month_name(uint16 month);

	// Dates in the form of env_t::show_month, each valid until the next call of the same function.
	static const char *get_date(uint16 year, uint16 month);
	static const char *get_short_date(uint16 year, uint16 month);
	static const char *get_date(uint16 year, uint16 month, uint16 day, const char *season);

	/// Loads the two name lists of a language.
	static void init_custom_names(int number);
	static vector_tpl<std::string> city_name_list;
	static vector_tpl<std::string> street_name_list;

private:
	static void load_languages();

	static lang_info langs[MAX_LANGUAGES];
	static lang_info *current_langinfo;
	static inline int current_number = -1;
	static inline int language_count = 0;
};
