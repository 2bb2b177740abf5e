#pragma once

#include <map>
#include <string>
#include <vector>

#include "dataobj/koord.h"
#include "display/scr_coord.h"
#include "utils/plainstring.h"
#include "velsys.h"

/// The key and value pairs of one object of a tab file. Keys are lower case.
class tabfileobj_t {
public:
	/// False, and no change, when the key is present already.
	bool put(const char *key, const char *value);
	void clear() { pairs.clear(); }

	/// The value with its blanks; "" when the key is missing.
	const char *get(const char *key) { return get_string(key, ""); }
	const char *get_string(const char *key, const char *def);

	/// A decimal, 0x hexadecimal or 0 octal number.
	sint32 get_int(const char *key, sint32 def);
	/// A floating-point number, rounded.
	sint64 get_int64(const char *key, sint64 def);

	/// Comma-separated numbers. Element 0 is the count of those that follow: 0 when the key is missing.
	std::vector<sint32> get_ints(const char *key);
	std::vector<sint64> get_sint64s(const char *key);

	/// "x,y" and "w,h".
	koord get_koord(const char *key, koord def);
	scr_size get_scr_size(const char *key, scr_size def);

	/// The screen colour of "#RRGGBB" or of a colour index. Sets `rgb_out` only when the key is present.
	uint16 get_color(const char *key, uint16 def, uint32 *rgb_out = nullptr);

	/// Warns once about every pair that no getter asked for, except values that begin with one of the characters.
	void unused(const char *exclude_start_chars);

private:
	struct obj_info_t {
		bool retrieved = false;
		plainstring str;
	};

	// Ordered, so that warnings come in the same order everywhere; a line may expand into many thousand keys.
	std::map<std::string, obj_info_t, std::less<>> pairs;
};

/// Reads a file of key=value lines, in which a line that begins with '-' ends an object.
///
/// Lists and ranges in a key's brackets multiply the line, and <expressions> in the value are calculated,
/// with $0, $1... for the brackets: "cost[1-2]=<$0*10>" gives cost[1]=10 and cost[2]=20.
class tabfile_t {
public:
	bool open(const char *name);
	void close() { file.reset(); }
	/// Goes back to the first object.
	void rewind()
	{
		if (file) {
			::rewind(file.get());
		}
	}

	/// Replaces the contents of `object` by the next object; false when there is none.
	bool read(tabfileobj_t &object);

	/// The next line that is no comment, without its line end.
	bool read_line(char *buffer, int size);

	/// From then on an unbalanced bracket in an expression, which ends the program by default, skips its line and
	/// marks the file instead: for files read while a game runs.
	void refuse_faults() { refusing = true; }
	/// Why the file cannot be used; null while it can.
	const char *get_fault() const { return fault; }

private:
	/// A pair of brackets in a key that stands for several values.
	struct parameter_t {
		size_t begin, end; ///< of the text between the brackets
		std::vector<sint32> values;
		std::vector<std::string> names; ///< what the key shows for each value
	};

	/// The text between the angle brackets in a value.
	struct expression_t {
		size_t begin, end;
	};

	struct expansion_t {
		std::vector<parameter_t> parameters;
		std::vector<expression_t> expressions;
	};

	static void format_key(std::string &key);
	/// Returns the number of parameters and expressions found.
	static size_t find_parameter_expansion(const std::string &key, const std::string &value, expansion_t &found);
	void expand(const std::string &key, const std::string &value, const expansion_t &expansion, tabfileobj_t &object);
	/// False for an unbalanced bracket in a file that refuses faults.
	bool calculate(std::string expression, const std::vector<sint32> &parameter_values, sint32 &result) const;

	unique_file_t file;
	bool refusing = false;
	const char *fault = nullptr;
};
