/*
 * Writes records to a file in a temporary folder and reads them back, checking that the stream
 * opens and closes without an error. save() and write_xml() fill the same path that load() reads,
 * so one of them has to come first. The preferences are static and outlive a test, which is why
 * they are reset around each one.
 */
#include "support/stream_fixture.h"

#include <sstream>

#include "dataobj/environment.h"
#include "gui/velwin.h"
#include "network/network.h"

void stream_test_t::reset_preferences()
{
	env_t::listen.clear();
	env_t::init();
	env_t::language_iso = env_t::DEFAULT_LANGUAGE;
	env_t::fontname = env_t::DEFAULT_FONT;
	env_t::default_theme = nullptr;
	env_t::nickname = env_t::server_name = "";
	env_t::networkmode = false;
	env_t::server_port = env_t::DEFAULT_PORT;
	env_t::server_announce = 0;
	env_t::server_announce_interval = 900;
	env_t::network_frames_per_step = env_t::server_frames_ahead = 4;
	network_server_port = 0;
	env_t::default_settings.way_height_clearance = 1;
	env_t::default_settings = settings_t();
	remembered_window_sizes().clear();
	loadsave_t::save_mode = loadsave_t::bzip2;
	loadsave_t::autosave_mode = loadsave_t::zipped;
}

std::string stream_test_t::save(const record_t &record, loadsave_t::mode_t mode, const char *version)
{
	loadsave_t file;
	EXPECT_TRUE(file.wr_open(path.c_str(), mode, 1, "pak/", version));
	record(file);
	EXPECT_STREQ(file.close(), nullptr);
	return read_file(path);
}

void stream_test_t::load(const record_t &record)
{
	loadsave_t file;
	ASSERT_TRUE(file.rd_open(path.c_str()));
	record(file);
	// In xml the closing root tag is still unread after the record. Of the other formats, all but
	// bzip2 are checked for leftover bytes.
	if (file.is_xml()) {
		file.end_tag(loadsave_t::ROOT_TAG);
	}
	else if (file.get_mode() != loadsave_t::bzip2) {
		EXPECT_TRUE(file.is_eof());
	}
	EXPECT_STREQ(file.close(), nullptr);
}

void stream_test_t::write_xml(const std::string &records)
{
	write_file(path, "<?xml version=\"1.0\"?>\n<Velmardon version=\"" SAVEGAME_VERSION "\" pak=\"pak\">\n" + records);
}

std::string stream_test_t::list_values(const std::string &xml)
{
	std::string list, previous_type;
	std::istringstream lines(xml);
	for (std::string line; std::getline(lines >> std::ws, line);) {
		// For "<i32>1</i32>" start is 5, the type is "i32" and the value "1". Text begins behind
		// the 9 characters of the CDATA opening.
		const bool is_text = line.starts_with("<![CDATA[");
		const size_t start = is_text ? 9 : line.find('>') + 1;
		// Nothing follows the tag, so the line only opens or closes a group.
		if (start == line.size()) {
			continue;
		}
		const std::string type = is_text ? "str" : line.substr(1, start - 2);
		if (type != std::exchange(previous_type, type)) {
			list += type + " ";
		}
		list += line.substr(start, line.find_first_of("<]", start) - start) + " ";
	}
	return list;
}

bool stream_test_t::is_well_formed(const std::string &xml_path)
{
	return run_command("xmllint --noout " + xml_path).status == 0;
}
