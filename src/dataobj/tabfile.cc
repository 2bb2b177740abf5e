/*
 * Turns the key=value lines of a file into pairs and converts their text to numbers, coordinates
 * and colours on request. read() takes lines up to a separator, normalises each key and either
 * stores the pair or hands the line to expand(), which stores one pair per combination of bracket
 * values and computes the expressions with a calculator_t. Values stay text until a getter parses
 * them. The getters go through get_string(), which marks the pair as used, and unused() later
 * reports the pairs without that mark.
 */
#include "dataobj/tabfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/velcolor.h"
#include "utils/velstring.h"
#include "veldebug.h"
#include "velio.h"

namespace {

constexpr int LINE_SIZE = 4096;
constexpr size_t MAX_GROUP_VALUES = 256;
constexpr size_t MAX_NAME_LENGTH = 5;
constexpr size_t MAX_PAIRS_PER_LINE = 65536;

// Base 0 lets the prefix choose: "0x1F" gives 31 and "010" gives 8. The 64-bit result is cut to 32
// bits, so 0xFFFFFFFF becomes -1.
sint32 parse_int(const char *text)
{
	return static_cast<sint32>(strtoll(ltrim(text), nullptr, 0));
}

// Here "010" gives 10. Reading stops at the first character that is no digit, so callers may point
// into a longer text such as "12*3".
sint32 parse_decimal(const char *text)
{
	return static_cast<sint32>(strtoll(text, nullptr, 10));
}

sint64 parse_int64(const char *text)
{
	// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. NaN is tested separately,
	// because clamp would pass it on to the cast.
	const long double number = std::round(strtold(ltrim(text), nullptr));
	return std::isnan(number) ? 0 : static_cast<sint64>(std::clamp<long double>(number, INT64_MIN, INT64_MAX));
}

template <class number_t>
std::vector<number_t> parse_list(const char *text, number_t (*parse)(const char *))
{
	std::vector<number_t> numbers = {0};
	if (text) {
		for (const std::string &item : split_at_commas(text)) {
			numbers.push_back(parse(item.c_str()));
			numbers[0]++;
		}
	}
	return numbers;
}

template <class pair_t>
pair_t parse_pair(const char *text, pair_t def)
{
	const char *comma = strchr(text, ',');
	return comma ? pair_t(parse_decimal(text), parse_decimal(comma + 1)) : def;
}

/// Calls found(begin, end) for the text between every `open` and the next `close`.
template <class function_t>
void for_each_enclosed(const std::string &text, char open, char close, function_t found)
{
	for (size_t end = 0;;) {
		// When no opening character is left, begin is npos and the second search fails too, so one
		// test ends the loop. For "a[1][2]" the ranges are (2, 3) and (5, 6).
		const size_t begin = text.find(open, end);
		end = text.find(close, begin);
		if (end == std::string::npos) {
			return;
		}
		found(begin + 1, end);
	}
}

/// The items of a bracket group: names such as "n,s", or numbers and ranges such as "1-3,7".
void parse_group(const std::string &group, std::vector<sint32> &values, std::vector<std::string> &names)
{
	// The first character decides for the whole group. Names take their position as value: in
	// "n,s" it is 0 for n and 1 for s.
	const bool has_names = strchr("nsew", group[0]);
	for (const std::string &item : split_at_commas(group)) {
		const sint32 first = has_names ? static_cast<sint32>(values.size()) : parse_decimal(item.c_str());
		// The search starts at 1 because a '-' in front is a sign: "-3-1" runs from -3 to 1. A
		// falling range such as "5-3" gives just 5.
		const size_t dash = has_names ? std::string::npos : item.find('-', 1);
		const sint32 last = dash == std::string::npos ? first : std::max(first, parse_decimal(&item[dash + 1]));
		// The counter has 64 bits so that it can pass the largest sint32 and end the loop. Values
		// beyond MAX_GROUP_VALUES are dropped without a message.
		for (sint64 value = first; value <= last && values.size() < MAX_GROUP_VALUES; value++) {
			values.push_back(static_cast<sint32>(value));
			names.push_back(has_names ? item.substr(0, MAX_NAME_LENGTH) : std::to_string(value));
		}
	}
}

/// Evaluates an expression without blanks. Unlike in C, every operator has a rank of its own, so 2*3/2 is 2*(3/2).
class calculator_t {
public:
	calculator_t(const char *expression, const std::vector<sint32> &parameters)
	    : next(expression), parameters(parameters)
	{
	}

	/// The value of the text up to `end`, which is ')' or the terminator. An unbalanced bracket ends the program,
	/// or only marks the result when `refusing`.
	sint32 evaluate_until(char end, bool refusing)
	{
		const sint32 value = evaluate(OPERATORS, refusing);
		if (*next != end) {
			if (!refusing) {
				dbg->fatal("tabfile_t::read", "mismatched brackets");
			}
			// The flag is needed because next moves to the terminator: the enclosing levels
			// unwind, and the outermost call then finds the end it expects.
			unbalanced = true;
			// What follows is not read: the whole expression is unusable.
			next += strlen(next);
			return value;
		}
		// For the terminator this moves next behind the string, so a calculator serves for one
		// expression.
		next++;
		return value;
	}

	bool is_unbalanced() const { return unbalanced; }

private:
	static constexpr const char *OPERATORS = "+-*/%"; ///< the weakest first

	// Each level handles one operator and gets its operands from the level of the next stronger
	// one. The loop joins equal operators from the left: 8-3-2 gives 5, then 3. In 12/5%3 the % is
	// taken first, giving 12/2 = 6.
	sint32 evaluate(const char *operators, bool refusing)
	{
		if (!*operators) {
			return operand(refusing);
		}
		sint32 value = evaluate(operators + 1, refusing);
		while (*next == *operators) {
			next++;
			value = static_cast<sint32>(apply(*operators, value, evaluate(operators + 1, refusing)));
		}
		return value;
	}

	sint32 operand(bool refusing)
	{
		if (*next == '-') {
			next++;
			return static_cast<sint32>(-sint64(operand(refusing)));
		}
		const char *text = next;
		next += strcspn(next, "+-*/%()");
		if (*next == '(') {
			next++;
			const sint32 value = evaluate_until(')', refusing);
			next += strcspn(next, "+-*/%()");
			return value;
		}
		if (*text == '$') {
			const uint32 index = next > text + 1 ? parse_decimal(text + 1) : 0;
			return index < parameters.size() ? parameters[index] : 0;
		}
		return next > text ? parse_decimal(text) : 0;
	}

	static sint64 apply(char operation, sint64 left, sint64 right)
	{
		switch (operation) {
		case '+':
			return left + right;
		case '-':
			return left - right;
		case '*':
			return left * right;
		}
		if (right == 0) {
			dbg->warning("tabfile_t::read", "division by zero, using 0");
			return 0;
		}
		return operation == '/' ? left / right : left % right;
	}

	const char *next;
	const std::vector<sint32> &parameters;
	bool unbalanced = false;
};

} // namespace

bool tabfileobj_t::put(const char *key, const char *value)
{
	return pairs.try_emplace(key, obj_info_t{false, value}).second;
}

// The key is compared as it stands, so it must be given in the lower case that format_key()
// produces.
const char *tabfileobj_t::get_string(const char *key, const char *def)
{
	const auto found = pairs.find(std::string_view(key));
	if (found == pairs.end()) {
		return def;
	}
	found->second.retrieved = true;
	return found->second.str;
}

sint32 tabfileobj_t::get_int(const char *key, sint32 def)
{
	// Null as the default tells a missing key from text without a number: the first gives def, the
	// second 0.
	const char *value = get_string(key, nullptr);
	return value ? parse_int(value) : def;
}

sint64 tabfileobj_t::get_int64(const char *key, sint64 def)
{
	const char *value = get_string(key, nullptr);
	return value ? parse_int64(value) : def;
}

std::vector<sint32> tabfileobj_t::get_ints(const char *key)
{
	return parse_list(get_string(key, nullptr), parse_int);
}

std::vector<sint64> tabfileobj_t::get_sint64s(const char *key)
{
	return parse_list(get_string(key, nullptr), parse_int64);
}

koord tabfileobj_t::get_koord(const char *key, koord def)
{
	return parse_pair(get(key), def);
}

scr_size tabfileobj_t::get_scr_size(const char *key, scr_size def)
{
	return parse_pair(get(key), def);
}

uint16 tabfileobj_t::get_color(const char *key, uint16 def, uint32 *rgb_out)
{
	const char *value = get_string(key, nullptr);
	if (!value) {
		return def;
	}
	value = ltrim(value);
	const bool is_rgb = *value == '#';
	const auto index = static_cast<uint8>(parse_int(value));
	// At most six digits are read, and fewer fill up from the right: "#FF8000" is 0xFF8000, while
	// "#FF" is 0x0000FF. An index is cut to 8 bits, so 300 means 44.
	const uint32 rgb =
	    is_rgb ? strtoul(std::string(value).substr(1, 6).c_str(), nullptr, 16) & 0xFFFFFF : get_color_rgb(index);
	if (rgb_out) {
		*rgb_out = rgb;
	}
	// The index's colour by day; unlike the renderer's table it is known before the display opens.
	return rgb_to_system_color(rgb);
}

void tabfileobj_t::unused(const char *exclude_start_chars)
{
	for (auto &[key, info] : pairs) {
		const char first = *info.str.c_str();
		// strchr also finds the terminator, so without the test of first an empty value would
		// count as excluded.
		if (!info.retrieved && !(first && strchr(exclude_start_chars, first))) {
			dbg->warning("tabfile_t", "Entry \"%s=%s\" ignored (check spelling)", key.c_str(), info.str.c_str());
			info.retrieved = true;
		}
	}
}

bool tabfile_t::open(const char *name)
{
	file.reset(dr_fopen(name, "r"));
	return file != nullptr;
}

bool tabfile_t::read_line(char *buffer, int size)
{
	while (file && ::read_line(buffer, size, file.get())) {
		if (buffer[0] != ' ') {
			strip_line_end(buffer);
			return true;
		}
	}
	return false;
}

bool tabfile_t::read(tabfileobj_t &object)
{
	object.clear();
	bool has_data = false;
	char line[LINE_SIZE];
	while (read_line(line, sizeof(line))) {
		// Separators before the first pair are skipped, so a run of them gives no empty object.
		// The end of the file closes the last object too.
		if (line[0] == '-') {
			if (has_data) {
				break;
			}
		}
		else if (const char *equals = strchr(line, '=')) {
			std::string key(line, equals - line);
			const std::string value = equals + 1;
			format_key(key);
			if (expansion_t expansion; find_parameter_expansion(key, value, expansion) > 0) {
				expand(key, value, expansion, object);
			}
			else {
				object.put(key.c_str(), value.c_str());
			}
			has_data = true;
		}
		else if (line[0]) {
			dbg->warning("tabfile_t::read", "No data in \"%s\"", line);
		}
	}
	return has_data;
}

void tabfile_t::format_key(std::string &key)
{
	std::string formatted;
	bool in_brackets = false;
	for (const char c : key.substr(0, key.find_last_not_of(" \t") + 1)) {
		in_brackets = c == '[' || (in_brackets && c != ']');
		if (!in_brackets || c != ' ') {
			formatted += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
		}
	}
	key = formatted;
}

size_t tabfile_t::find_parameter_expansion(const std::string &key, const std::string &value, expansion_t &found)
{
	for_each_enclosed(key, '[', ']', [&](size_t begin, size_t end) {
		const std::string group = key.substr(begin, end - begin);
		// A single index such as [3] or [-1] is no parameter: it stays in the key and takes no $
		// number.
		if (group.find(',') != std::string::npos || group.find('-', 1) != std::string::npos) {
			parameter_t &parameter = found.parameters.emplace_back(parameter_t{begin, end, {}, {}});
			parse_group(group, parameter.values, parameter.names);
		}
	});
	for_each_enclosed(value, '<', '>', [&](size_t begin, size_t end) { found.expressions.push_back({begin, end}); });
	return found.parameters.size() + found.expressions.size();
}

void tabfile_t::expand(
    const std::string &key, const std::string &value, const expansion_t &expansion, tabfileobj_t &object)
{
	size_t combinations = 1;
	for (const parameter_t &parameter : expansion.parameters) {
		combinations *= parameter.values.size();
		// Testing after each factor keeps the product small: it cannot pass 65536 * 256 before the
		// line is dropped.
		if (combinations > MAX_PAIRS_PER_LINE) {
			dbg->warning("tabfile_t::read", "Too many combinations in \"%s\", line ignored", key.c_str());
			return;
		}
	}

	for (size_t combination = 0; combination < combinations; combination++) {
		std::string new_key;
		std::vector<sint32> values;
		size_t copied = 0;
		// The combination is a number with one digit per parameter, the first parameter's lowest.
		size_t digits = combination;
		// For "p[1-2][5,7]" combination 2 has the digits 0 and 1, which gives p[1][7]. The
		// brackets are copied with the text around them.
		for (const parameter_t &parameter : expansion.parameters) {
			const size_t choice = digits % parameter.values.size();
			digits /= parameter.values.size();
			values.push_back(parameter.values[choice]);
			new_key += key.substr(copied, parameter.begin - copied) + parameter.names[choice];
			copied = parameter.end;
		}
		new_key += key.substr(copied);

		std::string new_value;
		copied = 0;
		for (const auto [begin, end] : expansion.expressions) {
			new_value += value.substr(copied, begin - 1 - copied);
			sint32 result;
			// Whether the brackets match does not depend on the parameter values, so a mismatch
			// shows at the first combination, before a pair of this line is stored.
			if (!calculate(value.substr(begin, end - begin), values, result)) {
				dbg->warning("tabfile_t::read", "mismatched brackets in \"%s\", line ignored", key.c_str());
				fault = "mismatched brackets";
				return;
			}
			new_value += std::to_string(result);
			copied = end + 1;
		}
		new_value += value.substr(copied);

		object.put(new_key.c_str(), new_value.c_str());
		printf("%s = %s\n", new_key.c_str(), new_value.c_str());
	}
	dbg->debug("tabfile_t::read", "\"%s\" gave %zu keys", key.c_str(), combinations);
}

bool tabfile_t::calculate(std::string expression, const std::vector<sint32> &parameter_values, sint32 &result) const
{
	std::erase(expression, ' ');
	calculator_t calculator(expression.c_str(), parameter_values);
	result = calculator.evaluate_until('\0', refusing);
	return !calculator.is_unbalanced();
}
