/*
 * Stores growing text and checks translated format strings against their masters. Appended text
 * goes through append_bytes(), which calls extend() first; both rely on size being smaller than
 * capacity. vprintf() formats into a separate string before appending, and hands formats with
 * "%1$" to append_positional(). check_format_strings() reads a text in two ways: format_mask_t
 * finds the parameters a translator means, signature_t those the C library would fetch.
 * conversion_t parses one conversion for signature_t and append_positional().
 */
#include "utils/cbuffer_t.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "utils/velstring.h"
#include "veldebug.h"
#include "velmem.h"

namespace {

constexpr uint32 INITIAL_CAPACITY = 256;
constexpr size_t MAX_POSITIONS = 9;
constexpr size_t MAX_POSITIONAL_TEXT = 16000;
constexpr size_t MASK_SLOTS = 10;
constexpr const char *DIGITS = "0123456789";

bool is_one_of(char c, const char *set)
{
	// strchr() also finds the terminator of the set, so without the first test the end of a format
	// would pass for a conversion letter.
	return c != '\0' && strchr(set, c);
}

/// A conversion as the C library reads it.
struct conversion_t {
	size_t position = 0;   ///< from 1; 0 when the conversion takes the next argument
	const char *modifiers; ///< after the position
	const char *end;       ///< after the conversion character
	int stars = 0;         ///< widths and precisions that are arguments themselves
	char argument = '\0';  ///< i integer, f double, L long double, s text, w wide text, p pointer, n "%n"; 0 none

	explicit conversion_t(const char *percent)
	{
		const char *next = percent + 1;
		// Digits are a position only before '$'. In "%05d" they are left in place and read again
		// below as flag and width.
		if (const size_t digits = strspn(next, DIGITS); digits > 0 && next[digits] == '$') {
			position = strtoul(next, nullptr, 10);
			next += position ? digits + 1 : 0;
		}
		modifiers = next;
		next = skip_amount(next + strspn(next, "-+ #0'I"));
		if (*next == '.') {
			next = skip_amount(next + 1);
		}
		const char *length = next;
		if (is_one_of(*next, "hlLqjzZt")) {
			next += is_one_of(*next, "hl") && next[1] == *next ? 2 : 1;
		}
		argument = argument_of(*next, std::string_view(length, next));
		// A format that ends inside a conversion leaves end on the terminator, so that loops
		// resuming from it stop.
		end = *next ? next + 1 : next;
	}

private:
	const char *skip_amount(const char *text)
	{
		if (*text != '*') {
			return text + strspn(text, DIGITS);
		}
		stars++;
		const size_t digits = strspn(++text, DIGITS);
		return digits > 0 && text[digits] == '$' ? text + digits + 1 : text;
	}

	static char argument_of(char letter, std::string_view length)
	{
		if (is_one_of(letter, "diouxXbBcC")) {
			return 'i';
		}
		if (is_one_of(letter, "aAeEfFgG")) {
			return length == "L" || length == "ll" || length == "q" ? 'L' : 'f';
		}
		if (is_one_of(letter, "sS")) {
			return letter == 's' && length.empty() ? 's' : 'w';
		}
		return is_one_of(letter, "pn") ? letter : '\0';
	}
};

/// The arguments that the C library would fetch for a format, by position.
struct signature_t {
	std::string arguments;
	bool writes = false; ///< has a "%n"
	bool well_formed = true;

	explicit signature_t(const char *format)
	{
		bool positional = false;
		bool sequential = false;
		while ((format = strchr(format, '%'))) {
			const conversion_t conversion(format);
			format = conversion.end;
			writes |= conversion.argument == 'n';
			if (conversion.position == 0) {
				sequential |= conversion.stars || conversion.argument;
				well_formed &= !(conversion.stars && std::count(conversion.modifiers, conversion.end, '$'));
				arguments.append(conversion.stars, 'i');
				arguments.append(conversion.argument ? 1 : 0, conversion.argument);
			}
			else if (conversion.position > MAX_POSITIONS || conversion.stars || !conversion.argument) {
				well_formed = false;
			}
			else {
				positional = true;
				// Gaps hold '?', which no conversion yields: "%2$s" alone gives "?s", which is no
				// prefix of "is".
				arguments.resize(std::max(arguments.size(), conversion.position), '?');
				arguments[conversion.position - 1] = conversion.argument;
			}
		}
		well_formed &= !(positional && sequential);
	}
};

/// The parameters of a text as a translator sees them: a percent sign before white space is just a percent sign.
struct format_mask_t {
	char slots[MASK_SLOTS + 1] = {};
	std::string error;

	explicit format_mask_t(const char *format)
	{
		size_t count = 0;
		bool positional = false;
		while ((format = strchr(format, '%'))) {
			if (*++format == '%') {
				format++;
				continue;
			}
			const size_t digits = strspn(format, DIGITS);
			const size_t number = digits ? strtoul(format, nullptr, 10) : 0;
			format += digits;
			const bool has_position = number > 0 && *format == '$';
			const bool is_width = number > 0 && !has_position;
			if (count > 0 && !is_width && has_position != positional) {
				error = "Either all or no parameters have to be positional.";
				return;
			}
			positional |= has_position;

			// Skips flags, precision and length up to a letter or white space. In "100% sure" it
			// stops at the space, which has no class, so nothing is counted.
			format += strcspn(format, "cCdDeEfFgGiIoOsSuUxXpPnN \t\n");
			if (const char type = class_of(*format)) {
				const size_t slot = has_position ? number - 1 : count;
				if (slot < MASK_SLOTS) {
					slots[slot] = type;
				}
				count++;
			}
		}
		// With "%1$s %3$d" two parameters are counted but the string in slots ends after one, so
		// parameter 2 is reported.
		if (const size_t filled = strlen(slots); positional && filled < std::min(count, MASK_SLOTS)) {
			error = "Positional parameter " + std::to_string(filled + 1) + " not specified.";
		}
	}

private:
	static char class_of(char letter)
	{
		for (const char *letters : {"cC", "iIdDoOuUxX", "fFeEgG", "sS", "pP", "nN"}) {
			if (is_one_of(letter, letters)) {
				return letters[0];
			}
		}
		return '\0';
	}
};

} // namespace

// capacity is declared before buf and so is already set when xmalloc() reads it. size gets its
// first value in clear().
cbuffer_t::cbuffer_t() : capacity(INITIAL_CAPACITY), buf(static_cast<char *>(xmalloc(capacity)))
{
	clear();
}

cbuffer_t::cbuffer_t(const cbuffer_t &other)
{
	copy(other);
}

cbuffer_t &cbuffer_t::operator=(const cbuffer_t &other)
{
	// Without this test free() would release the very storage that copy() reads.
	if (this != &other) {
		free();
		copy(other);
	}
	return *this;
}

cbuffer_t::~cbuffer_t()
{
	free();
}

void cbuffer_t::copy(const cbuffer_t &other)
{
	capacity = other.capacity;
	size = other.size;
	buf = static_cast<char *>(memcpy(xmalloc(capacity), other.buf, size + 1));
}

void cbuffer_t::free()
{
	::free(buf);
}

void cbuffer_t::clear()
{
	size = 0;
	buf[0] = '\0';
}

void cbuffer_t::extend(size_t n)
{
	// Strictly less, to keep a byte for the terminator: with capacity 256 and size 250, 5
	// characters fit and 6 make it grow.
	if (n < capacity - size) {
		return;
	}
	if (n >= UINT32_MAX - size) {
		dbg->fatal("cbuffer_t::extend()", "text too long");
	}
	// Doubles, or takes what a large n needs: from capacity 256 and size 250, n = 1000 gives 1251.
	// The check above keeps this lower bound within the upper one, as std::clamp requires.
	capacity = static_cast<uint32>(std::clamp<size_t>(size_t(capacity) * 2, size + n + 1, UINT32_MAX));
	buf = static_cast<char *>(xrealloc(buf, capacity));
}

void cbuffer_t::append_bytes(const char *bytes, size_t length)
{
	// Growing moves the storage, and the bytes with it when they are a part of this text.
	const uintptr_t offset = reinterpret_cast<uintptr_t>(bytes) - reinterpret_cast<uintptr_t>(buf);
	extend(length);
	// The unsigned difference is huge for an address below buf, so one comparison tells own bytes
	// from foreign ones. It has to be taken before extend(), while buf is still the old address.
	memcpy(buf + size, offset <= size ? buf + offset : bytes, length);
	size += length;
	buf[size] = '\0';
}

void cbuffer_t::append(const char *text)
{
	append_bytes(text, strlen(text));
}

void cbuffer_t::append(const char *text, size_t max_len)
{
	append_bytes(text, strnlen(text, max_len));
}

void cbuffer_t::append(double number, int decimals)
{
	append(number_to_string(number, decimals).c_str());
}

void cbuffer_t::append_money(double amount)
{
	append(money_to_string(amount, true).c_str());
}

void cbuffer_t::printf(const char *format, ...)
{
	va_list args;
	va_start(args, format);
	vprintf(format, args);
	va_end(args);
}

void cbuffer_t::vprintf(const char *format, va_list args)
{
	if (strstr(format, "%1$")) {
		append_positional(format, args);
	}
	else {
		append(vformat_string(format, args).c_str());
	}
}

// Values are found by formatting ever longer runs of conversions, since reaching an argument needs
// the types of those before it. For "%2$s: %1$d" with 7 and "abc", "%d" gives "7" and "%d%s" gives
// "7abc", so the second value is "abc" and the result "abc: 7".
void cbuffer_t::append_positional(const char *format, va_list args)
{
	std::string conversions[MAX_POSITIONS + 1];
	for (const char *next = format; (next = strchr(next, '%'));) {
		const conversion_t conversion(next);
		// The first occurrence of a position wins, and the position itself is dropped: "%2$5s" is
		// kept as "%5s". Slot 0 collects a conversion without position and is not used.
		if (conversion.position <= MAX_POSITIONS && conversions[conversion.position].empty()) {
			conversions[conversion.position].append("%").append(conversion.modifiers, conversion.end);
		}
		next = conversion.end;
	}

	// The arguments are formatted in their own order; each value is what its conversion adds to those before it.
	std::string values[MAX_POSITIONS + 1];
	std::string combined;
	size_t total = 0;
	// A position missing from the format ends the run, as the type of its argument is unknown;
	// later positions show as empty text.
	for (size_t k = 1; k <= MAX_POSITIONS && !conversions[k].empty(); k++) {
		combined += conversions[k];
		const std::string all = vformat_string(combined.c_str(), args);
		if (all.size() < total || all.size() >= MAX_POSITIONAL_TEXT) {
			return;
		}
		values[k] = all.substr(total);
		total = all.size();
	}

	std::string text;
	while (const char *percent = strchr(format, '%')) {
		const conversion_t conversion(percent);
		text.append(format, percent);
		format = conversion.end;
		// A percent sign without position is printed as such: "%%" gives one, and in "5% off" only
		// the sign itself is consumed.
		if (conversion.position == 0) {
			text += '%';
			format = percent + (percent[1] == '%' ? 2 : 1);
		}
		else if (conversion.position <= MAX_POSITIONS) {
			text += values[conversion.position];
		}
	}
	append((text + format).c_str());
}

bool cbuffer_t::check_format_strings(const char *master, const char *translated)
{
	if (!master || !translated) {
		return false;
	}
	const char *who = "cbuffer_t::check_format_strings";
	const auto refuse_translation = [&](const char *reason) {
		dbg->warning(who, "Broken translation string '%s': %s", translated, reason);
		return false;
	};

	const format_mask_t wanted(master);
	if (!wanted.error.empty()) {
		dbg->warning(who, "Broken master string '%s': %s", master, wanted.error.c_str());
		return false;
	}
	const format_mask_t given(translated);
	if (!given.error.empty()) {
		return refuse_translation(given.error.c_str());
	}
	const signature_t signature(translated);
	// The two readings differ: "% n" is a plain percent sign to the mask but a "%n" to the
	// signature, so both are asked.
	if (signature.writes || strchr(given.slots, 'n')) {
		return refuse_translation("%n is not allowed.");
	}

	// A translation may drop trailing parameters, but not add or retype one: for "%s %d", "%s"
	// passes and "%d" does not.
	for (size_t i = 0; given.slots[i]; i++) {
		if (!wanted.slots[i]) {
			dbg->warning(
			    who, "Translation string '%s' has more parameters than master string '%s'", translated, master);
			return false;
		}
		if (wanted.slots[i] != given.slots[i]) {
			dbg->warning(who,
			    "Parameter %d in translation string '%s' of '%s' has to be of type '%%%c' instead of '%%%c', "
			    "Typemasks: Master = %s vs Translated = %s",
			    int(i + 1), translated, master, wanted.slots[i], given.slots[i], wanted.slots, given.slots);
			return false;
		}
	}

	// A text that goes to printf() must also pass by its rules, under which "% s" and "%*d" fetch arguments.
	const bool is_format = wanted.slots[0] || strstr(master, "%%");
	// Arguments at the end may stay unread, hence a prefix is enough. For master "%d", "%*d" has
	// the same mask but the signature "ii" against "i", and is refused.
	if (is_format && !(signature.well_formed && signature_t(master).arguments.starts_with(signature.arguments))) {
		return refuse_translation("It would read other arguments than the master string.");
	}
	return true;
}
