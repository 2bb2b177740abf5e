/*
 * Loads the translations of each language from tab files, looks texts up in them and builds dates
 * and lists of city and street names. load() must come first: it fills langs from the base files,
 * then adds the texts of the pakset and the addons to the languages found there. set_language()
 * then points current_langinfo at one entry and reloads the name lists. Files pass through
 * text_file_t, which detects their encoding, and recode(), which turns a language's values into
 * UTF-8. A text without a translation is returned as it came.
 */
#include "dataobj/translator.h"

#include <cctype>
#include <cstring>

#include "dataobj/environment.h"
#include "unicode.h"
#include "utils/cbuffer_t.h"
#include "utils/searchfolder.h"
#include "utils/velstring.h"
#include "velio.h"
#include "velsys.h"

translator::lang_info translator::langs[MAX_LANGUAGES];
vector_tpl<std::string> translator::city_name_list;
vector_tpl<std::string> translator::street_name_list;

namespace {

constexpr size_t MAX_NAME_LENGTH = 255;
constexpr size_t DATE_SIZE = 256;

// The names double as look-up keys, so a changed spelling here would no longer find its
// translation in the language files.
constexpr const char *month_names[12] = {"January", "February", "March", "April", "May", "June", "July", "August",
    "September", "Oktober", "November", "December"};
constexpr const char *short_month_names[12] = {
    "Jan.", "Feb.", "Mar.", "Apr.", "May", "June", "July", "Aug.", "Sept.", "Oct.", "Nov.", "Dec."};

translator::lang_info no_language;
translator::text_table_t compatibility;
std::string pakset_path;

const char *look_up(const translator::text_table_t &table, const char *text)
{
	if (!text) {
		return "(null)";
	}
	const plainstring *found = *text ? table.access(text) : nullptr;
	// A miss returns the caller's own pointer and not a copy; date_symbol() relies on this to
	// recognise a missing translation by its address.
	return found ? found->c_str() : text;
}

/// Resolves backslashes, drops control characters and converts between UTF-8 and Latin-1 or Latin-2.
std::string recode(const char *text, bool from_utf, bool to_utf, bool latin2)
{
	std::string result;
	while (*text) {
		const char *start = text;
		const utf32 code = from_utf ? utf8_decoder_t::decode(text) : static_cast<uint8>(*text++);
		if (code == '\\') {
			// The character after the backslash is dropped whatever it is, so a backslash followed
			// by n gives one line end.
			result += '\n';
			text += from_utf ? utf8_get_next_char(text, 0) : *text != '\0';
		}
		else if (code < 0x80 || from_utf == to_utf) {
			// Codes up to 12 append the empty range from start to start and so vanish; from 13 on
			// the bytes are copied, in UTF-8 as whole sequences.
			result.append(start, code > 12 ? text : start);
		}
		else if (to_utf) {
			char bytes[3];
			result.append(bytes, utf16_to_utf8(latin2 ? latin2_to_unicode(code) : code, bytes));
		}
		else if (const uint8 byte = latin2 ? unicode_to_latin2(code) : static_cast<uint8>(code)) {
			result += static_cast<char>(byte);
		}
		else {
			// A zero byte marks a character without an 8-bit code. The result ends before it, and
			// the rest of the text is dropped.
			break;
		}
	}
	return result;
}

/// A file of lines that is UTF-8 when it begins with a section sign or a byte-order mark, else 8-bit.
class text_file_t {
public:
	explicit text_file_t(const std::string &path) : file(dr_fopen(path.c_str(), "rb"))
	{
		if (!file) {
			return;
		}
		const bool has_mark = skip("\xEF\xBB\xBF");
		const bool has_section_sign = skip("\xC2\xA7");
		if (has_mark && !has_section_sign) {
			dbg->error("is_unicode_file()", "file is UTF-8 but has no paragraph");
		}
		utf8 = has_mark || has_section_sign;
		if (utf8) {
			dbg->message("is_unicode_file()", "file is UTF-8");
		}
	}

	bool is_open() const { return file != nullptr; }
	bool is_utf8() const { return utf8; }

	/// The next line without its line end, valid until the next call; null at the end of the file.
	/// What does not fit is dropped, so that one long line cannot turn all later values into keys.
	char *next_line()
	{
		if (!fgets(line, sizeof(line), file.get())) {
			return nullptr;
		}
		// A full buffer without a line end means that the line goes on. The remainder is read away
		// here, including its line end.
		if (strlen(line) == sizeof(line) - 1 && !strchr(line, '\n')) {
			for (int c = 0; c != '\n' && c != EOF;) {
				c = fgetc(file.get());
			}
		}
		strip_line_end(line);
		return line;
	}

private:
	bool skip(const char *marker)
	{
		const long start = ftell(file.get());
		const size_t length = strlen(marker);
		if (fread(line, 1, length, file.get()) == length && memcmp(line, marker, length) == 0) {
			return true;
		}
		// Going back makes the bytes part of the first line again. fseek also clears the
		// end-of-file state that a file shorter than the marker sets.
		fseek(file.get(), start, SEEK_SET);
		return false;
	}

	unique_file_t file;
	bool utf8 = false;
	char line[4096];
};

/// Reads key and value lines. With a language, keys become 8-bit and values UTF-8; without, both stay as they are.
/// The name patterns go to a table of their own, which translate() never reads.
void read_pairs(text_file_t &file, translator::text_table_t &table, translator::lang_info *language)
{
	const bool utf8 = file.is_utf8();
	const bool latin2 = language && language->uses_latin2;
	while (const char *key_line = file.next_line()) {
		// Only a line in the place of a key can be a comment: after a key, a line with '#' is its
		// value. Empty lines count as well, so one stray line swaps keys and values from there on.
		if (key_line[0] == '#') {
			continue;
		}
		// The key is copied out before the value is read, because next_line() reuses its buffer.
		const std::string key = recode(key_line, utf8, utf8 && !language, latin2);
		const char *value_line = file.next_line();
		if (!value_line) {
			break;
		}
		const std::string value = recode(value_line, utf8, utf8 || language, latin2);
		if (language && translator::is_name_pattern_key(key)) {
			if (cbuffer_t::check_format_strings("%s %s %s", value.c_str())) {
				language->name_patterns.set(key.c_str(), value.c_str());
			}
		}
		else if (value != key && cbuffer_t::check_format_strings(key.c_str(), value.c_str())) {
			// Pairs with equal sides are not stored, since a miss in look_up() returns the key
			// anyway.
			table.set(key.c_str(), value.c_str());
		}
	}
}

void read_language(text_file_t &file, translator::lang_info &language)
{
	const char *first_line = file.next_line();
	const std::string name = std::string(first_line ? first_line : "").substr(0, MAX_NAME_LENGTH);

	// An 8-bit file tells its character set through the font it was written for.
	language.uses_latin2 = false;
	// The loop uses up the lines it passes, so in an 8-bit file only texts after the font line
	// reach read_pairs(). The character set found here also applies to the pakset's 8-bit files
	// for this language.
	while (const char *line = file.is_utf8() ? nullptr : file.next_line()) {
		if (strcmp(line, "PROP_FONT_FILE") == 0) {
			const char *font = file.next_line();
			language.uses_latin2 = font && strcmp(font, "prop-latin2.fnt") == 0;
			language.texts.set("PROP_FONT_FILE", "cyr.bdf");
			break;
		}
	}
	language.name = recode(name.c_str(), file.is_utf8(), true, language.uses_latin2);
	read_pairs(file, language.texts, &language);
}

bool read_compatibility(const std::string &folder)
{
	text_file_t file(folder + "compat.tab");
	if (file.is_open()) {
		read_pairs(file, compatibility, nullptr);
	}
	return file.is_open();
}

std::string user_folder()
{
	return env_t::user_dir ? env_t::user_dir : "";
}

std::string addon_folder()
{
	return user_folder() + "addons/" + pakset_path;
}

void load_custom_list(const translator::lang_info &language, vector_tpl<std::string> &names, const char *list)
{
	const char *who = "translator::load_custom_list()";
	const char *iso = language.iso_short.c_str();
	const std::string program_folder = env_t::program_dir;

	names.clear();
	// The first folder with a list wins, from the addons down to the program's own texts, and
	// lists are not merged. pakset_path has to end in a slash, as the parts are simply joined.
	for (const std::string &folder :
	    {addon_folder() + "text/", user_folder(), program_folder + pakset_path + "text/", program_folder + "text/"}) {
		const std::string path = folder + list + "_" + iso + ".txt";
		dbg->message(who, "try to read city name list from '%s'", path.c_str());
		text_file_t file(path);
		if (!file.is_open()) {
			continue;
		}
		while (char *line = file.next_line()) {
			line[MAX_NAME_LENGTH] = '\0';
			rtrim(line);
			const std::string name = recode(line, file.is_utf8(), true, language.uses_latin2);
			if (!name.empty() && name[0] != '#') {
				names.append(name);
			}
		}
		dbg->message(who, "Loaded list %s_%s.txt.", list, iso);
		return;
	}
	dbg->message(who, "No list %s_%s.txt found, using defaults.", list, iso);
}

/// The translations of the keys such as "%0_CITY_SYLL" that begin with `mark`.
vector_tpl<std::string> city_syllables(const translator::lang_info &language, char mark)
{
	vector_tpl<std::string> syllables;
	for (const char c : std::string_view("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
		if (const plainstring *text = language.texts.access(format_string("%c%c_CITY_SYLL", mark, c).c_str())) {
			syllables.append(text->c_str());
		}
	}
	return syllables;
}

/// Empty when the language does not have it.
const char *date_symbol(const char *key)
{
	const char *text = translator::translate(key);
	return text == key ? "" : text;
}

const char *print_month_of_year(char (&text)[DATE_SIZE], uint16 year, const char *month)
{
	if (env_t::show_month == 2 || env_t::show_month == 5) {
		snprintf(text, DATE_SIZE, "%4d%s %s", year, date_symbol("YEAR_SYMBOL"), month);
	}
	else {
		snprintf(text, DATE_SIZE, "%s %4d%s", month, year, date_symbol("YEAR_SYMBOL"));
	}
	return text;
}

} // namespace

translator::lang_info *translator::current_langinfo = &no_language;

const char *translator::lang_info::translate(const char *text) const
{
	return look_up(texts, text);
}

const char *translator::translate(const char *text, int number)
{
	assert(number >= 0 && number < language_count);
	return langs[number].translate(text);
}

bool translator::is_name_pattern_key(std::string_view key)
{
	// One digit or capital letter and a word of six letters, such as "1center" or "Bsuburb". The
	// cast is needed because isdigit is undefined for negative characters.
	return key.size() == 7 && (isdigit(static_cast<unsigned char>(key[0])) || (key[0] >= 'A' && key[0] <= 'Z')) &&
	    (key.ends_with("center") || key.ends_with("suburb") || key.ends_with("extern"));
}

const char *translator::name_pattern(const char *key, int number)
{
	// A number out of range, such as -1, means the current language. Unlike in translate(), a miss
	// gives null, so that the caller can tell.
	const lang_info &language = number >= 0 && number < language_count ? langs[number] : *current_langinfo;
	const plainstring *found = key ? language.name_patterns.access(key) : nullptr;
	return found ? found->c_str() : nullptr;
}

const char *translator::compatibility_name(const char *name)
{
	return look_up(compatibility, name);
}

bool translator::load(const std::string &pak_path)
{
	const char *who = "translator::load()";
	dr_chdir(env_t::program_dir);
	pakset_path = pak_path;
	// The current language is reset before langs is refilled, so that it does not point at an
	// entry that is being replaced.
	current_number = -1;
	current_langinfo = &no_language;
	compatibility.clear();

	dbg->message(who, "Loading languages...");
	// The base files come first because they create the languages: load_files_from_folder() skips
	// a file whose language is not in langs.
	load_languages();
	const bool with_addons = env_t::default_settings.with_private_paks;
	load_files_from_folder((pak_path + "text/").c_str(), "pak");
	if (with_addons) {
		load_files_from_folder((addon_folder() + "text/").c_str(), "pak addons");
	}
	if (language_count == 0) {
		return false;
	}

	dbg->message(
	    who, read_compatibility(pak_path) ? "pakset compatibility texts loaded." : "no pakset compatibility texts");
	if (with_addons && read_compatibility(addon_folder())) {
		dbg->message(who, "pakset addon compatibility texts loaded.");
	}

	// English serves until set_language() is called. current_number stays -1, and the name lists
	// are not loaded here.
	if (const int english = get_language("en"); english >= 0) {
		current_langinfo = &langs[english];
	}
	return true;
}

void translator::load_languages()
{
	const char *who = "translator::load()";
	language_count = 0;
	searchfolder_t files;
	files.search("text/", "tab", false, false);

	const std::string *name = files.begin();
	for (; name != files.end() && language_count < MAX_LANGUAGES; name++) {
		const std::string path = "text/" + *name;
		text_file_t file(path);
		if (!file.is_open()) {
			dbg->warning(who, "cannot open '%s'", path.c_str());
			continue;
		}
		// The slot is taken only after the file has opened, so langs has no gaps. A reload reuses
		// the slots, which is why their tables are cleared.
		lang_info &language = langs[language_count++];
		language.texts.clear();
		language.name_patterns.clear();
		// For "pt_br.tab" iso is "pt_br" and iso_short is "pt"; without an underscore both are the
		// same.
		language.iso = name->substr(0, name->rfind('.'));
		language.iso_short = language.iso.substr(0, language.iso.find('_'));
		dbg->message(who, "base file \"%s\" - iso: \"%s\"", path.c_str(), language.iso.c_str());
		read_language(file, language);
	}

	if (name != files.end()) {
		dbg->warning(who, "some languages were not loaded, limit reached");
	}
	for (; name != files.end(); name++) {
		dbg->warning(who, " %s not loaded", name->c_str());
	}
}

void translator::load_files_from_folder(const char *folder, const char *label)
{
	const char *who = "translator::load_files_from_folder()";
	searchfolder_t files;
	const int count = files.search(folder, "tab");
	dbg->message(who, "search folder \"%s\" and found %i files", folder, count);

	for (const std::string &path : files) {
		// The two characters after the last slash name the language: "pak/text/de.tab" gives "de".
		// Without a slash, npos + 1 is 0 and the name is read from its start.
		const std::string iso = path.substr(path.rfind('/') + 1, 2);
		const int number = get_language(iso.c_str());
		if (number < 0) {
			dbg->warning(who, "no %s texts for language '%s'", label, iso.c_str());
			continue;
		}
		lang_info &language = langs[number];
		dbg->message(
		    who, "loading %s translations from %s for language %s", label, path.c_str(), language.iso_short.c_str());
		if (text_file_t file(path); file.is_open()) {
			read_pairs(file, language.texts, &language);
		}
		else {
			dbg->warning(who, "cannot open '%s'", path.c_str());
		}
	}
}

int translator::get_language(const char *iso)
{
	for (int number = 0; iso && number < language_count; number++) {
		// Two characters are compared, so "en_US" finds "en". Where several languages share them,
		// the first one loaded is returned; a null iso gives -1.
		if (strncmp(langs[number].iso_short.c_str(), iso, 2) == 0) {
			return number;
		}
	}
	return -1;
}

void translator::set_language(const char *iso)
{
	if (const int number = get_language(iso); number >= 0) {
		set_language(number);
	}
}

void translator::set_language(int number)
{
	const char *who = "translator::set_language()";
	if (number < 0 || number >= language_count) {
		dbg->warning(who, "Out of bounds : %d", number);
		return;
	}
	lang_info &language = langs[number];
	current_number = number;
	current_langinfo = &language;
	static std::string chosen_iso; // outlives a reload of the languages
	chosen_iso = language.iso;
	env_t::language_iso = chosen_iso.c_str();
	tstrncpy(env_t::default_settings.name_language_iso, language.iso.c_str(), 3);
	init_custom_names(number);
	dbg->message(who, "%s, unicode %d", language.name.c_str(), 1);
}

void translator::init_custom_names(int number)
{
	assert(number >= 0 && number < language_count);
	const lang_info &language = langs[number];
	load_custom_list(language, city_name_list, "citylist");
	load_custom_list(language, street_name_list, "streetlist");
	if (!city_name_list.empty()) {
		return;
	}
	dbg->message("translator::init_city_names", "reading failed, creating random names.");
	const vector_tpl<std::string> suffixes = city_syllables(language, '&');
	// Every prefix meets every suffix: 3 of the one and 4 of the other give 12 names, and none of
	// either leaves the list empty. Streets have no such fallback.
	for (const std::string &prefix : city_syllables(language, '%')) {
		for (const std::string &suffix : suffixes) {
			city_name_list.append(prefix + suffix);
		}
	}
}

const char *translator::get_month_name(uint16 month)
{
	// The remainder allows a running count of months: 25 gives 1, February.
	return translate(month_names[month % 12]);
}

const char *translator::get_short_month_name(uint16 month)
{
	return translate(short_month_names[month % 12]);
}

const char *translator::get_date(uint16 year, uint16 month)
{
	// The buffer is overwritten by the next call, so a date that must last has to be copied. The
	// other date functions have buffers of their own.
	static char text[DATE_SIZE];
	return print_month_of_year(text, year, get_month_name(month));
}

const char *translator::get_short_date(uint16 year, uint16 month)
{
	static char text[DATE_SIZE];
	return print_month_of_year(text, year, get_short_month_name(month));
}

const char *translator::get_date(uint16 year, uint16 month, uint16 day, const char *season)
{
	static char text[DATE_SIZE];
	const char *month_name = get_month_name(month);
	const char *year_symbol = date_symbol("YEAR_SYMBOL");
	const char *day_symbol = date_symbol("DAY_SYMBOL");
	// Without a year symbol, day 5 of May 1960 in a season S reads "S May 5 1960" for setting 3
	// and "S 5. May 1960" for 4. The day is printed as passed, without adding 1.
	switch (env_t::show_month) {
	case 0:
		snprintf(text, DATE_SIZE, "%s %d%s", season, year, year_symbol);
		break;
	case 1:
		snprintf(text, DATE_SIZE, "%s, %s %d%s", month_name, season, year, year_symbol);
		break;
	case 2:
		snprintf(text, DATE_SIZE, "%s %d%s %s %d%s", season, year, year_symbol, month_name, day, day_symbol);
		break;
	case 3:
		snprintf(text, DATE_SIZE, "%s %s %d %d%s", season, month_name, day, year, year_symbol);
		break;
	case 4:
		snprintf(text, DATE_SIZE, "%s %d. %s %d%s", season, day, month_name, year, year_symbol);
		break;
	case 5:
		snprintf(text, DATE_SIZE, "%d%s %s %d%s", year, year_symbol, month_name, day, day_symbol);
		break;
	case 6:
		snprintf(text, DATE_SIZE, "%s %d %d%s", month_name, day, year, year_symbol);
		break;
	case 7:
		snprintf(text, DATE_SIZE, "%d. %s %d%s", day, month_name, year, year_symbol);
		break;
	}
	return text;
}
