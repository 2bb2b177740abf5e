// A file to write records to and read them from.
#pragma once

#include <concepts>
#include <functional>
#include <gmock/gmock.h>

#include "dataobj/loadsave.h"
#include "support/test_support.h"
#include "velversion.h"

/// Also puts the preferences, the default settings and the save formats back to their defaults, before and after.
class stream_test_t : public ::testing::Test {
protected:
	using record_t = std::function<void(loadsave_t &)>;

	stream_test_t() { reset_preferences(); }
	~stream_test_t() override { reset_preferences(); }

	static void reset_preferences();

	/// Writes the file and returns its bytes.
	std::string save(
	    const record_t &record, loadsave_t::mode_t mode = loadsave_t::binary, const char *version = SAVEGAME_VERSION);
	/// Expects the record to read the whole file without an error.
	void load(const record_t &record);
	/// Writes an xml file of the current version around the records.
	void write_xml(const std::string &records);

	/// The values of an xml file in short, with the type named where it changes: "i32 1 2 bool true str text".
	static std::string list_values(const std::string &xml);
	static bool is_well_formed(const std::string &xml_path);

	/// Puts `to` in place of every stored copy of `from` in the bytes of a binary file; the number of copies.
	template <std::integral value_t>
	static size_t replace_stored(std::string &bytes, value_t from, value_t to)
	{
		const std::string old_bytes(reinterpret_cast<const char *>(&from), sizeof(from));
		const std::string new_bytes(reinterpret_cast<const char *>(&to), sizeof(to));
		size_t count = 0;
		for (size_t at = bytes.find(old_bytes); at != std::string::npos; at = bytes.find(old_bytes, at + sizeof(to))) {
			bytes.replace(at, sizeof(to), new_bytes);
			count++;
		}
		return count;
	}

	temp_dir_t dir;
	const std::string path = dir.path("file.sve");
};
