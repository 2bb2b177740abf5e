// The xml form of the save-game stream.
//
// Texts are bytes, but xml allows neither control characters nor invalid UTF-8, not even as character references.
// Such a byte b is written as a reference to the private-use character 0xE000 + b. Since references mean nothing
// inside CDATA, a text becomes a chain of CDATA sections with one reference between each two.

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

#include "dataobj/loadsave.h"
#include "utils/velstring.h"

namespace {

constexpr uint32 NEWEST_XML_VERSION = 121000;
constexpr int MAX_INDENTATION = 64;
constexpr size_t MAX_VERSION_TEXT = 255;
constexpr size_t MAX_PAK_NAME = 63;
/// Room for a name made entirely of references.
constexpr size_t MAX_ATTRIBUTE = 2048;
// A reference is collected with its '&' but without the ';', so the longest one written,
// "&#xE0FF;", takes 7 of these 8 characters.
constexpr size_t MAX_REFERENCE = 8;
constexpr uint32 RAW_BYTE_BASE = 0xE000;
constexpr std::string_view CDATA_START = "<![CDATA[";
constexpr std::string_view CDATA_END = "]]>";

constexpr struct {
	char character;
	const char *name;
} ENTITIES[] = {{'&', "amp"}, {'<', "lt"}, {'>', "gt"}, {'"', "quot"}, {'\'', "apos"}};

/// The length of the printable character at the start of the text, or 0 when there is none that xml allows.
size_t printable_length(std::string_view text)
{
	const uint8 lead = text[0];
	if (lead < 0x80) {
		return lead >= ' ';
	}
	// The leading one bits give the length of a UTF-8 sequence: 0xC3 has two and starts 2 bytes. A
	// stray continuation byte such as 0x85 gives 1 and is refused, as is a sequence that the end
	// of the text cuts short.
	const size_t length = std::countl_one(lead);
	if (length < 2 || length > 4 || length > text.size()) {
		return 0;
	}
	uint32 code = lead & (0x7F >> length);
	for (const uint8 next : text.substr(1, length - 1)) {
		if ((next & 0xC0) != 0x80) {
			return 0;
		}
		code = code << 6 | (next & 0x3F);
	}
	// Indexed by length: the smallest code that needs so many bytes. It refuses overlong forms,
	// such as C0 80, which decodes to 0 although 2 bytes are meant for 0x80 and up.
	constexpr uint32 SMALLEST_CODE[] = {0, 0, 0x80, 0x800, 0x10000};
	const bool forbidden = (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF || code > 0x10FFFF;
	return code >= SMALLEST_CODE[length] && !forbidden ? length : 0;
}

// Tab, line feed and carriage return keep their own code, as xml allows references to them. Any
// other byte without an entity name is shifted, so 0x01 becomes "&#xE001;".
std::string reference_to(char c)
{
	for (const auto &entity : ENTITIES) {
		if (entity.character == c) {
			return format_string("&%s;", entity.name);
		}
	}
	const bool allowed = c == '\t' || c == '\n' || c == '\r';
	return format_string("&#x%X;", static_cast<uint8>(c) + (allowed ? 0 : RAW_BYTE_BASE));
}

/// The byte that the text between '&' and ';' stands for, or -1.
int byte_of_reference(std::string_view name)
{
	for (const auto &entity : ENTITIES) {
		if (entity.name == name) {
			return entity.character;
		}
	}
	uint32 code = 0;
	const char *name_end = name.data() + name.size();
	if (!name.starts_with("#x") || std::from_chars(name.data() + 2, name_end, code, 16).ptr != name_end) {
		return -1;
	}
	// Codes below 0x80 stand for themselves and shifted ones for their low byte: 0xE0FF gives
	// 0xFF. Zero and codes such as 0xE9 are refused, and unescape_attribute() then leaves the '&'
	// as it stands.
	return (code > 0 && code < 0x80) || (code & ~0xFFu) == RAW_BYTE_BASE ? static_cast<int>(code & 0xFF) : -1;
}

// Tabs and line breaks become references too, since an xml parser would turn them into spaces
// inside an attribute. A byte that xml forbids is replaced alone and the scan goes on at the next
// one.
std::string escape_attribute(std::string_view text)
{
	std::string escaped;
	while (!text.empty()) {
		const size_t length = strchr("&<>\"", text[0]) ? 0 : printable_length(text);
		escaped += length ? std::string(text.substr(0, length)) : reference_to(text[0]);
		text.remove_prefix(std::max<size_t>(length, 1));
	}
	return escaped;
}

/// An '&' that starts no reference stays, as older files did not escape it.
std::string unescape_attribute(std::string_view text)
{
	std::string plain;
	while (!text.empty()) {
		const size_t semicolon = text[0] == '&' ? text.find(';') : text.npos;
		const int byte = semicolon != text.npos ? byte_of_reference(text.substr(1, semicolon - 1)) : -1;
		plain += byte >= 0 ? static_cast<char>(byte) : text[0];
		text.remove_prefix(byte >= 0 ? semicolon + 1 : 1);
	}
	return plain;
}

/// How much of the start of the text fits into one CDATA section.
size_t cdata_length(std::string_view text)
{
	size_t length = 0;
	// Stops before the '>' of a "]]>", which would end the section early: "a]]>b" gives 3, and
	// write_xml_string() puts the '>' between two sections as "&gt;". A carriage return stops it
	// as well, because parsers turn a bare one into a line feed.
	while (length < text.size() && !text.substr(0, length + 1).ends_with(CDATA_END)) {
		const size_t next = text[length] == '\t' || text[length] == '\n' ? 1 : printable_length(text.substr(length));
		if (next == 0) {
			break;
		}
		length += next;
	}
	return length;
}

} // namespace

bool loadsave_t::skip_past(char delimiter)
{
	int c;
	do {
		c = get_char();
	} while (c != delimiter && c != END_OF_DATA);
	return c == delimiter;
}

void loadsave_t::skip_within(char delimiter, const char *who, const char *element)
{
	if (!skip_past(delimiter)) {
		report_corrupt(who, "Reached end of file while trying to read <%s>", element);
	}
}

/// Consumes the text. `before` and `after` frame it in the error message.
void loadsave_t::expect(std::string_view text, const char *who, const char *before, const char *after)
{
	for (size_t matched = 0; matched < text.size(); matched++) {
		if (peek_char() != text[matched]) {
			const std::string wanted(text);
			// The matched characters are already consumed, so the message joins them with the next
			// ones from the stream.
			const std::string found = wanted.substr(0, matched) + get_chars(text.size() - matched);
			report_corrupt(who, "expected \"%s%s%s\", got \"%s%s%s\"", before, wanted.c_str(), after, before,
			    found.c_str(), after);
			return;
		}
		position++;
	}
}

/// Appends what comes before the terminator. False when the data ends first or the text would get too long.
bool loadsave_t::read_until(std::string_view terminator, size_t max_length, std::string &text)
{
	// Only what this call appends counts against the limit and is searched for the terminator,
	// since read_xml_string() gathers several sections in one text.
	const size_t start = text.size();
	while (peek_char() != END_OF_DATA) {
		text += *position++;
		if (text.size() < start + terminator.size()) {
			continue;
		}
		// A text of exactly max_length still passes. After a failure the characters read stay in
		// the text, which read_xml_string() uses to choose its message.
		const size_t length = text.size() - terminator.size();
		if (length > max_length) {
			break;
		}
		if (text.ends_with(terminator)) {
			text.erase(length);
			return true;
		}
	}
	return false;
}

void loadsave_t::write_indentation(int limit)
{
	for (int i = std::min(depth, limit); i > 0; i--) {
		write(" ", 1);
	}
}

void loadsave_t::write_xml_header(const char *version_text)
{
	write_text(format_string("<?xml version=\"1.0\"?>\n<%s version=\"%s\" pak=\"%s\">\n", ROOT_TAG,
	    escape_attribute(version_text).c_str(), escape_attribute(pak_name).c_str()));
	depth = 1;
}

loadsave_t::file_error_t loadsave_t::read_xml_header()
{
	const std::string root = std::string(ROOT_TAG) + " ";
	std::string version_text;
	std::string pak;
	// The first '<' met has to be that of the root element, so the one of the xml declaration must
	// be consumed before. The two values are taken by their order, version and then pak; the
	// attribute names are not checked.
	if (!skip_past('<') || get_chars(root.size()) != root || !skip_past('"') ||
	    !read_until("\"", MAX_VERSION_TEXT, version_text) || !skip_past('"') || !read_until("\"", MAX_ATTRIBUTE, pak) ||
	    !skip_past('>')) {
		return FILE_ERROR_NO_VERSION;
	}
	version = int_version(version_text.c_str());
	if (version.number == 0) {
		return FILE_ERROR_NO_VERSION;
	}
	// Cut only after unescaping, so that the limit counts real bytes and cannot split a reference.
	pak_name = unescape_attribute(pak).substr(0, MAX_PAK_NAME).c_str();
	return version.number > NEWEST_XML_VERSION ? FILE_ERROR_FUTURE_VERSION : FILE_OK;
}

void loadsave_t::write_xml_number(sint64 value, const char *element)
{
	char digits[24];
	const std::string_view name(element);
	// to_chars() writes no terminating zero, so its end pointer bounds the view. The longest
	// value, -9223372036854775808, takes 20 characters.
	const std::string_view number(digits, std::to_chars(digits, std::end(digits), value).ptr);
	write_indentation(INT_MAX);
	write_text("<");
	write_text(name);
	write_text(">");
	write_text(number);
	write_text("</");
	write_text(name);
	write_text(">\n");
}

sint64 loadsave_t::read_xml_number(const char *element, int bits)
{
	constexpr const char *WHO = "loadsave_t::rdwr_xml_number()";
	skip_within('<', WHO, element);
	expect(element, WHO, "<", ">");
	skip_within('>', WHO, element);

	// A shift by 64 would be undefined, hence the separate case. The full unsigned range is let
	// through, as signed and unsigned values share this reader.
	const uint64 largest = bits >= 64 ? UINT64_MAX : (uint64(1) << bits) - 1;
	uint64 magnitude = 0;
	bool negative = false;
	for (int c = get_char(); c != '<' && !has_error(); c = get_char()) {
		if (c >= '0' && c <= '9') {
			// Tested before multiplying, so that nothing overflows. With 8 bits, 25 followed by 5
			// passes as 25 <= 250 / 10, while 25 followed by 6 fails as 249 / 10 is 24.
			if (magnitude > (largest - (c - '0')) / 10) {
				report_corrupt(WHO, "type %s, number too large", element);
				break;
			}
			magnitude = magnitude * 10 + (c - '0');
		}
		else if ((c == '-' || c == '+') && magnitude == 0) {
			negative = c == '-';
		}
		else if (c == ' ' || c == END_OF_DATA) {
			skip_within('<', WHO, element);
			break;
		}
		else {
			report_corrupt(WHO, "type %s, found %c in number!", element, c);
		}
	}

	// The negative range ends at half: with 8 bits, -128 passes and -129 does not.
	if (negative && magnitude > largest / 2 + 1 && !has_error()) {
		report_corrupt(WHO, "type %s, number too small", element);
	}
	// The '<' of the closing tag was consumed by the loop or by skip_within(), so the slash comes
	// next.
	if (get_char() != '/') {
		report_corrupt(WHO, "missing '/' (not closing tag)");
	}
	expect(element, WHO, "</", ">");
	skip_within('>', WHO, element);
	return has_error() ? 0 : static_cast<sint64>(negative ? -magnitude : magnitude);
}

void loadsave_t::rdwr_xml_double(double &value)
{
	constexpr const char *ELEMENT = "d1000";
	if (saving) {
		constexpr double LIMIT = 9e18;
		// The limit lies below 2^63, about 9.22e18, since converting a larger double or a NaN to
		// sint64 is undefined. Three decimals are kept: 1.25 is written as 1250.
		const double scaled = std::isnan(value) ? 0 : std::clamp(value * 1000 + 0.5, -LIMIT, LIMIT);
		write_xml_number(static_cast<sint64>(scaled), ELEMENT);
	}
	else {
		const sint64 scaled = read_xml_number(ELEMENT);
		value = has_error() ? 0 : (static_cast<double>(scaled) + 0.000001) / 1000;
	}
}

void loadsave_t::rdwr_xml_bool(bool &value)
{
	if (saving) {
		write_indentation(MAX_INDENTATION);
		write_text(value ? "<bool>true</bool>\n" : "<bool>false</bool>\n");
		return;
	}
	constexpr const char *WHO = "loadsave_t::rdwr_bool()";
	skip_within('<', WHO, "bool");
	expect("bool>", WHO, "<", "");
	// Of "false" this takes "fals", and the skip to the next '<' passes over the rest.
	const bool is_true = get_chars(4) == "true";
	skip_within('<', WHO, "bool");
	expect("/bool>", WHO, "<", "");
	value = is_true && !has_error();
}

void loadsave_t::rdwr_xml_tag(const char *name, bool closing)
{
	if (saving) {
		// A closing tag steps back before it is indented and an opening one steps in afterwards,
		// so both stand in the same column.
		depth -= closing;
		write_indentation(MAX_INDENTATION);
		write_text(closing ? "</" : "<");
		write_text(name);
		write_text(">\n");
		depth += !closing;
		return;
	}
	constexpr const char *WHO = "loadsave_t::start_tag()";
	skip_within('<', WHO, name);
	expect(closing ? std::string("/") + name : name, WHO, "", "");
	skip_within('>', WHO, name);
}

// The byte 0x01 between a and b gives "<![CDATA[a]]>&#xE001;<![CDATA[b]]>". Empty text still makes
// one empty section, and so does a text that ends in a reference, because the reader expects a
// section after each reference.
void loadsave_t::write_xml_string(std::string_view text)
{
	write_indentation(MAX_INDENTATION);
	while (true) {
		const size_t length = cdata_length(text);
		write_text(CDATA_START);
		write_text(text.substr(0, length));
		write_text(CDATA_END);
		if (length == text.size()) {
			break;
		}
		write_text(reference_to(text[length]));
		text.remove_prefix(length + 1);
	}
	write_text("\n");
}

std::string loadsave_t::read_xml_string(size_t max_length)
{
	constexpr const char *WHO = "loadsave_t::rdwr_str()";
	constexpr std::string_view OLD_START = "<string>";
	const auto report_unfinished = [&](const std::string &text) {
		if (text.size() > max_length) {
			report_corrupt(WHO, "string too long (exceeded %zu characters)", max_length + 1);
		}
		else {
			report_corrupt(WHO, "Reached end of file while trying to read <string>");
		}
	};
	std::string text;
	skip_within('<', WHO, "string");
	std::string opening = "<";
	// Older files hold the text between plain string tags. That opening is one character shorter
	// than the CDATA one, so it is tried first and the missing character is read afterwards.
	opening += get_chars(OLD_START.size() - 1);
	if (opening == OLD_START) {
		if (!read_until("</string>", max_length, text)) {
			report_unfinished(text);
		}
		return text;
	}

	opening += get_chars(CDATA_START.size() - OLD_START.size());
	while (opening == CDATA_START) {
		if (!read_until(CDATA_END, max_length, text)) {
			report_unfinished(text);
		}
		if (peek_char() != '&') {
			return text;
		}
		opening.clear();
		// A reference that cannot be decoded stays in `opening`, which ends the loop and shows up
		// in the error message.
		const int byte = read_until(";", MAX_REFERENCE, opening) ? byte_of_reference(opening.substr(1)) : -1;
		if (byte >= 0) {
			text += static_cast<char>(byte);
			opening = get_chars(CDATA_START.size());
		}
	}
	report_corrupt(WHO, "expected str \"<![CDATA[\", got \"%s\"", opening.c_str());
	return text;
}

void loadsave_t::write_xml_marker(const char *name)
{
	write_indentation(MAX_INDENTATION);
	write_text("<id=\"" + escape_attribute(name) + "\">\n");
}

std::string loadsave_t::read_xml_marker()
{
	constexpr const char *WHO = "loadsave_t::rd_obj_id()";
	skip_within('<', WHO, "id");
	expect("id=\"", WHO, "<", "");
	std::string name;
	// The first bare quote ends the name, as escape_attribute() writes a quote within it as
	// "&quot;".
	if (!read_until("\"", MAX_ATTRIBUTE, name)) {
		report_corrupt(WHO, "marker name without an end");
	}
	skip_within('>', WHO, "id");
	return unescape_attribute(name);
}
